// The account rows the sheets draw: the common row, the credit-card row with its credit bar
// and payment text, the not-counted tag, and the account icons.
#include "asset_ui_fixture.h"

#include "core/utils/clock.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/theme/bill_color.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>

using namespace AssetUi;

namespace {
// Builds the card with id 3, which the tap check in creditRows() looks for. A payDay of -1 means
// that no pay day is set.
Asset creditCard(double money, double limit, double installments, int payDay = -1)
{
    Asset a = account(3, QStringLiteral("招行信用卡"), 2, money);
    CreditInfo credit;
    credit.limit = limit;
    credit.paydate = payDay;
    a.creditInfo = credit;
    // Two plans whose open part adds up to the argument: for 200, money 180 and fee 20, so the fee
    // has to be counted too. The finished plan of 999 has status -1 and must be left out; counted,
    // it would put the card with a limit of 1000 over it.
    if (installments > 0) {
        Installment plan;
        plan.money = installments - 20;
        plan.fee = 20;
        Installment finished;
        finished.money = 999;
        finished.status = -1;
        a.installmentList = QList<Installment>{plan, finished};
    }
    return a;
}

// Noon keeps the moment well away from either end of the day.
qint64 secondsOf(int year, int month, int day)
{
    return Clock::toSeconds(QDate(year, month, day), QTime(12, 0));
}
} // namespace

class TstAssetRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One row per case of the payment text. A lastPay of -1 stands for no payment, and today is a
    // column, so the results do not depend on the day of the run.
    void payText_data()
    {
        QTest::addColumn<double>("money");
        QTest::addColumn<int>("payDay");
        QTest::addColumn<qint64>("lastPay");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urgent");
        const QDate jan30(2025, 1, 30);
        // A balance of zero or above means nothing is owed, and the pay day is then ignored.
        QTest::newRow("nothing owed") << 0.0 << 5 << qint64(-1) << jan30 << "无欠款" << false;
        QTest::newRow("credit balance") << 12.0 << 5 << qint64(-1) << jan30 << "无欠款" << false;
        QTest::newRow("no pay day") << -10.0 << -1 << qint64(-1) << jan30 << "" << false;
        // The pay day has passed this month, so the count runs into the next: 31 - 30 = 1 day left
        // in January plus 5 gives 6.
        QTest::newRow("next month, 31 days") << -10.0 << 5 << qint64(-1) << jan30 << "6天内还款" << false;
        // The month's own length counts: 30 - 30 + 2 = 2 days from April 30. With 31 days it would
        // be 3 and another text.
        QTest::newRow("next month, 30 days") << -10.0 << 2 << qint64(-1) << QDate(2025, 4, 30) << "后天还款" << true;
        QTest::newRow("today") << -10.0 << 30 << qint64(-1) << jan30 << "今天还款" << true;
        QTest::newRow("tomorrow") << -10.0 << 31 << qint64(-1) << jan30 << "明天还款" << true;
        // February 2025 has 28 days, so the 3rd of March is 3 days away. Three days are still
        // urgent; the next row shows that four are not.
        QTest::newRow("three days") << -10.0 << 3 << qint64(-1) << QDate(2025, 2, 28) << "3天内还款" << true;
        QTest::newRow("four days") << -10.0 << 14 << qint64(-1) << QDate(2025, 2, 10) << "4天内还款" << false;
        // Paid on January 3, before the pay day on the 10th, so this month reads as paid.
        QTest::newRow("paid on the 3rd") << -10.0 << 10 << secondsOf(2025, 1, 3) << jan30 << "已还款" << false;
        // A payment on the 12th comes after the pay day and does not count as paid. The next pay
        // day is February 10: 1 + 10 = 11 days.
        QTest::newRow("paid after the pay day")
            << -10.0 << 10 << secondsOf(2025, 1, 12) << jan30 << "11天内还款" << false;
        // The same day and month as the paid row but in 2024, so the year has to be compared as
        // well.
        QTest::newRow("paid a year before") << -10.0 << 10 << secondsOf(2024, 1, 3) << jan30 << "11天内还款" << false;
    }

    void payText()
    {
        QFETCH(double, money);
        QFETCH(int, payDay);
        QFETCH(qint64, lastPay);
        QFETCH(QDate, today);
        QFETCH(QString, text);
        QFETCH(bool, urgent);
        // The text comes from the translations, and this test has no window fixture, so they are
        // loaded by hand.
        loadChineseTexts();
        CreditInfo credit;
        credit.paydate = payDay;
        const auto pay = AssetCreditWidget::payText(money, credit, lastPay, today);
        QCOMPARE(pay.text, text);
        QCOMPARE(pay.urgent, urgent);
    }

    // The design's credit-card examples as drawn: limit 1000, balance -300 and installments of
    // 200 leave 500 available and a half bar; a limit of 400 is overdrawn; no limit, no bar.
    void creditRows_data()
    {
        QTest::addColumn<Asset>("card");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("available");
        QTest::addColumn<qreal>("fraction");
        QTest::addColumn<bool>("spendingColour");
        // 1000 - 300 - 200 leaves 500 available. The fraction is the used part, 500 / 1000 = 0.5.
        QTest::newRow("within the limit") << creditCard(-300, 1000, 200) << "-300.00"
                                          << "可用:500.00" << 0.5 << false;
        // 400 - 300 - 200 = -100 is shown as 0.00, and the used part 500 / 400 = 1.25 is capped at
        // 1.
        QTest::newRow("over the limit") << creditCard(-300, 400, 200) << "-300.00"
                                        << "可用:0.00" << 1.0 << true;
        // A limit of -1 means that none is set: a text takes the place of the amount and the
        // fraction stays 0.
        QTest::newRow("no limit") << creditCard(-300, -1, 0) << "-300.00"
                                  << "未设额度" << 0.0 << false;
    }

    void creditRows()
    {
        QFETCH(Asset, card);
        QFETCH(QString, money);
        QFETCH(QString, available);
        QFETCH(qreal, fraction);
        QFETCH(bool, spendingColour);
        UiFixture ui;
        int taps = 0;
        // Adds 1 only if the row hands back the card with id 3, so taps checks the argument along
        // with the call.
        AbsAssetWidget *row = buildAssetItem(ui.context(), card, [&](const Asset &a) { taps += a.assetId == 3; });
        auto *credit = qobject_cast<AssetCreditWidget *>(row);
        QVERIFY(credit);
        // The row sits in no layout here, so it needs a size of its own before it can be grabbed
        // and tapped.
        row->resize(375, row->sizeHint().height());
        row->show();
        QCOMPARE(credit->nameLabel()->text(), QStringLiteral("招行信用卡"));
        QCOMPARE(credit->moneyLabel()->text(), money);
        QCOMPARE(credit->availableLabel()->text(), available);
        QCOMPARE(credit->bar()->fraction(), fraction);
        QCOMPARE(credit->payLabel()->text(), QString()); // owed, without a pay day
        // Samples the bar near its right end, at half height. Only a full bar reaches that point,
        // so the colour is compared just for the card over its limit.
        const QImage bar = credit->bar()->grab().toImage();
        if (spendingColour)
            QCOMPARE(bar.pixelColor(bar.width() - 2, bar.height() / 2).rgb(), getBillColor(0).rgb());
        tap(row);
        QCOMPARE(taps, 1);
        delete row;
    }

    // The common row: icon, name, the tag of an account not counted, the balance with the
    // account's sign.
    void commonRow()
    {
        UiFixture ui;
        Asset cash = account(1, QStringLiteral("现金"), 1, 1234.5);
        auto *row = qobject_cast<AssetCommonWidget *>(buildAssetItem(ui.context(), cash, {}));
        QVERIFY(row);
        QCOMPARE(row->nameLabel()->text(), QStringLiteral("现金"));
        QCOMPARE(row->moneyLabel()->text(), QStringLiteral("1234.50"));
        QVERIFY(!row->findChild<PNLabelWidget *>());
        // With an empty callback the row does not react to taps; the second row below gets one
        // that does nothing and is tappable.
        QVERIFY(!row->isTappable());
        delete row;

        cash.incount = 0;
        cash.isGroupLast = true;
        row = qobject_cast<AssetCommonWidget *>(buildAssetItem(ui.context(), cash, [](const Asset &) {}));
        // The tag is looked up by its object name. With incount left alone, the row above has no
        // such label at all.
        auto *tag = row->findChild<PNLabelWidget *>(QStringLiteral("pnNotIncount"));
        QVERIFY(tag);
        QCOMPARE(tag->label()->text(), QStringLiteral("不计入"));
        QVERIFY(row->isTappable());
        delete row;
    }

    // The icons: a local picture, a picture from an address, or nothing.
    void icons()
    {
        UiFixture ui;
        FakeServer server;
        QVERIFY(server.start());
        server.serveFile(QStringLiteral("/icon.svg"),
                         FakeReply::text("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                                         "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>"));
        AssetIconWidget local(QString(), QStringLiteral("assets/icons/ic_asset_installment.png"));
        QVERIFY(local.hasPicture());
        QCOMPARE(local.size(), QSize(28, 28));
        // baseUrl() already ends in a slash, so the name follows without one, although the file is
        // served under "/icon.svg".
        AssetIconWidget remote(server.baseUrl() + QStringLiteral("icon.svg"));
        QTRY_VERIFY(remote.hasPicture());
        // Braces are needed: with round brackets this line would declare a function instead of a
        // widget.
        AssetIconWidget none{QString()};
        QVERIFY(!none.hasPicture());

        std::unique_ptr<QWidget> circled(buildAssetIcon(40, server.baseUrl() + QStringLiteral("icon.svg")));
        QCOMPARE(circled->size(), QSize(40, 40));
        // Without an address the result is still a widget, not null, but of size 0 x 0, so it
        // takes up no room in a row.
        std::unique_ptr<QWidget> nothing(buildAssetIcon(40, QString()));
        QCOMPARE(nothing->size(), QSize(0, 0));
    }
};

QTEST_MAIN(TstAssetRows)
#include "tst_asset_rows.moc"
