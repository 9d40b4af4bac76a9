// Category management as a person uses it, in an offscreen window against a fake server: the
// two tabs and when they ask the server, the events, every menu option, sorting with a retry,
// moving between levels and deleting with and without the check page. Screenshots of the tabs,
// the sort page and the check page.
#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/category/category_presenter.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/throttle.h"
#include "ui/base/base.h"
#include "ui/category/cate_sort_page.h"
#include "ui/category/category_delete_check_page.h"
#include "ui/category/category_manage_page.h"
#include "ui/billview/bill_routes.h"
#include "ui/catstat/category_stat_page.h"
#include "ui/category/category_submit_page.h"
#include "ui/category/choose_category_sheet.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_reorderable_list.h"
#include "ui/widget/pn_simple_dialog.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLayout>

namespace {
// Drives the category pages through a real offscreen window: taps, drags and events go in, and
// what comes out is read from widgets, from the rows stored by the DAOs and from the requests the
// fake server recorded. A test calls start() first, then usually seed() and fresh() to set the
// stored list and the refresh stamps, then opens a page and waits until its tab is loaded. The
// window and the server are shared by the helpers and live for one test run. Replies are set per
// endpoint path before the action that asks for them, and the constants here are those paths.
const QString kList = QStringLiteral("category/listv2");
const QString kReorder = QStringLiteral("category/reorder2");
// Serves both directions of a level change: a request with "parentid" makes a child of that
// parent, and one without it makes the category first level.
const QString kChangeLevel = QStringLiteral("category/changelevel");
const QString kMove = QStringLiteral("category/movesubcate");
// Asked before a delete; the "count" and "other" of its answer, together with the bills on the
// device, decide between a direct delete and the check page.
const QString kCheck = QStringLiteral("category/deletecheckv2");
const QString kDelete = QStringLiteral("category/deletev2");

// Derives the level from the parent, so the two can't disagree: parent 1 gives level 2, and the
// default -1 gives level 1. The user id must match the one start() signs in. An editable of 0
// makes a built-in category, which the pages refuse to delete.
Category cate(qint64 id, const QString &name, int type, qint64 book = -1, qint64 parent = -1, int sort = 0,
              int editable = 1)
{
    Category c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.bookId = book;
    c.userid = QStringLiteral("u1");
    c.parentid = parent;
    c.level = parent > 0 ? 2 : 1;
    c.sort = sort;
    c.editable = editable;
    return c;
}

// Spending of the default book: 餐饮 (1) with 早餐 (11) and 午餐 (12), 交通 (2) with 地铁 (21),
// 购物 (3), built-in 其他 (4); income: 工资 (5), 奖金 (6).
void seed(qint64 book = -1)
{
    // A failed QVERIFY leaves only this helper, not the test that called it; the test is still
    // reported as failed. The sort values follow the order in the list, which the row order checks
    // rely on, and the trailing 0 of 其他 is its editable flag.
    QVERIFY(CategoryDao().saveAll(
        {cate(1, "餐饮", 0, book, -1, 0), cate(11, "早餐", 0, book, 1, 0), cate(12, "午餐", 0, book, 1, 1),
         cate(2, "交通", 0, book, -1, 1), cate(21, "地铁", 0, book, 2, 0), cate(3, "购物", 0, book, -1, 2),
         cate(4, "其他", 0, book, -1, 3, 0), cate(5, "工资", 1, book, -1, 0), cate(6, "奖金", 1, book, -1, 1)}));
}

// Stamps both types of the book as just refreshed. Without it the first load of a tab sends a list
// request, and checks that count requests or compare the seeded rows would no longer hold.
void fresh(qint64 book = -1)
{
    recordExpire(KVKeys::getCategoryRefreshTime(book, 0));
    recordExpire(KVKeys::getCategoryRefreshTime(book, 1));
}

// The id picks the name: -1 is the default book, other ids get 旅行. More than one member makes the
// book a shared one, which changes when a tab asks the server.
Book book(qint64 id = -1, int members = 1)
{
    Book b;
    b.bookid = id;
    b.name = id == -1 ? QStringLiteral("默认账本") : QStringLiteral("旅行");
    b.userid = QStringLiteral("u1");
    b.membercount = members;
    return b;
}

// Builds the data part of a list answer. Children are put under "sublist" by hand, one level deep,
// and an empty tree gives an empty "list", which the tests use as the answer without categories.
QJsonObject listReply(const QList<Category> &tree)
{
    QJsonArray list;
    for (const Category &c : tree) {
        QJsonObject o = c.toJson().toJsonObject();
        if (c.subList) {
            QJsonArray children;
            for (const Category &s : *c.subList)
                children.append(s.toJson().toJsonObject());
            o.insert(QStringLiteral("sublist"), children);
        }
        list.append(o);
    }
    return {{QStringLiteral("list"), list}};
}

// Null means that no modal is open, so tests use it both to wait for a dialog and to wait until
// one has closed.
QWidget *topModal(Navigator *navigator)
{
    Route *route = navigator->topModal();
    return route ? route->widget() : nullptr;
}

// The names of the rows of a tab, top to bottom.
QStringList rowNames(const CageManageSinglePageState *tab)
{
    QStringList names;
    // A missing tab or body ends in an empty list, so a comparison fails with a readable
    // difference instead of a crash.
    const QWidget *body = tab ? tab->body() : nullptr;
    if (!body)
        return names;
    // In the order of the list's column.
    for (int i = 0; i < body->layout()->count(); ++i) {
        // Layout items such as spacers have no widget, hence the null check; the object name then
        // leaves out other widgets that share the column.
        QWidget *row = body->layout()->itemAt(i)->widget();
        if (row && row->objectName() == QStringLiteral("categoryManageItem"))
            names << row->findChild<QLabel *>(QStringLiteral("categoryManageName"))->text();
    }
    return names;
}

// Collects the texts in the order findChildren gives the options, and the menu tests compare that
// order too. A null dialog gives an empty list.
QStringList menuOptions(QWidget *dialog)
{
    QStringList out;
    if (!dialog)
        return out;
    for (PNSimpleDialogOption *option : dialog->findChildren<PNSimpleDialogOption *>())
        out << option->text();
    return out;
}

// The dialog must not be null. The search stops right after the tap because the tap may close the
// dialog that owns the remaining options. A missing text fails the test, though QFAIL itself
// returns only from this helper.
void tapOption(QWidget *dialog, const QString &text)
{
    for (PNSimpleDialogOption *option : dialog->findChildren<PNSimpleDialogOption *>()) {
        if (option->text() == text) {
            tap(option);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no option ") + text));
}

// Passes a null row through, so a caller can hand over the result of a lookup unchecked.
QWidget *moreButtonOf(QWidget *row)
{
    return row ? row->findChild<QWidget *>(QStringLiteral("categoryMoreButton")) : nullptr;
}

// The sub-category cell of the name inside an expanded row.
QWidget *subCell(QWidget *row, const QString &name)
{
    // Cells are told apart by their "categoryName" property and not by a label. The row must
    // exist; a name without a cell gives null.
    for (QWidget *cell : row->findChildren<QWidget *>(QStringLiteral("categoryCell")))
        if (cell->property("categoryName").toString() == name)
            return cell;
    return nullptr;
}

QString labelText(const QWidget *parent, const char *name)
{
    const auto *label = child<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<none>");
}
} // namespace

// Each test, and each data row of a test, gets its own window and server: start() builds them and
// cleanup() drops them, so requests, toasts and open pages don't carry over. The private helpers
// open pages and menus, and the slots check what follows.
class TstCategoryPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Records the requests by path, so a test can count them and read the form values of the last
    // one.
    std::unique_ptr<FakeServer> server;

    // Must come before a test touches a page or the DAOs. The fake server has to be running before
    // its base URL is handed to Configs, and the account is signed in before a page is opened.
    void start(QSize size = QSize(1200, 700), bool dark = false)
    {
        ui = std::make_unique<UiFixture>(size, dark);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        User user;
        user.id = QStringLiteral("u1");
        // The same id that cate(), book() and the pending bill carry, so the stored data belongs
        // to the signed-in user.
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        // Supplies the factory for the statistics page; the menu option 查看统计数据 is expected to open
        // the page built here.
        BillRoutes::setCategoryStatPage([](const Category &category) { return new CategoryStatPage(category); });
    }

    // Returns as soon as the page is pushed, when its tab may still be loading; callers wait with
    // loadedTab() before they read rows.
    CategoryManagePage *open(int tab = 0, const Book &b = book())
    {
        auto *page = new CategoryManagePage(tab, b);
        gotoPage(ui->context(), page);
        return page;
    }

    // Waits on two conditions because a tab may not exist yet: the page makes the second one when
    // its segment is tapped. After the default timeout of qWaitFor it returns null, which callers
    // check or let fail.
    CageManageSinglePageState *loadedTab(CategoryManagePage *page, int type)
    {
        if (!QTest::qWaitFor([&] { return page->tab(type) && page->tab(type)->isLoaded(); }))
            return nullptr;
        return page->tab(type);
    }

    // Opens the menu through the row's more button and reads the modal right after the tap,
    // without waiting. An id that has no row of its own, such as a child, gives null.
    QWidget *openParentMenu(CageManageSinglePageState *tab, qint64 id)
    {
        QWidget *row = tab->rowOf(id);
        if (!row)
            return nullptr;
        tap(moreButtonOf(row));
        return topModal(ui->navigator());
    }

    QWidget *openSubMenu(CageManageSinglePageState *tab, qint64 parentId, const QString &sub)
    {
        // Expands the parent only when it is still closed, so two calls for the same parent don't
        // send it a second tap.
        if (!tab->expanded().contains(parentId))
            tap(tab->rowOf(parentId)->findChild<QWidget *>(QStringLiteral("categoryManageRow")));
        // The row is looked up again after the tap, so the search also works if expanding has
        // replaced the row widget.
        QWidget *cell = subCell(tab->rowOf(parentId), sub);
        if (!cell)
            return nullptr;
        tap(cell);
        return topModal(ui->navigator());
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and data row, failed ones included. The server
    // goes first and the window after it; resetting an empty pointer does nothing, so a start()
    // that stopped early is no problem.
    void cleanup()
    {
        server.reset();
        ui.reset();
    }

    // The expected rows are the first-level categories of the type in seed(); children such as 早餐
    // must not appear as rows of their own.
    void theInitialTabIsShownOnTheSegmentedControl_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("spending") << 0 << QStringList{"餐饮", "交通", "购物", "其他"};
        QTest::newRow("income") << 1 << QStringList{"工资", "奖金"};
    }
    void theInitialTabIsShownOnTheSegmentedControl()
    {
        QFETCH(int, initial);
        QFETCH(QStringList, rows);
        start();
        seed();
        fresh();
        CategoryManagePage *page = open(initial);
        CageManageSinglePageState *tab = loadedTab(page, initial);
        QVERIFY(tab);
        QCOMPARE(page->currentTab(), initial);
        QCOMPARE(page->segmentedControl()->selectedIndex(), initial);
        QCOMPARE(rowNames(tab), rows);
        // Nothing is asked because three things hold together: the default book has one member,
        // the list is stored and the stamp is fresh.
        QCOMPARE(server->count(kList), 0);
        // The other tab comes with a tap on its segment, and keeps its list.
        tap(page->segmentedControl()->item(1 - initial));
        QVERIFY(loadedTab(page, 1 - initial));
        QCOMPARE(page->currentTab(), 1 - initial);
        // The first tab still exists after the switch, so going back needs no new load.
        QVERIFY(page->tab(initial));
    }

    // The first load asks the server when nothing is stored, always for a shared book, and
    // otherwise once a day; an empty answer keeps the shown list.
    void whenATabAsksTheServer_data()
    {
        // "asks" is the number of list requests from the first load of the spending tab. The first
        // row is the one case that stays silent; the three others each change a single condition
        // of it.
        QTest::addColumn<int>("members");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("stamped");
        QTest::addColumn<int>("asks");
        QTest::newRow("one member, fresh") << 1 << true << true << 0;
        QTest::newRow("one member, stale") << 1 << true << false << 1;
        QTest::newRow("one member, nothing stored") << 1 << false << true << 1;
        QTest::newRow("shared book, fresh") << 2 << true << true << 1;
    }
    void whenATabAsksTheServer()
    {
        QFETCH(int, members);
        QFETCH(bool, stored);
        QFETCH(bool, stamped);
        QFETCH(int, asks);
        start();
        if (stored)
            seed(12);
        if (stamped)
            fresh(12);
        // A category that seed() doesn't contain, so its name on the screen proves that the rows
        // came from the answer and not from the device.
        Category served = cate(7, "住房", 0, 12);
        server->reply(kList, FakeReply::envelope(listReply({served})));
        CategoryManagePage *page = open(0, book(12, members));
        CageManageSinglePageState *tab = loadedTab(page, 0);
        QVERIFY(tab);
        // Needed for the row that expects 0 requests: QTRY_COMPARE would pass at once with 0,
        // before a wrong request had time to arrive.
        QTest::qWait(300);
        QTRY_COMPARE(server->count(kList), asks);
        if (asks) {
            QCOMPARE(server->last().formValue(QStringLiteral("bookid")), QStringLiteral("12"));
            // "t" carries the type of the tab that asks, here 0 for spending.
            QCOMPARE(server->last().formValue(QStringLiteral("t")), QStringLiteral("0"));
            QTRY_COMPARE(rowNames(tab), QStringList{"住房"});
        }
        // A shared book asks again at the first load of the other tab.
        server->reply(kList, FakeReply::envelope(listReply({})));
        tap(page->segmentedControl()->item(1));
        QVERIFY(loadedTab(page, 1));
        QTest::qWait(300);
        // The income tab asks under the same conditions as the first one, because the stamps are
        // kept per type. For the fresh book this is 0 + 0 = 0; for the stale one 1 + 1 = 2, so the
        // spending refresh doesn't count for income.
        QCOMPARE(server->count(kList), asks + (members > 1 || !stored || !stamped ? 1 : 0));
        // An empty answer leaves the income list as it was.
        QCOMPARE(rowNames(page->tab(1)), stored ? QStringList({"工资", "奖金"}) : QStringList());
    }

    // With the list stored and stamped, loading the tab sends nothing, so the one request counted
    // below must come from the button.
    void theRefreshButtonAsksWhateverTheStamp()
    {
        start();
        seed();
        fresh();
        server->reply(kList, FakeReply::envelope(listReply({cate(7, "住房", 0)})));
        CategoryManagePage *page = open();
        QVERIFY(loadedTab(page, 0));
        QVERIFY(page->refreshButton());
        tap(page->refreshButton());
        QTRY_COMPARE(server->count(kList), 1);
        QTRY_COMPARE(rowNames(page->tab(0)), QStringList{"住房"});
        // The button has to leave its refreshing state once the answer is shown, or it would go on
        // looking busy.
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
    }

    // A server answer that arrives after a newer load started, or after the page closed, is
    // not shown.
    void anOvertakenAnswerIsDropped()
    {
        // Two ways to overtake a request are played in turn: a local reload by an event, then
        // closing the page. In both the late answer holds 住房, which must not show up.
        start();
        seed();
        fresh();
        CategoryManagePage *page = open();
        CageManageSinglePageState *tab = loadedTab(page, 0);
        QVERIFY(tab);
        const QByteArray slow = FakeReply::envelope(listReply({cate(7, "住房", 0)})).body;
        // Sends the body in pieces of 24 bytes every 20 ms, which leaves room to act while the
        // request is open. A body of 480 bytes would take about 400 ms.
        server->reply(kList, FakeReply::drip(slow, 20, 24));
        tab->forceRefresh();
        // The request must have reached the server before the event is sent; otherwise there would
        // be no running answer to overtake.
        QTRY_COMPARE(server->count(kList), 1);
        QVERIFY(page->refreshButton()->isRefreshing());
        // A reload from the device starts while the answer drips in.
        QVERIFY(CategoryDao().insert(cate(9, "宠物", 0, -1, -1, 9)));
        eventBus().sendEvent(QString::fromLatin1(Events::categoryUpdate), 0);
        const QStringList reloaded{"餐饮", "交通", "购物", "其他", "宠物"};
        // Compared without waiting: the event is handled within sendEvent(), so the tab already
        // shows the new row. 宠物 comes last because its sort is 9.
        QCOMPARE(rowNames(tab), reloaded);
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        // The button stops refreshing when the old request ends; the short wait after it would
        // expose rows that are replaced late.
        QTest::qWait(50);
        QCOMPARE(rowNames(tab), reloaded);

        // The page closes while the next answer is under way: nothing is shown, nothing breaks.
        tab->forceRefresh();
        QTRY_COMPARE(server->count(kList), 2);
        closeRoute(page);
        // Outlasts the dripping answer: pieces times 20 ms plus a margin of 200 ms. With less, the
        // test could end before the answer meets the closed page.
        QTest::qWait(slow.size() / 24 * 20 + 200);
        // One page is left, the one that lay under the management page.
        QCOMPARE(ui->navigator()->pages().size(), 1);
    }

    // "category.update" and "category.reorder" reload the tab of their type only; a delete
    // reloads both.
    void eventsReloadTheTabsOfTheirType()
    {
        // Categories are written straight to the database, which alone changes no tab, so a
        // changed row count can be traced to the event sent just before.
        start();
        seed();
        fresh();
        CategoryManagePage *page = open();
        QVERIFY(loadedTab(page, 0));
        tap(page->segmentedControl()->item(1));
        QVERIFY(loadedTab(page, 1));
        QVERIFY(CategoryDao().insert(cate(8, "理财", 1, -1, -1, 5)));
        QVERIFY(CategoryDao().insert(cate(9, "宠物", 0, -1, -1, 5)));
        eventBus().sendEvent(QString::fromLatin1(Events::categoryUpdate), 1);
        QCOMPARE(rowNames(page->tab(1)), (QStringList{"工资", "奖金", "理财"}));
        // 宠物 is already stored at this point, yet the spending tab still shows 4 rows, since the
        // event carried type 1.
        QCOMPARE(rowNames(page->tab(0)).size(), 4);
        eventBus().sendEvent(QString::fromLatin1(Events::categoryReorder), 0);
        QCOMPARE(rowNames(page->tab(0)).size(), 5);
        QVERIFY(CategoryDao().deleteById(qint64(8)));
        QVERIFY(CategoryDao().deleteById(qint64(9)));
        // The payload is the id and the type. Only type 1 is named here, and still the spending
        // tab drops from 5 rows to 4, which shows that both tabs reload.
        eventBus().sendEvent(QString::fromLatin1(Events::categoryDelete), QVariantList{8, 1});
        QCOMPARE(rowNames(page->tab(0)).size(), 4);
        QCOMPARE(rowNames(page->tab(1)).size(), 2);
    }

    // The order of the options is part of the check, and 取消 closes each menu before the next is
    // opened, so topModal() can't return the previous one.
    void theMenusOfferTheirOptionsInOrder()
    {
        start();
        seed();
        fresh();
        CategoryManagePage *page = open();
        CageManageSinglePageState *tab = loadedTab(page, 0);
        QVERIFY(tab);
        QWidget *menu = openParentMenu(tab, 1);
        QCOMPARE(menu->findChild<PNSimpleDialogTitle *>()->text(), QStringLiteral("餐饮"));
        QCOMPARE(menuOptions(menu), (QStringList{"修改", "排序", "删除", "改为二级分类", "查看统计数据", "取消"}));
        tapOption(menu, QStringLiteral("取消"));
        QTRY_VERIFY(!topModal(ui->navigator()));
        // A parent with two children offers their sort; with one child not.
        menu = openSubMenu(tab, 1, QStringLiteral("早餐"));
        QVERIFY(menu);
        QCOMPARE(menuOptions(menu),
                 (QStringList{"排序", "修改", "删除", "改为一级分类", "移动到其它一级分类", "查看统计数据", "取消"}));
        tapOption(menu, QStringLiteral("取消"));
        QTRY_VERIFY(!topModal(ui->navigator()));
        menu = openSubMenu(tab, 2, QStringLiteral("地铁"));
        QVERIFY(menu);
        QCOMPARE(menuOptions(menu).first(), QStringLiteral("修改"));
        // One less than the 7 options of 早餐: 交通 has the single child 地铁, so there is nothing to
        // sort.
        QCOMPARE(menuOptions(menu).size(), 6);
    }

    // A right click on a row, or on a sub-category, offers the options of its menu.
    void aRightClickOpensTheMenus()
    {
        // Uses real window events instead of calls to the widgets, so the way from the pointer
        // position to the right row or cell is tested as well.
        start();
        seed();
        fresh();
        CategoryManagePage *page = open();
        CageManageSinglePageState *tab = loadedTab(page, 0);
        QVERIFY(tab);
        const auto rightClick = [](QWidget *widget) {
            QWidget *window = widget->window();
            // Sent to the native window with a position in window coordinates; Qt then finds the
            // widget under the pointer itself, as with a real click.
            QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                              widget->mapTo(window, widget->rect().center()));
        };
        QWidget *row = tab->rowOf(1)->findChild<QWidget *>(QStringLiteral("categoryManageRow"));
        // Once laid out where the pointer finds it.
        const auto underPointer = [](QWidget *widget) {
            // childAt() returns the deepest child at the point, often a label inside the row, so
            // an ancestor of the hit counts as found too.
            QWidget *hit = widget->window()->childAt(widget->mapTo(widget->window(), widget->rect().center()));
            return hit && (hit == widget || widget->isAncestorOf(hit));
        };
        QTRY_VERIFY(underPointer(row));
        rightClick(row);
        QWidget *menu = nullptr;
        // The assignment inside the condition keeps the modal once it appears; the extra
        // parentheses make the whole expression one macro argument and mark the assignment as
        // meant.
        QTRY_VERIFY((menu = topModal(ui->navigator())));
        QCOMPARE(menu->findChild<PNSimpleDialogTitle *>()->text(), QStringLiteral("餐饮"));
        QCOMPARE(menuOptions(menu), (QStringList{"修改", "排序", "删除", "改为二级分类", "查看统计数据", "取消"}));
        QVERIFY(!tab->expanded().contains(1)); // the right click is no tap
        tapOption(menu, QStringLiteral("取消"));
        QTRY_VERIFY(!topModal(ui->navigator()));

        tap(row);
        QWidget *cell = nullptr;
        // Expanding changes the layout, so the cell must exist and also lie under its own centre
        // before the click; otherwise the click could land on something else.
        QTRY_VERIFY((cell = subCell(tab->rowOf(1), QStringLiteral("早餐"))) && underPointer(cell));
        rightClick(cell);
        QTRY_VERIFY((menu = topModal(ui->navigator())));
        QCOMPARE(menu->findChild<PNSimpleDialogTitle *>()->text(), QStringLiteral("早餐"));
        QCOMPARE(menuOptions(menu).size(), 7);
    }

    // Each option closes the menu and opens its page with the category.
    void menuOptionsOpenTheirPages_data()
    {
        // Options are named by their visible text and pages by their object name. The same three
        // pages are reached from a parent and from a child.
        QTest::addColumn<bool>("sub");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("page");
        QTest::newRow("edit") << false << "修改"
                              << "categorySubmitPage";
        QTest::newRow("sort") << false << "排序"
                              << "cateSortPage";
        QTest::newRow("statistics") << false << "查看统计数据"
                                    << "categoryStatPage";
        QTest::newRow("sub: sort") << true << "排序"
                                   << "cateSortPage";
        QTest::newRow("sub: edit") << true << "修改"
                                   << "categorySubmitPage";
        QTest::newRow("sub: statistics") << true << "查看统计数据"
                                         << "categoryStatPage";
    }
    void menuOptionsOpenTheirPages()
    {
        QFETCH(bool, sub);
        QFETCH(QString, option);
        QFETCH(QString, page);
        start();
        seed();
        fresh();
        CategoryManagePage *manage = open();
        CageManageSinglePageState *tab = loadedTab(manage, 0);
        // The child is 午餐 with id 12, the parent 餐饮 with id 1; the expected ids below follow from
        // this.
        QWidget *menu = sub ? openSubMenu(tab, 1, QStringLiteral("午餐")) : openParentMenu(tab, 1);
        tapOption(menu, option);
        QTRY_VERIFY(!topModal(ui->navigator()));
        QWidget *top = ui->navigator()->pages().last();
        QCOMPARE(top->objectName(), page);
        const qint64 expected = sub ? 12 : 1;
        // The object name has been compared already, so the casts only choose which details to
        // check for the page that opened.
        if (auto *form = qobject_cast<CategorySubmitPage *>(top)) {
            QCOMPARE(form->category()->id, std::optional<qint64>(expected));
            QCOMPARE(form->bookId(), std::optional<qint64>(-1));
            QCOMPARE(form->type(), std::optional<int>(0));
        } else if (auto *sort = qobject_cast<CateSortPage *>(top)) {
            // Sorting from a child's menu sorts its siblings, so the page gets the parent 1 and
            // not the tapped 12. From a parent's menu there is no parent category and the first
            // level is sorted.
            QCOMPARE(sort->parentCategory().has_value(), sub);
            if (sub)
                QCOMPARE(sort->parentCategory()->id, std::optional<qint64>(1));
            QTRY_VERIFY(sort->isLoaded());
            QCOMPARE(qobject_cast<QLabel *>(sort->appBar()->titleView())->text(),
                     sub ? QStringLiteral("[餐饮] 二级分类排序") : QStringLiteral("一级分类排序"));
            // The children 早餐 and 午餐 make 2, the first-level spending categories make 4.
            QCOMPARE(sort->list().size(), sub ? 2 : 4);
        } else if (auto *stat = qobject_cast<CategoryStatPage *>(top)) {
            QCOMPARE(stat->category().id, std::optional<qint64>(expected));
        }
    }

    // Starts on the income tab, so type 1 in the opened pages shows that they take the current tab
    // rather than a default of 0.
    void theAppBarAndTheAddButtonOpenTheirPages()
    {
        start();
        seed();
        fresh();
        CategoryManagePage *page = open(1);
        QVERIFY(loadedTab(page, 1));
        tap(child(page, "categoryAddButton"));
        auto *form = qobject_cast<CategorySubmitPage *>(ui->navigator()->pages().last());
        QVERIFY(form);
        QCOMPARE(form->type(), std::optional<int>(1));
        QVERIFY(!form->category() && !form->parentCategory());
        // Closed before the next tap, because the management page has to be on top again to
        // receive it.
        closeRoute(form);
        tap(child(page, "categorySortAction"));
        auto *sort = qobject_cast<CateSortPage *>(ui->navigator()->pages().last());
        QVERIFY(sort);
        QCOMPARE(sort->type(), 1);
        QCOMPARE(sort->bookId(), qint64(-1));
        closeRoute(sort);
        tap(child(page, "categoryHelpAction"));
        QWidget *guide = topModal(ui->navigator());
        QVERIFY(guide);
        QTRY_COMPARE(guide->findChildren<QWidget *>(QStringLiteral("categoryGuideItem")).size(), 3);
        // The "添加子类" cell opens the form with only the parent.
        closeRoute(guide);
        tap(page->segmentedControl()->item(0));
        CageManageSinglePageState *tab = loadedTab(page, 0);
        // The row has to be expanded first; the add cell is looked for in the opened row.
        tap(tab->rowOf(2)->findChild<QWidget *>(QStringLiteral("categoryManageRow")));
        tap(tab->rowOf(2)->findChild<QWidget *>(QStringLiteral("categoryAddSub")));
        form = qobject_cast<CategorySubmitPage *>(ui->navigator()->pages().last());
        QVERIFY(form);
        QCOMPARE(form->parentCategory()->id, std::optional<qint64>(2));
        // Book and type are left unset here, unlike with the add button, which passes the type:
        // the parent is the one thing handed over.
        QVERIFY(!form->bookId() && !form->type() && !form->category());
    }

    // ---- sorting

    void sortingSavesAndRetries()
    {
        // The same page instance goes through a refusal and a retry, so the test covers what must
        // survive a failed save as well as what a successful one stores.
        start();
        seed();
        fresh();
        // An envelope with the code 500, so the refusal is in the answer's content.
        server->reply(kReorder, FakeReply::envelope({}, 500, QStringLiteral("稍后再试")));
        CategoryManagePage *manage = open();
        CageManageSinglePageState *tab = loadedTab(manage, 0);
        tap(child(manage, "categorySortAction"));
        auto *sort = qobject_cast<CateSortPage *>(ui->navigator()->pages().last());
        QTRY_VERIFY(sort->reorderableList());
        QCOMPARE(labelText(sort, "cateSortHint"), QStringLiteral("鼠标按住右侧按钮即可拖动排序"));
        QVERIFY(!sort->saveButton());
        // The first row dragged by its handle to the end.
        PNReorderableList *list = sort->reorderableList();
        // The rows are laid out once the page has been shown.
        QWidget *handle = nullptr;
        QTRY_VERIFY((handle = list->handleAt(0)) && handle->isVisible());
        const QPoint grab = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grab);
        const int endY = list->height() - 2;
        const int startY = handle->mapTo(list, grab).y();
        // Eight even steps imitate a hand and give the list a series of moves to follow. With
        // startY 20 and endY 180 they are 40, 60 and so on up to 180; multiplying before dividing
        // makes the last step hit endY exactly. The position is mapped anew each time, since the
        // handle may move along with its row.
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(handle, handle->mapFrom(list, QPoint(handle->mapTo(list, grab).x(),
                                                                  startY + (endY - startY) * step / 8)));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFrom(list, QPoint(10, endY)));
        QTRY_VERIFY(sort->isChanged());
        QStringList names;
        for (const Category &c : sort->list())
            names << *c.name;
        QCOMPARE(names, (QStringList{"交通", "购物", "其他", "餐饮"}));
        QVERIFY(sort->saveButton());
        tap(sort->saveButton());
        QTRY_COMPARE(server->count(kReorder), 1);
        // The ids in their new order: 餐饮 (1) has gone from first to last.
        QCOMPARE(server->last().formValue(QStringLiteral("v")), QStringLiteral("[2,3,4,1]"));
        // Refused: the page, its order and its button stay; nothing is stored.
        QTRY_VERIFY(sort->saveButton() && !sort->isSaving());
        QCOMPARE(ui->navigator()->pages().last(), sort);
        // The stored sort is still that of seed(), so a refused order can't come back at the next
        // load.
        QCOMPARE(CategoryDao().findById(qint64(1))->sort, std::optional<int>(0));
        // The retry is taken: stored, the page closes, the tab shows the new order.
        server->reply(kReorder, FakeReply::envelope());
        tap(sort->saveButton());
        QTRY_COMPARE(server->count(kReorder), 2);
        QTRY_COMPARE(ui->navigator()->pages().last(), manage);
        // The new sort is the position in the saved list, counted from 0: 餐饮 is fourth and gets 3.
        QCOMPARE(CategoryDao().findById(qint64(1))->sort, std::optional<int>(3));
        // 午餐 keeps its sort of 1; sorting the first level leaves the children alone.
        QCOMPARE(CategoryDao().findById(qint64(12))->sort, std::optional<int>(1));
        QCOMPARE(rowNames(tab), (QStringList{"交通", "购物", "其他", "餐饮"}));
    }

    // ---- moving between levels

    void aParentWithChildrenIsRefusedWithoutAChooser()
    {
        // 餐饮 has two children, and making it a child would put them on a third level. The refusal
        // is made on the device, from the stored children.
        start();
        seed();
        fresh();
        CategoryManagePage *manage = open();
        CageManageSinglePageState *tab = loadedTab(manage, 0);
        tapOption(openParentMenu(tab, 1), QStringLiteral("改为二级分类"));
        QTRY_COMPARE(ui->env.toasts().texts(), QStringList{"此分类下有二级分类，所以不能直接变更为二级分类"});
        // The toast alone doesn't rule out a chooser; the wait gives one that opens by mistake
        // time to appear.
        QTest::qWait(50);
        QVERIFY(!topModal(ui->navigator()));
        QCOMPARE(server->requests().size(), 0);
    }

    // The chooser of a move names the category, lists level 1 of its book and type and leaves
    // out the category itself (becoming a child) or its present parent (another parent).
    void theChoosersOfTheMoves_data()
    {
        // The excluded id differs by case: 购物 (3) can't be its own parent, and 午餐 can't be moved
        // to 餐饮 (1), where it already is.
        QTest::addColumn<bool>("sub");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("excluded");
        QTest::addColumn<QString>("route");
        QTest::newRow("to level 2") << false << "给\"购物\"选择一个一级分类" << 3LL << kChangeLevel;
        QTest::newRow("another parent") << true << "给\"午餐\"选择新的一级分类" << 1LL << kMove;
    }
    void theChoosersOfTheMoves()
    {
        QFETCH(bool, sub);
        QFETCH(QString, title);
        QFETCH(qint64, excluded);
        QFETCH(QString, route);
        start();
        seed();
        fresh();
        const qint64 moved = sub ? 12 : 3;
        // The answer is the category as it stands after the move: parent 2 gives it level 2. It
        // must be set before the choice is made, as the request follows at once.
        server->reply(route,
                      FakeReply::envelope(cate(moved, sub ? "午餐" : "购物", 0, -1, 2, 9).toJson().toJsonObject()));
        CategoryManagePage *manage = open();
        CageManageSinglePageState *tab = loadedTab(manage, 0);
        QWidget *menu = sub ? openSubMenu(tab, 1, QStringLiteral("午餐")) : openParentMenu(tab, 3);
        tapOption(menu, sub ? QStringLiteral("移动到其它一级分类") : QStringLiteral("改为二级分类"));
        ChooseCategorySheetWidget *chooser = nullptr;
        // The sheet is searched below the navigator by its class, and the pointer is kept when the
        // wait succeeds.
        QTRY_VERIFY((chooser = ui->navigator()->findChild<ChooseCategorySheetWidget *>()));
        QCOMPARE(chooser->title(), title);
        QCOMPARE(chooser->bookId(), qint64(-1));
        QCOMPARE(chooser->level(), 1);
        QCOMPARE(chooser->type(), 0);
        QCOMPARE(chooser->excludeIds(), QList<qint64>{excluded});
        QVERIFY(!chooser->withBookEntry());
        QTRY_VERIFY(!chooser->isLoading());
        QStringList offered;
        for (const Category &c : chooser->items())
            offered << *c.name;
        QVERIFY(!offered.contains(sub ? QStringLiteral("餐饮") : QStringLiteral("购物")));
        QVERIFY(offered.contains(QStringLiteral("交通")));
        // The choice is made by a direct call, so the test doesn't depend on the layout of the
        // sheet.
        chooser->choose(cate(2, "交通", 0));
        QTRY_VERIFY(!ui->navigator()->findChild<ChooseCategorySheetWidget *>());
        QTRY_COMPARE(server->count(route), 1);
        // "did" names the category that moves and "parentid" the one that takes it in, here 交通 (2)
        // in both cases.
        QCOMPARE(server->last().formValue(QStringLiteral("did")), QString::number(moved));
        QCOMPARE(server->last().formValue(QStringLiteral("parentid")), QStringLiteral("2"));
        QTRY_VERIFY(!topModal(ui->navigator()));
        tap(tab->rowOf(2)->findChild<QWidget *>(QStringLiteral("categoryManageRow")));
        QVERIFY(subCell(tab->rowOf(2), sub ? QStringLiteral("午餐") : QStringLiteral("购物")));
    }

    // The way back from level 2 needs no chooser, just a confirmation, and it shares its endpoint
    // with the move down.
    void aChildBecomesFirstLevelWithoutParentId()
    {
        start();
        seed();
        fresh();
        server->reply(kChangeLevel, FakeReply::envelope(cate(21, "地铁", 0, -1, -1, 9).toJson().toJsonObject()));
        CategoryManagePage *manage = open();
        CageManageSinglePageState *tab = loadedTab(manage, 0);
        tapOption(openSubMenu(tab, 2, QStringLiteral("地铁")), QStringLiteral("改为一级分类"));
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = topModal(ui->navigator())));
        QCOMPARE(labelText(dialog, "pnDialogMessage"), QStringLiteral("确定要将此分类改为一级分类吗？"));
        tap(child(dialog, "pnDialogConfirm"));
        QTRY_COMPARE(server->count(kChangeLevel), 1);
        // The missing field is what asks for the first level; a parentid in this request would
        // mean the opposite move.
        QVERIFY(!server->last().hasForm(QStringLiteral("parentid")));
        QCOMPARE(server->last().formValue(QStringLiteral("did")), QStringLiteral("21"));
        // 地铁 comes after 其他 because the answer gives it sort 9, against 3 for 其他.
        QTRY_COMPARE(rowNames(tab), (QStringList{"餐饮", "交通", "购物", "其他", "地铁"}));
    }

    // ---- deleting

    void deleteRefusalsComeBeforeAnyDialog_data()
    {
        // The ids come from seed(): 1 has children, while 4 has none but isn't editable, so each
        // row meets exactly one reason for refusal.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("toast");
        QTest::newRow("with children") << 1LL << "此分类下有二级分类，所以不能直接删除";
        QTest::newRow("built in") << 4LL << "抱歉，这是默认分类，不能删除";
    }
    void deleteRefusalsComeBeforeAnyDialog()
    {
        QFETCH(qint64, id);
        QFETCH(QString, toast);
        start();
        seed();
        fresh();
        CategoryManagePage *manage = open();
        tapOption(openParentMenu(loadedTab(manage, 0), id), QStringLiteral("删除"));
        QTRY_COMPARE(ui->env.toasts().texts(), QStringList{toast});
        QTest::qWait(50);
        QVERIFY(!topModal(ui->navigator()));
        // Not even the delete check was asked, so both refusals are decided from stored data.
        QCOMPARE(server->requests().size(), 0);
    }

    void aCategoryNoBillUsesIsDeletedAfterOneConfirmation()
    {
        start();
        seed();
        fresh();
        // Both counts are 0 and no bill is stored on the device, so the check page is skipped.
        server->reply(kCheck, FakeReply::envelope({{"count", 0}, {"other", 0}}));
        server->reply(kDelete, FakeReply::envelope());
        QVariantList deleted;
        // Declared after "deleted", which its handler writes by reference, so it is destroyed
        // first when the test ends.
        EventScope scope;
        scope.add(QString::fromLatin1(Events::categoryDelete), [&](const QVariant &p) { deleted = p.toList(); });
        CategoryManagePage *manage = open();
        CageManageSinglePageState *tab = loadedTab(manage, 0);
        tapOption(openParentMenu(tab, 3), QStringLiteral("删除"));
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = topModal(ui->navigator())));
        QCOMPARE(labelText(dialog, "pnDialogTitle"), QStringLiteral("删除"));
        QCOMPARE(labelText(dialog, "pnDialogMessage"), QStringLiteral("确定要删除此分类吗？"));
        tap(child(dialog, "pnDialogConfirm"));
        QTRY_COMPARE(server->count(kDelete), 1);
        // Without bills there is nothing to move, so no replacement category is sent.
        QVERIFY(!server->last().hasForm(QStringLiteral("newcateid")));
        // The id and the type of the deleted category, the form in which the tabs receive the
        // event too.
        QTRY_COMPARE(deleted, (QVariantList{3, 0}));
        QVERIFY(!CategoryDao().findById(qint64(3)));
        QTRY_COMPARE(rowNames(tab), (QStringList{"餐饮", "交通", "其他"}));
        QVERIFY(!qobject_cast<CategoryDeleteCheckPage *>(ui->navigator()->pages().last()));
    }

    // A pending bill of the user keeps the check page in the way even when the server counts
    // nothing; the chosen category takes the bills after the typed code.
    void theCheckPageWithAChosenCategory()
    {
        start();
        seed();
        fresh();
        // Exists on the device alone, with the server's count left at 0, so the line "1 条账单" on
        // the check page can come from nowhere else.
        Bill pending;
        pending.id = 900;
        pending.userid = QStringLiteral("u1");
        pending.bookId = -1;
        pending.cateid = 3;
        pending.type = 0;
        pending.money = 8;
        pending.time = 1'700'000'000;
        pending.status = Bill::STATUS_PENDING;
        QVERIFY(BillDao().insert(pending));
        server->reply(kCheck, FakeReply::envelope({{"count", 0}, {"other", 0}}));
        server->reply(kDelete, FakeReply::envelope());
        CategoryManagePage *manage = open();
        CageManageSinglePageState *tab = loadedTab(manage, 0);
        tapOption(openParentMenu(tab, 3), QStringLiteral("删除"));
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = topModal(ui->navigator())));
        tap(child(dialog, "pnDialogConfirm"));
        CategoryDeleteCheckPage *check = nullptr;
        QTRY_VERIFY((check = qobject_cast<CategoryDeleteCheckPage *>(ui->navigator()->pages().last())));
        // Confirming the first dialog has led to the check page without deleting anything yet.
        QCOMPARE(server->count(kDelete), 0);
        QCOMPARE(labelText(check, "deletedCategoryName"), QStringLiteral("购物"));
        QCOMPARE(labelText(check, "newCategoryName"), QStringLiteral("未选择"));
        QCOMPARE(labelText(check, "deleteCountLine"), QStringLiteral("- 此分类下已经有 1 条账单，"));
        QCOMPARE(labelText(check, "deleteOptionLine"),
                 QStringLiteral("- 如果要删除【 购物 】分类，请给这些账单选择一个新的分类"));
        // There is no confirm button until a new category is chosen, so the bills can't be left
        // without a target.
        QVERIFY(!child(check, "deleteConfirmButton"));

        tap(child(check, "chooseNewCategoryRow"));
        ChooseCategorySheetWidget *chooser = nullptr;
        QTRY_VERIFY((chooser = ui->navigator()->findChild<ChooseCategorySheetWidget *>()));
        QCOMPARE(chooser->title(), QStringLiteral("选择新分类"));
        // Level 2 here, against 1 for the moves between levels, and with a way to other books; the
        // category being deleted is left out.
        QCOMPARE(chooser->level(), 2);
        QCOMPARE(chooser->excludeIds(), QList<qint64>{3});
        QVERIFY(chooser->withBookEntry());
        chooser->choose(cate(2, "交通", 0));
        QTRY_VERIFY(!ui->navigator()->findChild<ChooseCategorySheetWidget *>());
        QCOMPARE(labelText(check, "newCategoryName"), QStringLiteral("交通"));
        QCOMPARE(labelText(check, "deleteOptionLine"),
                 QStringLiteral("- 会将【 购物 】中的所有账单都迁移到【 交通 】中"));
        // 交通 lies in the same book as 购物, so the lines about a new book stay away.
        QVERIFY(!child(check, "newBookName"));
        QVERIFY(!child(check, "deleteNewBookLine"));

        tap(child(check, "deleteConfirmButton"));
        QWidget *codeDialog = nullptr;
        QTRY_VERIFY((codeDialog = topModal(ui->navigator())));
        // The code is made up at run time and has to be read from the dialog, where it forms the
        // last four characters of the message.
        const QString code = labelText(codeDialog, "pnDialogMessage").right(4);
        auto *field = codeDialog->findChild<PNTextField *>();
        // A wrong code that can't match by chance: 1000 is typed unless it is the real code, in
        // which case 1001 is.
        QTest::keyClicks(field, code == QStringLiteral("1000") ? QStringLiteral("1001") : QStringLiteral("1000"));
        tap(child(codeDialog, "pnDialogConfirm"));
        QTest::qWait(50);
        QCOMPARE(server->count(kDelete), 0);
        // After a wrong code the same dialog stays open and nothing is sent, so the user can type
        // again.
        QCOMPARE(topModal(ui->navigator()), codeDialog);
        // The wrong digits must go first, or the right code would be appended to them.
        field->clear();
        QTest::keyClicks(field, code);
        tap(child(codeDialog, "pnDialogConfirm"));
        QTRY_COMPARE(server->count(kDelete), 1);
        QCOMPARE(server->last().formValue(QStringLiteral("newcateid")), QStringLiteral("2"));
        QTRY_COMPARE(ui->navigator()->pages().last(), manage);
        const std::optional<Bill> moved = BillDao().findById(qint64(900), false);
        // The bill on the device has moved from 3 to 2 with the delete. Its status stays pending,
        // so the move doesn't pass it off as uploaded.
        QCOMPARE(moved->cateid, std::optional<qint64>(2));
        QCOMPARE(moved->status, std::optional<int>(Bill::STATUS_PENDING));
        QTRY_COMPARE(rowNames(tab), (QStringList{"餐饮", "交通", "其他"}));
    }

    // The page is built directly with no check result, which differs from a result of 0: the count
    // is unknown, so its line is missing, while the request to choose a category remains.
    void aCheckWithoutAnswerLeavesOutTheCountLine()
    {
        start();
        seed();
        CategoryDeleteCheckPage *check = new CategoryDeleteCheckPage(cate(3, "购物", 0), std::nullopt);
        gotoPage(ui->context(), check);
        QVERIFY(!child(check, "deleteCountLine"));
        QCOMPARE(labelText(check, "deleteOptionLine"),
                 QStringLiteral("- 如果要删除【 购物 】分类，请给这些账单选择一个新的分类"));
        // Another book chosen: the book line and the note of the move.
        Book trip = book(12);
        // The deleted category is in book -1 and the new one in book 12; this difference brings up
        // the two book lines.
        check->setNewCategory(cate(70, "机票", 0, 12), trip);
        QCOMPARE(labelText(check, "newBookName"), QStringLiteral("账本: 旅行"));
        QCOMPARE(labelText(check, "deleteNewBookLine"), QStringLiteral("- 会将这些账单迁移到新的账本下"));
        QVERIFY(child(check, "deleteConfirmButton"));
    }

    // ---- screenshots

    void screenshots_data()
    {
        // Two themes, four scenes and two sizes make 16 rows, with names such as
        // "category_sort_375x812_dark". The sizes stand for a wide and a narrow window.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        for (bool dark : {false, true}) {
            for (const char *scene : {"spend_expanded", "income_menu", "sort", "check"}) {
                for (const QSize &size : {QSize(1200, 700), QSize(375, 812)})
                    QTest::addRow("category_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
            }
        }
    }
    // Each scene brings the window to a state worth seeing; an unknown scene name would fall into
    // the last branch, the check page.
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        start(size, dark);
        seed();
        fresh();
        if (scene == QStringLiteral("spend_expanded")) {
            CategoryManagePage *page = open();
            CageManageSinglePageState *tab = loadedTab(page, 0);
            tap(tab->rowOf(1)->findChild<QWidget *>(QStringLiteral("categoryManageRow")));
        } else if (scene == QStringLiteral("income_menu")) {
            CategoryManagePage *page = open(1);
            // The parent menu of 工资 (5) is left open, so it is part of the picture.
            QVERIFY(openParentMenu(loadedTab(page, 1), 5));
        } else if (scene == QStringLiteral("sort")) {
            auto *sort = new CateSortPage(-1, 0, std::nullopt);
            gotoPage(ui->context(), sort);
            QTRY_VERIFY(sort->isLoaded());
            // Called directly in place of a drag, to show the page in its changed state without
            // pointer events.
            sort->_onSortChanged(0, 2);
        } else {
            DeleteCategoryCheckResult result;
            result.count = 3;
            result.other = 2;
            // The category is in book 12 and the one chosen below in book 30, so the lines about
            // the new book are in the picture as well.
            auto *check = new CategoryDeleteCheckPage(cate(3, "购物", 0, 12), result);
            gotoPage(ui->context(), check);
            Book trip = book(30);
            trip.name = QStringLiteral("家庭账本");
            check->setNewCategory(cate(70, "日用", 0, 30), trip);
        }
        // Leaves time for transitions and late layout to finish, as a shot taken earlier could
        // catch them halfway.
        QTest::qWait(400);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

// Supplies main() and runs the private slots of the class. The include after it is needed because
// a class with Q_OBJECT in a .cpp file has its moc output compiled in from there.
QTEST_MAIN(TstCategoryPages)
#include "tst_category_pages.moc"
