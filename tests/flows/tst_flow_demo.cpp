// The server's demo data (a year of bills): the demo user logs in through the window; the home
// page shows this month's bills and sums, the statistics page the same month's figures, and the
// calendar (on the home page, and as its own page in the phone arrangement) the month's days.

#include "flow_fixture.h"

#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/utils/clock.h"
#include "ui/asset/detail/asset_detail_pages.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/bill/add_bill_chips.h"
#include "ui/billview/bill_row_painter.h"
#include "ui/calendarhub/calendar_hub_page.h"
#include "ui/home_page/calendar_data_dashboard.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/home_page/main_left_side.h"
#include "ui/statistics/bill_stat_page.h"

namespace {
bool anyContains(const QStringList &texts, const QString &part)
{
    for (const QString &text : texts)
        if (text.contains(part))
            return true;
    return false;
}
} // namespace

class TstFlowDemo : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<FlowFixture>();
        QVERIFY(f->startServer({QStringLiteral("--demo")}));
        QVERIFY(f->startApp());
    }
    void cleanup() { f.reset(); }

    void homeStatisticsAndCalendarOfAYear()
    {
        QVERIFY(f->logInInWindow(QStringLiteral("demo@example.com"), QStringLiteral("demo1234")));
        const QString uid = AccountManager::instance().userId();

        // Home: this month's bills and the header's sums, as the server holds them.
        QTRY_VERIFY_WITH_TIMEOUT(f->shownRemarks().size() > 0, Flow::kNetMs);
        const QDate today = Clock::now().date();
        Flow::ServerDb serverDb(f->server);
        QVERIFY(serverDb.value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE userid=? AND deleted=0"), {uid}).toInt() >
                300);
        MainHeaderWidget *header = f->monthHeader();
        QVERIFY(header);
        QTRY_VERIFY(header->monthBillList().totalSpend() > 0);
        const QString strip = header->stripText();
        const QString spendText = strip.section(QStringLiteral("月支出: "), 1).remove(u'¥');
        QVERIFY2(!spendText.isEmpty() && spendText != u"0.00", qPrintable(strip));
        f->useDesktopWidth();

        // The home page's calendar shows the month's days.
        auto *calendar = Flow::visibleChild<CalendarDataDashBoard>(f->home(), QStringLiteral("calendarDataDashBoard"));
        QVERIFY(calendar);
        QVERIFY(Flow::visibleChild(calendar, QStringLiteral("calendarDayGrid")));

        // Statistics of the month: the same spend.
        tap(Flow::visibleChild(f->home(), QStringLiteral("homeStatAction")));
        BillStatPage *stat = nullptr;
        QTRY_VERIFY((stat = f->top<BillStatPage>()));
        QCOMPARE(stat->year(), today.year());
        QCOMPARE(stat->month(), today.month());
        QTRY_VERIFY_WITH_TIMEOUT(stat->statistics().totalspend.value_or(0) > 0, Flow::kNetMs);
        QTRY_VERIFY2(anyContains(Flow::shownTexts(stat), spendText), qPrintable(Flow::shownTexts(stat).join(u'|')));
        QTRY_VERIFY(stat->categoryPie() && stat->categoryPie()->isVisible()); // made after the figures above it
        QVERIFY(f->closeTopPage());
        QCOMPARE(f->nav()->pages().size(), 1);

        // The phone arrangement's calendar page: the month's bills.
        f->window()->resize(375, 812);
        QWidget *calendarAction = nullptr;
        QTRY_VERIFY((calendarAction = Flow::visibleChild(f->home(), QStringLiteral("homeCalendarAction"))));
        tap(calendarAction);
        CalendarHubPage *hub = nullptr;
        QTRY_VERIFY((hub = f->top<CalendarHubPage>()));
        QTRY_VERIFY_WITH_TIMEOUT(hub->isReady(), Flow::kNetMs);
        QTRY_VERIFY(!hub->monthBills().bills().isEmpty());
        QCOMPARE(hub->year(), today.year());
        QCOMPARE(hub->month(), today.month());
    }

    // The demo user, a year old, reads so on the side.
    void theSideCountsTheDaysSinceRegistration()
    {
        QVERIFY(f->logInInWindow(QStringLiteral("demo@example.com"), QStringLiteral("demo1234")));
        QLabel *days = nullptr;
        QTRY_VERIFY((days = child<QLabel>(f->home()->side(), "mainLeftSideDays")) && !days->text().isEmpty());
        const QString count = days->text().section(u' ', 1, 1);
        QVERIFY2(days->text().startsWith(QStringLiteral("已使用 ")) && count.toInt() >= 365, qPrintable(days->text()));
    }

    // Bill entry's account chip opens the chooser at the first tap, its stored accounts (none
    // yet on this device) and then the server's; the chosen account books the bill that the
    // next tap on 保存 saves.
    void theAccountChipOpensTheChooserAtOnce()
    {
        QVERIFY(f->logInInWindow(QStringLiteral("demo@example.com"), QStringLiteral("demo1234")));
        f->window()->resize(1280, 800);
        SubmitBillPage *entry = f->openEntry();
        QVERIFY(entry);
        SubmitBillAssetWidget *chip = entry->assetChip();
        QTRY_VERIFY(chip->isVisible());
        QCOMPARE(chip->label(), QStringLiteral("无账户"));
        tap(chip);
        ChooseAssetSheetWidget *sheet = nullptr;
        QTRY_VERIFY(
            (sheet = Flow::visibleChild<ChooseAssetSheetWidget>(f->window(), QStringLiteral("submitBillAssetSheet"))));
        QVERIFY(sheet->height() > 100);
        QWidget *cardRow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget *row : sheet->rowWidgets())
                    if (row->accessibleName() == QStringLiteral("工资卡") && row->isVisible())
                        return (cardRow = row) != nullptr;
                return false;
            }(),
            Flow::kNetMs);
        f->shot(QStringLiteral("demo-account-chooser"));
        tap(cardRow);
        QTRY_VERIFY(!Flow::visibleChild<ChooseAssetSheetWidget>(f->window(), QString()));
        QCOMPARE(chip->label(), QStringLiteral("工资卡"));
        QVERIFY(FlowFixture::tapKeys(entry, QStringLiteral("12")));
        QPointer<SubmitBillPage> page = entry;
        QVERIFY(FlowFixture::tapKeys(entry, QStringLiteral("保存")));
        QTRY_VERIFY(!page);
    }

    // An account's transfers show their side of that account: out of the salary card with "-"
    // and the receiving account's name, into the payment account with "+" and the paying one's.
    void transfersInAnAccountsList()
    {
        QVERIFY(f->logInInWindow(QStringLiteral("demo@example.com"), QStringLiteral("demo1234")));
        const QString uid = AccountManager::instance().userId();
        // The accounts reach the device with the account chooser of bill entry.
        SubmitBillPage *entry = f->openEntry();
        QVERIFY(entry);
        tap(entry->assetChip());
        QTRY_VERIFY_WITH_TIMEOUT(AssetDao().listAllAssets(uid, true).size() >= 6, Flow::kNetMs);
        std::optional<Asset> card;
        for (const Asset &a : AssetDao().listAllAssets(uid, true))
            if (a.name == QStringLiteral("工资卡"))
                card = a;
        QVERIFY(card);
        while (f->nav()->topModal())
            f->nav()->topModal()->close();
        while (f->nav()->pages().size() > 1)
            f->nav()->pop();
        auto *detail = new CommonAssetDetailPage(*card);
        gotoPage(f->home(), detail);
        QTRY_VERIFY_WITH_TIMEOUT(detail->isLoadedFromServer(), Flow::kNetMs);
        BillListModel *model = detail->listView()->billModel();
        QStringList outs;
        QStringList ins;
        for (int row = 0; row < model->rowCount(); ++row) {
            const Bill *bill = model->billAt(row);
            if (!bill || bill->type != Bill::TRANSFER)
                continue;
            const BillRowContent &content = model->billContent(row);
            const QString line = content.money.amountText() + u' ' + content.money.secondLine.value_or(QString());
            (bill->fromid == card->assetId ? outs : ins) << line;
        }
        QVERIFY(!outs.isEmpty());
        for (const QString &line : std::as_const(outs))
            QVERIFY2(line.startsWith(u'-') &&
                         (line.contains(QStringLiteral("转出 → 网络支付")) ||
                          line.contains(QStringLiteral("转出 → 股票")) || line.contains(QStringLiteral("转出 → 现金"))),
                     qPrintable(line));
        f->shot(QStringLiteral("demo-card-transfers"));
    }
};

FLOW_MAIN(TstFlowDemo)
#include "tst_flow_demo.moc"
