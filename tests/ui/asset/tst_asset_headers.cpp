// The pieces of the account list drawn alone: the information sheet's rows, the swipe
// actions (none without hide and sort), their width by window and status, and the credit
// rows' payment texts with the clock pinned around month ends.
#include "asset_ui_fixture.h"

#include "core/utils/clock.h"
#include "ui/asset/preview/asset_headers.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_slidable_row.h"

using namespace AssetUi;

namespace {
// Gives local time at ten in the morning, in milliseconds as Clock::setNowMs takes it. Payment
// times in this file are in seconds instead, so the two must not be swapped.
qint64 msOf(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(10, 0)).toMSecsSinceEpoch();
}

// Every card gets a limit of 1000, so only the balance, the pay day and the last payment vary
// between cases. Money is negative when something is owed, and a missing lastPaySec means no
// payment is recorded.
Asset creditCard(double money, int payDay, std::optional<qint64> lastPaySec = std::nullopt)
{
    Asset a = account(1, QStringLiteral("信用卡"), 2, money);
    CreditInfo info;
    info.limit = 1000;
    info.paydate = payDay;
    a.creditInfo = info;
    a.lastPayTime = lastPaySec;
    return a;
}
} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name plus _data, so such pairs must be renamed together.
class TstAssetHeaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every data row, even a failed one, so a pinned time can't leak into the next
    // case.
    void cleanup() { Clock::setNowMs(std::nullopt); }

    void theInformationSheet_data()
    {
        QTest::addColumn<bool>("withExtra");
        QTest::addColumn<int>("incount");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("bank card with extra")
            << true << 1
            << QStringList{"银行=工商银行", "创建时金额=1000.00", "计入总资产=是", "添加时间=2023-11-15 06:13:21"};
        QTest::newRow("no extra, not counted")
            << false << 0 << QStringList{"计入总资产=否", "添加时间=2023-11-15 06:13:21"};
    }
    void theInformationSheet()
    {
        QFETCH(bool, withExtra);
        QFETCH(int, incount);
        QFETCH(QStringList, rows);
        UiFixture ui;
        Asset a = account(1, QStringLiteral("工商银行储蓄卡"), 1, 10);
        a.createtime = 1700028801;
        a.incount = incount;
        a.stype = 12;
        if (withExtra) {
            AssetExtra extra;
            extra.bank = QStringLiteral("工商银行");
            extra.initmoney = 1000;
            a.extra = extra;
        }
        // The sheet's callback holds a reference to this counter, so it is declared first and
        // outlives the sheet.
        int deletes = 0;
        AssetInfoSheet sheet(a, [&] { ++deletes; });
        QStringList shown;
        for (const auto &row : sheet.rows())
            shown << row.first + QLatin1Char('=') + row.second;
        // A mismatch ends the test here, which keeps shown.at(i) below within bounds.
        QCOMPARE(shown.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            // The displayed time depends on the machine's time zone. 1700028801 is 06:13:21 on 15
            // November in UTC and still 14 November further west, so only the text up to the tens
            // digit of the day is compared.
            if (rows.at(i).startsWith(QStringLiteral("添加时间")))
                QVERIFY(shown.at(i).startsWith(QStringLiteral("添加时间=2023-11-1")));
            else
                QCOMPARE(shown.at(i), rows.at(i));
        }
        tap(sheet.deleteButton());
        QCOMPARE(deletes, 1);
    }

    void noActionsWithoutHideOrSort()
    {
        UiFixture ui;
        const Asset a = account(1, QStringLiteral("现金"), 1, 10);
        // Delete and edit callbacks alone must give the bare asset widget, not one wrapped in a
        // slidable row.
        QWidget *plain = buildAssetItem(ui.context(), a, {},
                                        {.deleteCallback = [](const Asset &) {}, .editCallback = [](const Asset &) {}});
        QVERIFY(!qobject_cast<PNSlidableRow *>(plain));
        QVERIFY(qobject_cast<AbsAssetWidget *>(plain));
        delete plain;
    }

    void theActionPaneWidth_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("status");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("hideLabel");
        QTest::newRow("desktop") << QSize(1200, 700) << 0 << 0.5 << "隐藏";
        QTest::newRow("phone") << QSize(375, 812) << 0 << 0.7 << "隐藏";
        QTest::newRow("phone, hidden") << QSize(375, 812) << 2 << 0.85 << "取消隐藏";
    }
    void theActionPaneWidth()
    {
        QFETCH(QSize, window);
        QFETCH(int, status);
        QFETCH(qreal, ratio);
        QFETCH(QString, hideLabel);
        UiFixture ui(window);
        Asset a = account(1, QStringLiteral("现金"), 1, 10, status);
        QStringList hidden;
        // Only the hide callback is passed, which is why exactly one action button is expected
        // below.
        auto *row = qobject_cast<PNSlidableRow *>(
            buildAssetItem(ui.context(), a, {}, {.hideCallback = [&](const Asset &x) { hidden << *x.name; }}));
        QVERIFY(row);
        row->resize(300, 56);
        // At a width of 300 the ratios 0.5, 0.7 and 0.85 give panes of 150, 210 and 255 pixels.
        QCOMPARE(row->paneWidth(), qRound(300 * ratio));
        QList<PNButtonBase *> buttons;
        // findChildren searches the whole subtree, so the parent check keeps just the row's own
        // buttons and drops any nested deeper.
        for (PNButtonBase *b : row->findChildren<PNButtonBase *>())
            if (b->parentWidget() == row)
                buttons << b;
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->findChild<QLabel *>()->text(), hideLabel);
        delete row;
    }

    void payTextsWithAPinnedClock_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<double>("money");
        QTest::addColumn<int>("payDay");
        QTest::addColumn<qint64>("lastPay");
        QTest::addColumn<QString>("text");
        // Stands for no recorded payment; the test turns any value not above zero into an empty
        // optional.
        const qint64 none = -1;
        // The pay day has passed, so the count runs into February: 1 day left in January plus 5
        // makes 6. The next two rows do the same across a 30-day and a 28-day month, giving 2 and
        // 1.
        QTest::newRow("30th of 31 days, pay day 5") << msOf(2025, 1, 30) << -10.0 << 5 << none << "6天内还款";
        QTest::newRow("30th of 30 days, pay day 2") << msOf(2025, 4, 30) << -10.0 << 2 << none << "后天还款";
        QTest::newRow("28th of February, pay day 1") << msOf(2025, 2, 28) << -10.0 << 1 << none << "明天还款";
        QTest::newRow("31st, pay day 31") << msOf(2025, 3, 31) << -10.0 << 31 << none << "今天还款";
        // Same date and pay day as the first row, so the zero balance alone changes the text.
        QTest::newRow("nothing owed") << msOf(2025, 1, 30) << 0.0 << 5 << none << "无欠款";
        QTest::newRow("paid on the 3rd") << msOf(2025, 1, 30) << -10.0 << 10
                                         << QDateTime(QDate(2025, 1, 3), QTime(9, 0)).toSecsSinceEpoch() << "已还款";
        // The payment's month matches but its year doesn't, so it must not count as paid; from the
        // 8th to the 10th leaves two days.
        QTest::newRow("paid this month a year ago")
            << msOf(2025, 1, 8) << -10.0 << 10 << QDateTime(QDate(2024, 1, 3), QTime(9, 0)).toSecsSinceEpoch()
            << "后天还款";
    }
    void payTextsWithAPinnedClock()
    {
        QFETCH(qint64, now);
        QFETCH(double, money);
        QFETCH(int, payDay);
        QFETCH(qint64, lastPay);
        QFETCH(QString, text);
        UiFixture ui;
        // Pinned before the widget is built, so a text worked out during construction already sees
        // this time.
        Clock::setNowMs(now);
        AssetCreditWidget row(creditCard(money, payDay, lastPay > 0 ? std::optional<qint64>(lastPay) : std::nullopt));
        QCOMPARE(row.payLabel()->text(), text);
    }
};

// Supplies a main with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstAssetHeaders)
#include "tst_asset_headers.moc"
