// The plans page on its repeat-task tab and the task detail, driven as a person does against a
// fake server: the sort button and menu, the rows of every status, the amount with its fee or
// coupon, tabs that keep their lists, the refresh button and the guide, the ways to the form and
// the detail, the detail's header and empty hint; and the screenshots.

#include "repeat_page_fixture.h"
#include "../billview/bill_list_checks.h"

#include "core/config/api_configs.h"
#include "core/cycle/repeat_task_list_presenter.h"
#include "core/db/bill_dao.h"
#include "core/db/repeat_task_dao.h"
#include "core/kv/kv.h"
#include "platform/gui/url_opener.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/cycle/installment/installment_list_page.h"
#include "ui/cycle/repeat_task_tab_page.h"
#include "ui/cycle/repeattask/repeat_task_detail_page.h"
#include "ui/cycle/repeattask/repeat_task_item_widget.h"
#include "ui/cycle/repeattask/repeat_task_list_page.h"
#include "ui/cycle/widget/sort_popup_menu.h"
#include "ui/theme/bill_color.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/refresh_buttons.h"

#include <QScrollArea>

using namespace RepeatPage;

namespace {
// Replies are scripted and requests counted under these two paths, the first for the tasks, the
// second for the bills of one task.
const QString kList = QStringLiteral("repeat_task/list");
const QString kPack = QStringLiteral("bill/listbypack");

// A daily task from 1 May 2024 of the category 餐饮 (no icon).
QJsonObject taskJson(qint64 id, int status, int count = 3, int type = 0, double money = 30, double fee = 0,
                     qint64 createtime = 1700000000)
{
    // The rule has a start and no end, which is why the rows read 每天 永不结束.
    QJsonObject data{{QStringLiteral("start"), QStringLiteral("2024-05-01")},
                     {QStringLiteral("repeat"), QJsonObject{{QStringLiteral("type"), QStringLiteral("day")}}},
                     {QStringLiteral("bookid"), -1},
                     {QStringLiteral("fromid"), 1},
                     {QStringLiteral("money"), money},
                     {QStringLiteral("fee"), fee},
                     {QStringLiteral("time"), QStringLiteral("08:05")},
                     {QStringLiteral("remark"), QStringLiteral("房租")}};
    // Type 2 gets a targetid beside the fromid and no category; the other types, 1 and 3 included,
    // get category 11.
    if (type == 2) {
        data.insert(QStringLiteral("targetid"), 2);
    } else {
        data.insert(QStringLiteral("cateid"), 11);
        data.insert(QStringLiteral("category"), QJsonObject{{QStringLiteral("id"), 11},
                                                            {QStringLiteral("name"), QStringLiteral("餐饮")},
                                                            {QStringLiteral("type"), 0}});
    }
    // The packid is derived from the id, so task 1 has pack 101. Bills meant for a task must carry
    // that number.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("userid"), QStringLiteral("u1")},
            {QStringLiteral("createtime"), createtime},
            {QStringLiteral("updatetime"), createtime},
            {QStringLiteral("type"), type},
            {QStringLiteral("count"), count},
            {QStringLiteral("status"), status},
            {QStringLiteral("packid"), 100 + id},
            {QStringLiteral("data"), data}};
}

// Serves both endpoints, since tasks and bills alike come under the key list.
FakeReply listReply(const QJsonArray &tasks)
{
    return FakeReply::envelope({{QStringLiteral("list"), tasks}});
}

// Ids run from 1 to n, counts from 0 to n - 1, and the creation times are one second apart, so no
// two tasks tie when sorted by time or count.
QJsonArray tasks(int n)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(taskJson(i + 1, 1, i, 0, 30, 0, 1700000000 + i));
    return out;
}

// The time is in seconds, and packId has to be 100 plus the id of the task, as taskJson() sets it.
QJsonObject billJson(qint64 id, qint64 packId, qint64 time, double money)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("userid"), QStringLiteral("u1")},
            {QStringLiteral("bookid"), -1},
            {QStringLiteral("type"), 0},
            {QStringLiteral("money"), money},
            {QStringLiteral("time"), time},
            {QStringLiteral("status"), 1},
            {QStringLiteral("cateid"), 11},
            {QStringLiteral("remark"), QStringLiteral("房租")},
            {QStringLiteral("packid"), packId},
            {QStringLiteral("platform"), 120}};
}

// Reads the ids from the row widgets and not from the presenter, so it gives the order a person
// sees. A task without an id would show as 0.
QList<qint64> shownIds(RepeatTaskListPage *list)
{
    QList<qint64> out;
    for (RepeatTaskItemWidget *item : list->itemWidgets())
        out << item->task().taskId.value_or(0);
    return out;
}
} // namespace

// openList() and openDetail() return once the first load is over, so tests can look at the rows
// straight away. Both pages load by themselves when opened, so a reply has to be scripted
// beforehand.
class TstRepeatTaskListPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> f;

    // The tab is 0 for the installments and 1 for the repeat tasks, the same numbers as the
    // segments of the control.
    RepeatTaskTabPage *openPlans(int tab)
    {
        auto *page = new RepeatTaskTabPage(tab);
        gotoPage(f->ui.context(), page);
        QTest::qWait(30);
        return page;
    }
    // Opens the plans page on the repeat tab and waits for the server's list.
    RepeatTaskListPage *openList(const QJsonArray &list, RepeatTaskTabPage **plans = nullptr)
    {
        f->server.reply(kList, listReply(list));
        RepeatTaskTabPage *page = openPlans(1);
        // Set before the checks that may return null, so a caller can still reach the plans page.
        if (plans)
            *plans = page;
        RepeatTaskListPage *tab = page->repeatTaskList();
        if (!tab)
            return nullptr;
        // The load starts after a delay, and until then the indicator is idle. Polling at once
        // would take that idle state for the end of the load.
        QTest::qWait(RepeatTaskListPage::kStartDelayMs + 100);
        if (!QTest::qWaitFor([&] { return !tab->refreshIndicator()->isRefreshing(); }, 5000))
            return nullptr; // the first load never ended
        QTest::qWait(30);
        return tab;
    }
    // Waits for the refresh to begin and then for it to end, since an idle indicator alone does
    // not tell which side of the load it is on. A wait that runs out is not a failure here; the
    // checks of the caller decide.
    RepeatTaskDetailPage *openDetail(const RepeatTask &task)
    {
        auto *page = new RepeatTaskDetailPage(task);
        gotoPage(f->ui.context(), page);
        QTest::qWait(30);
        (void)QTest::qWaitFor([&] { return page->refreshIndicator()->isRefreshing(); }, 5000);
        (void)QTest::qWaitFor([&] { return !page->refreshIndicator()->isRefreshing(); }, 5000);
        QTest::qWait(30);
        return page;
    }
    // The page last put on the navigator. Sheets, menus and dialogs are asked for through f->top()
    // instead.
    QWidget *topPage() const { return f->ui.navigator()->pages().last(); }

private Q_SLOTS:
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup()
    {
        f.reset();
        // Takes away the recorder that theGuideOfTheCurrentTab() installs, so it does not reach
        // the next test. The fixture goes first, so its pages are gone before the opener changes.
        UrlOpener::setInstance(nullptr);
    }

    // The two rows sit on either side of the limit: three tasks have no sort button, four have
    // one.
    void theSortButtonShowsFromFourTasks_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("sortButton");
        QTest::newRow("three") << 3 << false;
        QTest::newRow("four") << 4 << true;
    }
    void theSortButtonShowsFromFourTasks()
    {
        QFETCH(int, count);
        QFETCH(bool, sortButton);
        RepeatTaskListPage *list = openList(tasks(count));
        QVERIFY(list);
        QCOMPARE(list->itemWidgets().size(), count);
        QCOMPARE(bool(list->sortButton()), sortButton);
        // The add button is there with or without the sort button, and the sort button stands to
        // its left.
        QVERIFY(list->addButton()->isVisible());
        if (sortButton) {
            QVERIFY(list->sortButton()->isVisible());
            QVERIFY(list->sortButton()->geometry().right() < list->addButton()->geometry().left());
        }
        QCOMPARE(shownTexts(list->addButton()), QStringList{QStringLiteral("+ 添加")});
        // The tips close the list.
        const QStringList texts = shownTexts(list->scrollArea()->widget());
        // The tips are looked for inside the scrolled widget, so they must scroll with the rows
        // and not be fixed to the page.
        QVERIFY(texts.contains(QStringLiteral("3. 周期记账生成的账单，与手动记录的账单无区别，可以修改、删除；")));
    }

    void theSortMenuOrdersTheListAndRemembersIt()
    {
        // Counts 2, 7, 4, 9 (ids 1 to 4), created in id order.
        QJsonArray list;
        // The counts are chosen so that sorting by them gives an order unlike that of the ids and
        // of the creation times, in either direction.
        const int counts[] = {2, 7, 4, 9};
        for (int i = 0; i < 4; ++i)
            list.append(taskJson(i + 1, 1, counts[i], 0, 30, 0, 1700000000 + i));
        RepeatTaskListPage *page = openList(list);
        QVERIFY(page);
        // The rows keep the order of the reply; sorting them here by creation time, newest first,
        // would have given 4, 3, 2, 1.
        QCOMPARE(shownIds(page), QList<qint64>({1, 2, 3, 4})); // the server's order

        tap(page->sortButton());
        QTest::qWait(30);
        auto *menu = f->top<SortPopupMenu>();
        QVERIFY(menu);
        QCOMPARE(shownTexts(child(menu, "sortPopupMenuHeader")),
                 QStringList({QStringLiteral("排序方式"), QStringLiteral("重复点击可切换顺序或倒序")}));
        QCOMPARE(menu->itemCount(), 4);
        QStringList items;
        // The position in the menu is the sort code: 0 for creation time, 1 for status, 2 for
        // count and 3 for type. The stored setting uses the same codes.
        for (int code = 0; code < 4; ++code)
            items << shownTexts(menu->item(code)).join(u'/');
        QCOMPARE(items, QStringList({QStringLiteral("添加时间"), QStringLiteral("任务状态"), QStringLiteral("执行次数"),
                                     QStringLiteral("账单类型")}));
        // The default: creation time, newest first.
        QVERIFY(menu->item(0)->property("chosen").toBool());
        QVERIFY(child(menu->item(0), "sortArrowDown"));

        // A newly chosen key starts in descending order: counts 9, 7, 4, 2 belong to the ids 4, 2,
        // 3, 1. The tap also closes the menu.
        tap(menu->item(2));
        QTest::qWait(30);
        QVERIFY(!f->top<SortPopupMenu>());
        QCOMPARE(shownIds(page), QList<qint64>({4, 2, 3, 1})); // count, descending
        tap(page->sortButton());
        QTest::qWait(30);
        // The earlier menu is closed, so the pointer has to be fetched again.
        menu = f->top<SortPopupMenu>();
        QVERIFY(child(menu->item(2), "sortArrowDown"));
        // Tapping the key already in use turns the direction round: counts 2, 4, 7, 9 belong to
        // the ids 1, 3, 2, 4.
        tap(menu->item(2));
        QTest::qWait(30);
        QCOMPARE(shownIds(page), QList<qint64>({1, 3, 2, 4})); // count, ascending
        // The sort code, then 1 for ascending; read back below as SortFilter(2, true).
        QCOMPARE(KV::getUserString(RepeatTaskListPresenterImpl::kSortKey), QStringLiteral("2,1"));
        // Both changes of order were made on the device, so the first load is still the one
        // request.
        QCOMPARE(f->server.count(kList), 1);

        // A new start keeps the order.
        f->server.clearRequests();
        // A second page in the same fixture stands for the new start: the stored setting and the
        // saved tasks are still there. The reply scripted here is not asked for, as the count of 0
        // below shows.
        RepeatTaskListPage *again = openList(list);
        QVERIFY(again);
        QCOMPARE(again->presenter()->sortFilter(), SortFilter(2, true));
        QCOMPARE(shownIds(again), QList<qint64>({1, 3, 2, 4})); // the device's rows, fresh enough
        QCOMPARE(f->server.count(kList), 0);
        // A refresh asked for outright goes to the server however fresh the rows are. It is a
        // coroutine, so the test waits for it to finish before reading the request.
        QCoro::waitFor(again->startRefresh());
        // The order is sent as JSON in the form field flts, in the same text form as it is stored.
        QCOMPARE(QJsonDocument::fromJson(f->server.last().formValue(QStringLiteral("flts")).toUtf8()).object(),
                 QJsonObject({{QStringLiteral("sort"), QStringLiteral("2,1")}}));
    }

    void rowsOfEveryStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<QString>("next"); // empty: no line
        // The daily task names the date and weekday of its next run; the other states have none to
        // name.
        QTest::newRow("running") << 1 << "进行中" << QRgb(0xFF25B87A) << "2024-05-21(周二)将再次执行";
        // A suspended task has no line about the next run at all, whereas the three below say that
        // it will not run again.
        QTest::newRow("suspended") << 0 << "已暂停" << QRgb(0xFFFF9138) << "";
        QTest::newRow("finished") << -1 << "已完成" << QRgb(0xFF9E9E9E) << "不再执行";
        QTest::newRow("failed") << -3 << "错误" << QRgb(0xFFEB595E) << "不再执行";
        // A status the app does not know shows -- in the colour of the failed state instead of
        // being left out.
        QTest::newRow("unknown") << 7 << "--" << QRgb(0xFFEB595E) << "不再执行";
    }
    void rowsOfEveryStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, badge);
        QFETCH(QRgb, colour);
        QFETCH(QString, next);
        RepeatTaskListPage *list = openList({taskJson(1, status, 3)});
        QVERIFY(list);
        RepeatTaskItemWidget *row = list->itemWidgets().value(0);
        QVERIFY(row);
        // Trimmed, so that blanks around the text of the badge do not matter.
        QCOMPARE(row->badge()->shownText().trimmed(), badge);
        QCOMPARE(row->badge()->property("badgeColor").value<QColor>().rgba(), colour);
        QCOMPARE(row->ruleLabel()->text(), QStringLiteral("每天 永不结束"));
        // A missing label counts as an empty text, so one column covers both the wording and the
        // absence of the line.
        QCOMPARE(row->nextRunLabel() ? row->nextRunLabel()->text() : QString(), next);
        const QStringList texts = shownTexts(row);
        QVERIFY(texts.contains(QStringLiteral("支出-餐饮")));
        QVERIFY(texts.contains(QStringLiteral("房租")));
        QVERIFY(texts.contains(QStringLiteral("账单金额")));
        QVERIFY(texts.contains(QStringLiteral("执行次数")));
        QVERIFY(texts.contains(QStringLiteral("3")));
    }

    // The colour type is handed to getBillColor(); -1 marks the row without a bracket, where it is
    // not used.
    void theAmountShowsTheFeeOrCoupon_data()
    {
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("fee");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("bracket");
        QTest::addColumn<int>("bracketColourType");
        // The amount is the money plus the size of the fee: 95 + 5 = 100.00. The bracket has the
        // colour of type 0.
        QTest::newRow("fee") << 95.0 << 5.0 << "100.00"
                             << "(手续费5.00)" << 0;
        // A negative fee is a coupon. Its size is added, not its signed value: 95 + 5 = 100.00 and
        // not 90.00. The bracket shows it without the sign, in the colour of type 1.
        QTest::newRow("coupon") << 95.0 << -5.0 << "100.00"
                                << "(优惠5.00)" << 1;
        QTest::newRow("neither") << 95.0 << 0.0 << "95.00"
                                 << "" << -1;
    }
    void theAmountShowsTheFeeOrCoupon()
    {
        QFETCH(double, money);
        QFETCH(double, fee);
        QFETCH(QString, amount);
        QFETCH(QString, bracket);
        QFETCH(int, bracketColourType);
        RepeatTaskListPage *list = openList({taskJson(1, 1, 3, 0, money, fee)});
        QVERIFY(list);
        RepeatTaskItemWidget *row = list->itemWidgets().value(0);
        QVERIFY(row);
        QCOMPARE(row->moneyLabel()->text(), amount);
        // The task is of type 0, and the amount takes the colour of that type whatever the bracket
        // shows.
        QCOMPARE(row->moneyLabel()->palette().color(QPalette::WindowText), getBillColor(0));
        QCOMPARE(row->feeLabel() ? row->feeLabel()->text() : QString(), bracket);
        if (row->feeLabel()) {
            QCOMPARE(row->feeLabel()->palette().color(QPalette::WindowText), getBillColor(bracketColourType));
            // Right after the amount, on the same line.
            QVERIFY(row->feeLabel()->x() >= row->moneyLabel()->geometry().right());
        }
    }

    void switchingTabsKeepsEachList()
    {
        RepeatTaskTabPage *plans = nullptr;
        RepeatTaskListPage *list = openList(tasks(2), &plans);
        QVERIFY(list);
        QCOMPARE(plans->title(), QStringLiteral("周期记账"));
        // A tab's list is made when the tab is first shown, so opening on the repeat tasks leaves
        // the other one null.
        QVERIFY(!plans->installmentList()); // made when first shown
        tap(plans->segmentedControl()->item(0));
        QTest::qWait(30);
        QCOMPARE(plans->currentIndex(), 0);
        QCOMPARE(plans->title(), QStringLiteral("分期管理"));
        QVERIFY(plans->installmentList() && plans->installmentList()->isVisible());
        QVERIFY(!list->isVisible());
        tap(plans->segmentedControl()->item(1));
        QTest::qWait(30);
        // The same object as before: going back shows the old list again, with its rows and
        // without another request.
        QCOMPARE(plans->repeatTaskList(), list);
        QVERIFY(list->isVisible());
        QCOMPARE(list->itemWidgets().size(), 2);
        QCOMPARE(f->server.count(kList), 1);
    }

    void theInstallmentTabComesFirstFromAnInstallmentBill()
    {
        RepeatTaskTabPage *plans = openPlans(0);
        QCOMPARE(plans->initialTab(), 0);
        QCOMPARE(plans->segmentedControl()->selectedIndex(), 0);
        QVERIFY(plans->installmentList() && plans->installmentList()->isVisible());
        QVERIFY(!plans->repeatTaskList());
        // Gives a load of the hidden tab time to show itself, should one start; the count of 0
        // means little without the wait.
        QTest::qWait(400);
        QCOMPARE(f->server.count(kList), 0);
    }

    void theRefreshButtonStopsOnAFailure()
    {
        RepeatTaskTabPage *plans = nullptr;
        RepeatTaskListPage *list = openList(tasks(2), &plans);
        QVERIFY(plans->refreshButton());
        // Replaces the good reply that openList() scripted, so the first load succeeds and the one
        // from the button fails.
        f->server.reply(kList, FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        tap(plans->refreshButton());
        // Checked before the event loop runs again, so the button must start turning within the
        // tap itself.
        QVERIFY(plans->refreshButton()->isRefreshing());
        QTRY_COMPARE(f->server.count(kList), 2);
        QTRY_VERIFY(!plans->refreshButton()->isRefreshing());
        // A failed refresh leaves the rows of the last good load in place, and the message of the
        // server is shown as a toast.
        QCOMPARE(list->itemWidgets().size(), 2);
        QVERIFY(f->toasts().contains(QStringLiteral("服务器忙")));
    }

    void theGuideOfTheCurrentTab()
    {
        auto opener = std::make_unique<RecordingUrlOpener>();
        // The opener is moved away in the next line, so this plain pointer is the way to read what
        // was recorded. It holds until cleanup() replaces the opener.
        RecordingUrlOpener *recording = opener.get();
        UrlOpener::setInstance(std::move(opener));
        RepeatTaskTabPage *plans = nullptr;
        QVERIFY(openList(tasks(1), &plans));
        tap(plans->helpAction());
        QTRY_COMPARE(recording->opened().size(), 1);
        // Just the beginning is compared, which leaves room for parameters after the address.
        QVERIFY(recording->opened().at(0).toString().startsWith(ApiConfigs::getRepeatTaskGuideUrl()));
        // The same help button now has to open the guide of the other tab, so the address depends
        // on the tab at the time of the tap.
        tap(plans->segmentedControl()->item(0));
        QTest::qWait(30);
        tap(plans->helpAction());
        QTRY_COMPARE(recording->opened().size(), 2);
        QVERIFY(recording->opened().at(1).toString().startsWith(ApiConfigs::getInstallmentGuideUrl()));
    }

    void theAddButtonAndARowOpenTheFormTheMenuTheDetail()
    {
        RepeatTaskListPage *list = openList(tasks(2));
        QVERIFY(list);
        tap(list->addButton());
        QTest::qWait(30);
        auto *form = qobject_cast<RepeatTaskSubmitPage *>(topPage());
        QVERIFY(form);
        // Opened from the add button the form has no task; opened from a row it holds the task of
        // that row.
        QVERIFY(!form->task());
        closeRoute(form);
        QTest::qWait(30);

        RepeatTaskItemWidget *row = list->itemWidgets().value(1);
        // A tap on the row itself opens the form, while the menu button inside the same row, used
        // further down, opens the detail. The point is given so that the tap lands near the top.
        tap(row, QPoint(row->width() / 2, 20));
        QTest::qWait(30);
        form = qobject_cast<RepeatTaskSubmitPage *>(topPage());
        QVERIFY(form);
        QCOMPARE(form->task()->taskId.value_or(0), qint64(2));
        closeRoute(form);
        QTest::qWait(30);

        // The detail loads its bills as soon as it opens, so the reply has to be ready before the
        // button is tapped.
        f->server.reply(kPack, listReply({}));
        tap(row->menuButton());
        QTest::qWait(30);
        auto *detail = qobject_cast<RepeatTaskDetailPage *>(topPage());
        QVERIFY(detail);
        QCOMPARE(detail->task().taskId.value_or(0), qint64(2));
    }

    void theFormsChangeEventReadsTheDevice()
    {
        RepeatTaskListPage *list = openList(tasks(2));
        QVERIFY(list);
        RepeatTask added = *RepeatTask::fromJson(taskJson(9, 1, 0));
        // The task is written straight to the device and the event sent by hand, as after a save
        // in the form. The fake server still has two tasks, so a third row can come from the
        // device alone.
        QVERIFY(RepeatTaskDao().insertOrReplace(added));
        eventBus().sendEvent(QString::fromLatin1(Events::repeattaskRefreshLoc));
        QTRY_COMPARE(list->itemWidgets().size(), 3);
        QTRY_VERIFY(!list->refreshIndicator()->isRefreshing());
        // The server's list came within the two hours: the device's rows are enough.
        QCOMPARE(f->server.count(kList), 1);
    }

    void theDetailShowsTheTasksBills()
    {
        RepeatTask task = *RepeatTask::fromJson(taskJson(1, 1, 2));
        // Both bills carry pack 101, that of task 1, and lie exactly one day apart (86400
        // seconds), the newer one first.
        f->server.reply(kPack, listReply({billJson(501, 101, 1716163500, 30), billJson(502, 101, 1716077100, 30)}));
        RepeatTaskDetailPage *page = openDetail(task);
        QCOMPARE(page->bills().bills().size(), 2);
        QCOMPARE(page->headerTitle(), QStringLiteral("账单记录(2条)"));
        QVERIFY(page->listView()->isVisible());
        QVERIFY(!page->emptyHint()->isVisible());
        BillListModel *model = page->listView()->billModel();
        QCOMPARE(model->rowCount(), 4); // header, two bills, the last row
        QCOMPARE(model->groupContent(0).title, QStringLiteral("账单记录(2条)"));
        QVERIFY(model->groupContent(0).total.startsWith(QStringLiteral("支:")));
        // The sum of the two bills, 30 + 30. The start and the end of the text are checked apart,
        // leaving what stands between them open.
        QVERIFY(model->groupContent(0).total.endsWith(QStringLiteral("60.00")));
        // Row 0 is the header, so the first bill is at row 1.
        QCOMPARE(model->billAt(1)->id.value_or(0), qint64(501));
        const RecordedRequest request = f->server.requestsTo(kPack).last();
        // The bills are asked for by the pack of the task and not by its id, with t naming the
        // kind of plan.
        QCOMPARE(request.formValue(QStringLiteral("did")), QStringLiteral("101"));
        QCOMPARE(request.formValue(QStringLiteral("t")), QStringLiteral("repeattask"));
        QCOMPARE(page->appBar()->findChild<QLabel *>()->text(), QStringLiteral("周期记账"));
    }

    // The task's bills act as the month list's: a tap opens the bill, a right click its menu,
    // the arrow keys move from bill to bill, Enter opens and Delete asks to delete; thousands
    // of bills make no widget a bill.
    void theDetailsBillsActAsTheMonthList()
    {
        RepeatTask task = *RepeatTask::fromJson(taskJson(1, 1, 2));
        QJsonArray bills;
        // The bills go back hour by hour, so the order of the reply is also newest first. With the
        // header at row 0, row r shows the id 1000 + r - 1; the numbers below follow from that.
        for (int i = 0; i < 2500; ++i)
            bills.append(billJson(1000 + i, 101, 1716163500 - qint64(i) * 3600, 1 + i % 30));
        f->server.reply(kPack, listReply(bills));
        RepeatTaskDetailPage *page = openDetail(task);
        QTRY_COMPARE(page->bills().bills().size(), 2500);
        BillListView *list = page->listView();
        QCOMPARE(list->billModel()->rowCount(), 2502); // header, bills, the last row
        QVERIFY(BillListChecks::rowText(list, 0).startsWith(QStringLiteral("[账单记录(2500条) 支:")));
        // The rows are drawn by the view. One widget for each of 2500 bills would make the page
        // slow to open and to scroll.
        QVERIFY(page->findChildren<BillItemWidget *>().isEmpty());
        QVERIFY(page->findChildren<BillRowView *>().isEmpty());

        BillListChecks::tapRow(list, 2);
        BillPreviewSheet *preview = nullptr;
        QTRY_VERIFY((preview = f->top<BillPreviewSheet>()));
        // Row 2 is the second bill: 1000 + 2 - 1 = 1001.
        QCOMPARE(preview->bill().id.value_or(0), qint64(1001));
        closeRoute(preview);
        // The sheet has to be gone before the next click, or it would still lie over the list.
        QTRY_VERIFY(!f->topFrame());
        QCOMPARE(BillListChecks::menuAt(list, 3), BillListChecks::billMenu());
        // The right click also makes its row the current one, which is where the arrow key starts
        // from.
        QCOMPARE(list->currentIndex().row(), 3);
        BillListChecks::press(Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 4);
        BillListChecks::press(Qt::Key_Return);
        QTRY_VERIFY((preview = f->top<BillPreviewSheet>()));
        // Down went from row 3 to row 4, and Enter opens the current row: 1000 + 4 - 1 = 1003.
        QCOMPARE(preview->bill().id.value_or(0), qint64(1003));
        closeRoute(preview);
        QTRY_VERIFY(!f->topFrame());
        // Gives the keyboard back to the list after the preview, so that Delete reaches it.
        list->setFocus();
        BillListChecks::press(Qt::Key_Delete);
        QTRY_VERIFY(f->top<PNDialogReact>());
        // Cancelled, so the list stays whole and the row numbers still hold for the last step.
        f->tapTopButton("pnDialogCancel");
        QTRY_VERIFY(!f->topFrame());
        // The last bill, far down the list, comes into view and opens.
        BillListChecks::tapRow(list, 2500);
        QTRY_VERIFY((preview = f->top<BillPreviewSheet>()));
        // Row 2500 holds the last bill, 1000 + 2500 - 1 = 3499; the row after it is the closing
        // one.
        QCOMPARE(preview->bill().id.value_or(0), qint64(3499));
    }

    void theDetailWithoutBillsShowsTheHint()
    {
        // An empty list is a good reply, not an error, so the hint takes the place of the list.
        f->server.reply(kPack, listReply({}));
        RepeatTaskDetailPage *page = openDetail(*RepeatTask::fromJson(taskJson(1, 1, 0)));
        QVERIFY(page->emptyHint()->isVisible());
        QVERIFY(!page->listView()->isVisible());
        QCOMPARE(shownTexts(page->emptyHint()), QStringList{QStringLiteral("暂无账单记录")});
    }

    void theDetailsRefreshButtonStopsOnAFailure()
    {
        f->server.reply(kPack, listReply({billJson(501, 101, 1716163500, 30)}));
        RepeatTaskDetailPage *page = openDetail(*RepeatTask::fromJson(taskJson(1, 1, 1)));
        QVERIFY(page->refreshButton());
        // The first load has already used the good reply; from here the server refuses, and the
        // one bill loaded before has to stay.
        f->server.reply(kPack, FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        tap(page->refreshButton());
        QVERIFY(page->refreshButton()->isRefreshing());
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        QCOMPARE(page->bills().bills().size(), 1);
    }

    void screenshots_data() { addThemedScenes({"plans_repeat", "plans_sort_menu", "detail_bills", "detail_empty"}); }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            f.reset();
            f = std::make_unique<Fixture>(size, dark);
            if (scene.startsWith(u"plans")) {
                // One picture shows the known states and an unknown one, the types 0 to 3, and a
                // fee as well as a coupon. Five tasks are also enough for the sort button, which
                // the menu scene needs.
                QJsonArray list{taskJson(1, 1, 12, 0, 95, 5), taskJson(2, 0, 3, 1, 8000, 0),
                                taskJson(3, -1, 24, 2, 500, 2), taskJson(4, -3, 1, 0, 20, -2),
                                taskJson(5, 9, 0, 3, 1000, 0)};
                RepeatTaskListPage *page = openList(list);
                QVERIFY(page);
                if (scene == u"plans_sort_menu") {
                    tap(page->sortButton());
                    QTest::qWait(60);
                    QVERIFY(f->top<SortPopupMenu>());
                }
            } else {
                QJsonArray bills;
                // In the other scene the array stays empty, and the same reply then leads to the
                // hint.
                if (scene == u"detail_bills") {
                    for (int i = 0; i < 6; ++i)
                        bills.append(billJson(600 + i, 101, 1716163500 - i * 86400, 30));
                }
                // Scripted after the new fixture is made, because the fake server belongs to it
                // and one from before the loop would be lost.
                f->server.reply(kPack, listReply(bills));
                openDetail(*RepeatTask::fromJson(taskJson(1, 1, 6)));
            }
            // Lets the last changes be painted before the window is grabbed.
            QTest::qWait(150);
            const QImage shot = f->ui.window.grab().toImage();
            QVERIFY(!shot.isNull());
            QVERIFY(shot.save(screenshotDir() + QStringLiteral("/plans_%1_%2_%3x%4.png")
                                                    .arg(scene, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                    .arg(size.width())
                                                    .arg(size.height())));
        }
    }
};

// The class is declared in a .cpp file, so the code that moc makes for it has to be included here
// as well.
QTEST_MAIN(TstRepeatTaskListPages)
#include "tst_repeat_task_list_pages.moc"
