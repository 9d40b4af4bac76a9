/*
 * Drives the budget page as a person would and checks what it shows, sends and stores. A test
 * calls start() for a window and a local fake server, then usually login(), sets the server's
 * reply and only then opens the page, because opening is what asks for the budgets. Taps and typed
 * keys change the page's budget set, which shown() turns into one string to compare, and Save
 * posts the changes to the fake server. Replies are built with budgetJson() and stat(), whose
 * user, book and month match those of login() and open(). cleanup() takes the server and the
 * window down between tests.
 */
#include "../ui_fixture.h"
#include "fake_server.h"

#include "app/page_entries.h"
#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/db_provider.h"
#include "core/db/user_budget_dao.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/budget/budget_widgets.h"
#include "ui/category/choose_category_sheet.h"
#include "ui/catstat/bill_list_sheets.h"
#include "ui/widget/app_bar_chose_month.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_slidable_row.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/refresh_buttons.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QTimeZone>

namespace {
// These paths are the keys by which the fake server picks its reply and counts the requests.
const QString kList = QStringLiteral("budget/list");
const QString kSubmit = QStringLiteral("budget/submitv2");

// Null while no modal is open, so a test can poll it both for a dialog to appear and for the last
// one to go.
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

// The level follows from the parent: cate(11, "午餐", 10) is level 2 under 10, while the default
// parent -1 gives level 1. The user "u1" and the book -1 have to match login() and budgetJson().
Category cate(qint64 id, const QString &name, qint64 parent = -1)
{
    Category c;
    c.id = id;
    c.name = name;
    c.userid = QStringLiteral("u1");
    c.bookId = -1;
    c.type = 0;
    c.parentid = parent;
    c.level = parent > 0 ? 2 : 1;
    return c;
}

// A budget as the server sends it. Flag 1 is the whole-book limit and carries no category; flag 2
// is a category limit and carries the category's id and the category itself. The period key
// "2024,5" is the month that open() shows by default, so a test of another period must overwrite
// type and typeinfo.
QJsonObject budgetJson(qint64 id, int flag, double money, qint64 cateid = 0, const QString &name = QString(),
                       int sort = -1, qint64 parent = -1)
{
    QJsonObject o{{"budgetid", id}, {"userid", "u1"}, {"bookid", -1},  {"type", 1},
                  {"typeinfo", "2024,5"}, {"flag", flag}, {"money", money}};
    if (flag == 2) {
        QJsonObject category{{"id", cateid},      {"name", name},     {"type", 0},
                             {"userid", "u1"},    {"bookid", -1},     {"parentid", parent},
                             {"level", parent > 0 ? 2 : 1}};
        // A negative sort is left out of the category, so most replies say nothing about its place
        // in the tree.
        if (sort >= 0)
            category.insert("sort", sort);
        o.insert("cateid", cateid);
        o.insert("category", category);
    }
    return o;
}

// The list and the submit replies have the same shape, so one helper serves both. The bill list is
// empty here; a test that needs bills builds its own envelope.
FakeReply stat(const QJsonArray &list)
{
    return FakeReply::envelope(QJsonObject{{"list", list}, {"bills", QJsonArray()}});
}

// "full:money" then "cateid:money" of the shown set.
QString shown(const BudgetManagePage *page)
{
    // The parts keep the order of the set, so comparing this string checks order and amounts at
    // once: a whole limit of 500 and 300 for category 10 give "full:500 10:300".
    QStringList parts;
    for (const UserBudget &b : page->budgetSet().budgets())
        parts << (b.isFull() ? QStringLiteral("full") : QString::number(b.cateid.value_or(0))) + u':' +
                     QString::number(b.money.value_or(0));
    return parts.join(u' ');
}

// Gives the category rows without the whole-book limit, and an empty list when the page has no
// body.
QList<BudgetCategoryWidget *> rows(const BudgetManagePage *page)
{
    return page->body() ? page->body()->findChildren<BudgetCategoryWidget *>() : QList<BudgetCategoryWidget *>();
}
} // namespace

// The window and the server are members because the helpers and the test share them. Each test
// builds both anew through start(), so no reply, request count or page carries over to the next
// one.
class TstBudgetPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;

    // Must run before login() and open(), which use the window and the API host set here. A failed
    // QVERIFY in a helper leaves only the helper, so the test itself runs on after the failure is
    // recorded.
    void start(QSize size = QSize(1200, 700), bool dark = false)
    {
        ui = std::make_unique<UiFixture>(size, dark);
        // A fixed zone keeps the bounds of a month or year the same on every machine.
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    // The account comes first, then the book manager, then the categories. The id "u1" is the one
    // the categories and the budget replies carry. The categories are two parents, 10 and 20, and
    // 11 as a child of 10.
    void login()
    {
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        BookManager::instance().init();
        QVERIFY(CategoryDao().saveAll({cate(10, "餐饮"), cate(11, "午餐", 10), cate(20, "交通")}));
    }
    // Returns once the page reports itself loaded. That is not a promise that the server's reply
    // is in, so callers that depend on the reply poll for it themselves.
    BudgetManagePage *open(int year = 2024, int month = 5)
    {
        auto *page = new BudgetManagePage(year, month);
        gotoPage(ui->context(), page);
        // The lambda is needed because QTRY_VERIFY contains a plain return, which would not
        // compile in a function that returns a pointer.
        [&] { QTRY_VERIFY(page->isLoaded()); }();
        return page;
    }
    // Types the text into the open limit dialog and confirms it.
    void enterLimit(const QString &title, const QString &text)
    {
        QWidget *dialog = nullptr;
        // The assignment inside the macro is deliberate: it is repeated on each poll, and dialog
        // holds the modal as soon as there is one.
        QTRY_VERIFY((dialog = topModal(ui->navigator())));
        QVERIFY(dialog->findChild<QLabel *>() != nullptr);
        // Looks through all labels for the title, so the check does not depend on which label
        // holds it. It tells the whole-book dialog from the category dialog before anything is
        // typed.
        bool titled = false;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            titled = titled || l->text() == title;
        QVERIFY2(titled, qPrintable(title));
        auto *field = dialog->findChild<PNTextField *>();
        QVERIFY(field);
        QTest::keyClicks(field, text);
        tap(child(dialog, "pnDialogConfirm"));
        // Waits for this dialog to stop being the top one, not for no modal at all: confirming a
        // category limit can open the tip about the raised total straight after it.
        QTRY_VERIFY(topModal(ui->navigator()) != dialog);
    }
    // Checks that the chooser is opened for the right kind of category, then hands it the category
    // directly instead of tapping a tile. It returns when the chooser is gone; the limit dialog
    // comes next and is left to enterLimit().
    void chooseCategory(BudgetManagePage *page, const Category &category)
    {
        tap(child(page, "budgetCategoryHeader"));
        ChooseCategorySheetWidget *chooser = nullptr;
        QTRY_VERIFY((chooser = ui->navigator()->findChild<ChooseCategorySheetWidget *>()));
        QCOMPARE(chooser->title(), QStringLiteral("选择分类"));
        QCOMPARE(chooser->level(), 2);
        QCOMPARE(chooser->type(), 0);
        QCOMPARE(chooser->bookId(), qint64(-1));
        chooser->choose(category);
        QTRY_VERIFY(!ui->navigator()->findChild<ChooseCategorySheetWidget *>());
    }
    // The category limits add up to 300 + 200 = 500, exactly the whole-book limit. Tests rely on
    // that edge: any whole limit below 500 is under the sum.
    BudgetManagePage *openWithBudgets()
    {
        server->reply(kList, stat({budgetJson(1, 1, 500), budgetJson(2, 2, 300, 10, "餐饮"),
                                   budgetJson(3, 2, 200, 20, "交通")}));
        BudgetManagePage *page = open();
        [&] { QTRY_COMPARE(shown(page), QStringLiteral("full:500 10:300 20:200")); }();
        return page;
    }

private Q_SLOTS:
    // Qt Test runs this after each test, failed ones included. The zone is global to the process,
    // so it is reset here and does not reach the next test.
    void cleanup()
    {
        server.reset();
        ui.reset();
        Clock::setZone(std::nullopt);
    }

    // An empty month: a whole-book limit, a category limit through the chooser with the tip
    // once, and Save sending the whole-book budget first.
    void anEmptyMonth()
    {
        start();
        login();
        server->reply(kList, stat({}));
        BudgetManagePage *page = open();
        QTRY_COMPARE(server->count(kList), 1);
        QCOMPARE(labelText(page, "fullBudgetLine"), QStringLiteral("未设置"));
        // Without category limits there is neither a total nor a tips line, and Save stays hidden
        // until something is edited.
        QVERIFY(!child(page, "budgetCategoryTotal"));
        QVERIFY(!child(page, "budgetTips"));
        QVERIFY(!page->saveButton()->isVisible());
        QCOMPARE(page->monthTitle()->titleLabel()->text(), QStringLiteral("5月预算"));

        tap(child(page, "fullBudgetInk"));
        enterLimit("输入总预算额度", "100");
        QVERIFY(page->isEditing());
        QCOMPARE(shown(page), QStringLiteral("full:100"));
        QVERIFY(page->saveButton()->isVisible());

        // The category limit of 300 is above the whole limit of 100, which is what brings up the
        // tip.
        chooseCategory(page, cate(10, "餐饮"));
        enterLimit("输入分类预算额度", "300");
        QWidget *tip = nullptr;
        QTRY_VERIFY((tip = topModal(ui->navigator())));
        QCOMPARE(labelText(tip, "pnDialogMessage"), QStringLiteral("当分类预算总和大于总预算时，总预算额度调整为分类预算总和"));
        // The tip only informs: it has no cancel button, and confirming it raises the whole limit
        // from 100 to the sum, 300.
        QVERIFY(!child(tip, "pnDialogCancel"));
        tap(child(tip, "pnDialogConfirm"));
        QTRY_COMPARE(shown(page), QStringLiteral("full:300 10:300"));
        QCOMPARE(labelText(page, "budgetCategoryTotal"), QStringLiteral("总共:300.00"));

        // The tip shows once: a second category over the limit is applied at once.
        chooseCategory(page, cate(20, "交通"));
        enterLimit("输入分类预算额度", "50");
        // The sum is now 300 + 50 = 350, so the whole limit is raised again, this time without a
        // dialog.
        QTRY_COMPARE(shown(page), QStringLiteral("full:350 10:300 20:50"));
        QVERIFY(!topModal(ui->navigator()));

        // The submit reply returns the complete set with ids, which the page takes over; it is set
        // before the tap so that the request finds it.
        server->reply(kSubmit, stat({budgetJson(1, 1, 350), budgetJson(2, 2, 300, 10, "餐饮"),
                                     budgetJson(3, 2, 50, 20, "交通")}));
        tap(page->saveButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        // The changes travel as a JSON array inside one form field, so the field's text has to be
        // parsed first.
        const QJsonArray changes =
            QJsonDocument::fromJson(server->last().formValue("changelist").toUtf8()).array();
        // Three changes: the whole limit at its raised value of 350 and the two categories in the
        // order they were added.
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes.at(0).toObject().value("flag").toInt(), 1);
        QCOMPARE(changes.at(0).toObject().value("money").toDouble(), 350.0);
        QCOMPARE(changes.at(1).toObject().value("cateid").toInteger(), 10);
        QTRY_VERIFY(!page->isEditing());
        QVERIFY(!page->saveButton()->isVisible());
        // Book -1 is the book the budgets belong to. Finding three of them shows that a successful
        // save also writes the set to the device.
        Book book;
        book.bookid = -1;
        QCOMPARE(UserBudgetDao().listByDateFilter("u1", book, page->filter()).list.size(), 3);
    }

    // The whole-book limit cannot go under the category sum; exactly the sum is accepted.
    void aWholeLimitUnderTheCategorySum()
    {
        start();
        login();
        BudgetManagePage *page = openWithBudgets();
        tap(child(page, "fullBudgetInk"));
        enterLimit("输入总预算额度", "400");
        // 400 is below the category sum of 500, so it is refused with a toast. The old limit stays
        // and the page does not count as edited.
        QCOMPARE(ui->env.toasts().texts(), QStringList{"总预算不能小于分类预算总和"});
        QCOMPARE(shown(page), QStringLiteral("full:500 10:300 20:200"));
        QVERIFY(!page->isEditing());
        tap(child(page, "fullBudgetInk"));
        enterLimit("输入总预算额度", "500");
        // 500 is the limit already set, yet confirming it puts the page into editing: the lower
        // bound includes the sum itself.
        QVERIFY(page->isEditing());
    }

    // Nothing typed, or only a sign or a point, changes nothing; a typed 0 deletes.
    void unreadableLimitsChangeNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("editing");
        QTest::newRow("nothing") << "" << "full:500 10:300 20:200" << false;
        QTest::newRow("a point") << "." << "full:500 10:300 20:200" << false;
        QTest::newRow("a sign") << "-" << "full:500 10:300 20:200" << false;
        // Only the limit of category 10 goes. The whole limit stays at 500 although the categories
        // now sum to 200.
        QTest::newRow("0 deletes") << "0" << "full:500 20:200" << true;
    }
    void unreadableLimitsChangeNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(bool, editing);
        start();
        login();
        BudgetManagePage *page = openWithBudgets();
        // The first row is category 10, since the rows follow the order of the budgets.
        PNSlidableRow *slide = rows(page).first()->slidable();
        // The menu is built but not shown; its actions are triggered directly. The test owns it
        // and deletes it at the end.
        QMenu *menu = slide->buildMenu();
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("修改"));
        menu->actions().at(0)->trigger();
        enterLimit("输入分类预算额度", typed);
        QCOMPARE(shown(page), after);
        QCOMPARE(page->isEditing(), editing);
        QVERIFY(ui->env.toasts().texts().isEmpty());
        delete menu;
    }

    void deletingByTheContextMenu()
    {
        start();
        login();
        BudgetManagePage *page = openWithBudgets();
        QMenu *menu = rows(page).last()->slidable()->buildMenu();
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("删除"));
        menu->actions().at(1)->trigger();
        // The last row was category 20. Deleting it lowers the sum to 300 and leaves the whole
        // limit at 500, because a limit is raised to the sum but not lowered with it.
        QTRY_COMPARE(shown(page), QStringLiteral("full:500 10:300"));
        QVERIFY(page->isEditing());
        delete menu;
    }

    void aNewCategoryLimitOf0IsRefused()
    {
        start();
        login();
        server->reply(kList, stat({}));
        BudgetManagePage *page = open();
        chooseCategory(page, cate(10, "餐饮"));
        enterLimit("输入分类预算额度", "0");
        // For a category without a limit, 0 is an error with a toast; for one that has a limit,
        // the same 0 deletes it.
        QCOMPARE(ui->env.toasts().texts(), QStringList{"预算额度必须大于0"});
        QVERIFY(!page->isEditing());
    }

    // A period change drops unsaved edits and loads the new period; the year entry loads type 2
    // budgets with the year's key and stores no bills.
    void aPeriodChangeDropsEdits()
    {
        start();
        login();
        BudgetManagePage *page = openWithBudgets();
        tap(child(page, "fullBudgetInk"));
        enterLimit("输入总预算额度", "900");
        QVERIFY(page->isEditing());
        // budgetJson() writes a month budget, so type and period key are replaced to make it one
        // of the whole year 2024.
        QJsonObject yearBudget = budgetJson(9, 1, 6000);
        yearBudget["type"] = 2;
        yearBudget["typeinfo"] = "2024";
        // The reply carries a bill on purpose: only then does the check at the end show that a
        // year's bills are not stored.
        server->reply(kList, FakeReply::envelope(QJsonObject{
                                 {"list", QJsonArray{yearBudget}},
                                 {"bills", QJsonArray{QJsonObject{{"id", 77}, {"userid", "u1"}, {"bookid", -1},
                                                                  {"cateid", 10}, {"type", 0}, {"money", 5},
                                                                  {"status", 1}, {"time", 1715313600},
                                                                  {"updatetime", 1}}}}}));
        tap(page->monthTitle());
        ChooseMonthWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = ui->navigator()->findChild<ChooseMonthWidget *>()));
        QVERIFY(sheet->fullYearButton());
        // The year entry wraps the actual button, and the tap has to land on the button.
        tap(sheet->fullYearButton()->findChild<PNSecondaryButton *>());
        // Month -1 in the filter means the whole year.
        QTRY_COMPARE(page->filter().month(), -1);
        QVERIFY(!page->isEditing());
        QTRY_COMPARE(shown(page), QStringLiteral("full:6000"));
        QCOMPARE(page->monthTitle()->titleLabel()->text(), QStringLiteral("2024年预算"));
        const RecordedRequest sent = server->last();
        // The filter sent for a year holds the year alone, as a string and without a month.
        QCOMPARE(QJsonDocument::fromJson(sent.formValue("flts").toUtf8()).object(), QJsonObject({{"year", "2024"}}));
        // The refresh stamp has the year in its key, so loading the year leaves a mark of its own.
        QVERIFY(!isExpired(QStringLiteral("budget_refresh_time_2024"), 86400000));
        QVERIFY(!BillDao().findById(qint64(77), false));
    }

    // Leaving with changes that were not saved asks "保存修改？": staying keeps the page and its
    // changes, leaving without them sends and stores nothing, saving sends them and leaves once
    // the server took them (a refused save stays). Without changes the page leaves at once.
    // By keyboard: Esc stays, Enter saves (the coloured button), Tab goes through the buttons in
    // their order and Enter takes the one reached.
    void leavingWithUnsavedChanges_data()
    {
        QTest::addColumn<bool>("edit");
        // The dialog's button, or "keys:" and the keys pressed there; empty without a dialog.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("serverTakesIt");
        QTest::addColumn<bool>("pageStays");
        QTest::addColumn<int>("submits");
        QTest::addColumn<QString>("stored"); // the whole-book limit stored afterwards
        QTest::addColumn<bool>("byEsc");     // the page left with Esc instead of its back button
        // "500" is the whole limit that openWithBudgets() left on the device, so it stays the
        // stored value wherever nothing was saved.
        QTest::newRow("no changes") << false << QString() << true << false << 0 << "500" << false;
        QTest::newRow("stay") << true << "budgetLeaveStay" << true << true << 0 << "500" << false;
        QTest::newRow("leave without them") << true << "budgetLeaveDiscard" << true << false << 0 << "500" << false;
        QTest::newRow("save") << true << "budgetLeaveSave" << true << false << 1 << "900" << false;
        // The one row where a submit is sent and the old limit stays stored: a refused save must
        // neither write to the device nor close the page.
        QTest::newRow("save refused") << true << "budgetLeaveSave" << false << true << 1 << "500" << false;
        QTest::newRow("Esc stays") << true << "keys:Esc" << true << true << 0 << "500" << false;
        QTest::newRow("Enter saves") << true << "keys:Enter" << true << false << 1 << "900" << false;
        // These rows pin down the tab order: one Tab reaches stay, two reach leaving without the
        // changes, three reach save.
        QTest::newRow("Tab, Enter stays") << true << "keys:Tab Enter" << true << true << 0 << "500" << false;
        QTest::newRow("Tab, Tab, Enter leaves without them")
            << true << "keys:Tab Tab Enter" << true << false << 0 << "500" << false;
        QTest::newRow("Tab, Tab, Tab, Space saves") << true << "keys:Tab Tab Tab Space" << true << false << 1 << "900" << false;
        QTest::newRow("Esc on the page, no changes") << false << QString() << true << false << 0 << "500" << true;
        QTest::newRow("Esc on the page asks, Esc stays") << true << "keys:Esc" << true << true << 0 << "500" << true;
        QTest::newRow("Esc on the page asks, Enter saves") << true << "keys:Enter" << true << false << 1 << "900" << true;
    }
    void leavingWithUnsavedChanges()
    {
        QFETCH(bool, edit);
        QFETCH(QString, answer);
        QFETCH(bool, serverTakesIt);
        QFETCH(bool, pageStays);
        start();
        login();
        // Leaving deletes the page, and the QPointer then turns null. That is how the test sees
        // that the page has left.
        QPointer<BudgetManagePage> page = openWithBudgets();
        if (edit) {
            tap(child(page, "fullBudgetInk"));
            enterLimit("输入总预算额度", "900");
            QVERIFY(page->isEditing());
        }
        // The reply is set before leaving, as saving in the dialog sends at once. A code other
        // than success makes the refusal; rows that do not save leave the reply unused.
        if (serverTakesIt)
            server->reply(kSubmit, stat({budgetJson(1, 1, 900), budgetJson(2, 2, 300, 10, "餐饮"),
                                         budgetJson(3, 2, 200, 20, "交通")}));
        else
            server->reply(kSubmit, FakeReply::envelope(QJsonObject(), 1, QStringLiteral("保存失败")));
        QFETCH(bool, byEsc);
        if (byEsc) {
            // The key goes to the widget that has the focus, as from a real keyboard, and the
            // focus must be inside the page for Esc to reach it.
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused && (focused == page || page->isAncestorOf(focused)));
            QTest::keyClick(focused, Qt::Key_Escape);
        } else {
            QWidget *back = nullptr;
            // More than one app bar may hold a back button of this name; only a visible one can be
            // tapped.
            for (QWidget *button : page->findChildren<QWidget *>(QStringLiteral("pnAppBarBack")))
                if (button->isVisible())
                    back = button;
            QVERIFY(back);
            tap(back);
        }
        if (!answer.isEmpty()) {
            QWidget *dialog = nullptr;
            QTRY_VERIFY((dialog = topModal(ui->navigator())));
            QCOMPARE(labelText(dialog, "pnDialogTitle"), QStringLiteral("保存修改？"));
            QVERIFY(page);
            if (answer.startsWith(QStringLiteral("keys:"))) {
                const QHash<QString, Qt::Key> keys{{QStringLiteral("Esc"), Qt::Key_Escape},
                                                   {QStringLiteral("Enter"), Qt::Key_Return},
                                                   {QStringLiteral("Tab"), Qt::Key_Tab},
                                                   {QStringLiteral("Space"), Qt::Key_Space}};
                // Cuts off "keys:" and splits the rest, so "keys:Tab Tab Enter" becomes three
                // presses.
                for (const QString &name : answer.mid(5).split(u' ')) {
                    // Read again for every key, because Tab moves the focus. It must stay inside
                    // the dialog, or the next key would act on the page behind it.
                    QWidget *focused = QApplication::focusWidget();
                    QVERIFY2(focused && (focused == dialog || dialog->isAncestorOf(focused)),
                             qPrintable(QStringLiteral("before %1 the focus is outside the question").arg(name)));
                    QTest::keyClick(focused, keys.value(name));
                }
            } else {
                tap(child(dialog, answer.toLatin1().constData()));
            }
        }
        if (pageStays) {
            QTRY_VERIFY(!topModal(ui->navigator()));
            // Nothing can be polled for a page that stays, so a short wait gives a late departure
            // time to show up.
            QTest::qWait(100);
            QVERIFY(page);
            QCOMPARE(ui->navigator()->pages().last(), page.data());
            QVERIFY(page->isEditing());
            // Staying keeps the edit itself, the 900, and not just the editing state.
            QCOMPARE(shown(page), QStringLiteral("full:900 10:300 20:200"));
        } else {
            QTRY_VERIFY(!page);
        }
        QFETCH(int, submits);
        QTRY_COMPARE(server->count(kSubmit), submits);
        Book book;
        book.bookid = -1;
        DateFilter may;
        may.setMonthFilter(2024, 5, false);
        // Stays empty if no whole-book budget is stored, which fails against both "500" and "900".
        QString stored;
        for (const UserBudget &b : UserBudgetDao().listByDateFilter("u1", book, may).list)
            if (b.isFull())
                stored = QString::number(b.money.value_or(0));
        QTEST(stored, "stored");
    }

    // The budgets show in the order they come: the whole book, then each parent's group in the
    // order of its budget, its children after it, whatever the categories' places in the tree.
    // Budgets saved in one call share their creation time; the device lists them by id after
    // it, as the server does, so their order stays over ten openings of the page (the stored
    // budgets), a restart, and a save.
    void theOrderIsTheBudgetsAndStays()
    {
        start();
        login();
        const auto full = [](double money) { return budgetJson(1, 1, money); };
        // The ids give the order 4, 7, 9, while the categories' sort values would put 餐饮 (0)
        // before 交通 (1). Lunch also comes before its parent in the reply. The expected order
        // therefore holds only if the budgets decide the groups and a parent is placed ahead of
        // its child.
        const QJsonObject transport = budgetJson(4, 2, 200, 20, "交通", 1);
        const QJsonObject lunch = budgetJson(7, 2, 100, 11, "午餐", 0, 10);
        const QJsonObject food = budgetJson(9, 2, 300, 10, "餐饮", 0);
        const QString order = QStringLiteral("full:600 20:200 10:300 11:100");
        server->reply(kList, stat({full(600), transport, lunch, food}));
        QPointer<BudgetManagePage> page = open();
        QTRY_COMPARE(server->count(kList), 1);
        QTRY_COMPARE(shown(page), order);
        // Waits until the page is deleted, so that the next open() builds a new one from the
        // stored budgets.
        const auto leave = [&] {
            for (QWidget *button : page->findChildren<QWidget *>(QStringLiteral("pnAppBarBack")))
                if (button->isVisible())
                    tap(button);
            QTRY_VERIFY(!page);
        };
        leave();

        // Opened again: the stored budgets, ten times, then after a restart.
        for (int i = 0; i < 10; ++i) {
            page = open();
            // Compared at once and not polled: the order has to be right as soon as the page is
            // loaded.
            QCOMPARE(shown(page), order);
            QCOMPARE(rows(page).size(), 3);
            leave();
        }
        // Stands for the restart: the database has to be opened afresh, so the order must come
        // from what is stored.
        DBProvider::resetForTests();
        page = open();
        QCOMPARE(shown(page), order);
        // Still the single request of the first opening, which proves that the later openings
        // showed the device's budgets.
        QCOMPARE(server->count(kList), 1);

        tap(child(page, "fullBudgetInk"));
        enterLimit("输入总预算额度", "900");
        server->reply(kSubmit, stat({full(900), transport, lunch, food}));
        tap(page->saveButton());
        QTRY_VERIFY(!page->isEditing());
        QCOMPARE(shown(page), QStringLiteral("full:900 20:200 10:300 11:100"));
        leave();
        page = open();
        QCOMPARE(shown(page), QStringLiteral("full:900 20:200 10:300 11:100"));
    }

    // The limit fields take 12 characters and 2 decimals.
    void limitsTakeTwelveCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a hundred million") << "100000000"
                                           << "100000000";
        QTest::newRow("twelve digits") << "123456789012"
                                       << "123456789012";
        QTest::newRow("a thirteenth") << "1234567890123"
                                      << "123456789012";
        // This text is exactly 12 characters long, so the length limit lets it through and only
        // the third decimal is dropped.
        QTest::newRow("decimals") << "99999999.999"
                                  << "99999999.99";
    }
    void limitsTakeTwelveCharacters()
    {
        QFETCH(QString, typed);
        start();
        login();
        server->reply(kList, stat({}));
        BudgetManagePage *page = open();
        tap(child(page, "fullBudgetInk"));
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = topModal(ui->navigator())));
        auto *field = dialog->findChild<PNTextField *>();
        QVERIFY(field);
        // Empties the field first, since text already in it would count towards the 12 characters.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // Keys arrive one at a time, so a character that is not taken is dropped and the earlier
        // ones stay: 13 digits leave the first 12.
        QTest::keyClicks(field, typed);
        QTEST(field->text(), "kept");
    }

    // The rings' amounts are never cut: too wide for the ring, they take the short form.
    void ringAmountsFitTheirRings_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1280 x 800, light") << QSize(1280, 800) << false;
        QTest::newRow("760 x 560, dark") << QSize(760, 560) << true;
    }
    void ringAmountsFitTheirRings()
    {
        QFETCH(QSize, window);
        QFETCH(bool, dark);
        start(window, dark);
        login();
        server->reply(kList, stat({budgetJson(1, 1, 12345678), budgetJson(2, 2, 9876543.5, 10, "餐饮"),
                                   budgetJson(3, 2, 300, 20, "交通")}));
        BudgetManagePage *page = open();
        QTRY_COMPARE(page->budgetSet().budgets().size(), 3);
        const QList<BudgetCircleProgressWidget *> rings = page->body()->findChildren<BudgetCircleProgressWidget *>();
        // One ring for the whole book and one for each of the two categories.
        QCOMPARE(rings.size(), 3);
        int shortened = 0;
        for (BudgetCircleProgressWidget *ring : rings) {
            const QString shownText = ring->shownAmount();
            // U+2026 is the ellipsis that Qt puts in when it cuts a text.
            QVERIFY2(!shownText.contains(QChar(0x2026)), qPrintable(shownText));
            // An amount that differs from the ring's full text must be the short form, which ends
            // in "w".
            if (shownText != ring->ring().amount) {
                QVERIFY2(shownText.endsWith(u'w'), qPrintable(shownText));
                ++shortened;
            }
        }
        // The small rows' rings cannot hold eight digits.
        QVERIFY(shortened >= 1);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }

    // Logged out: the sample set, no Save, no refresh, taps change nothing.
    void loggedOut()
    {
        start();
        BudgetManagePage *page = open();
        // Without an account the page fills itself with eight sample budgets.
        QCOMPARE(page->budgetSet().budgets().size(), 8);
        QVERIFY(!page->refreshButton() || !page->refreshButton()->isVisible());
        tap(child(page, "fullBudgetInk"));
        tap(child(page, "budgetCategoryHeader"));
        // A fixed wait, as there is no event to poll for when nothing should open.
        QTest::qWait(100);
        QVERIFY(!topModal(ui->navigator()));
        QVERIFY(!ui->navigator()->findChild<ChooseCategorySheetWidget *>());
        // Rows without a slidable part offer no way to change or delete a limit.
        for (BudgetCategoryWidget *row : rows(page))
            QVERIFY(!row->slidable());
        QVERIFY(!page->isEditing());
        QVERIFY(!page->saveButton()->isVisible());
        // No call (the sample categories' signs come from the same server).
        QStringList calls;
        for (const RecordedRequest &request : server->requests())
            if (!request.path.startsWith(QStringLiteral("/static/")))
                calls << request.path;
        // Comparing lists and not counts prints the unexpected paths when this fails.
        QCOMPARE(calls, QStringList());
    }

    // A category row opens the bills of its category in the page's period.
    void aRowOpensItsBills()
    {
        start();
        login();
        registerPageEntries();
        BudgetManagePage *page = openWithBudgets();
        tap(rows(page).first()->rowContent());
        BillListByCategorySheet *sheet = nullptr;
        QTRY_VERIFY((sheet = ui->navigator()->findChild<BillListByCategorySheet *>()));
        QCOMPARE(sheet->title(), QStringLiteral("餐饮"));
        QCOMPARE(sheet->category().id.value_or(0), qint64(10));
        // The sheet also takes in the bills of subcategories, so those of 11 appear under 10.
        QVERIFY(sheet->includeSub());
        QCOMPARE(sheet->filter().year(), 2024);
        QCOMPARE(sheet->filter().month(), 5);
    }

    // ---- screenshots

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        // Two themes, four scenes and two sizes make 16 rows, with names such as
        // "budget_edit_1200x700_dark".
        for (bool dark : {false, true})
            for (const char *scene : {"edit", "empty", "sample", "dialog"})
                for (QSize size : {QSize(1200, 700), QSize(375, 812)})
                    QTest::addRow("budget_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        start(size, dark);
        BudgetManagePage *page = nullptr;
        // The sample set appears only when logged out, so this scene skips login().
        if (scene == "sample") {
            page = open();
        } else {
            login();
            if (scene == "empty") {
                server->reply(kList, stat({}));
                page = open();
            } else {
                page = openWithBudgets();
                // The "dialog" scene stops here with the limit dialog open. "edit" goes on to
                // confirm 800, which is above the sum of 500 and so is accepted and brings up
                // Save.
                tap(child(page, "fullBudgetInk"));
                if (scene == "edit")
                    enterLimit("输入总预算额度", "800");
            }
        }
        QTest::qWait(600);
        // Checks only that a picture was taken; it is not compared with an earlier one.
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TstBudgetPage)
#include "tst_budget_page.moc"
