/*
 * Checks the weekly chart card and the budget card of the home page, from their calculations up to
 * taps in a phone-sized window. The headless tests pin the clock and call the helpers, data
 * objects and notifiers directly with hand-made bills and budgets. The list tests store the same
 * kind of bills, open the home page through a shared opening helper and read the cards from the
 * head rows of the bill list. The clock, its zone and the stored settings are shared by the whole
 * process, so setup and teardown run around each data row. Loading is asynchronous, so results are
 * polled, and fixed waits are kept mainly for proving that nothing happened.
 */
#include "home_fixture.h"

#include "bill_fixtures.h"
#include "core/bean/budget/user_budget.h"
#include "core/budget/budget_manage_presenter.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/bill_dao.h"
#include "core/db/user_budget_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/money/currency_signs.h"
#include "core/utils/test_reset.h"
#include "ui/base/base.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/home_page/budget_entry_for_mobile.h"
#include "ui/home_page/home_cards.h"
#include "ui/home_page/home_page_for_mobile.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/home_page/main_bill_list.h"
#include "ui/home_page/weekly/weekly_entry_widget.h"
#include "ui/theme/bill_color.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_switch.h"

#include <QLabel>
#include <QScrollArea>
#include <QTimeZone>

using namespace BillFixtures;

namespace {
// Seconds since the epoch for a full hour on the given day, read in the zone Clock holds at the
// time of the call. A zone change afterwards does not move a value already computed.
qint64 at(const QDate &date, int hour = 10)
{
    return Clock::localDateTime(date, QTime(hour, 0)).toSecsSinceEpoch();
}

// Takes milliseconds where at() gives seconds. The pinned time stays in force until another pinNow
// or until cleanup() clears it, so a test that depends on today has to call this before the code
// that reads the date.
void pinNow(const QDate &date, int hour = 12)
{
    Clock::setNowMs(Clock::localDateTime(date, QTime(hour, 0)).toMSecsSinceEpoch());
}

// Owner u1 and book -1 match the budgets below, and category 10 matches the food category in
// budgetFigures_data. A bill with another owner or book might not be counted by the cards under
// test.
Bill userBill(qint64 id, int type, double money, qint64 time)
{
    Bill b = bill(id, type, money);
    b.time = time;
    b.userid = QStringLiteral("u1");
    b.bookId = -1;
    b.cateid = 10;
    b.updatetime = 100;
    return b;
}

// Keeps the order of the points, so index 0 is the first day of the range. A point without a value
// key reads as 0.0, which is what QVariant yields for an invalid value.
QList<double> values(const QList<QVariantMap> &points)
{
    QList<double> out;
    for (const QVariantMap &p : points)
        out << p.value(QStringLiteral("value")).toDouble();
    return out;
}

// The period is written as year and month without padding, so May 2024 becomes "2024,5". Id 7001
// is fixed: a second budget in the same set needs another one, as the category budget with 7002
// has.
UserBudget monthFullBudget(double limit, int year, int month)
{
    UserBudget b(-1, UserBudget::FLAG_FULL, limit, UserBudget::TYPE_MONTH,
                 QStringLiteral("%1,%2").arg(year).arg(month), QStringLiteral("u1"));
    b.budgetId = 7001;
    return b;
}

// Turns the head rows into words in list order, so one comparison checks which rows exist and how
// they are sorted. A collapsed card still has a row and is still named here. Height and visibility
// have to be checked separately.
QStringList kinds(const MainBillListForMobile *list)
{
    QStringList out;
    for (const auto &[kind, row] : list->headRows()) {
        switch (kind) {
        case HeadItem::HeaderCard: out << "header"; break;
        case HeadItem::LoginTips: out << "login"; break;
        case HeadItem::BudgetCard: out << "budget"; break;
        case HeadItem::WeeklyCard: out << "weekly"; break;
        case HeadItem::BaoXiaoCard: out << "baoxiao"; break;
        case HeadItem::EmptyText: out << "empty"; break;
        case HeadItem::Welcome: out << "welcome"; break;
        }
    }
    return out;
}

// The total line of an amount in the common currency.
QString total(double amount)
{
    return QStringLiteral("共计 ") + CurrencySigns::getCommonCurrencySign() + QString::number(amount, 'f', 2);
}

// Finds the first row of the given kind. The result is null both when there is no such row and
// when the row is not a T, so callers check it or poll for it. The pointer belongs to the list and
// is looked up again after changes that may rebuild the rows.
template <typename T> T *headRow(const MainBillListForMobile *list, HeadItem kind)
{
    for (const auto &[k, row] : list->headRows())
        if (k == kind)
            return qobject_cast<T *>(row);
    return nullptr;
}
} // namespace

// Each test starts from a fresh environment. Those that need the window replace it with a
// HomeWorld, either through openPhone() or, when a setting must change before the page opens, by
// hand in the same order of steps.
class TstHomeCards : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Declared after env so that it is destroyed first, the same order cleanup() uses: widgets go
    // before the environment they may still read.
    std::unique_ptr<HomeWorld> world;

    // The phone home at 375 × 812 on Wednesday 22 May 2024, 12:00, with the local bills and
    // budgets of May.
    MainBillListForMobile *openPhone(const QList<Bill> &local, const QList<UserBudget> &budgets = {},
                                     bool dark = false)
    {
        // HomeWorld carries its own environment, reachable as ui.env, so the one made by init() is
        // released first and the two never exist together.
        env.reset();
        pinNow(QDate(2024, 5, 22));
        world = std::make_unique<HomeWorld>(QSize(375, 812), true, dark);
        // Pinned again after the construction, so the page opens on this day even if building the
        // world touched the clock.
        pinNow(QDate(2024, 5, 22));
        registerHomeCards();
        recordExpire(QStringLiteral("main_bill_refresh_-1_2024_5"));
        // QVERIFY leaves the enclosing function with a plain return, which a function returning a
        // pointer does not allow. The lambda gives it a void function to leave. A failure is then
        // recorded, but openPhone() itself carries on.
        for (const Bill &b : local)
            [&] { QVERIFY(BillDao().insert(b)); }();
        // Saved before the page opens, because the card shows what the month's load finds. User,
        // book and month are the ones the bills use.
        if (!budgets.isEmpty()) {
            DateFilter may;
            may.setMonthFilter(2024, 5, false);
            [&] { QVERIFY(UserBudgetDao().saveBudgetList(QStringLiteral("u1"), -1, may, budgets)); }();
        }
        // Null when the window did not produce the phone layout. The callers check the returned
        // list with QVERIFY before using it.
        HomePageForMobile *phone = world->open()->phoneHome();
        if (!phone)
            return nullptr;
        MainBillListForMobile *list = phone->billList();
        [&] { QTRY_VERIFY(list->isLoaded()); }();
        return list;
    }

    // The row can exist before its data has arrived, so waiting for the widget alone is not
    // enough: chart() is null until there is something to draw. After a timeout the failure is
    // recorded and the last widget found, or null, is returned.
    WeeklyEntryWidget *loadedWeekly(MainBillListForMobile *list)
    {
        WeeklyEntryWidget *card = nullptr;
        [&] {
            QTRY_VERIFY((card = headRow<WeeklyEntryWidget>(list, HeadItem::WeeklyCard)) && card->chart());
        }();
        return card;
    }

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each data row, not just once per test function.
    // The Chinese texts are needed because the tests compare weekday names and card labels
    // literally. The zone fixes where a day begins.
    void init()
    {
        env = std::make_unique<TestEnv>();
        loadChineseTexts();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
    }
    // The window goes first, then the environment, and last the clock overrides. Clearing the
    // overrides keeps a pinned day or the Berlin zone of one row from leaking into the next.
    void cleanup()
    {
        world.reset();
        env.reset();
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
    }

    // ---- headless: ranges, points, patches, parameters, settings

    void weeklyRanges_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("value");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        const QString cn = QStringLiteral("Asia/Shanghai");
        QTest::newRow("this week, Wednesday") << cn << 1 << QDate(2024, 5, 22) << QDate(2024, 5, 20) << QDate(2024, 5, 26);
        QTest::newRow("this week, Sunday") << cn << 13 << QDate(2024, 5, 26) << QDate(2024, 5, 20) << QDate(2024, 5, 26);
        QTest::newRow("seven days, Wednesday") << cn << 2 << QDate(2024, 5, 22) << QDate(2024, 5, 16) << QDate(2024, 5, 22);
        QTest::newRow("seven days, Sunday") << cn << 22 << QDate(2024, 5, 26) << QDate(2024, 5, 20) << QDate(2024, 5, 26);
        // Clocks put forward on 31 March and back on 27 October: still seven days.
        const QString de = QStringLiteral("Europe/Berlin");
        QTest::newRow("week with clocks forward") << de << 1 << QDate(2024, 3, 27) << QDate(2024, 3, 25) << QDate(2024, 3, 31);
        QTest::newRow("seven days with clocks back") << de << 23 << QDate(2024, 10, 27) << QDate(2024, 10, 21) << QDate(2024, 10, 27);
    }
    void weeklyRanges()
    {
        QFETCH(QString, zone);
        QFETCH(int, value);
        QFETCH(QDate, today);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // Set before pinNow(), which converts the local noon through this zone. In the other order
        // the pinned instant would be noon in Shanghai, not in Berlin.
        Clock::setZone(QTimeZone(zone.toLatin1()));
        pinNow(today);
        const auto range = WeeklyEntryHelper::getWeeklyDateRange(value);
        QVERIFY(range);
        // The end is the last second of the last day, not the next midnight. Both ends are built
        // from calendar dates, so a range calculated as a multiple of 24 hours would miss by an
        // hour in the Berlin rows.
        QCOMPARE(range->start, Clock::localDateTime(first, QTime(0, 0, 0)));
        QCOMPARE(range->end, Clock::localDateTime(last, QTime(23, 59, 59)));
        // An empty bill map still has to give seven points, since the chart needs a place for days
        // without bills.
        const QList<QVariantMap> points = WeeklyEntryHelper::processData(value, RangeBillListDay());
        QCOMPARE(points.size(), 7);
        const QStringList names{"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus one. For the range
        // starting on Thursday 16 May it returns 4, which picks index 3, 周四.
        QCOMPARE(points.first().value("day").toString(), names.at(first.dayOfWeek() - 1));
        QCOMPARE(points.last().value("day").toString(), names.at(last.dayOfWeek() - 1));
        QCOMPARE(points.last().value("index").toInt(), 6);
        // 5 is not a known setting, and the answer is an empty optional, not a default range.
        QVERIFY(!WeeklyEntryHelper::getWeeklyDateRange(5));
    }

    // Points of a week (Monday 20 to Sunday 26 May 2024, today Wednesday 22).
    void chartPoints_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<Bill>>("bills");
        QTest::addColumn<QList<double>>("expected");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("total");
        const QDate mon(2024, 5, 20);
        // Two transfers of 100, one with a fee of 3. Only the fee counts as spending, so Tuesday
        // shows 3 and Wednesday 0. With the plain transfer alone the sum is zero and the total
        // line is empty.
        Bill fee = userBill(1, Bill::TRANSFER, 100, at(mon.addDays(1)));
        withFee(fee, 3);
        Bill plainTransfer = userBill(2, Bill::TRANSFER, 100, at(mon.addDays(2)));
        QTest::newRow("transfer fees only") << 1 << QList<Bill>{fee, plainTransfer}
                                            << QList<double>{0, 3, 0, 0, 0, 0, 0} << "spend" << "共计 ¥3.00";
        QTest::newRow("transfers without fees") << 1 << QList<Bill>{plainTransfer}
                                                << QList<double>{0, 0, 0, 0, 0, 0, 0} << "spend" << "";
        Bill flagged = userBill(3, Bill::SPEND, 50, at(mon));
        withFlag(flagged, 1);
        Bill lunch = userBill(4, Bill::SPEND, 20, at(mon));
        QTest::newRow("a flagged bill adds nothing") << 1 << QList<Bill>{flagged, lunch}
                                                     << QList<double>{20, 0, 0, 0, 0, 0, 0} << "spend" << "共计 ¥20.00";
        // Income of 80 on Tuesday and spending of 30 on Wednesday serve two rows. The balance
        // series gives 80 and -30 with a total of 50, while the income series ignores the spending
        // and totals 80.
        Bill salary = userBill(5, Bill::INCOME, 80, at(mon.addDays(1)));
        Bill shoes = userBill(6, Bill::SPEND, 30, at(mon.addDays(2)));
        QTest::newRow("balance with a day of net spending")
            << 13 << QList<Bill>{salary, shoes} << QList<double>{0, 80, -30, 0, 0, 0, 0} << "balance" << "共计 ¥50.00";
        QTest::newRow("income") << 12 << QList<Bill>{salary, shoes} << QList<double>{0, 80, 0, 0, 0, 0, 0} << "income"
                                << "共计 ¥80.00";
    }
    void chartPoints()
    {
        QFETCH(int, value);
        QFETCH(QList<Bill>, bills);
        QFETCH(QList<double>, expected);
        QFETCH(QString, series);
        QFETCH(QString, total);
        pinNow(QDate(2024, 5, 22));
        auto data = std::make_shared<WeeklyEntryData>();
        data->refresh(value, bills);
        QCOMPARE(values(data->chartData), expected);
        QCOMPARE(data->chartData.value(2).value("type").toString(), series);
        QCOMPARE(data->chartData.value(2).value("day").toString(), QStringLiteral("周三"));

        // The chart: colours and label sides.
        WeeklyChartWidget chart(data);
        chart.resize(320, 120);
        QCOMPARE(chart.series(), series);
        const QList<WeeklyChartWidget::Bar> bars = chart.bars();
        QCOMPARE(bars.size(), 7);
        for (int i = 0; i < 7; ++i) {
            const double v = expected[i];
            // Income bars and positive balances take colour 1, the rest colour 0. A balance of
            // exactly zero falls on the spending side, both in its colour and in having its label
            // below.
            const QColor colour = series == "income" || (series == "balance" && v > 0) ? getBillColor(1) : getBillColor(0);
            QCOMPARE(bars[i].color, colour);
            QCOMPARE(bars[i].labelAbove, series != "balance" || v > 0);
            // A week without any amount has an empty total and then no bar labels at all, so no
            // row of zeros is drawn. Otherwise days with 0 carry a label too.
            QCOMPARE(bars[i].label.isEmpty(), total.isEmpty());
        }
        if (series == "balance") {
            // Widget coordinates grow downwards, so a bar below the axis has the larger top. The
            // half pixel absorbs rounding where the positive and the negative bar meet on the
            // axis.
            QVERIFY(bars[2].rect.top() >= bars[0].rect.top() - 0.5); // the net spending bar hangs below the axis
            QVERIFY(bars[1].rect.bottom() <= bars[2].rect.top() + 0.5);
        }
    }

    // add/update/remove answers; the range follows the type at the moment of the call.
    void patches()
    {
        pinNow(QDate(2024, 5, 22));
        WeeklyEntryData data;
        const Bill held = userBill(1, Bill::SPEND, 10, at(QDate(2024, 5, 21)));
        data.refresh(1, {held});
        // A true answer means that the bill changed the held data. 26 May at 23:00 is still inside
        // the week and adds 5 to the last point, while 19 May at 23:00 misses the start by one
        // hour and is refused.
        QVERIFY(data.add(userBill(2, Bill::SPEND, 5, at(QDate(2024, 5, 26), 23))));
        QVERIFY(!data.add(userBill(3, Bill::SPEND, 5, at(QDate(2024, 4, 30)))));
        QVERIFY(!data.add(userBill(4, Bill::SPEND, 5, at(QDate(2024, 5, 19), 23))));
        QCOMPARE(values(data.chartData), (QList<double>{0, 10, 0, 0, 0, 0, 5}));
        // The edited copy keeps the id of the held bill. Tuesday must go from 10 to 12, not to 22:
        // the old amount is replaced, not added to.
        Bill edited = held;
        edited.money = 12;
        QVERIFY(data.update(edited));
        QCOMPARE(values(data.chartData).at(1), 12.0);
        // A bill edited into the range from outside it is not held: no reload.
        QVERIFY(!data.update(userBill(3, Bill::SPEND, 5, at(QDate(2024, 5, 22)))));
        // The second removal finds nothing and answers false, so a repeated delete event gives no
        // reason to reload.
        QVERIFY(data.remove(held));
        QVERIFY(!data.remove(held));
        QCOMPARE(values(data.chartData).at(1), 0.0);
    }

    // The card's parameters: hidden outside the current book month; refresh and refreshType.
    void parameters()
    {
        pinNow(QDate(2024, 5, 22));
        BookManager::instance().init();
        // With nothing stored the type is 1 and the refresh counter 0. April is not the current
        // month, so it gets type -1, the same value that a user's choice to hide the card has.
        QCOMPARE(WeeklyEntryStatNotifier::buildParams(2024, 5), (WeeklyEntryStatParams{1, 0}));
        QCOMPARE(WeeklyEntryStatNotifier::buildParams(2024, 4), (WeeklyEntryStatParams{-1, 0}));
        WeeklyEntryHelper::setWeeklyEntry(-1, 22);
        QCOMPARE(WeeklyEntryStatNotifier::buildParams(2024, 5), (WeeklyEntryStatParams{22, 0}));

        WeeklyEntryStatNotifier params;
        int published = 0;
        connect(&params, &ChangeNotifier::changed, this, [&] { ++published; });
        params.rebuild(2024, 5);
        params.refresh();
        QCOMPARE(params.params(), (WeeklyEntryStatParams{22, 1}));
        params.refreshType(22);
        // rebuild() and refresh() account for the two publications. refreshType(22) repeats the
        // current type and must stay silent, or the card would reload without need.
        QCOMPARE(published, 2);
        params.refreshType(-1);
        // Changing the type leaves the counter at 1, so the two fields change independently.
        QCOMPARE(params.params(), (WeeklyEntryStatParams{-1, 1}));
        QCOMPARE(published, 3);
    }

    // The first digit is the range and an optional second digit the series: 13 is range 1 with
    // series 2, and a bare 1 is range 1 with series 0. -1 and unknown values such as 7 both open
    // as range 0 and are written back as -1.
    void settingValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("back");
        QTest::newRow("1") << 1 << 1 << 0 << 1;
        QTest::newRow("12") << 12 << 1 << 1 << 12;
        QTest::newRow("13") << 13 << 1 << 2 << 13;
        QTest::newRow("2") << 2 << 2 << 0 << 2;
        QTest::newRow("22") << 22 << 2 << 1 << 22;
        QTest::newRow("23") << 23 << 2 << 2 << 23;
        QTest::newRow("-1") << -1 << 0 << 0 << -1;
        QTest::newRow("unknown 7") << 7 << 0 << 0 << -1;
    }
    void settingValues()
    {
        QFETCH(int, value);
        QFETCH(int, range);
        QFETCH(int, series);
        QFETCH(int, back);
        QCOMPARE(WeeklyEntryHelper::indexesOf(value), qMakePair(range, series));
        QCOMPARE(WeeklyEntryHelper::valueOf(range, series), back);
        // 0 is not among the expected results, so a confirm that never calls back fails the last
        // comparison.
        int confirmed = 0;
        WeeklyEntrySettingSheet sheet(value, [&](int v) { confirmed = v; });
        QCOMPARE(sheet.rangeIndex(), range);
        QCOMPARE(sheet.seriesIndex(), series);
        // The series choice and the hint exclude each other: range 0 hides the card, so there is
        // no series to pick and the hint takes its place.
        QCOMPARE(sheet.seriesSwitch() != nullptr, range != 0);
        QCOMPARE(sheet.hideHint() != nullptr, range == 0);
        sheet._onConfirm();
        QCOMPARE(confirmed, back);
    }

    // The setting is a user key: bare while logged out, per user once logged in.
    void settingKeys()
    {
        QCOMPARE(KV::_getUserKey(WeeklyEntryHelper::settingKey(-1)), QStringLiteral("main_week_entry_-1"));
        QCOMPARE(WeeklyEntryHelper::showWeeklyEntry(-1), 1);
        WeeklyEntryHelper::setWeeklyEntry(-1, 2);
        QCOMPARE(KV::getUserInt(QStringLiteral("main_week_entry_-1")), std::optional<qint64>(2));
        // The login has to come after the checks on the bare key, because from here on the same
        // calls resolve to keys prefixed with u1_.
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        QCOMPARE(KV::_getUserKey(WeeklyEntryHelper::settingKey(7)), QStringLiteral("u1_main_week_entry_7"));
        QCOMPARE(WeeklyEntryHelper::showWeeklyEntry(-1), 1); // the logged-out value is not the user's
        WeeklyEntryHelper::setWeeklyEntry(7, 13);
        // Read as a system key with the prefix written out, which shows the key really used in
        // storage without going through the user key lookup again.
        QCOMPARE(KV::getSysInt(QStringLiteral("u1_main_week_entry_7")), std::optional<qint64>(13));
    }

    // Budget card figures.
    void budgetFigures_data()
    {
        QTest::addColumn<QList<UserBudget>>("budgets");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<double>("ratio");
        UserBudget full = monthFullBudget(300, 2024, 5);
        full.used = 120;
        // 300 less 120 leaves 180. From 22 to 31 May there are ten days counting today, so 18.00 a
        // day, and the ratio is the share left, 180 / 300 = 0.6.
        QTest::newRow("limit 300, used 120, 10 days left")
            << QList<UserBudget>{full} << 5 << "剩余:180.00 | 剩余日均:18.00" << "总额:300.00" << 0.6;
        UserBudget over = monthFullBudget(300, 2024, 5);
        over.used = 345;
        // After an overrun the ratio changes its meaning: it is used over limit, 345 / 300 = 1.15.
        // The daily amount stops at 0.00 and does not turn negative.
        QTest::newRow("overrun") << QList<UserBudget>{over} << 5 << "超支:45.00 | 剩余日均:0.00" << "总额:300.00" << 1.15;
        UserBudget past = monthFullBudget(300, 2024, 4);
        past.used = 120;
        // A month that is over has no days left to spread the rest over, so the daily part is
        // dropped from the text.
        QTest::newRow("a past month") << QList<UserBudget>{past} << 4 << "剩余:180.00" << "总额:300.00" << 0.6;
        UserBudget zero = monthFullBudget(0, 2024, 5);
        // Nothing may be divided by the limit here, so the ratio is fixed at 0.0. The daily part
        // is missing as well, although this is the current month.
        QTest::newRow("limit 0") << QList<UserBudget>{zero} << 5 << "剩余:0.00" << "总额:0.00" << 0.0;
        // A whole-book limit equal to the category limits counts the budgeted categories only.
        UserBudget book = monthFullBudget(200, 2024, 5);
        book.used = 190;
        Category food;
        food.id = 10;
        food.name = QStringLiteral("餐饮");
        food.type = 0;
        food.level = 1;
        food.parentid = -1;
        UserBudget cat = UserBudget::newCategoryBudget(QStringLiteral("u1"), -1, UserBudget::TYPE_MONTH,
                                                      QStringLiteral("2024,5"), 200, food, 50, 2);
        cat.budgetId = 7002;
        // Both limits are 200, so the 50 of the category counts and the 190 of the whole book does
        // not: 150 left, 15.00 a day over ten days, ratio 0.75.
        QTest::newRow("category-limit rule") << QList<UserBudget>{book, cat} << 5 << "剩余:150.00 | 剩余日均:15.00"
                                             << "总额:200.00" << 0.75;
        QTest::newRow("no budgets") << QList<UserBudget>{} << 5 << "未设置" << "未设置" << 0.0;
    }
    void budgetFigures()
    {
        QFETCH(QList<UserBudget>, budgets);
        QFETCH(int, month);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(double, ratio);
        pinNow(QDate(2024, 5, 22));
        BookManager::instance().init();
        // Left empty for the row without budgets, since the card tells a missing set, shown as
        // 未设置, from a set whose limit is 0.
        std::optional<BudgetSetV2> set;
        if (!budgets.isEmpty()) {
            DateFilter filter;
            filter.setMonthFilter(2024, month, false);
            set = BudgetSetV2();
            set->refresh(budgets, &filter);
        }
        const BudgetEntryFigures figures = BudgetEntryForMobile::figures(set, 2024, month);
        QCOMPARE(figures.leftText, left);
        QCOMPARE(figures.rightText, right);
        QVERIFY(qAbs(figures.ratio - ratio) < 1e-9);
    }

    // ---- in the phone list

    void bothCardsInThePhoneList()
    {
        MainBillListForMobile *list = openPhone({userBill(1, Bill::SPEND, 120, at(QDate(2024, 5, 21)))},
                                                {monthFullBudget(300, 2024, 5)});
        QVERIFY(list);
        QCOMPARE(kinds(list), (QStringList{"header", "budget", "weekly"}));
        auto *budget = headRow<BudgetEntryForMobile>(list, HeadItem::BudgetCard);
        QVERIFY(budget);
        // No used amount was stored with the budget. The 120 comes from the bill of 21 May, so
        // this also checks that loading the month fills it in.
        QCOMPARE(budget->leftLabel()->text(), QStringLiteral("剩余:180.00 | 剩余日均:18.00"));
        QCOMPARE(budget->rightLabel()->text(), QStringLiteral("总额:300.00"));
        WeeklyEntryWidget *weekly = loadedWeekly(list);
        QVERIFY(weekly);
        QCOMPARE(weekly->titleLabel()->text(), QStringLiteral("本周支出"));
        QCOMPARE(weekly->totalLabel()->text(), total(120));
        QCOMPARE(values(weeklyEntryDataProvider().data()->chartData), (QList<double>{0, 120, 0, 0, 0, 0, 0}));
        QCOMPARE(weekly->chartArea()->height(), (weekly->width() - 24) * 3 / 8);

        // A tap on the budget card opens the month's budget page.
        tap(budget->card(), QPoint(40, 20));
        auto *page = qobject_cast<BudgetManagePage *>(world->topPage());
        QVERIFY(page);
        QCOMPARE(page->year(), 2024);
        QCOMPARE(page->month(), 5);
    }

    // Last month: no weekly card content; back to this month: shown again.
    void theWeeklyCardOnlyInTheCurrentMonth()
    {
        MainBillListForMobile *list = openPhone({});
        QVERIFY(list);
        QVERIFY(loadedWeekly(list));
        // The entry for April is recorded before the switch, as openPhone() does for May before
        // opening, because changing the filter makes the page load that month.
        recordExpire(QStringLiteral("main_bill_refresh_-1_2024_4"));
        homeTimeProvider().setMonthFilter(2024, 4);
        QTRY_COMPARE(weeklyEntryParamProvider().params().type, -1);
        QTRY_VERIFY(headRow<WeeklyEntryWidget>(list, HeadItem::WeeklyCard));
        // The row stays in the list and only shrinks to height 0, so the check is on the height,
        // not on a missing row.
        QTRY_COMPARE(headRow<WeeklyEntryWidget>(list, HeadItem::WeeklyCard)->height(), 0);
        homeTimeProvider().setMonthFilter(2024, 5);
        QTRY_COMPARE(weeklyEntryParamProvider().params().type, 1);
        QVERIFY(loadedWeekly(list));
    }

    // The settings sheet driven by taps: "不显示" confirmed stores -1 for the current book only
    // and hides the card.
    void weeklySettingsSheet()
    {
        MainBillListForMobile *list = openPhone({});
        QVERIFY(list);
        // A value for another book, stored up front to show at the end that confirming the sheet
        // writes the current book only.
        KV::saveUserInt(WeeklyEntryHelper::settingKey(42), 12);
        WeeklyEntryWidget *weekly = loadedWeekly(list);
        QVERIFY(weekly);
        // The card may lie below the visible part of the list, where a tap on its button would not
        // reach it.
        list->scrollArea()->ensureWidgetVisible(weekly);
        tap(weekly->moreButton());
        WeeklyEntrySettingSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = world->ui.window.findChild<WeeklyEntrySettingSheet *>()) && sheet->isVisible());
        QCOMPARE(sheet->rangeIndex(), 1);
        QVERIFY(sheet->seriesSwitch());
        // Item 2 is the balance series. The sheet has to remember it while range 0 removes the
        // series switch, which is checked further down.
        tap(sheet->seriesSwitch()->item(2));
        QCOMPARE(sheet->seriesIndex(), 2);
        tap(sheet->rangeSwitch()->item(0));
        QCOMPARE(sheet->rangeIndex(), 0);
        QVERIFY(!sheet->seriesSwitch());
        QVERIFY(sheet->hideHint());
        QCOMPARE(sheet->hideHint()->text(), QStringLiteral("可在设置页重新开启"));
        // The series chosen before comes back with a range.
        tap(sheet->rangeSwitch()->item(2));
        QCOMPARE(sheet->seriesSwitch()->selectedIndex(), 2);
        tap(sheet->rangeSwitch()->item(0));
        tap(sheet->confirmButton());
        // A closed sheet may be deleted already or merely hidden, and both count as closed.
        QTRY_VERIFY(!world->ui.window.findChild<WeeklyEntrySettingSheet *>() ||
                    !world->ui.window.findChild<WeeklyEntrySettingSheet *>()->isVisible());
        // Range 0 alone decides the stored value: it is -1 although series 2 is still remembered
        // in the sheet.
        QCOMPARE(KV::getUserInt(WeeklyEntryHelper::settingKey(-1)), std::optional<qint64>(-1));
        QCOMPARE(KV::getUserInt(WeeklyEntryHelper::settingKey(42)), std::optional<qint64>(12));
        QCOMPARE(weeklyEntryParamProvider().params().type, -1);
        QTRY_COMPARE(headRow<WeeklyEntryWidget>(list, HeadItem::WeeklyCard)->height(), 0);
    }

    // A bill added in the week reloads the card; one of last month does not.
    void aBillOfTheWeekReloadsTheCard()
    {
        MainBillListForMobile *list = openPhone({userBill(1, Bill::SPEND, 10, at(QDate(2024, 5, 20)))});
        QVERIFY(list);
        QVERIFY(loadedWeekly(list));
        const int before = weeklyEntryDataProvider().generation();
        Bill old = userBill(2, Bill::SPEND, 7, at(QDate(2024, 4, 30)));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::billAdd), QVariant::fromValue(old));
        // That nothing happens cannot be polled for, so the test gives an unwanted reload 50 ms to
        // show up before comparing the generation.
        QTest::qWait(50);
        QCOMPARE(weeklyEntryDataProvider().generation(), before);
        Bill fresh = userBill(3, Bill::SPEND, 25, at(QDate(2024, 5, 22)));
        // Stored before it is announced, so that a reload started by the event finds the bill in
        // the database. The new total is 10 + 25 = 35.
        QVERIFY(BillDao().insert(fresh));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::billAdd), QVariant::fromValue(fresh));
        QTRY_VERIFY(weeklyEntryDataProvider().generation() > before);
        WeeklyEntryWidget *weekly = loadedWeekly(list);
        QVERIFY(weekly);
        QTRY_COMPARE(weekly->totalLabel()->text(), total(35));
        QCOMPARE(values(weeklyEntryDataProvider().data()->chartData), (QList<double>{10, 0, 25, 0, 0, 0, 0}));
    }

    // A reload overtaken by a newer publication, or finishing after the card closed, is
    // dropped.
    void staleReloadsAreDropped()
    {
        pinNow(QDate(2024, 5, 22));
        BookManager::instance().init();
        QVERIFY(BillDao().insert(userBill(1, Bill::SPEND, 10, at(QDate(2024, 5, 20)))));
        WeeklyEntryDataProvider &data = weeklyEntryDataProvider();
        int loads = 0;
        connect(&data, &ChangeNotifier::changed, this, [&] {
            // Counts finished loads only. Other changes, such as the one to None on closing, would
            // otherwise spoil the count.
            if (data.state() == WeeklyEntryDataProvider::State::Ready)
                ++loads;
        });
        data.watch();
        // Two publications follow each other without returning to the event loop. Only the second
        // may deliver: one finished load, and it is of type 1.
        weeklyEntryParamProvider().refreshType(12);
        weeklyEntryParamProvider().refreshType(1);
        QTRY_COMPARE(data.state(), WeeklyEntryDataProvider::State::Ready);
        QTest::qWait(20);
        QCOMPARE(loads, 1);
        QCOMPARE(data.data()->type, 1);
        // The reload is requested and the last watcher leaves at once. The result must not bring
        // the provider back to Ready, so the state stays None and the data null.
        weeklyEntryParamProvider().refresh();
        data.unwatch();
        QTest::qWait(20);
        QCOMPARE(loads, 1);
        QCOMPARE(data.state(), WeeklyEntryDataProvider::State::None);
        QVERIFY(!data.data());
    }

    // The budget card's hide action: the toast, false stored for this book only, card gone.
    void hidingTheBudgetCard()
    {
        MainBillListForMobile *list = openPhone({}, {monthFullBudget(300, 2024, 5)});
        QVERIFY(list);
        KV::saveUserBool(QStringLiteral("budget_main_entry_42"), true);
        auto *budget = headRow<BudgetEntryForMobile>(list, HeadItem::BudgetCard);
        QVERIFY(budget);
        QTRY_VERIFY(budget->card()->isVisible());
        tap(budget->moreButton());
        PNButtonBase *hide = nullptr;
        QTRY_VERIFY((hide = world->ui.window.findChild<PNButtonBase *>(QStringLiteral("budgetEntryHide"))) &&
                    hide->isVisible());
        tap(hide);
        QVERIFY(world->ui.env.toasts().texts().contains(QStringLiteral("可以在 设置 页面重新开启此模块")));
        // The default passed is the opposite of the expected value in both reads, so a key that
        // was never stored cannot pass the check.
        QCOMPARE(KV::getUserBool(QStringLiteral("budget_main_entry_-1"), true), false);
        QCOMPARE(KV::getUserBool(QStringLiteral("budget_main_entry_42"), false), true);
        QVERIFY(!homeEntryBudgetProvider().value());
        QTRY_COMPARE(headRow<BudgetEntryForMobile>(list, HeadItem::BudgetCard)->height(), 0);
    }

    // Switched on after a month loaded without budgets, the card reads them.
    void turningTheBudgetSwitchOnReadsTheBudgets()
    {
        // Does not use openPhone(), because the switch has to be off after the world is built and
        // before the page opens.
        env.reset();
        MainBillListForMobile *list = nullptr;
        {
            // The switch is off when the month loads.
            pinNow(QDate(2024, 5, 22));
            world = std::make_unique<HomeWorld>(QSize(375, 812), true, false);
            pinNow(QDate(2024, 5, 22));
            registerHomeCards();
            switchBudgetEntryOffForTest();
            homeEntryBudgetProvider().setValue(false);
            recordExpire(QStringLiteral("main_bill_refresh_-1_2024_5"));
            QVERIFY(BillDao().insert(userBill(1, Bill::SPEND, 120, at(QDate(2024, 5, 21)))));
            DateFilter may;
            may.setMonthFilter(2024, 5, false);
            QVERIFY(UserBudgetDao().saveBudgetList(QStringLiteral("u1"), -1, may, QList<UserBudget>{monthFullBudget(300, 2024, 5)}));
            list = world->open()->phoneHome()->billList();
            QTRY_VERIFY(list->isLoaded());
        }
        // The budget is in the database, but with the switch off the month's load leaves it out.
        // The card keeps its row at height 0.
        QVERIFY(!list->list().budgets);
        auto *budget = headRow<BudgetEntryForMobile>(list, HeadItem::BudgetCard);
        QVERIFY(budget);
        QCOMPARE(budget->height(), 0);
        // The settings page's switch: stored, then the shared state.
        switchBudgetEntry(true, false);
        homeEntryBudgetProvider().setValue(true);
        QTRY_VERIFY(list->list().budgets.has_value());
        // Looked up again on each try, since the reload may replace the row and leave the earlier
        // pointer stale.
        QTRY_VERIFY((budget = headRow<BudgetEntryForMobile>(list, HeadItem::BudgetCard)) && budget->height() > 0);
        QCOMPARE(budget->leftLabel()->text(), QStringLiteral("剩余:180.00 | 剩余日均:18.00"));
    }

    void shots_data() { addThemedScenes({"home_cards_phone", "home_weekly_settings"}); }
    void shots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QList<Bill> bills;
        int id = 0;
        const QDate mon(2024, 5, 20);
        for (int d = 0; d < 3; ++d) {
            // Spending rises over three days, 30, 55 and 80, so the bars differ in height. The
            // incomes of 0, 15 and 30 do not appear in the default spending series.
            bills << userBill(++id, Bill::SPEND, 30 + 25 * d, at(mon.addDays(d), 9));
            bills << userBill(++id, Bill::INCOME, 15 * d, at(mon.addDays(d), 15));
        }
        // Outside the week but inside May, so it counts for the budget card and not for the chart:
        // 165 in the week, 207 in the month.
        bills << userBill(++id, Bill::SPEND, 42, at(QDate(2024, 5, 8)));
        MainBillListForMobile *list = openPhone(bills, {monthFullBudget(500, 2024, 5)}, dark);
        QVERIFY(list);
        WeeklyEntryWidget *weekly = loadedWeekly(list);
        QVERIFY(weekly);
        if (scene == QLatin1String("home_weekly_settings")) {
            tap(weekly->moreButton());
            QTRY_VERIFY(world->ui.window.findChild<WeeklyEntrySettingSheet *>());
        }
        // Gives the opening sheet and pending repaints time to settle before the picture is taken.
        // The test then asks only that a picture was saved and compares it with nothing.
        QTest::qWait(400);
        QVERIFY(!saveWindowShot(world->ui.window).isNull());
    }

private:
    static void switchBudgetEntryOffForTest() { switchBudgetEntry(false, false); }
};

// The test class with its Q_OBJECT macro is defined in this source file, not in a header, so the
// moc file has to be included below it for the program to link.
QTEST_MAIN(TstHomeCards)
#include "tst_home_cards.moc"
