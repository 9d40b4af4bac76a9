// The category statistics page, its sub-category sheet and the bill sheets by category, day
// and member, driven as a person uses them against the fake server; and the pies of the
// statistics page.
#include "../ui_fixture.h"
#include "bill_fixtures.h"
#include "fake_server.h"

#include "app/page_entries.h"
#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_list_view.h"
#include "ui/catstat/bill_list_sheets.h"
#include "ui/catstat/category_stat_page.h"
#include "ui/catstat/sub_cate_stat_list_sheet.h"
#include "ui/chart/bar_chart_widget.h"
#include "ui/chart/pie_chart.h"
#include "ui/common/category_date_provider.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/statistics/category/category_date_filter_panel.h"
#include "ui/statistics/chart/pie_wrappers.h"
#include "ui/statistics/stat_routes.h"
#include "ui/statistics/widget/stat_rows.h"
#include "ui/statistics/widget/stat_title_widget.h"
#include "ui/widget/filter_panel.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/pn_switch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace BillFixtures;

namespace {
// The routes a category's bills are asked from. A page or sheet that includes sub-categories asks
// kByParent, one for a single category kByCate. The tests count requests per route, so mixing the
// two up shows as a wrong count.
const QString kByCate = QStringLiteral("bill/listbycate");
const QString kByParent = QStringLiteral("bill/listbyparentcate");
const QString kByDay = QStringLiteral("bill/listbydayv2");
const QString kByMember = QStringLiteral("bill/listbymember");

// The level follows from the parent: the default -1 gives a top category of level 1, a positive id
// such as 57 gives level 2. Type 1 makes stored() write income; the default 0 makes it write
// spending. The user stays unset here and world() fills it in for the saved tree.
Category cate(qint64 id, const QString &name, qint64 parent = -1, int type = 0)
{
    Category c;
    c.id = id;
    c.name = name;
    c.userid = QString();
    c.bookId = -1;
    c.type = type;
    c.parentid = parent;
    c.level = parent > 0 ? 2 : 1;
    return c;
}

// The user of the bills stored: the logged-in user, or none.
QString g_user;

// Builds a bill of the given category but does not save it; the caller passes it to BillDao, to
// billsReply() or to a hand-written answer. world() must have run first, since both the default
// user and the time zone come from it.
Bill stored(qint64 id, double money, QDate day, const Category &c, QString user = QString(),
            int status = Bill::STATUS_SYNCED)
{
    // Only a null QString, the default argument, falls back to g_user; it is read at each call, so
    // bills built after world() belong to the user of that test.
    if (user.isNull())
        user = g_user;
    // The kind of the bill follows the category's type, and a category without a type counts as
    // spending.
    Bill b = bill(id, c.type.value_or(0) == 1 ? Bill::INCOME : Bill::SPEND, money);
    // Ten in the morning is well inside the day, so a bill lands in the day, month and year its
    // date names.
    b.time = Clock::toSeconds(day, QTime(10, 0));
    b.userid = user;
    b.bookId = -1;
    b.cateid = c.id;
    b.status = status;
    b.updatetime = 100;
    return b;
}

// Wraps the bills as the server sends them, under "list". An empty list is a valid answer, and
// world() uses it as the default for every bill route.
FakeReply billsReply(const QList<Bill> &bills)
{
    QJsonArray list;
    for (const Bill &b : bills)
        list.append(b.toJson().toJsonObject());
    return FakeReply::envelope(QJsonObject{{"list", list}});
}

// Keeps the order in which the grouping holds its bills, so a comparison checks the order as well
// as the choice. A bill without an id shows as 0.
QList<qint64> idsOf(const AbsRangeBillList &list)
{
    QList<qint64> ids;
    for (const Bill &b : list.bills())
        ids << b.id.value_or(0);
    return ids;
}

// Reads the ids from the model row by row, top to bottom. It returns an empty list while the sheet
// has no list view, so that QTRY_COMPARE can go on polling it during a load.
QList<qint64> idsShown(const AbsListSheetBase *sheet)
{
    QList<qint64> ids;
    // The bill sheets show their bills in a list view.
    const auto *bills = qobject_cast<const AbsBillListByFilterState *>(sheet);
    if (!bills || !bills->listView())
        return ids;
    const BillListModel *model = bills->listView()->billModel();
    // Rows for which billAt() gives null hold no bill and are passed over.
    for (int row = 0; row < model->rowCount(); ++row)
        if (const Bill *bill = model->billAt(row))
            ids << bill->id.value_or(0);
    return ids;
}

QString sheetTitle(const QWidget *sheet)
{
    const auto *label = sheet->findChild<QLabel *>(QStringLiteral("pnSheetTitle"));
    return label ? label->text() : QStringLiteral("<none>");
}

// The action buttons of a sheet's title row, by their accessible names.
QWidget *titleAction(const AbsListSheetBase *sheet, const QString &name)
{
    if (!sheet->titleRow())
        return nullptr;
    // The accessible name of a button can change with its state: the sort button answers to
    // "按时间排序" before a tap and to "按金额排序" after it. Look a button up by the name it has at that
    // moment.
    for (QWidget *w : sheet->titleRow()->findChildren<QWidget *>())
        if (w->accessibleName() == name)
            return w;
    return nullptr;
}

// The slices keep their order, so the comparisons also fix the order in which categories enter the
// pie.
QStringList sliceLabels(const PNPieChart *pie)
{
    QStringList out;
    for (QPieSlice *s : pie->series()->slices())
        out << s->label();
    return out;
}

// "name=#rrggbb" of each slice (the name: its label up to the share).
QStringList sliceColours(const PNPieChart *pie)
{
    // The label is cut at its first space: "午餐 41.67%" with a red brush would give "午餐=#ff0000". A
    // category name with a space in it would lose its tail.
    QStringList out;
    for (QPieSlice *s : pie->series()->slices())
        out << s->label().section(u' ', 0, 0) + u'=' + s->brush().color().name();
    // Sorted so that the result does not depend on the slice order; the list compared with it has
    // to be sorted the same way.
    out.sort();
    return out;
}
} // namespace

// Each test calls world() first, which builds a window, a fake server and a small category tree
// from nothing, and QtTest runs cleanup() after it. A test then fills the device through BillDao,
// sets the server's answers, opens a page or sheet and taps its widgets. Loads are asynchronous,
// so results are awaited with the QTRY macros; where nothing may happen, a fixed wait comes before
// the check. Recording a throttle key beforehand is how a test keeps a page or sheet on the
// device's bills.
class TstCategoryStatPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Created by world() after the window and dropped by cleanup() before it.
    std::unique_ptr<FakeServer> server;
    // A parent, 57, with two children, 58 and 59. These members stay constant; world() saves
    // copies of them that carry the user of the test.
    const Category food = cate(57, QStringLiteral("餐饮"));
    const Category lunch = cate(58, QStringLiteral("午餐"), 57);
    const Category dinner = cate(59, QStringLiteral("晚餐"), 57);

    // Sets up everything a test stands on; call it before building bills or opening pages. A
    // QVERIFY that fails in here returns from world() alone: the failure is recorded, but the
    // calling test goes on with its next line.
    void world(bool login, QSize size = QSize(1200, 700), bool dark = false)
    {
        ui = std::make_unique<UiFixture>(size, dark);
        // The zone is set before any date is turned into seconds, so "now" here and the times in
        // stored() are meant in the same zone.
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // Noon on 10 April 2025: the current year is 2025 with four months begun, and March is a
        // finished month. The averages the tests expect rest on this date. toSeconds() gives
        // seconds, setNowMs() takes milliseconds, hence the factor 1000.
        Clock::setNowMs(Clock::toSeconds(QDate(2025, 4, 10), QTime(12, 0)) * 1000);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // Marks the refresh of the API host as just done, by the clock set above. Several tests
        // compare the total number of requests, so an extra one of this kind would upset them.
        KV::saveUserInt(ThrottleKeys::refreshApiHost, Clock::nowMs());
        // Set on every call, so that the user of an earlier test does not carry over into the
        // bills and categories of this one.
        g_user = login ? QStringLiteral("u1") : QStringLiteral("");
        if (login) {
            User user;
            user.id = QStringLiteral("u1");
            user.name = QStringLiteral("小明");
            QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        }
        BookManager::instance().init();
        // Copies, because the members are const and the user differs from test to test.
        QList<Category> categories{food, lunch, dinner};
        for (Category &c : categories)
            c.userid = g_user; // the user's own tree
        QVERIFY(CategoryDao().saveAll(categories));
        registerPageEntries();
        // By default each bill route answers with no bills. A test that needs more sets its own
        // reply() or handle() for the route afterwards, which takes the place of this one.
        for (const QString &route : {kByCate, kByParent, kByDay, kByMember})
            server->reply(route, billsReply({}));
    }

    // Statistics of the server with two members and both kinds of category.
    FakeReply statReply() const
    {
        // The salary category has type 1, income, and is not part of the tree world() saves; the
        // page gets it from this answer alone.
        const Category salary = cate(70, QStringLiteral("工资"), -1, 1);
        // The figures agree with each other: food makes up the whole spending of 40 and salary the
        // whole income of 100. Member a has only spending and member b only income, so either kind
        // leaves one member at 0, which the member ring has to leave out.
        const QJsonObject reply{
            {"totalspend", 40},
            {"totalincome", 100},
            {"catebills", QJsonArray{QJsonObject{{"category", food.toJson().toJsonObject()}, {"spend", 40}, {"count", 2}}}},
            {"incatebills",
             QJsonArray{QJsonObject{{"category", salary.toJson().toJsonObject()}, {"income", 100}, {"count", 1}}}},
            {"memberdata", QJsonArray{QJsonObject{{"userid", "a"}, {"name", "甲"}, {"spend", 40}, {"income", 0}},
                                      QJsonObject{{"userid", "b"}, {"name", "乙"}, {"spend", 0}, {"income", 100}}}}};
        return FakeReply::envelope(reply);
    }

    // Bills 1 to 4 lie in 2025 and make 120: lunch 30 + 20, food itself 20, dinner 50. By month
    // that is 20 in January, 70 in March and 30 in April. Bill 5, in December 2024, must appear
    // for all time but not for the year.
    void storeYear()
    {
        QVERIFY(BillDao().saveAll({stored(1, 30, QDate(2025, 4, 2), lunch), stored(2, 20, QDate(2025, 3, 5), food),
                                   stored(3, 50, QDate(2025, 3, 1), dinner), stored(4, 20, QDate(2025, 1, 9), lunch),
                                   stored(5, 99, QDate(2024, 12, 9), lunch)}));
    }

    // Returns as soon as the page is shown, while its load may still be running. Tests that act in
    // the middle of a load use this rather than openLoaded().
    CategoryStatPage *openPage(const Category &c)
    {
        auto *page = new CategoryStatPage(c);
        gotoPage(ui->context(), page);
        return page;
    }

    // A page whose load has ended (the server's answer included).
    CategoryStatPage *openLoaded(const Category &c, int requests)
    {
        // "requests" is the total over all routes since the last clearRequests(), not the number
        // this page adds. With 0 nothing is awaited and nothing is checked either: a test that
        // expects silence has to compare the count itself.
        CategoryStatPage *page = openPage(c);
        // On failure the QTRY macros run a plain "return;", which a function returning a pointer
        // cannot contain. The lambda gives them a void function to leave; after a failure the
        // lines below still run.
        if (requests > 0)
            [&] { QTRY_COMPARE(server->requests().size(), requests); }();
        [&] { QTRY_VERIFY(page->isLoaded()); }();
        // Lets events that are still queued when the load ends run before the test looks at the
        // page.
        QTest::qWait(60);
        return page;
    }

    // Items and chips are parallel lists, so the index of a (year, month) pair is also that of its
    // widget. Month -1 stands for the whole year. The result is null when the slider does not
    // offer the period.
    QWidget *chip(MonthSlider *slider, int year, int month)
    {
        for (int i = 0; i < slider->items().size(); ++i)
            if (slider->items()[i] == qMakePair(year, month))
                return slider->chips()[i];
        return nullptr;
    }

private Q_SLOTS:
    // QtTest calls this after each test function and each data row, also when the row failed, so
    // no server or window is left for the next one.
    void cleanup()
    {
        // The server goes before the window, the reverse of the order in world().
        server.reset();
        ui.reset();
    }

    // It opens on the current year: month groups, twelve bars, four figures, and the server
    // asked with "listbyparentcate" for a parent category.
    void opensOnTheCurrentYear()
    {
        world(true);
        storeYear();
        // The server sends the same four bills the device holds, so the expected figures are the
        // same whichever of the two the page shows last.
        server->reply(kByParent, billsReply(BillDao().listByIds({1, 2, 3, 4})));
        server->reply(kByCate, billsReply(BillDao().listByIds({1, 4})));
        CategoryStatPage *page = openLoaded(food, 1);
        QCOMPARE(page->periodLabel()->text(), QStringLiteral("2025年度"));
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("餐饮"));
        // The year is grouped by month; a single month is grouped by day, as the next test checks.
        QVERIFY(dynamic_cast<const RangeBillListMonth *>(&page->grouping()));
        QCOMPARE(idsOf(page->grouping()), (QList<qint64>{1, 2, 3, 4}));
        // 120 over 4 bills gives 30, and 120 over the 4 months begun by 10 April gives 30 as well.
        // Dividing by all twelve months would give 10, by the three months that have bills 40.
        QCOMPARE(page->figureTexts(), (QStringList{"总金额=120.00", "总笔数=4", "平均每笔=30.00", "平均每月=30.00"}));
        QVERIFY(page->barChart());
        QCOMPARE(page->barChart()->data().groups.size(), 12);
        // The bars count from 0, so index 2 is March with 20 + 50 = 70, and index 1 is February,
        // which has no bills and therefore an empty tooltip.
        QCOMPARE(page->barChart()->data().tooltipText(2), LargeValueFormatter().getValue(70));
        QCOMPARE(page->barChart()->data().tooltipText(1), QString());
        const RecordedRequest request = server->requestsTo(kByParent).value(0);
        QCOMPARE(request.formValue(QStringLiteral("cateid")), QStringLiteral("57"));
        QVERIFY(!request.hasForm(QStringLiteral("range")));
        // A parent category goes to one route only; asking both would count the sub-category bills
        // from two answers.
        QCOMPARE(server->count(kByCate), 0);
        // The pie holds the category and its sub-categories in the order of their first bill.
        QVERIFY(page->pie());
        // Of 120, lunch has 50 (41.67%), food itself 20 (16.67%) and dinner 50 (41.67%). Bills 1,
        // 2 and 3 are the first of lunch, food and dinner, which gives this order.
        QCOMPARE(sliceLabels(page->pie()), (QStringList{"午餐 41.67%", "餐饮 16.67%", "晚餐 41.67%"}));
        QCOMPARE(page->pie()->centreLabel()->text(), QStringLiteral("120.00"));
        QVERIFY(page->billList()->isVisible());
        // The load recorded a key made of the category and the period. A later opening of the same
        // pair finds it and leaves the server alone; another category or period has a key of its
        // own.
        QVERIFY(isExpired(ThrottleKeys::categoryStatistics(57, QStringLiteral("2025")), 1000) == false);

        // A sub-category asks "listbycate"; within a day the same period reads the device only.
        server->clearRequests();
        // Lunch has not been loaded yet, so the key recorded for its parent does not help it and
        // one request goes out.
        CategoryStatPage *sub = openLoaded(lunch, 1);
        QCOMPARE(server->count(kByCate), 1);
        QCOMPARE(idsOf(sub->grouping()), (QList<qint64>{1, 4}));
        ui->navigator()->pop();
        server->clearRequests();
        sub = openLoaded(lunch, 0);
        // openLoaded() with 0 does not check for requests, so a late one gets time to arrive
        // before the count is compared with zero.
        QTest::qWait(100);
        QCOMPARE(server->requests().size(), 0);
    }

    // The slider and the date panel change the period; a range or all time always asks.
    void sliderAndDatePanelReload()
    {
        world(true);
        storeYear();
        // The answer depends on the period in the "flts" field: March gives bills 2 and 3, a year
        // bills 1 to 4, and whatever else all five. Bill 5 of 2024 therefore shows that the page
        // asked for more than the year.
        server->handle(kByParent, [](const RecordedRequest &r) {
            const QString flts = r.formValue(QStringLiteral("flts"));
            if (flts.contains(QStringLiteral("2025,3")))
                return billsReply(BillDao().listByIds({2, 3}));
            if (flts.contains(QStringLiteral("year")))
                return billsReply(BillDao().listByIds({1, 2, 3, 4}));
            return billsReply(BillDao().listByIds({1, 2, 3, 4, 5}));
        });
        CategoryStatPage *page = openLoaded(food, 1);
        // From here the counts belong to the change of period alone, without the opening load.
        server->clearRequests();
        tap(chip(page->monthSlider(), 2025, 3));
        QTRY_COMPARE(page->periodLabel()->text(), QStringLiteral("2025.03"));
        QTRY_COMPARE(server->count(kByParent), 1);
        QTRY_COMPARE(idsOf(page->grouping()), (QList<qint64>{2, 3}));
        QVERIFY(dynamic_cast<const RangeBillListDay *>(&page->grouping()));
        // A past month divides by its 31 days.
        QCOMPARE(page->figureTexts().last(), QStringLiteral("平均每天=2.26"));
        // One bar for each day of March. Index 4 is the 5th, the day of bill 2 with its 20.
        QCOMPARE(page->barChart()->data().groups.size(), 31);
        QCOMPARE(page->barChart()->data().groups[4].rods[0].toY, 20.0);

        // Back to a recorded period: the device only.
        server->clearRequests();
        // Month -1 is the chip of the whole year, whose key the opening load recorded.
        tap(chip(page->monthSlider(), 2025, -1));
        QTRY_COMPARE(page->periodLabel()->text(), QStringLiteral("2025年度"));
        // Nothing can be awaited for a request that must not come, so the test gives it 100 ms and
        // then counts.
        QTest::qWait(100);
        QCOMPARE(server->requests().size(), 0);

        // All time, chosen in the date panel, asks although nothing is older than a day.
        tap(page->filterAction());
        QTRY_VERIFY(page->datePanel() && page->datePanel()->isVisible());
        QVERIFY(page->isPanelOpen());
        QTest::qWait(300);
        tap(page->datePanel()->allChip());
        QTRY_COMPARE(page->periodLabel()->text(), QStringLiteral("全部日期"));
        // Choosing a period in the panel also closes the panel.
        QVERIFY(!page->isPanelOpen());
        QTRY_COMPARE(server->count(kByParent), 1);
        QTRY_COMPARE(idsOf(page->grouping()), (QList<qint64>{1, 2, 3, 4, 5}));
        // All time shows one figure fewer than the four of a year and no bar chart, while its
        // bills are still grouped by month like those of a year.
        QCOMPARE(page->figureTexts().size(), 3);
        QVERIFY(!page->barChart());
        QVERIFY(dynamic_cast<const RangeBillListMonth *>(&page->grouping()));
        // Again: all time asks again.
        tap(chip(page->monthSlider(), 2025, -1));
        // The year in between comes from the device, so the step from 1 to 2 below belongs to the
        // second all-time load alone.
        QTRY_COMPARE(page->periodLabel()->text(), QStringLiteral("2025年度"));
        // Two invalid dates mean no limit on either side, which is all time. The page follows the
        // shared provider, so setting it here works like a choice in the panel.
        categoryDateProvider().setTimeRangeFilter(QDate(), QDate());
        QTRY_COMPARE(server->count(kByParent), 2);
        // A range asks each time too.
        categoryDateProvider().setTimeRangeFilter(QDate(2025, 3, 1), QDate(2025, 3, 31));
        // The range covers exactly March, yet it is treated as a range: it asks the server
        // although March was loaded before, and its label keeps both dates instead of turning into
        // "2025.03".
        QTRY_COMPARE(server->count(kByParent), 3);
        QTRY_COMPARE(page->periodLabel()->text(), QStringLiteral("2025-03-01~2025-03-31"));
    }

    // A load that ends after a newer one started is not shown; the server's bills are still
    // stored, and a bill waiting for upload is never overwritten.
    void aLateAnswerIsIgnored()
    {
        world(true);
        // Bill 8 exists twice: on the device with 10, waiting for upload, and in the server's
        // answer with 999 as synced. The two amounts tell at the end which one was kept.
        Bill pending = stored(8, 10, QDate(2025, 3, 8), food, QStringLiteral("u1"), Bill::STATUS_PENDING);
        QVERIFY(BillDao().insert(pending));
        // Makes sure the insert kept the pending status and the amount; otherwise the checks at
        // the end would prove nothing.
        QCOMPARE(BillDao().findById(8)->status, std::optional<int>(Bill::STATUS_PENDING));
        QCOMPARE(BillDao().findById(8)->money, std::optional<double>(10));
        Bill fromServer = stored(8, 999, QDate(2025, 3, 8), food);
        // Bill 9 is sent only in the year's answer and bill 10 only in March's, so each id tells
        // which answer has reached the store or the page.
        Bill yearOnly = stored(9, 70, QDate(2025, 1, 8), food);
        Bill marchOnly = stored(10, 5, QDate(2025, 3, 9), food);
        // drip() takes the raw body, so the envelope with "ec" and "data" is written out here.
        const QByteArray slow = QJsonDocument(QJsonObject{
                                                  {"ec", 200},
                                                  {"data", QJsonObject{{"list", QJsonArray{yearOnly.toJson().toJsonObject(),
                                                                                           fromServer.toJson().toJsonObject()}}}}})
                                    .toJson(QJsonDocument::Compact);
        // The handler holds the counter, the slow body and the March bill by reference, so they
        // have to outlive the requests it answers.
        int calls = 0;
        server->handle(kByParent, [&](const RecordedRequest &) {
            ++calls;
            if (calls == 1)
                return FakeReply::drip(slow, 2, 4); // the year's answer comes late
            return billsReply({marchOnly});
        });
        // openPage() and not openLoaded(): the first load has to be still running when the period
        // changes.
        CategoryStatPage *page = openPage(food);
        // The year's request must have reached the server before the month changes. Otherwise the
        // handler could give the slow answer to the March request.
        QTRY_COMPARE(calls, 1);
        categoryDateProvider().setMonthFilter(2025, 3);
        QTRY_COMPARE(calls, 2);
        // Bill 8 lies in March too but is not listed: once the answer is in, the page shows the
        // server's bills in place of the device's.
        QTRY_COMPARE(idsOf(page->grouping()), (QList<qint64>{10}));
        // The year's answer arrives afterwards and changes nothing on the page.
        QTRY_VERIFY(BillDao().findById(9).has_value());
        // Finding bill 9 on the device proves that the late answer has arrived and was stored. The
        // extra wait gives the page the chance to show it by mistake; without these two steps the
        // check would pass before the answer came.
        QTest::qWait(100);
        QCOMPARE(idsOf(page->grouping()), (QList<qint64>{10}));
        QCOMPARE(page->periodLabel()->text(), QStringLiteral("2025.03"));
        // The answer stored bill 9 but left bill 8 as it was: 10 and pending, not 999 and synced.
        // An overwrite would lose the change that still waits for upload.
        const std::optional<Bill> kept = BillDao().findById(8);
        QVERIFY(kept);
        QCOMPARE(kept->money, std::optional<double>(10));
        QCOMPARE(kept->status, std::optional<int>(Bill::STATUS_PENDING));
    }

    // A closed page ignores its answer.
    void anAnswerAfterClosingIsIgnored()
    {
        world(true);
        server->reply(kByParent, FakeReply::drip(QJsonDocument(QJsonObject{{"ec", 200}, {"data", QJsonObject{{"list", QJsonArray()}}}})
                                                     .toJson(QJsonDocument::Compact),
                                                 20, 4));
        openPage(food);
        // The request has to be on its way before the page closes, so that the answer finds no
        // page.
        QTRY_COMPARE(server->count(kByParent), 1);
        ui->navigator()->pop();
        // Keeps the event loop running for the answer, so that a callback touching the closed page
        // would show up inside this test.
        QTest::qWait(600);
        // The period counts as loaded even though the page that asked for it is gone.
        QVERIFY(isExpired(ThrottleKeys::categoryStatistics(57, QStringLiteral("2025")), 1000) == false);
    }

    // An empty device list asks the server although the key was recorded.
    void anEmptyDeviceListAsks()
    {
        world(false);
        // Taken alone, this key would keep the page on the device, as in
        // thePieSwitchInvertsTheLabels(). No bills are stored here, and the empty list outweighs
        // the key.
        recordExpire(ThrottleKeys::categoryStatistics(57, QStringLiteral("2025")));
        CategoryStatPage *page = openLoaded(food, 1);
        // Device and server are both empty, since world() answers with no bills, so the page ends
        // on its empty notice.
        QVERIFY(page->emptySquare());
        QCOMPARE(static_cast<QLabel *>(page->emptySquare())->text(), QStringLiteral("没有账单数据"));
        // Without a login the user id is empty.
        QCOMPARE(server->requestsTo(kByParent).value(0).formValue(QStringLiteral("uid")), QString());
    }

    // Either option of the pie switch inverts the labels.
    void thePieSwitchInvertsTheLabels()
    {
        world(true);
        storeYear();
        // With the key recorded and bills on the device the page does not ask, which the request
        // count below confirms.
        recordExpire(ThrottleKeys::categoryStatistics(57, QStringLiteral("2025")));
        CategoryStatPage *page = openLoaded(food, 0);
        QCOMPARE(page->periodLabel()->text(), QStringLiteral("2025年度"));
        QCOMPARE(server->requests().size(), 0);
        QCOMPARE(idsOf(page->grouping()), (QList<qint64>{1, 2, 3, 4}));
        QVERIFY(page->pieSwitch());
        QCOMPARE(page->pieSwitch()->selectedIndex(), 0);
        // Item 0 is already the selected one, and tapping it still moves the selection to 1 and
        // turns the shares into amounts: lunch reads 50, from 30 + 20.
        tap(page->pieSwitch()->item(0));
        QTRY_VERIFY(page->showValueLabel());
        QCOMPARE(page->pieSwitch()->selectedIndex(), 1);
        QCOMPARE(sliceLabels(page->pie()).first(), QStringLiteral("午餐 50"));
        // The same item again brings the shares back, so a tap flips the state instead of choosing
        // the item it hits.
        tap(page->pieSwitch()->item(0));
        QTRY_VERIFY(!page->showValueLabel());
        tap(page->pieSwitch()->item(1));
        QTRY_VERIFY(page->showValueLabel());
        QCOMPARE(sliceLabels(page->pie()).first(), QStringLiteral("午餐 50"));
    }

    // ---- the sheets

    // The same category sheet opened twice within 12 hours asks once; another period asks.
    void aCategorySheetAsksOnceIn12Hours()
    {
        world(true);
        storeYear();
        // Bill 20 exists only on the server. The device has no lunch bill in March, as storeYear()
        // puts lunch in April, January and the December before.
        server->reply(kByCate, billsReply({stored(20, 7, QDate(2025, 3, 20), lunch)}));
        DateFilter march;
        march.setMonthFilter(2025, 3, false);
        // The first pass gets bill 20 from the server, the second must find it on the device. Each
        // pass builds a new sheet, so what is remembered lies in the stored bills and the recorded
        // key, not in the sheet.
        for (int i = 0; i < 2; ++i) {
            auto *sheet = new BillListByCategorySheet(QStringLiteral("账单列表"), std::nullopt, lunch, false, march);
            showSheet(ui->context(), sheet);
            QTRY_VERIFY(!sheet->isLoading());
            QTRY_COMPARE(idsShown(sheet), (QList<qint64>{20}));
            ui->navigator()->pop();
            QTest::qWait(50);
        }
        // One request for both openings together.
        QCOMPARE(server->count(kByCate), 1);
        QCOMPARE(server->requestsTo(kByCate)[0].formValue(QStringLiteral("cateid")), QStringLiteral("58"));
        // With the sub-categories the sheet has its own key and action.
        auto *withSub = new BillListByCategorySheet(QStringLiteral("餐饮"), std::nullopt, food, true, march);
        showSheet(ui->context(), withSub);
        // The category sheet for food with its sub-categories goes to the parent route. The key
        // recorded for lunch alone does not hold it back.
        QTRY_COMPARE(server->count(kByParent), 1);
        QTRY_VERIFY(!withSub->isLoading());
    }

    // From 5 bills on the title counts them and the sort button shows; sorting by amount
    // keeps the server's rows sorted.
    void countAndSortFromFiveBills()
    {
        world(true);
        // The amounts 5, 50, 1 and 20 do not follow the dates, so sorting by date and sorting by
        // amount give different orders.
        QVERIFY(BillDao().saveAll({stored(1, 5, QDate(2025, 3, 1), lunch), stored(2, 50, QDate(2025, 3, 2), lunch),
                                   stored(3, 1, QDate(2025, 3, 3), lunch), stored(4, 20, QDate(2025, 3, 4), lunch)}));
        // The key names the include-sub flag, the category and the period. It has to match the
        // sheet opened below, or the sheet would ask the server and show its empty answer.
        recordExpire(ThrottleKeys::billsByCategory(false, 58, QStringLiteral("2025,3"), QString()));
        DateFilter march;
        march.setMonthFilter(2025, 3, false);
        auto *four = new BillListByCategorySheet(QStringLiteral("账单列表"), std::nullopt, lunch, false, march);
        showSheet(ui->context(), four);
        // By default the newest bill comes first.
        QTRY_COMPARE(idsShown(four), (QList<qint64>{4, 3, 2, 1}));
        QCOMPARE(sheetTitle(four), QStringLiteral("账单列表"));
        // Four bills are one short of the limit: no count in the title and no sort button, while
        // the way to the statistics is there in any case.
        QVERIFY(!titleAction(four, QStringLiteral("按时间排序")));
        QVERIFY(titleAction(four, QStringLiteral("进入分类统计")));
        ui->navigator()->pop();
        QTest::qWait(50);

        QVERIFY(BillDao().saveAll({stored(5, 9, QDate(2025, 3, 5), lunch)}));
        server->reply(kByCate, billsReply({stored(6, 30, QDate(2025, 3, 6), lunch), stored(7, 70, QDate(2025, 3, 7), lunch)}));
        // Without its key the next sheet asks again, which this part needs to see the server's
        // rows replace the device's.
        KV::removeUser(ThrottleKeys::billsByCategory(false, 58, QStringLiteral("2025,3"), QString()));
        auto *five = new BillListByCategorySheet(QStringLiteral("账单列表"), std::nullopt, lunch, false, march);
        // The answer comes in slow pieces, so that the device's five rows can be checked and
        // sorted before the server's two take their place.
        server->handle(kByCate, [&](const RecordedRequest &) {
            return FakeReply::drip(QJsonDocument(QJsonObject{{"ec", 200},
                                                             {"data", QJsonObject{{"list", QJsonArray{
                                                                 stored(6, 30, QDate(2025, 3, 6), lunch).toJson().toJsonObject(),
                                                                 stored(7, 70, QDate(2025, 3, 7), lunch).toJson().toJsonObject()}}}}})
                                       .toJson(QJsonDocument::Compact),
                                   2, 8);
        });
        showSheet(ui->context(), five);
        QTRY_COMPARE(idsShown(five), (QList<qint64>{5, 4, 3, 2, 1}));
        QCOMPARE(sheetTitle(five), QStringLiteral("账单列表（5）"));
        QWidget *sort = titleAction(five, QStringLiteral("按时间排序"));
        QVERIFY(sort);
        tap(sort);
        QTRY_VERIFY(five->sortByMoney());
        // The amounts in falling order are 50, 20, 9, 5 and 1, which are bills 2, 4, 5, 1 and 3.
        QCOMPARE(idsShown(five), (QList<qint64>{2, 4, 5, 1, 3}));
        // The button names the order in force, not the one a tap would bring.
        QVERIFY(titleAction(five, QStringLiteral("按金额排序")));
        // The server's rows come sorted by amount too.
        QTRY_COMPARE(idsShown(five), (QList<qint64>{7, 6}));
        QVERIFY(!five->isLoading());
        // The server's list has two bills, so the title falls back below the limit of five and
        // loses its count.
        QCOMPARE(sheetTitle(five), QStringLiteral("账单列表"));
    }

    // "统计" opens the category page.
    void statOpensTheCategoryPage()
    {
        world(false);
        DateFilter march;
        march.setMonthFilter(2025, 3, false);
        auto *sheet = new BillListByCategorySheet(QStringLiteral("账单列表"), std::nullopt, lunch, false, march);
        showSheet(ui->context(), sheet);
        QTRY_VERIFY(!sheet->isLoading());
        tap(titleAction(sheet, QStringLiteral("进入分类统计")));
        // The page opened last stands at the end of the navigator's list. The cast gives null for
        // another kind of page, so the check goes on polling until the category page is there.
        QTRY_VERIFY(qobject_cast<CategoryStatPage *>(ui->navigator()->pages().last()));
        QCOMPARE(static_cast<CategoryStatPage *>(ui->navigator()->pages().last())->category().id,
                 std::optional<qint64>(58));
    }

    // The day sheet keeps only the chosen member's bills, of the server's rows too.
    void theDaySheetFiltersByMember()
    {
        world(true);
        // Two members on the same day and in the same category, so that nothing but the member can
        // tell the bills apart.
        QVERIFY(BillDao().saveAll({stored(1, 5, QDate(2025, 3, 1), lunch, QStringLiteral("u1")),
                                   stored(2, 6, QDate(2025, 3, 1), lunch, QStringLiteral("u2"))}));
        server->reply(kByDay, billsReply({stored(3, 7, QDate(2025, 3, 1), lunch, QStringLiteral("u2")),
                                          stored(4, 8, QDate(2025, 3, 1), lunch, QStringLiteral("u1"))}));
        DateFilter day;
        // The day is given as a moment within it, in seconds; ten o'clock stands for the whole of
        // 1 March.
        day.setSingleDayFilter(Clock::toSeconds(QDate(2025, 3, 1), QTime(10, 0)));
        const Book book = *BookManager::instance().currentBook();
        BookFilter books(&book);
        BookMemberFilter members;
        BookMember m;
        m.id = QStringLiteral("u2");
        // The filter names u2 alone, while the logged-in user is u1. A sheet that fell back to the
        // own user would show bill 4 instead of bill 3.
        members.addMember(&m);
        auto *sheet = new BillListByDay({QStringLiteral("账单列表"), QString(), &day, &books, &members});
        showSheet(ui->context(), sheet);
        QTRY_COMPARE(server->count(kByDay), 1);
        QTRY_VERIFY(!sheet->isLoading());
        QTRY_COMPARE(idsShown(sheet), (QList<qint64>{3}));
        // Bill 4 belongs to u1 and is not shown, but it is stored all the same: the filter works
        // on what the sheet shows, not on what is kept from the answer.
        QVERIFY(BillDao().findById(4).has_value());
    }

    // ---- the statistics page

    // Both pies on the statistics page: the member ring leaves members at 0 out while its rows
    // keep them; the category switch changes the shown kind; rows open their sheets.
    void theStatisticsPageShowsBothPies()
    {
        world(true);
        // Set before the page is built, because the page asks for its statistics as it opens.
        server->reply(QStringLiteral("stat/full2"), statReply());
        auto *page = new BillStatPage(2025, 3);
        gotoPage(ui->context(), page);
        QTRY_VERIFY(page->memberPie());
        QTRY_VERIFY(page->categoryPie());
        MemberPieChartWrapper *members = page->memberPie();
        // Two rows against one slice: a member without an amount keeps its row.
        QCOMPARE(members->memberRows().size(), 2);
        QCOMPARE(sliceLabels(members->pie()), QStringList{QStringLiteral("甲 100.00%")});
        QCOMPARE(members->rowTexts(), (QStringList{"甲=40.00", "乙=0.00"}));
        tap(members->switchButton()->item(1));
        QTRY_COMPARE(page->memberPie()->type(), 1);
        // Fetched again, as the page may have built a new wrapper when the kind changed; the
        // pointer from above should not be used any longer.
        members = page->memberPie();
        QCOMPARE(sliceLabels(members->pie()), QStringList{QStringLiteral("乙 100.00%")});
        QCOMPARE(members->rowTexts(), (QStringList{"甲=0.00", "乙=100.00"}));

        CategoryPieChartWrapper *pie = page->categoryPie();
        // isVisibleTo(pie) leaves the page around the pie out of account: it tells whether the
        // switch would show if the pie did, even when the pie is scrolled out of sight.
        QVERIFY(pie->switchButton()->isVisibleTo(pie));
        // The device had no spending rows, so the page moved on to income, and stays there.
        QCOMPARE(page->categoryKind(), 1);
        QCOMPARE(sliceLabels(pie->pie()), QStringList{QStringLiteral("工资 100.00%")});
        QCOMPARE(pie->pie()->centreLabel()->text(), QStringLiteral("100.00"));
        tap(pie->switchButton()->item(0));
        QTRY_COMPARE(page->categoryKind(), 0);
        // Polls for a wrapper of type 0 and fetches it each time, since the old one may be
        // replaced while the page changes over.
        QTRY_VERIFY(page->categoryPie() && page->categoryPie()->type() == 0);
        QCOMPARE(sliceLabels(page->categoryPie()->pie()), QStringList{QStringLiteral("餐饮 100.00%")});
        QCOMPARE(page->categoryPie()->pie()->centreLabel()->text(), QStringLiteral("40.00"));

        // A member row opens the member's bills.
        tap(page->memberPie()->memberRows().first());
        BillListByMemberSheet *sheet = nullptr;
        // The sheet opens after the tap, so the search is repeated until it finds one. The inner
        // parentheses mark the assignment as intended.
        QTRY_VERIFY((sheet = ui->navigator()->findChild<BillListByMemberSheet *>()));
        // The ring shows income at this point, where 甲 has 0.00; the row opens that member's bills
        // nevertheless.
        QCOMPARE(sheet->memberId(), QStringLiteral("a"));
        QCOMPARE(sheetTitle(sheet), QStringLiteral("甲的账单"));
        QTRY_COMPARE(server->count(kByMember), 1);
        QCOMPARE(server->requestsTo(kByMember)[0].formValue(QStringLiteral("memberid")), QStringLiteral("a"));
    }

    // A pie's labels stay whole where they are drawn: inside the ring only when all of the text
    // lies within it, else outside with the leader, within the chart. "日用品 100.00%" of a category
    // alone ran out of the ring (its level text is straight, the ring curves away from its ends).
    void aPieLabelStaysWithinItsRing_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        // Two scenes in three sizes make six rows, with names such as
        // "pie-label-category-1280x800".
        for (const QString &scene : {QStringLiteral("category"), QStringLiteral("statistics")})
            for (const QSize size : {QSize(1280, 800), QSize(760, 560), QSize(375, 812)})
                QTest::newRow(
                    qPrintable(QStringLiteral("pie-label-%1-%2x%3").arg(scene).arg(size.width()).arg(size.height())))
                    << scene << size;
    }
    void aPieLabelStaysWithinItsRing()
    {
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        world(true, size);
        // One category with both bills, 35 + 12.5 = 47.5, fills the whole circle. Its label
        // carries the longest share, "100.00%".
        Category daily = cate(90, QStringLiteral("日用品"));
        daily.userid = g_user;
        QVERIFY(CategoryDao().saveAll({daily}));
        QVERIFY(
            BillDao().saveAll({stored(21, 35, QDate(2025, 3, 2), daily), stored(22, 12.5, QDate(2025, 3, 9), daily)}));
        // The pie as it stands (a page builds it again as its figures come).
        std::function<PNPieChart *()> currentPie;
        // Stays null in the category scene, which needs no scrolling.
        QScrollArea *scroll = nullptr;
        if (scene == "category") {
            recordExpire(ThrottleKeys::categoryStatistics(90, QStringLiteral("2025")));
            CategoryStatPage *page = openLoaded(daily, 0);
            currentPie = [page] { return page->pie(); };
        } else {
            // The same total of 47.5 as on the device, with no income and no members, so that both
            // scenes draw the same single slice.
            QJsonObject reply{
                {"totalspend", 47.5},
                {"totalincome", 0},
                {"catebills",
                 QJsonArray{QJsonObject{{"category", daily.toJson().toJsonObject()}, {"spend", 47.5}, {"count", 2}}}},
                {"incatebills", QJsonArray{}},
                {"memberdata", QJsonArray{}}};
            server->reply(QStringLiteral("stat/full2"), FakeReply::envelope(reply));
            auto *page = new BillStatPage(2025, 3);
            gotoPage(ui->context(), page);
            QTRY_VERIFY(page->categoryPie());
            currentPie = [page] { return page->categoryPie() ? page->categoryPie()->pie() : nullptr; };
            scroll = page->scrollArea();
        }
        QTest::qWait(300);
        // Taken after the wait and not before it, because a page may build its pie again while its
        // figures come in.
        PNPieChart *pie = currentPie();
        QVERIFY(pie);
        // In sight for the picture (on the statistics page it is at the foot).
        if (scroll) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(100);
        }
        QVERIFY(!saveWindowShot(ui->window).isNull());
        QCOMPARE(sliceLabels(pie), QStringList{QStringLiteral("日用品 100.00%")});
        QVERIFY2(pie->labelShown(0), "the label is drawn");
        const QPolygonF area = pie->labelArea(0);
        // Four corners plus the first one again at the end. The loop below relies on this closing
        // point to get four edges out of area[i] and area[i + 1].
        QCOMPARE(area.size(), 4 + 1);
        if (pie->labelInside(0)) {
            // Its corners are its farthest points from the centre, a point of its edges the nearest
            // (the text box may pass the ring by a pixel: it is higher than the ink).
            const QPointF centre = pie->ringCentre();
            // The ring lies between this radius and the outer one: an outer radius of 100 with a
            // width of 30 leaves 70 to 100 for the text.
            const double inner = pie->outerRadius() - pie->ringWidth();
            double farthest = 0;
            // Starts at the outer radius, so a box lying wholly outside the ring is caught by
            // "farthest", not by this value.
            double nearest = pie->outerRadius();
            for (int i = 0; i + 1 < area.size(); ++i) {
                // Measured from the centre of the ring, so the length of a vector is directly its
                // distance from the centre.
                const QPointF a = area[i] - centre;
                const QPointF edge = area[i + 1] - area[i];
                // The place on the edge nearest to the centre, as a fraction from 0 to 1; the
                // clamp keeps it between the two corners. With a = (-30, 80) and edge = (60, 0), t
                // is 1800 / 3600 = 0.5 and the nearest point is (0, 80) at distance 80, while the
                // corners lie at about 85.4. Testing corners alone would miss that the middle of a
                // straight text comes closer to the hole.
                const double t = std::clamp(-QPointF::dotProduct(a, edge) / QPointF::dotProduct(edge, edge), 0.0, 1.0);
                const QPointF closest = a + t * edge;
                farthest = std::max(farthest, std::hypot(a.x(), a.y()));
                nearest = std::min(nearest, std::hypot(closest.x(), closest.y()));
            }
            QVERIFY2(
                farthest <= pie->outerRadius() + 1 && nearest >= inner - 1,
                qPrintable(QStringLiteral("the label reaches from %1 to %2 from the centre; the ring from %3 to %4")
                               .arg(nearest)
                               .arg(farthest)
                               .arg(inner)
                               .arg(pie->outerRadius())));
        } else {
            // Outside the ring the whole label must fit into the view, or its text would be cut
            // off at the edge of the chart.
            QVERIFY(QRectF(pie->viewport()->rect()).contains(pie->outsideLabelRect(0)));
        }
    }

    // A category row with sub-category rows opens their sheet, whose rows open the bills.
    void aParentRowOpensItsSubCategories()
    {
        world(true);
        // No answer is set for the statistics route in this test, so the rows come from these two
        // bills. Food has none of its own and appears through its children, 30 + 10.
        QVERIFY(BillDao().saveAll({stored(1, 30, QDate(2025, 3, 2), lunch), stored(2, 10, QDate(2025, 3, 3), dinner)}));
        // Keeps the bill sheet of lunch on the device; the server's default answer is empty and
        // would replace bill 1.
        recordExpire(ThrottleKeys::billsByCategory(false, 58, QStringLiteral("2025,3"), QString()));
        auto *page = new BillStatPage(2025, 3);
        gotoPage(ui->context(), page);
        QTRY_VERIFY(page->listBody() && !page->listBody()->findChildren<CategoryStatWidget *>().isEmpty());
        tap(page->listBody()->findChildren<CategoryStatWidget *>().first());
        SubCateStatListSheet *sub = nullptr;
        QTRY_VERIFY((sub = ui->navigator()->findChild<SubCateStatListSheet *>()));
        QCOMPARE(sheetTitle(sub), QStringLiteral("餐饮-子类统计"));
        QTRY_COMPARE(sub->rowWidgets().size(), 2);
        auto *first = qobject_cast<CategoryStatWidget *>(sub->rowWidgets().first());
        QVERIFY(first);
        // Lunch with 30 stands before dinner with 10: the sub-category rows are sorted by amount.
        QCOMPARE(first->nameText(), QStringLiteral("午餐"));
        tap(first);
        BillListByCategorySheet *bills = nullptr;
        QTRY_VERIFY((bills = ui->navigator()->findChild<BillListByCategorySheet *>()));
        QCOMPARE(bills->category().id, std::optional<qint64>(58));
        // The row stands for lunch alone, so its sheet leaves sub-categories out; that is also the
        // flag in the key recorded above.
        QVERIFY(!bills->includeSub());
        QTRY_COMPARE(idsShown(bills), (QList<qint64>{1}));
    }

    // A sub-category keeps the colour the statistics sheet gave it on the category page opened
    // from there: the parent's page through the sheet's "统计", the sub-category's own page
    // through its bills. The parent row stands second, so the sheet's colours start at 1.
    void aSubCategoryKeepsItsColourOnItsPage_data()
    {
        // Both ways are run in both themes, since the colours are compared as they are drawn.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("throughBills");
        for (const bool dark : {false, true}) {
            QTest::addRow("parent page %s", dark ? "dark" : "light") << dark << false;
            QTest::addRow("sub-category page %s", dark ? "dark" : "light") << dark << true;
        }
    }
    void aSubCategoryKeepsItsColourOnItsPage()
    {
        QFETCH(bool, dark);
        QFETCH(bool, throughBills);
        world(true, QSize(1200, 700), dark);
        Category transport = cate(80, QStringLiteral("交通"));
        transport.userid = g_user;
        QVERIFY(CategoryDao().saveAll({transport}));
        // Dinner has 10 + 25 = 35 and lunch 30, so dinner leads the sheet. Transport with 100
        // stands above food with 65, which puts food second on the page.
        QVERIFY(BillDao().saveAll({stored(1, 30, QDate(2025, 3, 2), lunch), stored(2, 10, QDate(2025, 3, 3), dinner),
                                   stored(3, 25, QDate(2025, 3, 4), dinner),
                                   stored(4, 100, QDate(2025, 3, 5), transport)}));
        // Any of these three category pages then reads the device and not the server's empty
        // answer.
        for (const qint64 id : {57, 58, 59})
            recordExpire(ThrottleKeys::categoryStatistics(id, QStringLiteral("2025")));
        // Dinner, 59, is the first row of the sheet and the one whose bills are opened below.
        recordExpire(ThrottleKeys::billsByCategory(false, 59, QStringLiteral("2025,3"), QString()));
        auto *stat = new BillStatPage(2025, 3);
        gotoPage(ui->context(), stat);
        QTRY_COMPARE(stat->listBody()->findChildren<CategoryStatWidget *>().size(), 2);
        // Index 1 is food, the smaller of the two rows; the name check guards against a change in
        // the order.
        auto *foodRow = stat->listBody()->findChildren<CategoryStatWidget *>().at(1);
        QCOMPARE(foodRow->nameText(), QStringLiteral("餐饮"));
        tap(foodRow);
        SubCateStatListSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = ui->navigator()->findChild<SubCateStatListSheet *>()));
        QTRY_COMPARE(sheet->rowWidgets().size(), 2);
        // Written as "name=#rrggbb", the form sliceColours() gives, so that the two lists can be
        // compared directly.
        QStringList sheetColours;
        for (QWidget *w : sheet->rowWidgets()) {
            auto *row = qobject_cast<CategoryStatWidget *>(w);
            QVERIFY(row);
            sheetColours << row->nameText() + u'=' + row->color().name();
        }
        // The first sub-category takes the colour of its parent's row, and the following ones go
        // on from there.
        QCOMPARE(sheetColours.first(), QStringLiteral("晚餐=") + foodRow->color().name());

        CategoryStatPage *page = nullptr;
        // The parent's page shows both sub-categories, so its pie must have the colours of all the
        // sheet's rows.
        QStringList expected = sheetColours;
        if (throughBills) {
            tap(sheet->rowWidgets().first());
            BillListByCategorySheet *bills = nullptr;
            QTRY_VERIFY((bills = ui->navigator()->findChild<BillListByCategorySheet *>()));
            QTRY_VERIFY(!bills->isLoading());
            tap(titleAction(bills, QStringLiteral("进入分类统计")));
            // The page of the sub-category has a single slice, dinner, which is the first entry of
            // the sheet's list.
            expected = sheetColours.mid(0, 1);
        } else {
            tap(titleAction(sheet, QStringLiteral("进入分类统计")));
        }
        QTRY_VERIFY((page = qobject_cast<CategoryStatPage *>(ui->navigator()->pages().last())));
        QTRY_VERIFY(page->isLoaded() && page->pie());
        // sliceColours() returns its entries sorted, so the expected ones are sorted as well.
        expected.sort();
        QCOMPARE(sliceColours(page->pie()), expected);
    }

    // ---- screenshots

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        for (bool dark : {false, true})
            for (const char *scene : {"year", "month", "panel", "subsheet", "sorted", "statpies"})
                for (QSize size : {QSize(1200, 700), QSize(375, 812), QSize(1280, 800), QSize(760, 560)})
                    if ((size.height() != 560 && size.height() != 800) || QByteArray(scene) == "sorted")
                        QTest::addRow("catstat_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        world(true, size, dark);
        // Only "statpies" gets the server's statistics, which bring the two members. "subsheet"
        // goes without them, because it needs the sub-category rows that come from the device's
        // bills.
        if (scene == "statpies")
            server->reply(QStringLiteral("stat/full2"), statReply());
        // The key of the sheet with sub-categories, as "sorted" opens it. Without it the server's
        // empty list would take the place of the bills.
        recordExpire(ThrottleKeys::billsByCategory(true, 57, QStringLiteral("2025,3"), QString()));
        storeYear();
        // With bills 2 and 3 of storeYear() March now has six bills, enough for the sort button,
        // which needs five.
        QVERIFY(BillDao().saveAll({stored(11, 12, QDate(2025, 3, 12), lunch), stored(12, 8, QDate(2025, 3, 18), dinner),
                                   stored(13, 25, QDate(2025, 3, 21), lunch), stored(14, 5, QDate(2025, 3, 28), food)}));
        // Both periods the category page is pictured with are marked as loaded, so the page shows
        // the device's bills.
        for (const QString &period : {QStringLiteral("2025"), QStringLiteral("2025,3")})
            recordExpire(ThrottleKeys::categoryStatistics(57, period));
        if (scene == "year" || scene == "month" || scene == "panel") {
            // Set before the page is built, so that it opens on the month at once.
            if (scene == "month")
                categoryDateProvider().setMonthFilter(2025, 3);
            CategoryStatPage *page = openLoaded(food, 0);
            if (scene == "panel") {
                tap(page->filterAction());
                QTest::qWait(400);
            }
        } else if (scene == "subsheet" || scene == "statpies") {
            auto *page = new BillStatPage(2025, 3);
            gotoPage(ui->context(), page);
            QTRY_VERIFY(page->categoryPie());
            if (scene == "statpies")
                QTRY_VERIFY(page->memberPie());
            if (scene == "subsheet") {
                // The rows come a few at a time after the figures.
                QTRY_VERIFY(page->listBody() && !page->listBody()->findChildren<CategoryStatWidget *>().isEmpty());
                // Food is the only top category with bills, so the first row is the one that has
                // sub-categories to show.
                tap(page->listBody()->findChildren<CategoryStatWidget *>().first());
                QTRY_VERIFY(ui->navigator()->findChild<SubCateStatListSheet *>());
            }
        } else if (scene == "sorted") {
            DateFilter march;
            march.setMonthFilter(2025, 3, false);
            auto *sheet = new BillListByCategorySheet(QStringLiteral("账单列表"), std::nullopt, food, true, march);
            showSheet(ui->context(), sheet);
            // The sort button tapped next exists only from five bills on, so the rows have to be
            // there first.
            QTRY_VERIFY(idsShown(sheet).size() >= 5);
            tap(titleAction(sheet, QStringLiteral("按时间排序")));
            QTRY_VERIFY(sheet->sortByMoney());
        }
        // Time for the chart, sheet or panel to finish drawing before the picture is taken.
        QTest::qWait(500);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the moc code has to be included below it,
// where the class is already known.
QTEST_MAIN(TstCategoryStatPage)
#include "tst_category_stat_page.moc"
