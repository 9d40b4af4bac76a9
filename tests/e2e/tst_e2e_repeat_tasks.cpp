// Repeat tasks against the real local server: a task started last month books its past runs,
// which another device of the user sees in its month list; the form suspends, resumes and
// deletes the task, and the bills stay.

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
#include "ui/cycle/repeattask/repeat_task_submit_page.h"
#include "ui/widget/pn_buttons.h"

#include <QJsonArray>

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
};

QTEST_MAIN(TstE2eRepeatTasks)
#include "tst_e2e_repeat_tasks.moc"
