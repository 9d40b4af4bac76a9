/*
 * Runs the home page's month list and calendar through a fake server, a real bill table and a
 * fixed clock, and checks what they show. A test builds a world, stores bills or scripts the reply
 * for the month, then opens the home; local rows, server rows and bill events reach the list from
 * there. Expectations are read back as strings of ids in row order, as recorded requests, or as
 * rectangles measured on the page. Loading and layout run through the event loop, so later checks
 * rely on an earlier wait having settled the page. World and clock are shared by the steps of one
 * test and dropped after it.
 */
#include "home_fixture.h"

#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "ui/base/navigator.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_row_painter.h"
#include "ui/home_page/calendar_data_dashboard.h"
#include "ui/home_page/home_page_data.h"
#include "ui/home_page/home_page_for_mobile.h"
#include "ui/home_page/home_page_for_pc.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/home_page/main_bill_list.h"
#include "ui/home_page/main_right_content.h"
#include "ui/widget/app_bar_chose_month.h"
#include "ui/widget/refresh_buttons.h"

#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// Path under which the fake server is scripted and its requests are counted, so replies and counts
// concern the month load alone.
const QString kList = QStringLiteral("bill/list");

// Epoch seconds for a full local hour in 2024. Local time matters because bills are grouped by
// calendar day: at(5, 3) has to fall on 3 May in whatever zone the test runs.
qint64 at(int month, int day, int hour = 10)
{
    return Clock::localDateTime(QDate(2024, month, day), QTime(hour, 0)).toSecsSinceEpoch();
}

// A complete bill for user u1 with book id -1. Type 0 is a spending, shown with a minus, and type
// 1 an income, shown with a plus. Only id, money, time, status and type differ between the bills
// of a test.
Bill bill(qint64 id, double money, qint64 time, int status = Bill::STATUS_SYNCED, int type = 0)
{
    Bill b;
    b.id = id;
    b.userid = QStringLiteral("u1");
    b.bookId = -1;
    b.cateid = 10;
    b.type = type;
    b.money = money;
    b.status = status;
    b.time = time;
    b.updatetime = 100;
    return b;
}

// The payload of a month reply. The year is fixed at 2024 to match at(), so a bill and the month
// around it agree as long as both are given the same month.
QJsonObject monthJson(int month, const QList<Bill> &bills)
{
    QJsonArray list;
    for (const Bill &b : bills)
        list.append(b.toJson().toJsonObject());
    return QJsonObject{{"year", 2024}, {"month", month}, {"list", list}};
}

// The ids of the bills a model shows, in row order.
QString shownIds(const BillListModel *model)
{
    QStringList out;
    // Day headers are rows too, but billAt gives null for them, so they drop out. A list with a
    // header, bill 102, a header and bill 101 reads "102,101".
    for (int row = 0; row < model->rowCount(); ++row)
        if (const Bill *b = model->billAt(row))
            out << QString::number(b->id.value_or(0));
    return out.join(u',');
}

// Where the amounts of the list's bill rows and the totals of its day headers stand on the
// page, as far as they show.
QList<QRect> shownAmounts(BillListView *view, QWidget *page)
{
    QList<QRect> out;
    // The viewport's part inside every widget around it up to the page.
    QRect visible(view->viewport()->mapTo(page, QPoint(0, 0)), view->viewport()->size());
    // A parent may be smaller than the viewport, as when the list lies inside an outer scroll
    // area. Clipping by each widget on the way up keeps amounts scrolled out of such a parent from
    // counting as shown.
    for (QWidget *w = view->viewport()->parentWidget(); w && w != page; w = w->parentWidget())
        visible &= QRect(w->mapTo(page, QPoint(0, 0)), w->size());
    // Shifts the clip from page coordinates back to viewport coordinates, the system visualRect
    // answers in, so the intersection below compares like with like.
    visible.translate(-view->viewport()->mapTo(page, QPoint(0, 0)));
    const BillListModel *model = view->billModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        // Also answers for rows scrolled out of sight, with a rectangle outside the viewport; the
        // intersection with the visible part then leaves nothing of them.
        const QRect rect = view->visualRect(model->index(row));
        QRect box;
        if (model->billAt(row))
            box = BillRowPainter::amountRect(rect, model->billContent(row));
        else if (model->isGroup(row))
            box = GroupHeaderPainter::totalRect(rect, model->groupContent(row));
        box = box.intersected(visible);
        // An empty box stands for a row that is neither bill nor header, or for one wholly hidden.
        // What remains is mapped to the page, where the callers hold their button rectangles.
        if (!box.isEmpty())
            out << QRect(view->viewport()->mapTo(page, box.topLeft()), box.size());
    }
    return out;
}

// The table's rows as "id/status" in rising id order. "102/2 201/1" means bill 102 is pending and
// bill 201 synced. A missing status would read as -1.
QString storedIds()
{
    QStringList out;
    for (const Bill &b : BillDao().listAll({}, {}, {.orderCols = {{QStringLiteral("id"), true}}}))
        out << QStringLiteral("%1/%2").arg(b.id.value_or(0)).arg(b.status.value_or(-1));
    return out.join(u' ');
}
} // namespace

// Each test makes its own world through makeWorld() or openMayWith(). Bills, expiry keys and
// replies that should shape the first load have to be in place before open(), which openMayWith()
// calls itself.
class TstHomeMonthLists : public QObject
{
    Q_OBJECT
    std::unique_ptr<HomeWorld> world;

    // The world of the desktop home at 1200 × 700 on 20 May 2024, 12:00, logged in.
    void makeWorld()
    {
        world = std::make_unique<HomeWorld>(QSize(1200, 700));
        // Fixed before the caller opens the page, so that "today" and the month shown at the start
        // come out as 20 May 2024 on any day the test runs.
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 20), QTime(12, 0)).toMSecsSinceEpoch());
    }

    // The desktop home in a window of that size on 20 May 2024, the month's bills stored and
    // answered by the server.
    HomePageForPC *openMayWith(QSize window, const QList<Bill> &month)
    {
        world = std::make_unique<HomeWorld>(window);
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 20), QTime(12, 0)).toMSecsSinceEpoch());
        // The same bills go into the table and into the reply, so the ids listed stay the same
        // when the server's month takes over from the local one.
        for (const Bill &b : month)
            if (!BillDao().insert(b))
                return nullptr;
        world->server.reply(kList, FakeReply::envelope(monthJson(5, month)));
        world->open();
        // Null also when an insert failed or the page shown is not the desktop one, so callers
        // check the pointer before use.
        return desktop();
    }

    // Walks from the home's right content to the page inside it. The casts give null at the first
    // step that does not match, for instance when the tablet home stands there.
    HomePageForPC *desktop() const
    {
        auto *side = qobject_cast<MainRightSide *>(world->home->rightContent()->page());
        return side ? qobject_cast<HomePageForPC *>(side->page()) : nullptr;
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and each of its data rows, also when one failed.
    // The world goes first, while the clock is still fixed; only then does real time return.
    void cleanup()
    {
        world.reset();
        Clock::setNowMs(std::nullopt);
    }

    // The local month shows at once in calendar and list; the server's month then replaces it,
    // and the table holds the server's rows beside the bill still waiting for upload.
    void theLocalMonthThenTheServers()
    {
        makeWorld();
        QVERIFY(BillDao().insert(bill(101, 120, at(5, 3))));
        QVERIFY(BillDao().insert(bill(102, 12.5, at(5, 4), Bill::STATUS_PENDING)));
        // The reply trickles in so that the local month stays on screen long enough to be seen.
        // With the whole answer at once, the first comparison below could miss "102,101".
        world->server.reply(kList, FakeReply::drip(FakeReply::envelope(monthJson(5, {bill(201, 30, at(5, 6))})).body,
                                                   60, 16));
        world->open();
        auto *pc = desktop();
        QVERIFY(pc);
        MainBillListForPC *list = pc->billList();
        // Newest first: bill 102 of 4 May stands above bill 101 of 3 May.
        QTRY_COMPARE(shownIds(list->listView()->billModel()), QStringLiteral("102,101"));
        CalendarDayGrid *grid = list->calendar()->grid();
        QCOMPARE(grid->days(), 31);
        // The two blank cells stand for Monday and Tuesday, so the grid's week begins on Monday.
        QCOMPARE(grid->offset(), 2); // 1 May 2024 is a Wednesday
        // The index counts from 0, so 2 is the third day, which holds bill 101 alone. Its 120
        // appears without decimals. No event loop runs between the wait above and this line, so
        // the local month is still the one being read.
        QCOMPARE(CalendarValueItemBuilderDetails::build(pc->data().list().dayList.dayGroupAt(2), false).first().text,
                 QStringLiteral("-120"));

        QTRY_COMPARE(shownIds(list->listView()->billModel()), QStringLiteral("201"));
        // Synced bill 101 is gone because the server's month lacks it. Bill 102 keeps its pending
        // status 2 in the table, although the list no longer shows it.
        QCOMPARE(storedIds(), QStringLiteral("102/2 201/1"));
        const RecordedRequest sent = world->server.requestsTo(kList).first();
        QCOMPARE(sent.formValue("year"), QStringLiteral("2024"));
        QCOMPARE(sent.formValue("month"), QStringLiteral("5"));
        const QJsonArray changes = QJsonDocument::fromJson(sent.formValue("changelist").toUtf8()).array();
        // Only the pending bill travels with the month request; the synced 101 is not sent again.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first()["id"].toInteger(), 102);
    }

    // A tap on a day selects it and scrolls the list to its header; a second tap deselects it.
    void calendarTapsSelectAndScroll()
    {
        makeWorld();
        QList<Bill> month;
        // Three bills on each of 20 days make 60, enough for the list to scroll. Ids carry the
        // day: day 3 has 1030, 1031 and 1032.
        for (int day = 1; day <= 20; ++day)
            for (int i = 0; i < 3; ++i)
                month << bill(1000 + day * 10 + i, 5 + i, at(5, day, 8 + i));
        world->server.reply(kList, FakeReply::envelope(monthJson(5, month)));
        world->open();
        auto *pc = desktop();
        MainBillListForPC *list = pc->billList();
        // Nothing is stored locally, so 60 bills mean the server's month has arrived. A tap before
        // that would find no day header to scroll to.
        QTRY_COMPARE(pc->data().list().dayList.bills().size(), 60);
        QCOMPARE(list->selectedDay(), 20); // today
        CalendarDayGrid *grid = list->calendar()->grid();
        QScrollBar *bar = list->listView()->verticalScrollBar();
        // Day 20 is selected, yet the list stands at its top, where that newest day is anyway.
        QCOMPARE(bar->value(), 0);

        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(3).center());
        QCOMPARE(list->selectedDay(), 3);
        QTRY_VERIFY(bar->value() > 0);
        // The group index serves as the row of the day's header. It can be dereferenced because 3
        // May has bills.
        const int row = int(*pc->data().list().dayList.getGroupIndex(at(5, 3)));
        // The header has to come to rest exactly at the viewport's upper edge, so the wait lasts
        // until the scroll has ended.
        QTRY_COMPARE(list->listView()->visualRect(list->listView()->billModel()->index(row)).top(), 0);

        // A day without bills leaves the list where it is.
        const int before = bar->value();
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(25).center());
        QCOMPARE(list->selectedDay(), 25);
        // A scroll that must not happen gives no signal to wait for, so the test lets time pass in
        // which a wrongly started one would move the bar.
        QTest::qWait(700);
        QCOMPARE(bar->value(), before);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(25).center());
        QCOMPARE(list->selectedDay(), std::nullopt);

        // The add button opens entry on the selected day.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(7).center());
        tap(pc->addButton());
        auto *entry = qobject_cast<SubmitBillPage *>(world->topPage());
        QVERIFY(entry);
        // The date comes from the selected cell, not from the clock, which still says 20 May.
        QCOMPARE(entry->options().billTime->date(), QDate(2024, 5, 7));
    }

    // The month arrows change the shown month, which loads that month from the server.
    void monthArrowsLoadAnotherMonth()
    {
        makeWorld();
        world->server.handle(kList, [](const RecordedRequest &request) {
            // Each reply is built from the month asked for, so the id tells which load is on
            // screen: 5 gives bill 500, 4 gives bill 400.
            const int month = request.formValue("month").toInt();
            return FakeReply::envelope(monthJson(month, {bill(month * 100, 9, at(month, 2))}));
        });
        world->open();
        auto *pc = desktop();
        MainBillListForPC *list = pc->billList();
        QTRY_COMPARE(shownIds(list->listView()->billModel()), QStringLiteral("500"));
        // The calendar's title follows the month in place: the card is not made and laid out
        // again for each month or each new list.
        const QPointer<AppBarChoseMonthWidget> title = list->calendar()->monthTitle();
        // The guarded pointer turns null if the title widget is destroyed. Comparing it with
        // monthTitle() after each change therefore shows a rebuilt card, even if the new title had
        // the same text.
        QVERIFY(title);
        QCOMPARE(title->titleLabel()->text(), QStringLiteral("2024-05"));
        tap(list->calendar()->previousButton());
        // The month changes within the tap itself; the bills follow once the server has answered,
        // hence the wait on the next line.
        QCOMPARE(homeTimeProvider().month(), 4);
        QTRY_COMPARE(shownIds(list->listView()->billModel()), QStringLiteral("400"));
        QCOMPARE(world->server.requestsTo(kList).last().formValue("month"), QStringLiteral("4"));
        QCOMPARE(list->calendar()->grid()->days(), 30);
        QCOMPARE(list->calendar()->monthTitle(), title.data());
        QCOMPARE(title->titleLabel()->text(), QStringLiteral("2024-04"));
        QVERIFY(title->isVisible());
        tap(list->calendar()->nextButton());
        QCOMPARE(homeTimeProvider().month(), 5);
        QCOMPARE(list->calendar()->monthTitle(), title.data());
        QCOMPARE(title->titleLabel()->text(), QStringLiteral("2024-05"));
    }

    // The refresh button forces a server load even with a fresh month key; bill events patch
    // the list in place.
    void refreshButtonAndBillEvents()
    {
        makeWorld();
        // Marks May 2024 as loaded for book -1 before the page opens, so the home is content with
        // the stored bill and sends no request.
        recordExpire(QStringLiteral("main_bill_refresh_-1_2024_5"));
        QVERIFY(BillDao().insert(bill(101, 120, at(5, 3))));
        world->server.reply(kList, FakeReply::envelope(monthJson(5, {bill(201, 30, at(5, 6))})));
        world->open();
        auto *pc = desktop();
        MainBillListForPC *list = pc->billList();
        QTRY_COMPARE(shownIds(list->listView()->billModel()), QStringLiteral("101"));
        // Gives an unwanted request time to go out. A count of 0 straight after the local rows
        // appeared would prove little.
        QTest::qWait(100);
        QCOMPARE(world->server.count(kList), 0);

        tap(pc->refreshButton());
        QTRY_COMPARE(shownIds(list->listView()->billModel()), QStringLiteral("201"));
        QCOMPARE(world->server.count(kList), 1);
        // Lets the refresh finish, so that the events below meet a settled list and no load
        // replaces it in between.
        QTRY_VERIFY(!pc->refreshButton()->isRefreshing());

        EventBus::instance().sendEvent(QString::fromLatin1(Events::billAdd), QVariant::fromValue(bill(301, 7, at(5, 9))));
        // Checked without a wait, since the event takes effect during sendEvent. Bill 301 of 9 May
        // goes above bill 201 of 6 May.
        QCOMPARE(shownIds(list->listView()->billModel()), QStringLiteral("301,201"));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::billAdd), QVariant::fromValue(bill(302, 7, at(4, 9))));
        // Bill 302 lies in April, outside the month shown, so the list stays as it was.
        QCOMPARE(shownIds(list->listView()->billModel()), QStringLiteral("301,201"));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::billDelete),
                                       QVariant::fromValue(bill(201, 30, at(5, 6))));
        QCOMPARE(shownIds(list->listView()->billModel()), QStringLiteral("301"));
    }

    // A tap on a day header opens entry for a spending 2 s after the day's newest bill.
    void aDayHeaderOpensEntry()
    {
        makeWorld();
        recordExpire(QStringLiteral("main_bill_refresh_-1_2024_5"));
        // Built by hand because at() knows full hours only, and the expected time depends on
        // minutes and seconds.
        QVERIFY(BillDao().insert(bill(101, 120, Clock::localDateTime(QDate(2024, 5, 3), QTime(18, 30)).toSecsSinceEpoch())));
        world->open();
        auto *pc = desktop();
        BillListView *view = pc->billList()->listView();
        QTRY_COMPARE(shownIds(view->billModel()), QStringLiteral("101"));
        // Row 0 is the header of 3 May, which the click below aims at; the bill itself is a later
        // row.
        QVERIFY(view->billModel()->isGroup(0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->billModel()->index(0)).center());
        auto *entry = qobject_cast<SubmitBillPage *>(world->topPage());
        QVERIFY(entry);
        // 18:30:00 plus 2 s gives 18:30:02, on the header's day and not on the clock's.
        QCOMPARE(*entry->options().billTime, Clock::localDateTime(QDate(2024, 5, 3), QTime(18, 30, 2)));
        QCOMPARE(entry->options().initType, 0);
    }

    // Pulls less than 2 s apart: the second is refused with a toast.
    void pullsAreThrottled()
    {
        makeWorld();
        recordExpire(QStringLiteral("main_bill_refresh_-1_2024_5"));
        world->server.reply(kList, FakeReply::envelope(monthJson(5, {})));
        world->open();
        auto *pc = desktop();
        MainBillListForPC *list = pc->billList();
        // With the key fresh and no bill stored there is nothing to list, so the empty view takes
        // the list's place.
        QVERIFY(list->emptyView()->isVisible());
        QVERIFY(!list->listView()->isVisible());
        // Runs the event loop until the coroutine is done, so the count after it includes the
        // request of this pull.
        QCoro::waitFor(list->pullToRefresh());
        QCOMPARE(world->server.count(kList), 1);
        // 1500 ms after the first pull falls short of the 2 s, so the count stays at 1 and only
        // the toast appears.
        Clock::setNowMs(Clock::nowMs() + 1500);
        QCoro::waitFor(list->pullToRefresh());
        QCOMPARE(world->server.count(kList), 1);
        QCOMPARE(world->ui.env.toasts().texts().last(), QStringLiteral("请勿频繁刷新"));
        // Now exactly 2000 ms after the first pull, yet only 500 ms after the refused one. That
        // this pull loads shows that a refused pull does not restart the interval and that the
        // full 2 s are enough.
        Clock::setNowMs(Clock::nowMs() + 500);
        QCoro::waitFor(list->pullToRefresh());
        QCOMPARE(world->server.count(kList), 2);
    }

    // For a book whose month starts on the 10th, cell 5 stands for 5 June: selecting it gives
    // that date, and the list scrolls to that day.
    void cellsBeforeTheStartDayBelongToTheNextMonth()
    {
        makeWorld();
        Book book;
        book.bookid = 81;
        book.name = QStringLiteral("家");
        book.userid = QStringLiteral("u1");
        book.visible = 1;
        BookConfig config;
        config.setRangeValue(QStringLiteral("m10"));
        book.config = config;
        QVERIFY(BookManager::instance().switchBook(book, false));
        homeTimeProvider().setMonthFilter(2024, 5, false);
        // Days below 10 fall into the following month while the 10th itself stays in May. In
        // December the year moves on too: cell 3 is 3 January 2025.
        QCOMPARE(CalendarDataDashBoard::dateOfCell(2024, 5, 5), QDate(2024, 6, 5));
        QCOMPARE(CalendarDataDashBoard::dateOfCell(2024, 5, 10), QDate(2024, 5, 10));
        QCOMPARE(CalendarDataDashBoard::dateOfCell(2024, 12, 3), QDate(2025, 1, 3));
        // The server refuses the load, so the date of the tapped cell has to come from the book's
        // month range without any bills.
        world->server.reply(kList, FakeReply::envelope(QJsonObject{}, 500, QStringLiteral("busy")));
        world->open();
        auto *pc = desktop();
        MainBillListForPC *list = pc->billList();
        CalendarDayGrid *grid = list->calendar()->grid();
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(5).center());
        QCOMPARE(list->getSelectedDate(), QDate(2024, 6, 5));
    }

    // A day's amount is never cut: at the window's width the cell shows the amount, the whole
    // amount, or its short form ("-3.6k", "-12.5w"), whichever is the longest that fits.
    void calendarAmountsFitTheirCells_data()
    {
        // Each row runs the test once in a window of that size, with cleanup() in between.
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280 x 800") << QSize(1280, 800);
        QTest::newRow("narrowest desktop") << QSize(1100, 700);
        QTest::newRow("760 x 560") << QSize(760, 560);
    }
    void calendarAmountsFitTheirCells()
    {
        QFETCH(QSize, window);
        HomePageForPC *pc =
            openMayWith(window, {bill(301, 3611.5, at(5, 1)), bill(302, 125000, at(5, 2)), bill(303, 85, at(5, 3)),
                                 bill(304, 9800, at(5, 4), Bill::STATUS_SYNCED, 1)});
        QVERIFY(pc);
        CalendarDayGrid *grid = pc->billList()->calendar()->grid();
        QTRY_COMPARE(grid->shownLines(1).size(), 1);
        // Keyed by day, longest form first. 3611.5 shortens to 3612, then 3.6k, then 4k; "w"
        // counts ten thousands, so 125000 becomes 12.5w and then 13w. The 85 has no shorter form.
        const QHash<int, QStringList> forms{{1, {"-3611.50", "-3612", "-3.6k", "-4k"}},
                                            {2, {"-125000", "-12.5w", "-13w"}},
                                            {3, {"-85"}},
                                            {4, {"+9800", "+9.8k", "+10k"}}};
        for (auto it = forms.begin(); it != forms.end(); ++it) {
            const QStringList shown = grid->shownLines(it.key());
            QCOMPARE(shown.size(), 1);
            // Which form appears depends on the cell's width, so each complete form is accepted,
            // while a cut text matches none of them.
            QVERIFY2(it.value().contains(shown.first()),
                     qPrintable(shown.first() + QStringLiteral(" in a cell %1 wide").arg(grid->cellRect(1).width())));
        }
        QVERIFY(!saveWindowShot(world->ui.window).isNull());
    }

    // A day with spending and income shows both lines inside its cell, in short forms where the
    // cell is narrow: at 1280 × 800 and in the narrow desktop arrangement of 760 × 560.
    void calendarCellsShowBothLines_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280 x 800") << QSize(1280, 800);
        QTest::newRow("760 x 560") << QSize(760, 560);
    }
    void calendarCellsShowBothLines()
    {
        QFETCH(QSize, window);
        // Day 10 gets a spending and an income, hence two lines. With two blanks before the 1st,
        // the 27th and 28th open the fifth and last week, the row most at risk when the grid is
        // too low.
        HomePageForPC *pc =
            openMayWith(window, {bill(301, 115.7, at(5, 10)), bill(302, 9800, at(5, 10, 12), Bill::STATUS_SYNCED, 1),
                                 bill(303, 3611.5, at(5, 27)), bill(304, 85, at(5, 28))});
        QVERIFY(pc);
        CalendarDayGrid *grid = pc->billList()->calendar()->grid();
        QTRY_COMPARE(grid->shownLines(10).size(), 2);
        // The layout may still be giving the grid its height. Measured before it reaches what its
        // width calls for, the cells would not be at their final size.
        QTRY_VERIFY2(
            grid->height() >= grid->heightForWidth(grid->width()),
            qPrintable(QStringLiteral("%1 < %2").arg(grid->height()).arg(grid->heightForWidth(grid->width()))));
        const QStringList shown = grid->shownLines(10);
        // The spending line comes first and the income line second.
        QVERIFY2((QStringList{"-115.70", "-116"}).contains(shown[0]), qPrintable(shown[0]));
        QVERIFY2((QStringList{"+9800", "+9.8k", "+10k"}).contains(shown[1]), qPrintable(shown[1]));
        // Every line of every day lies inside its cell (the last week's cells too, which end the grid).
        for (const int day : {10, 27, 28}) {
            // One pixel less on each side, so a line that touches the cell's border already fails.
            const QRectF cell = QRectF(grid->cellRect(day)).adjusted(1, 1, -1, -1);
            for (const QRectF &line : grid->lineRects(day))
                QVERIFY2(cell.contains(line),
                         qPrintable(QStringLiteral("day %1: a line at y %2 to %3 in a cell from %4 to %5")
                                        .arg(day)
                                        .arg(line.top())
                                        .arg(line.bottom())
                                        .arg(cell.top())
                                        .arg(cell.bottom())));
            // bottom() is the last pixel row inside the rectangle, so in a grid 300 high a cell
            // may end at 299 but not at 300.
            QVERIFY2(grid->cellRect(day).bottom() < grid->height(),
                     qPrintable(QStringLiteral("day %1 ends at %2 in a grid %3 high")
                                    .arg(day)
                                    .arg(grid->cellRect(day).bottom())
                                    .arg(grid->height())));
        }
        QVERIFY(!saveWindowShot(world->ui.window).isNull());
    }

    // A day header shows its title and its total whole: both as they are where there is room,
    // else the longest of the total's shorter forms (whole amounts, then "9.8k") beside the
    // longest form of the title that fits ("05.15 周三", "05.15"); never a text cut with "…".
    void dayHeadersShowTheirTotalsWhole_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("asItIs"); // every total fits as it is
        QTest::newRow("1280 x 800") << QSize(1280, 800) << true;
        QTest::newRow("760 x 560") << QSize(760, 560) << false;
    }
    void dayHeadersShowTheirTotalsWhole()
    {
        QFETCH(QSize, window);
        QFETCH(bool, asItIs);
        HomePageForPC *pc =
            openMayWith(window, {bill(301, 2712.4, at(5, 15)), bill(302, 9800, at(5, 15, 12), Bill::STATUS_SYNCED, 1),
                                 bill(303, 27.5, at(5, 14)), bill(304, 125000, at(5, 13), Bill::STATUS_SYNCED, 1),
                                 bill(305, 3.6, at(5, 13, 12))});
        QVERIFY(pc);
        BillListView *view = pc->billList()->listView();
        // Newest first within a day as well: on the 15th the noon bill 302 precedes 301 of 10:00,
        // and on the 13th 305 precedes 304.
        QTRY_COMPARE(shownIds(view->billModel()), QStringLiteral("302,301,303,305,304"));
        QCoreApplication::processEvents();
        const BillListModel *model = view->billModel();
        QStringList titles;
        QStringList totals;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (!model->isGroup(row))
                continue;
            const GroupHeaderContent &c = model->groupContent(row);
            const QRect rect = view->visualRect(model->index(row));
            const QString total = GroupHeaderPainter::shownTotal(rect, c);
            const QString title = GroupHeaderPainter::shownTitle(rect, c);
            // The title has to be the full one or one of the prepared short ones; a text cut with
            // an ellipsis equals neither.
            QVERIFY2(title == c.title || c.shortTitles.contains(title), qPrintable(title));
            titles << title;
            QVERIFY2(total == c.total || c.shortTotals.contains(total),
                     qPrintable(total + QStringLiteral(" in a header %1 wide").arg(rect.width())));
            QVERIFY(GroupHeaderPainter::totalRect(rect, c).right() <= rect.right());
            totals << total;
        }
        // One header each for the 15th, 14th and 13th. Without this count the loop would pass on a
        // list that had no headers at all.
        QCOMPARE(totals.size(), 3);
        // In the narrow window the form depends on the room left, so there only the membership
        // checks above apply.
        if (asItIs) {
            QCOMPARE(titles, (QStringList{"05.15 星期三", "05.14 星期二", "05.13 星期一"}));
            // Spending stands before income, and a side without bills is left out: the 14th shows
            // its 27.50 alone.
            QCOMPARE(totals, (QStringList{"支:2712.40 收:9800.00", "支:27.50", "支:3.60 收:125000.00"}));
        }
        QVERIFY(!saveWindowShot(world->ui.window).isNull());
    }

    // The refresh and add buttons never cover an amount or a day's total, wherever the month
    // list is scrolled: beside the dashboards (1280 × 800) and on the tablet home (760 × 560).
    void noButtonCoversAnAmount_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280 x 800") << QSize(1280, 800);
        QTest::newRow("760 x 560") << QSize(760, 560);
    }
    void noButtonCoversAnAmount()
    {
        QFETCH(QSize, window);
        QList<Bill> month;
        // Days run from 1 to 19 and start over, so 1 to 11 hold two bills each. Every third amount
        // is a long one such as 12345.67, which reaches further across its row, and every seventh
        // bill is an income.
        for (int i = 0; i < 30; ++i)
            month << bill(500 + i, i % 3 == 0 ? 12345.67 + i : 8 + i, at(5, 1 + i % 19, 8 + i % 10),
                          Bill::STATUS_SYNCED, i % 7 == 0 ? 1 : 0);
        HomePageForPC *pc = openMayWith(window, month);
        QWidget *page = pc;
        BillListView *view = nullptr;
        QAbstractScrollArea *scroller = nullptr;
        // The buttons shown (the page makes them anew when the month changes).
        std::function<QList<QWidget *>()> buttons;
        // Without a desktop page the tablet home is looked up by the same path; if that is missing
        // too, the test fails there.
        if (pc) {
            view = pc->billList()->listView();
            scroller = view;
            buttons = [pc] { return QList<QWidget *>{pc->refreshButton(), pc->addButton()}; };
        } else {
            auto *side = qobject_cast<MainRightSide *>(world->home->rightContent()->page());
            auto *tablet = side ? qobject_cast<HomePageForTablet *>(side->page()) : nullptr;
            QVERIFY(tablet);
            page = tablet;
            view = tablet->billList()->listView();
            // On the tablet the scroll area of the whole bill list moves, not the list view, which
            // is why shownAmounts() clips by the widgets around the viewport.
            scroller = tablet->billList()->scrollArea();
            buttons = [tablet] { return QList<QWidget *>{tablet->addButton()}; };
        }
        // Splitting an empty text still gives one part, so an empty list counts as 1 and cannot
        // end the wait early.
        QTRY_COMPARE(shownIds(view->billModel()).split(u',').size(), 30);
        // Without a scroll range the loop below would check a single position only.
        QTRY_VERIFY(scroller->verticalScrollBar()->maximum() > 0);
        QScrollBar *bar = scroller->verticalScrollBar();
        // Steps of 40 pixels, with the last one cut to land on the end: a maximum of 100 gives 0,
        // 40, 80, 100. The maximum is read anew each time, and the break at the end is the normal
        // way out.
        for (int value = 0;; value = qMin(bar->maximum(), value + 40)) {
            bar->setValue(value);
            QCoreApplication::processEvents();
            for (QWidget *button : buttons()) {
                QVERIFY(button && button->isVisible());
                // Taken to the page's coordinates, the same that shownAmounts() returns.
                const QRect onPage(button->mapTo(page, QPoint(0, 0)), button->size());
                for (const QRect &amount : shownAmounts(view, page))
                    QVERIFY2(!onPage.intersects(amount),
                             qPrintable(QStringLiteral("scrolled to %1: %2 at %3,%4 %5x%6 covers %7,%8 %9x%10")
                                            .arg(value)
                                            .arg(button->objectName())
                                            .arg(onPage.x())
                                            .arg(onPage.y())
                                            .arg(onPage.width())
                                            .arg(onPage.height())
                                            .arg(amount.x())
                                            .arg(amount.y())
                                            .arg(amount.width())
                                            .arg(amount.height())));
            }
            if (value == bar->maximum())
                break;
        }
        QVERIFY(!saveWindowShot(world->ui.window).isNull());
    }

    // The floating refresh and add buttons stand over the list's end: scrolled down, the last
    // bill's row (its amount at the end) lies clear of them.
    void theLastRowScrollsClearOfTheFloatingButtons_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280 x 800") << QSize(1280, 800);
        QTest::newRow("1200 x 700") << QSize(1200, 700);
    }
    void theLastRowScrollsClearOfTheFloatingButtons()
    {
        QFETCH(QSize, window);
        QList<Bill> month;
        // Bill 400, at 8:00 on the 1st, is the oldest of the 24 and so ends the list.
        for (int i = 0; i < 24; ++i)
            month << bill(400 + i, 10 + i, at(5, 1 + i % 19, 8 + i % 10));
        HomePageForPC *pc = openMayWith(window, month);
        QVERIFY(pc);
        BillListView *view = pc->billList()->listView();
        QTRY_COMPARE(shownIds(view->billModel()).split(u',').size(), 24);
        // The container of both buttons, found by its object name. Its whole rectangle counts,
        // including the space between them.
        QWidget *fabs = pc->findChild<QWidget *>(QStringLiteral("homePageForPCFabs"));
        QVERIFY(fabs && fabs->isVisible());
        QTRY_VERIFY(view->verticalScrollBar()->maximum() > 0);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        // Looks for the last row that holds a bill, in case other rows follow it. The wait for 24
        // bills above ensures that one is found.
        int last = -1;
        for (int row = 0; row < view->billModel()->rowCount(); ++row)
            if (view->billModel()->billAt(row))
                last = row;
        const QRect rowRect = view->visualRect(view->billModel()->index(last));
        const QRect onPage(view->viewport()->mapTo(pc, rowRect.topLeft()), rowRect.size());
        const QRect buttons(fabs->mapTo(pc, QPoint(0, 0)), fabs->size());
        // The whole row has to be clear, not just its amount, which is stricter than
        // noButtonCoversAnAmount() but applies to the end position alone.
        QVERIFY2(!onPage.intersects(buttons), qPrintable(QStringLiteral("row %1,%2 %3x%4; buttons from y %5")
                                                             .arg(onPage.x())
                                                             .arg(onPage.y())
                                                             .arg(onPage.width())
                                                             .arg(onPage.height())
                                                             .arg(buttons.y())));
        QVERIFY(!saveWindowShot(world->ui.window).isNull());
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TstHomeMonthLists)
#include "tst_home_month_lists.moc"
