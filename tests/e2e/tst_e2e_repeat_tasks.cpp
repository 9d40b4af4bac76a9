// Repeat tasks against the real local server: a task started last month books its past runs,
// which another device of the user sees in its month list; the form suspends, resumes and
// deletes the task, and the bills stay. A device that never saw the tasks lists them on the plans
// page, and a task's detail shows the bills it made.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/account/login_completion.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/category/category_presenter.h"
#include "core/config/configs.h"
#include "core/db/repeat_task_dao.h"
#include "core/network/api/bill_api.h"
#include "core/network/api/repeat_task_api.h"
#include "core/network/parser/installment_parsers.h"
#include "ui/base/base.h"
#include "ui/billview/bill_list_view.h"
#include "ui/cycle/repeat_task_tab_page.h"
#include "ui/cycle/repeattask/repeat_task_detail_page.h"
#include "ui/cycle/repeattask/repeat_task_item_widget.h"
#include "ui/cycle/repeattask/repeat_task_list_page.h"
#include "ui/cycle/repeattask/repeat_task_submit_page.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/refresh_buttons.h"

#include <QJsonArray>
#include <QLabel>

namespace {
// The bills of a month of the default book that the task's pack made, as the server lists them.
QList<Bill> packBills(const QString &uid, const QDate &month, qint64 packId)
{
    const APIResult result =
        QCoro::waitFor(BillAPI::list(uid, -1, month.year(), month.month(), std::nullopt, {}, {}, false));
    const auto *list = result.dataAs<std::shared_ptr<MonthBillList>>();
    QList<Bill> out;
    if (!list || !*list)
        return out;
    for (const Bill &bill : (*list)->dayList.bills()) {
        if (bill.packId == packId)
            out << bill;
    }
    return out;
}
// A daily spending task from the start day at 00:00; the saved task.
std::optional<RepeatTask> saveDailyTask(const E2eUser &user, const Category &category, const QDate &start, double money,
                                        const QString &remark)
{
    RepeatTask task;
    task.userId = user.id();
    task.createInSec = QDateTime::currentSecsSinceEpoch();
    task.type = 0;
    RepeatTaskData data;
    data.start = start.toString(Qt::ISODate);
    RepeatConfig rule;
    rule.type = QStringLiteral("day");
    data.repeat = rule;
    data.cateid = category.id;
    data.category = category;
    data.fromid = -1;
    data.bookid = -1;
    data.money = money;
    data.time = QStringLiteral("00:00");
    data.remark = remark;
    task.data = data;
    const APIResult saved = QCoro::waitFor(RepeatTaskAPI::submit(user.id(), task));
    const auto *bean = saved.dataAs<RepeatTaskSubmitBean>();
    if (saved.ec != 200 || !bean || !bean->task)
        return std::nullopt;
    return bean->task;
}
} // namespace

class TstE2eRepeatTasks : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;
    E2eUser ann;

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(ann.user, ann.token)));
    }
    void cleanup()
    {
        server.reset();
        ui.reset();
    }

    void pastRunsAreBookedAndKept()
    {
        const QList<Category> tree = ManagePresenter().loadList(-1, 0);
        QVERIFY(!tree.isEmpty());
        const QDate today = QDate::currentDate();
        const QDate lastMonth = QDate(today.year(), today.month(), 1).addMonths(-1);

        // Every day from the 1st of last month.
        RepeatTask task;
        task.userId = ann.id();
        task.createInSec = QDateTime::currentSecsSinceEpoch();
        task.type = 0;
        RepeatTaskData data;
        data.start = lastMonth.toString(Qt::ISODate);
        RepeatConfig rule;
        rule.type = QStringLiteral("day");
        data.repeat = rule;
        data.cateid = tree.first().id;
        data.category = tree.first();
        data.fromid = -1;
        data.bookid = -1;
        data.money = 12.5;
        data.time = QStringLiteral("00:00");
        data.remark = QStringLiteral("每日");
        task.data = data;
        const APIResult saved = QCoro::waitFor(RepeatTaskAPI::submit(ann.id(), task));
        QCOMPARE(saved.ec, 200);
        const auto *bean = saved.dataAs<RepeatTaskSubmitBean>();
        QVERIFY(bean && bean->task);
        const qint64 days = lastMonth.daysTo(today) + 1;
        QCOMPARE(bean->bills.value_or(QList<std::optional<Bill>>()).size(), days);
        QCOMPARE(bean->task->count, int(days));
        const qint64 packId = bean->task->packId.value_or(0);
        QVERIFY(packId > 0);

        // Another device of the user lists last month: every day of it.
        QCOMPARE(packBills(ann.id(), lastMonth, packId).size(), lastMonth.daysInMonth());
        QCOMPARE(packBills(ann.id(), lastMonth, packId).first().money.value_or(0), 12.5);

        // The form suspends, resumes and deletes the task; the bills stay.
        QVERIFY(RepeatTaskDao().insertOrReplace(*bean->task));
        auto *page = new RepeatTaskSubmitPage(*bean->task);
        gotoPage(ui->context(), page);
        QTest::qWait(50);
        tap(page->suspendButton());
        QTest::qWait(30);
        tap(child(ui->navigator()->topModal()->widget(), "pnDialogConfirm"));
        QTRY_COMPARE(page->task()->status, 0);
        QTRY_VERIFY(!page->isToggling());
        tap(page->suspendButton());
        QTRY_COMPARE(page->task()->status, 1);
        QTRY_VERIFY(!page->isToggling());
        tap(page->deleteAction());
        QTest::qWait(30);
        tap(child(ui->navigator()->topModal()->widget(), "pnDialogConfirm"));
        QTRY_VERIFY(!ui->navigator()->pages().contains(page));
        QVERIFY(!RepeatTaskDao().findById(*bean->task->taskId));
        QCOMPARE(packBills(ann.id(), lastMonth, packId).size(), lastMonth.daysInMonth());
        QCOMPARE(packBills(ann.id(), today, packId).size(), today.day());
        // A deleted task books nothing more and cannot be toggled.
        const APIResult toggled = QCoro::waitFor(RepeatTaskAPI::toggle(ann.id(), *bean->task->taskId));
        QCOMPARE(toggled.ec, 404);
    }

    void theSavedTasksAreListedWithTheirBills()
    {
        const QList<Category> tree = ManagePresenter().loadList(-1, 0);
        QVERIFY(!tree.isEmpty());
        const QDate today = QDate::currentDate();
        // Saved elsewhere: one task from four days ago, one from today.
        const std::optional<RepeatTask> older =
            saveDailyTask(ann, tree.first(), today.addDays(-3), 12.5, QStringLiteral("早餐"));
        const std::optional<RepeatTask> newer = saveDailyTask(ann, tree.first(), today, 40, QStringLiteral("停车"));
        QVERIFY(older && newer);
        QVERIFY(RepeatTaskDao().listAll().isEmpty());

        auto *plans = new RepeatTaskTabPage(1);
        gotoPage(ui->context(), plans);
        RepeatTaskListPage *list = plans->repeatTaskList();
        QVERIFY(list);
        QTRY_COMPARE(list->itemWidgets().size(), 2);
        QTRY_VERIFY(!list->refreshIndicator()->isRefreshing());
        QList<qint64> ids;
        for (RepeatTaskItemWidget *item : list->itemWidgets())
            ids << item->task().taskId.value_or(0);
        // Newest first, as the table keeps them now.
        QCOMPARE(ids, QList<qint64>({*newer->taskId, *older->taskId}));
        QCOMPARE(RepeatTaskDao().listAll().size(), 2);
        RepeatTaskItemWidget *olderRow = list->itemWidgets().at(1);
        QCOMPARE(olderRow->moneyLabel()->text(), QStringLiteral("12.50"));
        QCOMPARE(olderRow->task().count.value_or(0), 4);

        tap(olderRow->menuButton());
        QTest::qWait(30);
        auto *detail = qobject_cast<RepeatTaskDetailPage *>(ui->navigator()->pages().last());
        QVERIFY(detail);
        QTRY_COMPARE(detail->bills().bills().size(), 4);
        QTRY_VERIFY(!detail->refreshIndicator()->isRefreshing());
        QCOMPARE(detail->headerTitle(), QStringLiteral("账单记录(4条)"));
        for (const Bill &bill : detail->bills().bills()) {
            QCOMPARE(bill.packId, older->packId.value_or(0));
            QCOMPARE(bill.remark.value_or(QString()), QStringLiteral("早餐"));
        }
        QCOMPARE(detail->bills().bills().first().time.value_or(0), QDateTime(today, QTime(0, 0)).toSecsSinceEpoch());
    }
};

QTEST_MAIN(TstE2eRepeatTasks)
#include "tst_e2e_repeat_tasks.moc"
