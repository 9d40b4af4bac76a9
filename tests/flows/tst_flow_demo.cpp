// The server's demo data (a year of bills): the demo user logs in through the window; the home
// page shows this month's bills and sums, the statistics page the same month's figures, and the
// calendar (on the home page, and as its own page in the phone arrangement) the month's days.

#include "flow_fixture.h"

#include "core/utils/clock.h"
#include "ui/calendarhub/calendar_hub_page.h"
#include "ui/home_page/calendar_data_dashboard.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/statistics/bill_stat_page.h"

namespace {
// The visible label texts under the root.
QStringList shownTexts(const QWidget *root)
{
    QStringList out;
    for (QLabel *label : Flow::visibleChildren<QLabel>(root))
        out << label->text();
    return out;
}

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
        QTRY_VERIFY2(anyContains(shownTexts(stat), spendText), qPrintable(shownTexts(stat).join(u'|')));
        QVERIFY(stat->categoryPie() && stat->categoryPie()->isVisible());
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
};

FLOW_MAIN(TstFlowDemo)
#include "tst_flow_demo.moc"
