/*
 * Drives the statistics page and its filter panels through real taps in an offscreen window, with
 * known bills in the local database and a fake server counting requests. A test first calls
 * start(), which pins the zone and the time and installs the page hooks, then stores bills or logs
 * in, and then opens the page. Logged out, the figures come from the stored bills; logged in, the
 * tests also check when a filter change reaches the server and what it sends. Sheets the page asks
 * for are recorded in a global list instead of being built. cleanup() undoes the global hooks and
 * the clock after each test.
 */
#include "../ui_fixture.h"
#include "bill_fixtures.h"
#include "book_fixtures.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/book/book_list_presenter.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/book_member_dao.h"
#include "core/db/category_dao.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/baoxiao/bx_manage_page.h"
#include "ui/base/base.h"
#include "ui/book/book_items.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/statistics/category/category_date_filter_panel.h"
#include "ui/statistics/stat_filter/bill_stat_filter_list.h"
#include "ui/statistics/stat_providers.h"
#include "ui/statistics/stat_routes.h"
#include "ui/statistics/widget/stat_rows.h"
#include "ui/statistics/widget/stat_title_widget.h"
#include "ui/statistics/widget/stat_top_items_widget.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/filter_panel.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_grid_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cstdlib>

using namespace BillFixtures;

namespace {
// The request path whose count shows how often the statistics were fetched from the server.
const QString kFull = QStringLiteral("stat/full2");

// Gives null when no modal is open, so a test can poll it both for a dialog to appear and for it
// to go away.
QWidget *topModal(Navigator *navigator)
{
    Route *route = navigator->topModal();
    return route ? route->widget() : nullptr;
}

QString labelText(const QWidget *parent, const char *name)
{
    const auto *label = child<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<none>");
}

// A top-level category with an empty user id, the same owner that stored() gives its bills.
Category cate(qint64 id, const QString &name, int type = 0)
{
    Category c;
    c.id = id;
    c.name = name;
    c.userid = QString();
    c.bookId = -1;
    c.type = type;
    c.parentid = -1;
    c.level = 1;
    return c;
}

// The bill is dated 10:00 on the given day, computed through Clock, so start() must have set the
// zone first. Well away from midnight, it falls plainly inside its day. A category id of 0 is the
// default for bills that need none.
Bill stored(qint64 id, int type, double money, const QDate &day, qint64 cateid = 0)
{
    Bill b = bill(id, type, money);
    b.time = Clock::toSeconds(day, QTime(10, 0));
    b.userid = QString();
    b.cateid = cateid;
    return b;
}

// "title=value" of every summary cell.
QStringList cells(const BillStatPage *page)
{
    QStringList out;
    for (const StatTopItemsCellWidget *c : page->summary()->cells())
        out << c->title() + u'=' + c->value();
    return out;
}

// Joins the texts of each table row with "|", so one string comparison checks the date, the sums
// and the order of the rows. The rows must have finished filling before this is called.
QStringList tableRows(const BillStatPage *page)
{
    QStringList out;
    for (const StatDetailRowWidget *r : page->listBody()->findChildren<StatDetailRowWidget *>())
        out << r->texts().join(u'|');
    return out;
}

// The sheets the summary asked for.
struct RecordedSheet
{
    // The fields are filled by position in start(), so their order must match the brace list
    // there. Filters are kept as their text values, so a later change of the page's filters cannot
    // alter what was recorded.
    StatBillSheetRequest::Kind kind;
    QString title;
    int billType;
    bool fee;
    QString hint;
    QString date;
    QString books;
    // Stays -1 when the request names no category.
    qint64 categoryId = -1;
    bool includeSub = false;
};
// Emptied by start() and again before a tap whose request is checked, so index 0 is the request of
// that tap.
QList<RecordedSheet> g_sheets;
} // namespace

class TstBillStatPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Declared after the window fixture, so it is destroyed before it, the same order that
    // cleanup() uses.
    std::unique_ptr<FakeServer> server;

    // This and the helpers below sit outside the private slots, so QTest does not run them as
    // tests. A failed QVERIFY in a helper returns from the helper only.
    void start(QSize size = QSize(1200, 700), bool dark = false)
    {
        ui = std::make_unique<UiFixture>(size, dark);
        // The zone is set before the first date is turned into seconds. The pinned moment, noon on
        // 15 January 2025, decides what the tests expect of relative periods: this month is
        // January 2025, last month is "2024,12", and the two-year chip reads "2024-2025".
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(Clock::toSeconds(QDate(2025, 1, 15), QTime(12, 0)) * 1000);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // Two categories of the default type 0 and one of type 1, which the income bill uses. They
        // are stored before a page opens, so its category rows can show names.
        QVERIFY(CategoryDao().saveAll({cate(10, "餐饮"), cate(20, "交通"), cate(30, "工资", 1)}));
        g_sheets.clear();
        // The hook notes the request and returns a plain label. Its object name lets a test
        // confirm that the modal on top is this sheet and not some other dialog.
        StatRoutes::setBillSheet([](const StatBillSheetRequest &r) -> QWidget * {
            g_sheets.append({r.kind, r.title, r.billType, r.fee, r.hint, r.date.getValue(), r.books.getValue(),
                             r.category.id.value_or(-1), r.includeSub});
            auto *sheet = new QLabel(QStringLiteral("bills"));
            sheet->setObjectName(QStringLiteral("recordedSheet"));
            return sheet;
        });
        StatRoutes::setBxManagePage([](int tab) { return new BxManagePage(tab); });
    }
    // Called after start() and before open(), so the page already finds a user when it is built.
    void login()
    {
        User user;
        user.id = QStringLiteral("u1");
        user.name = QStringLiteral("小明");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }
    // The short wait lets the page's first events run. It does not promise that the figures are
    // there, so callers still poll for the first one.
    BillStatPage *open(int year, int month)
    {
        auto *page = new BillStatPage(year, month);
        gotoPage(ui->context(), page);
        QTest::qWait(50);
        return page;
    }
    // December 2024 of the default book: spending, income, a transfer with a fee, a refund,
    // a reimbursement, a coupon and a bill left out.
    void storeDecember()
    {
        // Spending is 70 (100 less the 30 refunded) + 20 + the transfer fee of 2 = 92. Income is
        // 500 + 10, the 60 reimbursed less the 50 paid, = 510. The transfer itself, the refund
        // bill and the flagged bill stay out of both sums. Changing an amount here changes the
        // figures expected in several tests.
        const QDate d10(2024, 12, 10), d11(2024, 12, 11);
        Bill food = stored(1, Bill::SPEND, 100, d10, 10);
        withRefund(food, 30);
        Bill pay = stored(2, Bill::INCOME, 500, d11, 30);
        Bill transfer = stored(3, Bill::TRANSFER, 200, d11);
        withFee(transfer, 2);
        Bill refund = stored(4, Bill::REFUND, 30, d10);
        Bill bx = stored(5, Bill::BAOXIAO, 50, d10, 20);
        reimbursed(bx, 60);
        Bill coupon = stored(6, Bill::SPEND, 20, d11, 20);
        // A negative fee is a discount: it shows up as 优惠=5.00 and not under the fees.
        withFee(coupon, -5);
        Bill flagged = stored(7, Bill::SPEND, 8, d11, 10);
        withFlag(flagged, 1);
        for (const Bill &b : {food, pay, transfer, refund, bx, coupon, flagged})
            QVERIFY(BillDao().insert(b));
    }

private Q_SLOTS:
    // QTest runs this after each test function and each data row, also after a failure. The hooks
    // and the clock are global, so leaving them set would carry over into the next test.
    void cleanup()
    {
        server.reset();
        ui.reset();
        StatRoutes::setBillSheet({});
        StatRoutes::setBxManagePage({});
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
    }

    // Logged out, a month opens at once from the device: every summary cell, the category rows
    // and the day table; the server is never asked.
    void openingOnAMonth()
    {
        start();
        storeDecember();
        BillStatPage *page = open(2024, 12);
        // The first cell is polled until the figures have arrived; the whole list can then be
        // compared once. The balance is 510 - 92 = 418, and the daily spending is 92 over the 31
        // days of December, 2.97.
        QTRY_COMPARE(cells(page).value(0), QStringLiteral("支出=92.00"));
        QCOMPARE(cells(page), (QStringList{"支出=92.00", "收入=510.00", "结余=418.00", "日均支出=2.97", "转账=200.00",
                                           "报销=50.00", "报销收入=10.00", "手续费=2.00", "优惠=5.00", "退款=30.00",
                                           "不计入=-8.00"}));
        // The rows below the charts follow a few at a time.
        QTRY_VERIFY(!page->isFillingList());
        // Newest day first, as income, spending and balance. On the 11th the spending is 20 plus
        // the fee of 2; on the 10th the income of 10 is the reimbursement surplus and the spending
        // is the refunded meal, 70.
        QCOMPARE(tableRows(page), (QStringList{"12-11|500.00|22.00|+478.00", "12-10|10.00|70.00|-60.00"}));
        QCOMPARE(labelText(page->listBody(), "statTitleSubtitle"), QStringLiteral("平均每日支出:2.97  收入:16.45"));
        const auto rows = page->listBody()->findChildren<CategoryStatWidget *>();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->nameText(), QStringLiteral("餐饮"));
        // 70 of 92 is 76.09%, so the share is taken of the whole spending including the transfer
        // fee; of 90 it would be 77.78%.
        QCOMPARE(rows[0]->share(), QStringLiteral(" 76.09%"));
        QCOMPARE(rows[0]->valueText(), QStringLiteral("70.00"));
        QCOMPARE(rows[1]->nameText(), QStringLiteral("交通"));
        QCOMPARE(server->requests().size(), 0);
        // The wide window uses the PC title widget; the compact tests cast the same title view to
        // StatTitleWidget.
        QCOMPARE(static_cast<StatTitleWidgetPC *>(page->appBar()->titleView())->titleText(),
                 QStringLiteral("2024年12月"));

        // A category row opens its bills.
        g_sheets.clear();
        tap(rows[0]);
        QTRY_COMPARE(g_sheets.size(), 1);
        QCOMPARE(g_sheets[0].kind, StatBillSheetRequest::Kind::ByCategory);
        QCOMPARE(g_sheets[0].title, QStringLiteral("账单列表"));
        QCOMPARE(g_sheets[0].categoryId, 10);
        QVERIFY(!g_sheets[0].includeSub);
        QCOMPARE(g_sheets[0].date, QStringLiteral("2024,12"));
    }

    // Summary cells open their sheets with the page's values, and the tips.
    void summaryCellsAreTappable()
    {
        start();
        storeDecember();
        BillStatPage *page = open(2024, 12);
        QTRY_VERIFY(page->summary()->cell(QStringLiteral("转账")));
        // Taps one cell, checks that the recorded sheet came up, closes it and waits until it is
        // gone. The last wait matters: a sheet still open would satisfy the modal check of the
        // next call. The list is cleared first, so it holds the requests of this cell alone.
        auto sheetFor = [&](const QString &cell) {
            g_sheets.clear();
            tap(page->summary()->cell(cell));
            QTRY_VERIFY(ui->navigator()->topModal());
            QVERIFY(topModal(ui->navigator())->findChild<QLabel *>(QStringLiteral("recordedSheet")));
            ui->navigator()->topModal()->close();
            QTRY_VERIFY(!topModal(ui->navigator()));
        };
        using Kind = StatBillSheetRequest::Kind;
        sheetFor(QStringLiteral("转账"));
        QCOMPARE(g_sheets.size(), 1);
        QCOMPARE(g_sheets[0].kind, Kind::ByType);
        QCOMPARE(g_sheets[0].billType, 2);
        QCOMPARE(g_sheets[0].title, QStringLiteral("转账"));
        QCOMPARE(g_sheets[0].date, QStringLiteral("2024,12"));
        QCOMPARE(g_sheets[0].books, QStringLiteral("-1"));
        sheetFor(QStringLiteral("退款"));
        QCOMPARE(g_sheets[0].billType, 20);
        QCOMPARE(g_sheets[0].title, QStringLiteral("退款记录"));
        sheetFor(QStringLiteral("手续费"));
        QCOMPARE(g_sheets[0].kind, Kind::ByTransfee);
        // The flag is what separates the fee cell, where it is true, from the discount cell, where
        // it is false.
        QVERIFY(g_sheets[0].fee);
        sheetFor(QStringLiteral("优惠"));
        QVERIFY(!g_sheets[0].fee);
        sheetFor(QStringLiteral("不计入"));
        QCOMPARE(g_sheets[0].kind, Kind::ByBillFlag);
        QCOMPARE(g_sheets[0].title, QStringLiteral("不计收支&预算"));
        QCOMPARE(g_sheets[0].hint, QStringLiteral("汇总所有标记为不计入的账单"));

        // The spending cell shows its tips (a fee was paid).
        tap(page->summary()->cell(QStringLiteral("支出")));
        QWidget *tip = nullptr;
        // The assignment runs again at each poll, so once the check passes the pointer holds the
        // dialog now on top. The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((tip = topModal(ui->navigator())));
        QCOMPARE(labelText(tip, "pnDialogMessage"), QStringLiteral("总支出: 92.00\n纯支出: 90.00\n手续费: 2.00"));
        QVERIFY(!child(tip, "pnDialogCancel"));
        tap(child(tip, "pnDialogConfirm"));
        // The first tip must be gone before the next cell is tapped, or the poll for the second
        // tip would pick up the old dialog.
        QTRY_VERIFY(!topModal(ui->navigator()));
        tap(page->summary()->cell(QStringLiteral("结余")));
        QTRY_VERIFY((tip = topModal(ui->navigator())));
        QCOMPARE(labelText(tip, "pnDialogMessage"),
                 QStringLiteral("总收入: 510.00\n总支出: 92.00\n结余: 510.00 - 92.00 = 418.00"));
        tap(child(tip, "pnDialogConfirm"));
        QTRY_VERIFY(!topModal(ui->navigator()));

        // Reimbursement income opens the reimbursement page on its second tab.
        tap(page->summary()->cell(QStringLiteral("报销收入")));
        BxManagePage *bx = nullptr;
        QTRY_VERIFY((bx = qobject_cast<BxManagePage *>(ui->navigator()->pages().last())));
        // Tabs count from 0, so 1 is the second tab.
        QCOMPARE(bx->initialTab(), 1);
    }

    // Compact: the arrows step across the year end, the month chooser picks a month and the
    // whole year, which shows the month table.
    void arrowsAndMonthChooser()
    {
        start(QSize(375, 812));
        storeDecember();
        // A second month with bills, so the year view has two rows to list and to average.
        QVERIFY(BillDao().insert(stored(9, Bill::SPEND, 40, QDate(2024, 3, 2), 10)));
        BillStatPage *page = open(2024, 12);
        auto *title = qobject_cast<StatTitleWidget *>(page->appBar()->titleView());
        QVERIFY(title);
        QCOMPARE(title->titleText(), QStringLiteral("2024年12月"));
        tap(title->rightArrow());
        QTRY_COMPARE(title->titleText(), QStringLiteral("2025年01月"));
        // January has no bills, so a zero here shows that the figures were loaded again and not
        // just the title changed.
        QTRY_COMPARE(cells(page).value(0), QStringLiteral("支出=0.00"));
        // Two steps back from January 2025 pass December and land on November 2024, crossing the
        // year end the other way.
        tap(title->leftArrow());
        tap(title->leftArrow());
        QTRY_COMPARE(title->titleText(), QStringLiteral("2024年11月"));

        tap(title->titleRow());
        ChooseMonthWidget *chooser = nullptr;
        QTRY_VERIFY((chooser = ui->navigator()->findChild<ChooseMonthWidget *>()));
        // The chooser reaches one year past the pinned 2025.
        QCOMPARE(chooser->latestYear(), 2026);
        tap(chooser->fullYearButton()->findChild<PNSecondaryButton *>());
        QTRY_COMPARE(title->titleText(), QStringLiteral("2024全年"));
        // The averages divide by the two months that have bills, not by twelve: income 510 / 2 =
        // 255, spending (92 + 40) / 2 = 66, balance 189.
        QTRY_COMPARE(tableRows(page), (QStringList{"12月|510.00|92.00|+418.00", "3月|0.00|40.00|-40.00",
                                                   "平均|255.00|66.00|+189.00"}));
        QCOMPARE(cells(page).value(3), QStringLiteral("月均支出=66.00"));
        // With a whole year chosen, the same arrow steps by a year instead of a month.
        tap(title->leftArrow());
        QTRY_COMPARE(title->titleText(), QStringLiteral("2023全年"));
    }

    // The side column: period chips apply at once, a custom range with its confirm chip, the
    // book confirm chip only after a change, member taps at once.
    void sideColumn()
    {
        start();
        login();
        server->reply(kFull, FakeReply::envelope(QJsonObject{{"totalspend", 7}}));
        server->reply(QStringLiteral("book/list"), FakeReply::envelope(QJsonObject{{"list", QJsonArray()}}));
        // Records the throttle keys of this month and of the book lists as just refreshed, so
        // opening the page sends no statistics request of its own. The exact counts of 1 to 4
        // below depend on that. The key has to match the page's book filter and month, "-1" and
        // "2024,12".
        recordExpire(QStringLiteral("stat_refresh_-1_2024,12"));
        recordExpire(BookListPresenterImpl::refreshKey(0));
        recordExpire(BookListPresenterImpl::refreshKey(1));
        BillStatPage *page = open(2024, 12);
        BillStatFilterList *list = page->filterList();
        QVERIFY(list);
        StatFilterTimePanel *time = list->timePanel();
        // The panel starts at the current month, not at the page's.
        QVERIFY(time->chip(QStringLiteral("本月"))->isSelected());
        // The page already shows December 2024, so the filter value is the same before and after
        // the tap on 上月. Only the refresh count proves that the chip did something, and that it
        // did so once.
        const int before = page->providers().refreshCount();
        tap(time->chip(QStringLiteral("上月")));
        QTRY_COMPARE(page->providers().statDateFilterProvider.getValue(), QStringLiteral("2024,12"));
        QCOMPARE(page->providers().refreshCount(), before + 1);
        QTRY_VERIFY(time->chip(QStringLiteral("上月"))->isSelected());
        tap(time->chip(QStringLiteral("2024-2025")));
        QTRY_COMPARE(page->providers().statDateFilterProvider.start(), QDate(2024, 1, 1));
        QCOMPARE(page->providers().statDateFilterProvider.end(), QDate(2025, 12, 31));
        QTRY_COMPARE(server->count(kFull), 1); // a range goes to the server at once

        // The second argument tells whether the date is the start. Only the start changes, so the
        // end of the two-year range stays at 2025-12-31, and the chip for that range is no longer
        // selected.
        time->checkCustomFilter(QDate(2024, 6, 1), true);
        QTRY_COMPARE(time->startChip()->title(), QStringLiteral("2024-06-01"));
        QCOMPARE(time->endChip()->title(), QStringLiteral("2025-12-31"));
        QVERIFY(!time->chip(QStringLiteral("2024-2025"))->isSelected());
        QVERIFY(time->confirmChip());
        time->checkCustomFilter(QDate(2024, 5, 1), false); // before the start: the start goes
        QTRY_COMPARE(time->startChip()->title(), QStringLiteral("开始日期"));
        QVERIFY(!time->confirmChip());
        // With both dates present the confirm chip returns. The page's own filter takes the new
        // range only once it is tapped, and that tap costs one more request.
        time->checkCustomFilter(QDate(2024, 4, 1), true);
        QTRY_VERIFY(time->confirmChip());
        tap(time->confirmChip());
        QTRY_COMPARE(page->providers().statDateFilterProvider.start(), QDate(2024, 4, 1));
        QCOMPARE(page->providers().statDateFilterProvider.end(), QDate(2024, 5, 1));
        QTRY_COMPARE(server->count(kFull), 2);

        // Books: the confirm chip shows after a change; the last book cannot be dropped.
        Book other = testBook(7, QStringLiteral("u1"));
        other.name = QStringLiteral("家庭");
        Book mine = testBook(-1, QStringLiteral("u1"));
        mine.name = QStringLiteral("默认账本");
        StatFilterBookList *books = list->bookList();
        // The list is handed over directly, so the test does not depend on the empty book list
        // that the server replies with.
        books->onGetList({mine, other}, true);
        QCOMPARE(books->grid()->shape().columns, 2);
        QVERIFY(!books->confirmChip()->isVisible());
        tap(books->cards()[0]); // the only chosen book stays
        QCOMPARE(list->getBookFilter()->getValue(), QStringLiteral("-1"));
        QTRY_COMPARE(books->cards().size(), 2);
        tap(books->cards()[1]);
        // The panel works on its own book filter: the tap changes that one to "-1,7" while the
        // page keeps "-1" until the confirm chip is tapped.
        QTRY_COMPARE(list->getBookFilter()->getValue(), QStringLiteral("-1,7"));
        QTRY_VERIFY(books->confirmChip()->isVisible());
        QCOMPARE(page->providers().statBookFilterProvider.getValue(), QStringLiteral("-1"));
        tap(books->confirmChip());
        QTRY_COMPARE(page->providers().statBookFilterProvider.getValue(), QStringLiteral("-1,7"));
        QTRY_COMPARE(server->count(kFull), 3);

        // Members of the chosen books, each once; a tap applies at once.
        BookMember a;
        a.id = QStringLiteral("u1");
        a.name = QStringLiteral("小明");
        a.bookid = 7;
        BookMember b = a;
        b.id = QStringLiteral("u2");
        b.name = QStringLiteral("小红");
        QVERIFY(BookMemberDao().saveAll({a, b}));
        // The members were stored after the page had opened, so the list is loaded again by hand
        // to pick them up.
        list->memberList()->_loadMemberList();
        QTRY_COMPARE(list->memberList()->cells().size(), 2);
        tap(list->memberList()->cells()[1]);
        QTRY_COMPARE(page->providers().statMemberFilterProvider.getValue(), QStringLiteral("u2"));
        QTRY_COMPARE(server->count(kFull), 4);
        // The filters travel as JSON text in one form field. Checking members and books together
        // shows that the member tap kept the books confirmed earlier.
        const QJsonObject flts =
            QJsonDocument::fromJson(server->last().formValue("flts").toUtf8()).object();
        QCOMPARE(flts.value("members").toString(), QStringLiteral("u2"));
        QCOMPARE(flts.value("books").toString(), QStringLiteral("-1,7"));
    }

    // The member cells of the filter show each avatar whole and round, centred over the name, in
    // the side column and on the phone filter page: five cells a row leave less than the avatar's
    // 64 pixels, and the avatars were cut on their right side.
    void theMemberAvatarsAreWhole_data()
    {
        QTest::addColumn<QSize>("size");
        // Covers wide, middle and phone windows, since the width of a cell follows from the room
        // its list gets.
        for (const QSize size : {QSize(1280, 800), QSize(760, 560), QSize(375, 812)})
            QTest::newRow(qPrintable(QStringLiteral("stat-members-%1x%2").arg(size.width()).arg(size.height())))
                << size;
    }
    void theMemberAvatarsAreWhole()
    {
        QFETCH(QSize, size);
        start(size);
        login();
        server->reply(kFull, FakeReply::envelope(QJsonObject{{"totalspend", 7}}));
        BookMember a;
        a.id = QStringLiteral("u1");
        a.name = QStringLiteral("小明");
        a.bookid = -1;
        BookMember b = a;
        b.id = QStringLiteral("u2");
        b.name = QStringLiteral("小红");
        QVERIFY(BookMemberDao().saveAll({a, b}));
        BillStatPage *page = open(2024, 12);
        BillStatFilterList *list = page->filterList();
        // filterList() is null when the page has no side column. The list then comes from the
        // phone filter page, opened with the filter button, and the checks below are the same for
        // both.
        if (!list) {
            QVERIFY(page->filterButton());
            tap(page->filterButton()->button());
            StatFilterPageForMobile *filters = nullptr;
            QTRY_VERIFY((filters = qobject_cast<StatFilterPageForMobile *>(ui->navigator()->pages().last())));
            list = filters->list();
        }
        QTRY_COMPARE(list->memberList()->cells().size(), 2);
        QTRY_VERIFY(list->memberList()->cells().first()->isVisible());
        QTest::qWait(300);
        // In sight for the picture: the members are the list's last part.
        if (auto *area = list->findChild<QScrollArea *>())
            area->ensureWidgetVisible(list->memberList());
        // A chosen member's dark veil covers its avatar exactly.
        tap(list->memberList()->cells().first());
        QTRY_VERIFY(list->memberList()->cells().first()->isSelected());
        QTRY_VERIFY(list->memberList()->cells().first()->isVisible());
        QTest::qWait(100);
        QVERIFY(!saveWindowShot(ui->window).isNull());
        for (BookMemberForChoose *cell : list->memberList()->cells()) {
            const QRect avatar = cell->avatar()->geometry();
            // The geometry goes into the message, so a failure on one size tells which cell was
            // off and by how much.
            const QString where = QStringLiteral("%1: avatar %2,%3 %4x%5 in a cell %6x%7")
                                      .arg(cell->member().name.value_or(QString()))
                                      .arg(avatar.x())
                                      .arg(avatar.y())
                                      .arg(avatar.width())
                                      .arg(avatar.height())
                                      .arg(cell->width())
                                      .arg(cell->height());
            QVERIFY2(cell->rect().contains(avatar), qPrintable(where));
            QVERIFY2(avatar.width() == avatar.height() && avatar.width() >= 32, qPrintable(where));
            // Compares the left and right gaps. QRect::right() is the last pixel inside, hence the
            // extra 1: an avatar of 64 at x = 3 in a cell 70 wide ends at 66, leaving 70 - 66 - 1
            // = 3 on the right. One pixel of difference is allowed, because an odd remainder
            // cannot be split evenly.
            QVERIFY2(std::abs(avatar.left() - (cell->width() - avatar.right() - 1)) <= 1, qPrintable(where));
            auto *name = cell->findChild<QWidget *>(QStringLiteral("memberName"));
            QVERIFY(name);
            // The name lies inside the cell and starts no higher than the last pixel row of the
            // avatar.
            QVERIFY2(cell->rect().contains(name->geometry()) && name->geometry().top() >= avatar.bottom(),
                     qPrintable(where));
            // The veil's geometry is compared with the avatar's rect, which starts at 0,0, so it
            // must begin at the avatar's own corner and have its full size. A cell without a veil
            // must be one that is not chosen.
            if (auto *veil = cell->findChild<QWidget *>(QStringLiteral("memberSelectedVeil")))
                QCOMPARE(veil->geometry(), cell->avatar()->rect());
            else
                QVERIFY(!cell->isSelected());
        }
    }

    // The phone filter page: a custom range and "确定" hand the filters to the page, which
    // then shows the range and tints the filter action.
    void phoneFilterPage()
    {
        start(QSize(375, 812));
        storeDecember();
        BillStatPage *page = open(2024, 12);
        QVERIFY(page->filterButton());
        QVERIFY(!page->filterButton()->isHighlighted());
        tap(page->filterButton()->button());
        StatFilterPageForMobile *filters = nullptr;
        QTRY_VERIFY((filters = qobject_cast<StatFilterPageForMobile *>(ui->navigator()->pages().last())));
        StatFilterTimePanel *time = filters->list()->timePanel();
        // Page mode starts from the page's month and has no period chips.
        QVERIFY(!time->chip(QStringLiteral("本月")));
        QCOMPARE(time->startChip()->title(), QStringLiteral("开始日期"));
        // The same day as start and end is a valid range of one day.
        time->checkCustomFilter(QDate(2024, 12, 10), true);
        time->checkCustomFilter(QDate(2024, 12, 10), false);
        QTRY_COMPARE(time->endChip()->title(), QStringLiteral("2024-12-10"));
        // Even with both dates set no confirm chip appears here; the page's own confirm action
        // hands the filters over, and it also closes the filter page.
        QVERIFY(!time->confirmChip());
        tap(filters->confirmAction());
        QTRY_VERIFY(!qobject_cast<StatFilterPageForMobile *>(ui->navigator()->pages().last()));
        QCOMPARE(page->providers().statDateFilterProvider.start(), QDate(2024, 12, 10));
        QCOMPARE(page->providers().statDateFilterProvider.end(), QDate(2024, 12, 10));
        QTRY_VERIFY(page->filterButton()->isHighlighted());
        auto *title = qobject_cast<StatTitleWidget *>(page->appBar()->titleView());
        QTRY_VERIFY(title->titleText().contains(QStringLiteral(" ~ ")));
        // Of the stored bills only those of the 10th remain, with the same sums as in the month
        // view.
        QTRY_COMPARE(tableRows(page), QStringList{"12-10|10.00|70.00|-60.00"});
    }

    // A tiny share prints as " <2%" and its bar is held at 0.01, so 0.2 of 100 does not draw a bar
    // of 0.002. A total of 0 gives the same pair instead of a division by zero. Larger shares are
    // rounded to two decimals, 12.345 to 12.35, while 25 prints as 25.0.
    void categoryRowTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("share");
        QTest::addColumn<double>("fraction");
        QTest::newRow("0.2 of 100") << 0.2 << 100.0 << " <2%" << 0.01;
        QTest::newRow("25 of 100") << 25.0 << 100.0 << " 25.0%" << 0.25;
        QTest::newRow("12.345 of 100") << 12.345 << 100.0 << " 12.35%" << 0.12345;
        QTest::newRow("a total of 0") << 5.0 << 0.0 << " <2%" << 0.01;
    }
    void categoryRowTexts()
    {
        QFETCH(double, value);
        QFETCH(double, total);
        QFETCH(QString, share);
        QFETCH(double, fraction);
        QCOMPARE(CategoryStatWidget::shareText(value, total), share);
        QCOMPARE(CategoryStatWidget::barFraction(value, total), fraction);
        // Index 13 gives the colour of index 0 again, so a row past the end of the colours still
        // gets one.
        QCOMPARE(statColorAt(1, 13), statColorAt(1, 0));
    }

    // The category date panel: chips hand over at once, dates only with "确定".
    void categoryDatePanel()
    {
        start(QSize(375, 812));
        // Records the value of each filter the panel hands over; its size tells whether a step
        // called back at all.
        QList<QString> handed;
        auto filter = std::make_shared<DateFilter>();
        filter->setMonthFilter(2024, 12, false);
        auto *panel = new CategoryDateFilterPanel([&](std::shared_ptr<DateFilter> f) { handed << f->getValue(); },
                                                  filter, false);
        auto *host = new QWidget;
        auto *layout = new QVBoxLayout(host);
        layout->addWidget(panel);
        // The stretch takes the spare height, so the panel stays at the top at its own size.
        layout->addStretch(1);
        gotoPage(ui->context(), host);
        QTest::qWait(50);
        // The filter holds a single month, which matches neither chip, so neither starts selected.
        QVERIFY(!panel->twoYearChip()->isSelected());
        QVERIFY(!panel->allChip()->isSelected());
        QCOMPARE(panel->twoYearChip()->title(), QStringLiteral("2024-2025"));
        QCOMPARE(panel->startChip()->title(), QStringLiteral("开始日期"));
        tap(panel->twoYearChip());
        QTRY_VERIFY(panel->twoYearChip()->isSelected());
        QCOMPARE(handed.size(), 1);
        // isHidden() asks about the button's own state, whatever the visibility of the widgets
        // around it.
        QVERIFY(panel->confirmButton()->isHidden());
        QCOMPARE(panel->endChip()->title(), QStringLiteral("截止日期"));
        tap(panel->allChip());
        QTRY_VERIFY(panel->allChip()->isSelected());
        QCOMPARE(handed.size(), 2);
        QCOMPARE(handed.last(), QStringLiteral("-1"));
        // The filter handed in first was never changed.
        QCOMPARE(filter->getValue(), QStringLiteral("2024,12"));
        // A single date neither calls back nor shows the button; both dates are needed first.
        panel->onDatePicked(QDate(2024, 12, 20), true);
        QTRY_COMPARE(panel->startChip()->title(), QStringLiteral("2024-12-20"));
        QCOMPARE(panel->endChip()->title(), QStringLiteral("截止日期"));
        QVERIFY(panel->confirmButton()->isHidden());
        panel->onDatePicked(QDate(2024, 12, 1), false); // before the start: accepted
        QTRY_VERIFY(!panel->confirmButton()->isHidden());
        // Picking the second date has only shown the button; the third call comes with the tap on
        // it. Unlike the time panel of the side column, which drops a start that lies after the
        // new end, this one keeps both dates as picked.
        QCOMPARE(handed.size(), 2);
        tap(panel->confirmButton());
        QCOMPARE(handed.size(), 3);
        QCOMPARE(panel->workingFilter()->start(), QDate(2024, 12, 20));
        QCOMPARE(panel->workingFilter()->end(), QDate(2024, 12, 1));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        for (bool dark : {false, true}) {
            for (const char *scene : {"month", "year", "filter", "date_panel"}) {
                for (QSize size : {QSize(1200, 700), QSize(375, 812)}) {
                    // The wide window has the filters in its side column, so the phone filter page
                    // is pictured at the narrow size only. That leaves 2 × (4 × 2 - 1) = 14 rows.
                    // QByteArray compares the text, where == on the plain pointers would compare
                    // addresses.
                    if (QByteArray(scene) == "filter" && size.width() > 500)
                        continue;
                    QTest::addRow("stat_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
                }
            }
        }
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        start(size, dark);
        storeDecember();
        // Gives the year scene a second month, which brings its spending to 92 + 40 = 132.
        QVERIFY(BillDao().insert(stored(9, Bill::SPEND, 40, QDate(2024, 3, 2), 10)));
        if (scene == "date_panel") {
            auto filter = std::make_shared<DateFilter>();
            // A range with both ends set, so the panel is pictured with two dates.
            filter->setTimeRangeFilter(QDate(2024, 12, 1), QDate(2024, 12, 20), false);
            auto *host = new QWidget;
            auto *layout = new QVBoxLayout(host);
            layout->addWidget(new CategoryDateFilterPanel([](std::shared_ptr<DateFilter>) {}, filter, false));
            layout->addStretch(1);
            gotoPage(ui->context(), host);
        } else {
            BillStatPage *page = open(2024, scene == "year" ? -1 : 12);
            if (scene == "year") {
                // Setting the filter directly is followed by raiseRefresh(), which tells the page
                // to load the year.
                page->providers().statDateFilterProvider.setYearFilter(2024);
                page->providers().raiseRefresh();
            }
            // Waits for the figures of the scene, so the picture, or the tap that opens the filter
            // page, comes after the data has arrived.
            QTRY_COMPARE(cells(page).value(0), scene == "year" ? QStringLiteral("支出=132.00") : QStringLiteral("支出=92.00"));
            if (scene == "filter") {
                tap(page->filterButton()->button());
                QTRY_VERIFY(qobject_cast<StatFilterPageForMobile *>(ui->navigator()->pages().last()));
            }
        }
        // Gives pages and their transitions time to settle before the picture is taken.
        QTest::qWait(400);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

QTEST_MAIN(TstBillStatPage)
#include "tst_bill_stat_page.moc"
