// The repeat-task form driven as a person does, against a fake server: the save checks in
// their order, the choosers, amounts and hints, saving, suspending and resuming, deleting, and
// replies that come after the page closed.

#include "repeat_page_fixture.h"

#include "core/db/bill_dao.h"
#include "core/db/repeat_task_dao.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/cycle/repeattask/repeat_task_repeat_picker.h"
#include "ui/cycle/widget/bill_money_input_dialog.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"

using namespace RepeatPage;

namespace {
// Builds one bill as the server would send it: a type 2 bill from account 1 to account 2 in book
// -1. The id decides which local row it meets, and the pack id ties it to the task that
// savedReply() numbers 77. The time 1716167100 is 2024-05-20 01:05 UTC, or 09:05 at UTC+8.
QJsonObject serverBill(qint64 id, double money, qint64 packId)
{
    return {{QStringLiteral("id"), id},        {QStringLiteral("userid"), QStringLiteral("u1")},
            {QStringLiteral("bookid"), -1},    {QStringLiteral("type"), 2},
            {QStringLiteral("money"), money},  {QStringLiteral("time"), 1716167100},
            {QStringLiteral("status"), 1},     {QStringLiteral("fromid"), 1},
            {QStringLiteral("targetid"), 2},   {QStringLiteral("packid"), packId},
            {QStringLiteral("platform"), 120}, {QStringLiteral("extra"), QJsonObject{{QStringLiteral("transfee"), 1}}}};
}

// The server's answer to a save: the task it was sent with an id, and the bills.
FakeReply savedReply(const RecordedRequest &request, const QJsonArray &bills)
{
    // Starting from the JSON the page itself sent means that whatever the form got wrong comes
    // back and would be stored as well. The inserts below overwrite keys of the same name, so a
    // new task gains id 555 here and an edited one keeps it.
    QJsonObject task = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
    task.insert(QStringLiteral("id"), 555);
    task.insert(QStringLiteral("packid"), 77);
    task.insert(QStringLiteral("status"), 1);
    // The count follows the bills handed in, so an answer with two bills says 2 and one without
    // bills says 0.
    task.insert(QStringLiteral("count"), bills.size());
    return FakeReply::envelope({{QStringLiteral("task"), task}, {QStringLiteral("bills"), bills}});
}

// A task as it would already be on the device, for tests that open the form to edit. It uses the
// same id 555 and pack id 77 as savedReply(), so a save replaces the task instead of adding
// another. The status is left to the caller, because the suspend button acts on it: 1 runs, 0 is
// suspended, -1 is finished.
RepeatTask storedTask(int type, int status)
{
    RepeatTask task;
    task.taskId = 555;
    task.userId = QStringLiteral("u1");
    task.createInSec = 1700000000;
    task.type = type;
    task.status = status;
    task.count = 3;
    task.packId = 77;
    RepeatTaskData d;
    // Earlier than the day the tests run on, 2024-05-20, so the start picker has to cope with a
    // date that has already passed.
    d.start = QStringLiteral("2024-05-01");
    RepeatConfig rule;
    rule.type = QStringLiteral("week");
    // Weekdays count from Monday as 1, so this rule is shown as 每周(周一,周三).
    rule.value = QJsonArray{1, 3};
    d.repeat = rule;
    d.bookid = -1;
    d.fromid = 1;
    // The amount entered is money plus fee, and the sign of the fee tells its kind. The transfer
    // moves 100 with a charge of 1, so 101 leaves the account. The spending has a coupon of 1
    // stored as -1, so an entered 100 becomes 99.
    if (type == 2) {
        d.targetid = 2;
        d.money = 100;
        d.fee = 1;
    } else {
        d.cateid = 11;
        d.category = cat(11, QStringLiteral("餐饮"), 0, -1);
        d.money = 99;
        d.fee = -1;
    }
    // Left without leading zeros on purpose: the form has to show and send it as 08:05.
    d.time = QStringLiteral("8:5");
    d.remark = QStringLiteral("房租");
    task.data = d;
    return task;
}
} // namespace

// Each test works on its own Fixture, which holds the window, the navigator, the fake server and
// the recorded toasts and events. The usual course is to give the server its answer, open the
// page, tap through the choosers with the helpers below, then check the request, the database and
// the events. Replies arrive through the event loop, so what must happen is awaited with QTRY
// macros, and what must not happen is checked after a fixed wait.
class TstRepeatTaskSubmitPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> f;

    // Start today, a rule of the 1st of the month.
    void chooseSchedule(RepeatTaskSubmitPage *page)
    {
        // The picker is confirmed without touching it, so the start becomes its preset day,
        // 2024-05-20. A QVERIFY that fails in a helper like this one marks the test as failed but
        // returns from the helper alone; the calling test runs on.
        f->tapRow(page, "repeatStartRow");
        auto *picker = f->top<DatePickerWidget>();
        QVERIFY(picker);
        tap(picker->confirmButton());
        // Lets the picker close before the next row is tapped; otherwise the tap or the following
        // top() could meet the old sheet.
        QTest::qWait(30);
        f->tapRow(page, "repeatRuleRow");
        auto *rule = f->top<RepeatTaskRepeatPicker>();
        QVERIFY(rule);
        // No kind of rule is picked first, so the chip belongs to the preset one, and the row then
        // reads 每月(1).
        tap(rule->valueChip(QStringLiteral("1")));
        tap(rule->confirmButton());
        QTest::qWait(30);
    }
    void chooseBook(RepeatTaskSubmitPage *page, const QString &name)
    {
        f->tapRow(page, "repeatBookRow");
        QVERIFY(f->tapSheetRow(name));
    }
    // Spending, income and reimbursement lead on to a second sheet for the category. Transfers and
    // repayments end after the first, so their callers leave the category empty and nothing more
    // is tapped. A book must have been chosen before, or the row shows a toast instead of the
    // sheet.
    void chooseType(RepeatTaskSubmitPage *page, const QString &type, const QString &category = QString())
    {
        f->tapRow(page, "repeatTypeRow");
        QVERIFY(f->tapSheetRow(type));
        if (!category.isEmpty())
            QVERIFY(f->tapSheetRow(category));
    }
    void chooseAccount(RepeatTaskSubmitPage *page, const char *row, const QString &name)
    {
        f->tapRow(page, row);
        QVERIFY(f->tapSheetRow(name));
    }
    // The total is what the person types, before the page splits it into money and fee. An empty
    // coupon or fee leaves that field untouched, which is not the same as typing a zero.
    void enterMoney(RepeatTaskSubmitPage *page, const QString &total, const QString &coupon, const QString &fee)
    {
        f->tapRow(page, "repeatMoneyRow");
        auto *dialog = f->top<BillMoneyInputDialog>();
        QVERIFY(dialog);
        const auto type = [](PNTextField *field, const QString &text) {
            // The key clicks go to the field as typing would, so its own input handling runs,
            // which setText() would pass by.
            field->setFocus();
            QTest::keyClicks(field, text);
        };
        type(dialog->totalField(), total);
        if (!coupon.isEmpty())
            type(dialog->couponField(), coupon);
        if (!fee.isEmpty())
            type(dialog->feeField(), fee);
        tap(dialog->confirmButton());
        QTest::qWait(30);
    }
    // Reads the data part of the latest save out of the server's record, so it still works once
    // the page is gone. At least one save must have reached the server before, because last()
    // needs a non-empty list.
    QJsonObject sentData() const
    {
        const QJsonObject task = QJsonDocument::fromJson(f->server.requestsTo(QStringLiteral("repeat_task/submit"))
                                                             .last()
                                                             .formValue(QStringLiteral("v"))
                                                             .toUtf8())
                                     .object();
        return task.value(QStringLiteral("data")).toObject();
    }
    // Looks the pointer up in the navigator's list and does not call the page, so it can be asked
    // after the page has closed.
    bool pageOpen(RepeatTaskSubmitPage *page) const { return f->ui.navigator()->pages().contains(page); }

private Q_SLOTS:
    // Qt Test runs this before every test function and again for each data row, so no toast,
    // request or stored row carries over from one to the next.
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    // Fills the form step by step and saves after each step, so that each toast shows which check
    // comes next. With nothing filled in it is the start date; with start and rule set it is the
    // type, although book, account and amount are missing too.
    void saveChecksInOrder()
    {
        RepeatTaskSubmitPage *page = f->open();
        QCOMPARE(page->rowValue("repeatStartRow"), QStringLiteral("请选择"));
        QCOMPARE(page->rowValue("repeatEndRow"), QStringLiteral("永不结束"));
        QCOMPARE(page->rowValue("repeatFromRow"), QStringLiteral("请选择"));
        // A new form has no task behind it, so there is nothing to suspend or delete and neither
        // control is made.
        QVERIFY(!page->suspendButton());
        QVERIFY(!page->deleteAction());
        tap(page->saveButton());
        QTest::qWait(20);
        QCOMPARE(f->toasts(), QStringList{QStringLiteral("请选择开始日期")});
        chooseSchedule(page);
        QCOMPARE(page->rowValue("repeatStartRow"), QStringLiteral("2024-05-20"));
        QCOMPARE(page->rowValue("repeatRuleRow"), QStringLiteral("每月(1)"));
        // Toasts pile up in the list, so the first one has to go before the second save can be
        // compared with a list of one.
        f->ui.env.toasts().clear();
        tap(page->saveButton());
        QTest::qWait(20);
        QCOMPARE(f->toasts(), QStringList{QStringLiteral("请选择账单类型")});
        // The checks run before anything is sent: two refused saves leave the server without a
        // request.
        QCOMPARE(f->server.requests().size(), 0);
        QVERIFY(pageOpen(page));
    }

    // Fills the gap that saveChecksInOrder() skips by setting start and rule together: with a
    // start alone, the rule is what the save asks for.
    void ruleAfterStart()
    {
        RepeatTaskSubmitPage *page = f->open();
        f->tapRow(page, "repeatStartRow");
        tap(f->top<DatePickerWidget>()->confirmButton());
        QTest::qWait(30);
        tap(page->saveButton());
        QTest::qWait(20);
        QCOMPARE(f->toasts(), QStringList{QStringLiteral("请选择重复周期")});
        QCOMPARE(f->server.requests().size(), 0);
    }

    void typeNeedsABook()
    {
        RepeatTaskSubmitPage *page = f->open();
        f->tapRow(page, "repeatTypeRow");
        QCOMPARE(f->toasts(), QStringList{QStringLiteral("请先选择账本")});
        // The toast takes the place of the sheet. Categories belong to a book, so there is nothing
        // to offer until one is chosen.
        QVERIFY(!f->topFrame());
    }

    // The two kinds that move money between accounts have a receiving row and name the first
    // account 转出账户; the other three have one account row, whose title depends on whether money
    // goes out or comes in.
    void accountTitlesByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("receivingRow");
        QTest::newRow("spending") << "支出"
                                  << "餐饮"
                                  << "扣款账户" << false;
        QTest::newRow("income") << "收入"
                                << "工资"
                                << "入账账户" << false;
        QTest::newRow("reimbursement") << "报销"
                                       << "交通"
                                       << "扣款账户" << false;
        QTest::newRow("transfer") << "转账"
                                  << ""
                                  << "转出账户" << true;
        QTest::newRow("repayment") << "信用卡还款"
                                   << ""
                                   << "转出账户" << true;
    }
    void accountTitlesByType()
    {
        QFETCH(QString, type);
        QFETCH(QString, category);
        QFETCH(QString, title);
        QFETCH(bool, receivingRow);
        RepeatTaskSubmitPage *page = f->open();
        chooseBook(page, QStringLiteral("默认账本"));
        QCOMPARE(page->rowValue("repeatBookRow"), QStringLiteral("默认账本"));
        chooseType(page, type, category);
        QVERIFY(shownTexts(page->row("repeatFromRow")).contains(title));
        // Tests both directions at once: the row must exist for a transfer or repayment and must
        // be absent, not just hidden, for the rest.
        QCOMPARE(page->row("repeatToRow") != nullptr, receivingRow);
        if (receivingRow)
            QVERIFY(shownTexts(page->row("repeatToRow")).contains(QStringLiteral("转入账户")));
        f->tapRow(page, "repeatFromRow");
        // The sheet must carry the same title as its row, so a title changed in one place alone
        // fails here.
        auto *sheet = f->top<AbsListSheetBase>();
        QVERIFY(sheet);
        QVERIFY(shownTexts(sheet).contains(title));
    }

    void sameAccountOnBothRowsIsRefused()
    {
        RepeatTaskSubmitPage *page = f->open();
        chooseBook(page, QStringLiteral("默认账本"));
        chooseType(page, QStringLiteral("转账"));
        QCOMPARE(page->rowValue("repeatTypeRow"), QStringLiteral("转账"));
        chooseAccount(page, "repeatFromRow", QStringLiteral("现金"));
        chooseAccount(page, "repeatToRow", QStringLiteral("现金"));
        // The second choice is the one refused: the receiving row stays empty and the paying row
        // keeps 现金, so the person has just one of them to choose again.
        QCOMPARE(f->toasts(), QStringList{QStringLiteral("转入转出账户不能相同")});
        QCOMPARE(page->rowValue("repeatToRow"), QStringLiteral("请选择"));
        QCOMPARE(page->rowValue("repeatFromRow"), QStringLiteral("现金"));
        chooseSchedule(page);
        f->ui.env.toasts().clear();
        tap(page->saveButton());
        QTest::qWait(20);
        // The refused account counts as missing at the save. No amount was entered either, yet the
        // account is what the toast asks for, so that check comes first.
        QCOMPARE(f->toasts(), QStringList{QStringLiteral("请选择资产账户信息")});
        QCOMPARE(f->server.requests().size(), 0);
    }

    // Follows a transfer from the form to the database. Of the 101 entered, 1 is the charge: 101
    // leaves 现金, 100 reaches 银行卡, and the request carries money 100 and fee 1. The answer brings
    // two bills, one of them with the id of a local row that must survive.
    void transferWithAFeeSavesAndStores()
    {
        f->server.handle(QStringLiteral("repeat_task/submit"), [](const RecordedRequest &request) {
            return savedReply(request, {serverBill(9001, 100, 77), serverBill(9002, 100, 77)});
        });
        RepeatTaskSubmitPage *page = f->open();
        chooseSchedule(page);
        chooseBook(page, QStringLiteral("默认账本"));
        chooseType(page, QStringLiteral("转账"));
        chooseAccount(page, "repeatFromRow", QStringLiteral("现金"));
        chooseAccount(page, "repeatToRow", QStringLiteral("银行卡"));
        enterMoney(page, QStringLiteral("101"), QString(), QStringLiteral("1"));
        QCOMPARE(page->rowValue("repeatMoneyRow"), QStringLiteral("¥101.00"));
        QCOMPARE(page->rowValue("repeatFromRow"), QStringLiteral("现金(-¥101.00)"));
        QCOMPARE(page->rowValue("repeatToRow"), QStringLiteral("银行卡(+¥100.00)"));
        QCOMPARE(child<QLabel>(page, "repeatMoneyHint")->text(),
                 QStringLiteral("手续费 ¥1.00，实际转出 ¥101.00，转入 ¥100.00"));
        page->remarkField()->setFocus();
        // The spaces around the word are there to be trimmed; the request has to say "rent".
        QTest::keyClicks(page->remarkField(), QStringLiteral(" rent "));
        // A row of the device that waits for upload stays as it is.
        Bill pending;
        // Takes the id of the second bill in the answer, so storing that answer runs into this
        // row. Its type, amount and remark all differ from the server's bill, which makes an
        // overwrite easy to see.
        pending.id = 9002;
        pending.userid = QStringLiteral("u1");
        pending.bookId = -1;
        pending.type = 0;
        pending.money = 5;
        pending.time = 1716167100;
        pending.status = 2;
        pending.remark = QStringLiteral("本机");
        QVERIFY(BillDao().insert(pending));

        tap(page->saveButton());
        QTRY_COMPARE(f->server.count(QStringLiteral("repeat_task/submit")), 1);
        const RecordedRequest request = f->server.requestsTo(QStringLiteral("repeat_task/submit")).first();
        QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        const QJsonObject data = sentData();
        QCOMPARE(data.value(QStringLiteral("money")).toDouble(), 100.0);
        QCOMPARE(data.value(QStringLiteral("fee")).toDouble(), 1.0);
        QCOMPARE(data.value(QStringLiteral("fromid")).toInteger(), 1);
        QCOMPARE(data.value(QStringLiteral("targetid")).toInteger(), 2);
        QCOMPARE(data.value(QStringLiteral("start")).toString(), QStringLiteral("2024-05-20"));
        QCOMPARE(data.value(QStringLiteral("time")).toString(), QStringLiteral("09:05"));
        QCOMPARE(data.value(QStringLiteral("remark")).toString(), QStringLiteral("rent"));
        QCOMPARE(data.value(QStringLiteral("bookid")).toInteger(), -1);
        // isNull() is true for a JSON null but not for a key that is absent, so "end" and "images"
        // have to be sent as null and may not be left out.
        QVERIFY(data.value(QStringLiteral("end")).isNull());
        QVERIFY(data.value(QStringLiteral("images")).isNull());
        QTRY_VERIFY(!pageOpen(page));
        const std::optional<RepeatTask> stored = RepeatTaskDao().findById(555);
        QVERIFY(stored);
        // The pack id comes from the answer, as the form had none, so this shows that the server's
        // task was stored and not the one that was sent.
        QCOMPARE(stored->packId, 77);
        // Two rows, not three: 9001 is new, and 9002 meets the waiting row, which keeps its own
        // remark and status.
        QCOMPARE(BillDao().listAll().size(), 2);
        QCOMPARE(BillDao().findById(9002)->remark, QStringLiteral("本机"));
        QCOMPARE(BillDao().findById(9002)->status, 2);
        QCOMPARE(BillDao().findById(9001)->money, 100.0);
        // Bills in the answer change balances and the bill list, so those two are told to refresh
        // as well as the task list. The whole list is compared, so an additional or repeated event
        // fails too.
        QCOMPARE(f->events,
                 (QStringList{QStringLiteral("asset.refresh_force"), QStringLiteral("bill.main_refresh_local"),
                              QStringLiteral("repeattask_refresh_loc")}));
        QCOMPARE(f->server.requests().size(), 1);
    }

    // The counterpart with a coupon: 100 entered less 1 gives 99 paid, sent as money 99 and fee
    // -1. The answer has no bills, as when the first run is still to come.
    void spendingWithACouponAndNoBills()
    {
        f->server.handle(QStringLiteral("repeat_task/submit"),
                         [](const RecordedRequest &request) { return savedReply(request, {}); });
        RepeatTaskSubmitPage *page = f->open();
        chooseSchedule(page);
        chooseBook(page, QStringLiteral("默认账本"));
        chooseType(page, QStringLiteral("支出"), QStringLiteral("餐饮"));
        QCOMPARE(page->rowValue("repeatTypeRow"), QStringLiteral("支出-餐饮"));
        chooseAccount(page, "repeatFromRow", QStringLiteral("现金"));
        enterMoney(page, QStringLiteral("100"), QStringLiteral("1"), QString());
        QCOMPARE(page->rowValue("repeatFromRow"), QStringLiteral("现金(-¥99.00)"));
        QCOMPARE(child<QLabel>(page, "repeatMoneyHint")->text(), QStringLiteral("优惠 ¥1.00，实际支出 ¥99.00"));
        tap(page->saveButton());
        QTRY_VERIFY(!pageOpen(page));
        const QJsonObject data = sentData();
        QCOMPARE(data.value(QStringLiteral("money")).toDouble(), 99.0);
        QCOMPARE(data.value(QStringLiteral("fee")).toDouble(), -1.0);
        QCOMPARE(data.value(QStringLiteral("cateid")).toInteger(), 11);
        QCOMPARE(data.value(QStringLiteral("category")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("餐饮"));
        // Without bills no balance or bill has changed, so the task list is the one thing told to
        // refresh.
        QCOMPARE(f->events, QStringList{QStringLiteral("repeattask_refresh_loc")});
        QVERIFY(BillDao().listAll().isEmpty());
    }

    // One signed number holds both kinds, so dropping a charge must not take a coupon with it. A
    // charge of 1 is stored as 1 and becomes 0 on the switch; a coupon of 2 is stored as -2 and
    // stays.
    void switchingTransferToSpendingDropsTheFee_data()
    {
        QTest::addColumn<QString>("coupon");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<double>("feeAfter");
        QTest::newRow("a fee goes") << ""
                                    << "1" << 0.0;
        QTest::newRow("a coupon stays") << "2"
                                        << "" << -2.0;
    }
    void switchingTransferToSpendingDropsTheFee()
    {
        QFETCH(QString, coupon);
        QFETCH(QString, fee);
        QFETCH(double, feeAfter);
        RepeatTaskSubmitPage *page = f->open();
        chooseBook(page, QStringLiteral("默认账本"));
        chooseType(page, QStringLiteral("转账"));
        chooseAccount(page, "repeatToRow", QStringLiteral("银行卡"));
        enterMoney(page, QStringLiteral("100"), coupon, fee);
        chooseType(page, QStringLiteral("支出"), QStringLiteral("餐饮"));
        QCOMPARE(page->form().fee, feeAfter);
        // The receiving account has to leave the form's data along with its row, or a hidden value
        // could still be sent with a spending.
        QVERIFY(!page->form().toAsset);
        QVERIFY(!page->row("repeatToRow"));
    }

    // Changing the book leaves the category as it was, and the row still shows it; the mismatch
    // comes up at the save. Account and amount are missing here as well, so this check runs before
    // theirs.
    void aCategoryOfAnotherBook()
    {
        RepeatTaskSubmitPage *page = f->open();
        chooseSchedule(page);
        chooseBook(page, QStringLiteral("默认账本"));
        chooseType(page, QStringLiteral("支出"), QStringLiteral("餐饮"));
        chooseBook(page, QStringLiteral("旅行"));
        QCOMPARE(page->rowValue("repeatTypeRow"), QStringLiteral("支出-餐饮"));
        tap(page->saveButton());
        QTest::qWait(20);
        QCOMPARE(f->toasts(), QStringList{QStringLiteral("账本和分类不匹配")});
        QCOMPARE(f->server.requests().size(), 0);
    }

    void endChoices()
    {
        RepeatTaskSubmitPage *page = f->open();
        f->tapRow(page, "repeatEndRow");
        QVERIFY(f->tapSheetRow(QStringLiteral("设置执行次数")));
        // Called directly while the dialog is open, because this way both a zero and a text that
        // is no number reach the page. Each is refused with the same toast and leaves the end at
        // 永不结束.
        page->onEndCountEntered(QStringLiteral("0"));
        page->onEndCountEntered(QStringLiteral("abc"));
        QCOMPARE(f->toasts(), (QStringList{QStringLiteral("请输入结束次数"), QStringLiteral("请输入结束次数")}));
        QCOMPARE(page->rowValue("repeatEndRow"), QStringLiteral("永不结束"));
        // Through the dialog as a person types it.
        auto *field = f->topFrame()->findChild<PNTextField *>();
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("12"));
        f->tapTopButton("pnDialogConfirm");
        QCOMPARE(page->rowValue("repeatEndRow"), QStringLiteral("执行 12 次后结束"));
        f->tapRow(page, "repeatEndRow");
        QVERIFY(f->tapSheetRow(QStringLiteral("设置结束日期")));
        tap(f->top<DatePickerWidget>()->confirmButton());
        QTest::qWait(30);
        // The date takes the place of the count of 12: a task ends in one way at a time, and the
        // last choice wins. The end day itself still counts, which the row has to say.
        QCOMPARE(page->rowValue("repeatEndRow"), QStringLiteral("在 2024-05-20 日后结束"));
        QVERIFY(shownTexts(page->row("repeatEndRow")).contains(QStringLiteral("包含当天")));
        f->tapRow(page, "repeatEndRow");
        QVERIFY(f->tapSheetRow(QStringLiteral("永不结束")));
        QCOMPARE(page->rowValue("repeatEndRow"), QStringLiteral("永不结束"));
    }

    void anEditedTaskShowsAndSendsItsValues()
    {
        // Set before the page is opened, so that the form is built with the switch already on.
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 1);
        f->server.handle(QStringLiteral("repeat_task/submit"),
                         [](const RecordedRequest &request) { return savedReply(request, {}); });
        RepeatTaskSubmitPage *page = f->open(storedTask(0, 1));
        QCOMPARE(page->rowValue("repeatStartRow"), QStringLiteral("2024-05-01"));
        QCOMPARE(page->rowValue("repeatRuleRow"), QStringLiteral("每周(周一,周三)"));
        QCOMPARE(page->rowValue("repeatTimeRow"), QStringLiteral("08:05"));
        QCOMPARE(page->rowValue("repeatMoneyRow"), QStringLiteral("¥100.00"));
        QCOMPARE(page->rowValue("repeatTypeRow"), QStringLiteral("支出-餐饮"));
        QCOMPARE(page->remarkField()->text(), QStringLiteral("房租"));
        // Values held by the task itself show at once, but it knows its book and account just by
        // id. Their names come with the delayed load, so this line has to run before that load and
        // the next ones after it.
        QCOMPARE(page->rowValue("repeatBookRow"), QStringLiteral("请选择"));
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(page->rowValue("repeatBookRow"), QStringLiteral("默认账本"));
        QCOMPARE(page->rowValue("repeatFromRow"), QStringLiteral("现金(-¥99.00)"));
        QCOMPARE(page->suspendButton()->findChild<QLabel *>()->text(), QStringLiteral("暂停"));
        // The start picker opens inside its range.
        f->tapRow(page, "repeatStartRow");
        // The task starts on 2024-05-01, which lies before the range, so the picker opens on
        // 2024-05-20 instead. Escape leaves it without a choice, and the save below must still
        // send the old start.
        QCOMPARE(f->top<DatePickerWidget>()->selection().date(), QDate(2024, 5, 20));
        QTest::keyClick(f->topFrame(), Qt::Key_Escape);
        QTest::qWait(30);
        tap(page->saveButton());
        QTRY_VERIFY(!pageOpen(page));
        const QJsonObject sent =
            QJsonDocument::fromJson(f->server.last().formValue(QStringLiteral("v")).toUtf8()).object();
        // The id goes along with an edit, which lets the server tell it from a new task. Money and
        // fee go back as 99 and -1, so showing the total of 100 has not altered them.
        QCOMPARE(sent.value(QStringLiteral("id")).toInteger(), 555);
        const QJsonObject data = sent.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("time")).toString(), QStringLiteral("08:05"));
        QCOMPARE(data.value(QStringLiteral("start")).toString(), QStringLiteral("2024-05-01"));
        QCOMPARE(data.value(QStringLiteral("money")).toDouble(), 99.0);
        QCOMPARE(data.value(QStringLiteral("fee")).toDouble(), -1.0);
    }

    // The image row opens and closes the panel; a save sends the keys of the images in the
    // store, in order, without those still waiting or uploading.
    void imagesOfTheTask()
    {
        f->server.handle(QStringLiteral("repeat_task/submit"),
                         [](const RecordedRequest &request) { return savedReply(request, {}); });
        RepeatTask task = storedTask(0, 1);
        task.data->images = QStringList{QStringLiteral("k1"), QStringLiteral("k2")};
        RepeatTaskSubmitPage *page = f->open(task);
        // The panel already holds the task's images while it is closed, so the row can show their
        // number without being opened.
        QVERIFY(!page->imagePanel()->isVisible());
        QCOMPARE(page->imagePanel()->items().size(), 2);
        QVERIFY(shownTexts(page->imageRow()).contains(QStringLiteral("账单图片")));
        QVERIFY(shownTexts(page->imageRow()).join(QString()).contains(QStringLiteral("2")));
        tap(page->imageRow());
        QTest::qWait(30);
        QVERIFY(page->isImagePanelOpen());
        QVERIFY(page->imagePanel()->isVisible());
        auto waiting = FileItem::picked(QStringLiteral("/tmp/not-uploaded.jpg"));
        waiting->status = FileItem::Uploading;
        // Put straight into the panel's list to stand for a save tapped in the middle of an
        // upload. The save does not wait for it, and its path does not reach the request.
        page->imagePanel()->state().mutableItems().append(waiting);
        tap(page->saveButton());
        QTRY_VERIFY(!pageOpen(page));
        QCOMPARE(sentData().value(QStringLiteral("images")).toArray(),
                 (QJsonArray{QStringLiteral("k1"), QStringLiteral("k2")}));
    }

    void aTaskWithoutImagesSendsNone()
    {
        f->server.handle(QStringLiteral("repeat_task/submit"),
                         [](const RecordedRequest &request) { return savedReply(request, {}); });
        RepeatTaskSubmitPage *page = f->open(storedTask(0, 1));
        QVERIFY(page->imagePanel()->items().isEmpty());
        tap(page->imageRow());
        QTest::qWait(30);
        tap(page->imageRow());
        QTest::qWait(30);
        QVERIFY(!page->imagePanel()->isVisible());
        tap(page->saveButton());
        QTRY_VERIFY(!pageOpen(page));
        // No images means null here, not an empty array, for which isNull() would be false.
        // Opening and closing the panel must not change that.
        QVERIFY(sentData().value(QStringLiteral("images")).isNull());
    }

    void aDelayedLoadAfterClosingChangesNothing()
    {
        RepeatTaskSubmitPage *page = f->open(storedTask(0, 1));
        // The page may be deleted by the pop, and then the guard turns null. Either outcome
        // passes: a page that is gone, or one still alive that has not loaded after its delay has
        // run out.
        QPointer<RepeatTaskSubmitPage> guard(page);
        f->ui.navigator()->pop();
        QTest::qWait(RepeatTaskSubmitPage::kLoadDelayMs + 100);
        QVERIFY(!guard || !guard->isLoaded());
    }

    // Goes from running to suspended and back. Just the first direction stops future bills, so it
    // alone is confirmed, and nothing is sent before the answer to that question.
    void suspendAsksOnlyWhenRunning()
    {
        QJsonArray bills{serverBill(9003, 100, 77)};
        f->server.reply(QStringLiteral("repeat_task/toggle"), FakeReply::envelope({{QStringLiteral("bills"), bills}}));
        RepeatTaskSubmitPage *page = f->open(storedTask(2, 1));
        tap(page->suspendButton());
        QTest::qWait(30);
        QCOMPARE(child<QLabel>(f->topFrame(), "pnDialogMessage")->text(),
                 QStringLiteral("周期任务暂停后，将不会自动执行，除非再次手动开启，确定要暂停吗？"));
        QCOMPARE(f->server.requests().size(), 0);
        f->tapTopButton("pnDialogConfirm");
        QTRY_VERIFY(!page->isToggling());
        QCOMPARE(f->server.count(QStringLiteral("repeat_task/toggle")), 1);
        QCOMPARE(f->server.last().formValue(QStringLiteral("did")), QStringLiteral("555"));
        // The reply carries bills but no status, so the page works out the new one itself: 1
        // becomes 0 here and 0 becomes 1 further down. The test never stored the task, so finding
        // it in the database shows that the whole task is written.
        QCOMPARE(page->task()->status, 0);
        QCOMPARE(RepeatTaskDao().findById(555)->status, 0);
        QCOMPARE(BillDao().listAll().size(), 1);
        QCOMPARE(f->events,
                 (QStringList{QStringLiteral("asset.refresh_force"), QStringLiteral("bill.main_refresh_local"),
                              QStringLiteral("repeattask_refresh_loc")}));
        QCOMPARE(page->suspendButton()->findChild<QLabel *>()->text(), QStringLiteral("已暂停"));
        QVERIFY(pageOpen(page));
        // Resuming asks nothing.
        f->server.reply(QStringLiteral("repeat_task/toggle"),
                        FakeReply::envelope({{QStringLiteral("bills"), QJsonArray()}}));
        tap(page->suspendButton());
        QTRY_COMPARE(f->server.count(QStringLiteral("repeat_task/toggle")), 2);
        QTRY_COMPARE(page->task()->status, 1);
        // The request went out straight from the tap, with no dialog left waiting.
        QVERIFY(!f->topFrame());
        QCOMPARE(page->suspendButton()->findChild<QLabel *>()->text(), QStringLiteral("暂停"));
    }

    // A finished task has status -1 and goes to 0, not to 1. It was not running, so there is
    // nothing to warn about, and an answer without any bills is accepted.
    void aFinishedTaskTogglesWithoutAQuestion()
    {
        f->server.reply(QStringLiteral("repeat_task/toggle"), FakeReply::envelope());
        RepeatTaskSubmitPage *page = f->open(storedTask(0, -1));
        tap(page->suspendButton());
        QTRY_COMPARE(f->server.count(QStringLiteral("repeat_task/toggle")), 1);
        QTRY_COMPARE(page->task()->status, 0);
        QCOMPARE(RepeatTaskDao().findById(555)->status, 0);
    }

    // Both outcomes must close the loading dialog exactly once. A second close could hit whatever
    // lies beneath it, such as the page that should stay open after a refusal.
    void deleteClosesItsLoadingDialogOnce_data()
    {
        QTest::addColumn<int>("ec");
        QTest::newRow("refused") << 500;
        QTest::newRow("deleted") << 200;
    }
    void deleteClosesItsLoadingDialogOnce()
    {
        QFETCH(int, ec);
        // The row must exist beforehand, or its absence after a deletion and its presence after a
        // refusal would prove nothing.
        QVERIFY(RepeatTaskDao().insertOrReplace(storedTask(0, 1)));
        // The answer is dripped instead of sent at once, so the loading dialog is still up when
        // the test looks for it and connects to it.
        f->server.reply(QStringLiteral("repeat_task/delete"),
                        FakeReply::drip(FakeReply::envelope({}, ec, QStringLiteral("不行")).body, 150, 4096));
        RepeatTaskSubmitPage *page = f->open(storedTask(0, 1));
        tap(page->deleteAction());
        QTest::qWait(30);
        QCOMPARE(child<QLabel>(f->topFrame(), "pnDialogMessage")->text(), QStringLiteral("确定要删除此周期记账吗？"));
        f->tapTopButton("pnDialogConfirm");
        QVERIFY(qobject_cast<LoadingDialog *>(f->topFrame()) || f->top<LoadingDialog>());
        int closings = 0;
        connect(f->ui.navigator()->topModal(), &Route::closed, this, [&closings] { ++closings; });
        QTRY_COMPARE(f->server.count(QStringLiteral("repeat_task/delete")), 1);
        QTRY_VERIFY(!f->topFrame());
        // Gives a late second close the time to be counted.
        QTest::qWait(50);
        QCOMPARE(closings, 1);
        if (ec == 200) {
            QTRY_VERIFY(!pageOpen(page));
            QVERIFY(!RepeatTaskDao().findById(555));
            QCOMPARE(f->events, QStringList{QStringLiteral("repeattask_refresh_loc")});
        } else {
            QVERIFY(pageOpen(page));
            QVERIFY(RepeatTaskDao().findById(555));
            QVERIFY(f->events.isEmpty());
        }
    }

    // A refused save keeps the form open with its input, and the button stops loading so that it
    // can be tapped again. Nothing is written: the opened task was not in the database before and
    // is not there afterwards.
    void aRefusalStoresNothing()
    {
        f->server.reply(QStringLiteral("repeat_task/submit"),
                        FakeReply::envelope({}, 400, QStringLiteral("请选择重复周期")));
        RepeatTaskSubmitPage *page = f->open(storedTask(0, 1));
        QTRY_VERIFY(page->isLoaded());
        tap(page->saveButton());
        QTRY_COMPARE(f->server.count(QStringLiteral("repeat_task/submit")), 1);
        QTRY_VERIFY(!page->isSaving());
        QVERIFY(pageOpen(page));
        QVERIFY(!RepeatTaskDao().findById(555));
        QVERIFY(f->events.isEmpty());
        QVERIFY(!page->saveButton()->isLoading());
    }

    void aReplyAfterClosingChangesNothing()
    {
        // The answer is a good one with a bill in it, so an empty database at the end means that
        // it was dropped, not that there was nothing to store.
        f->server.handle(QStringLiteral("repeat_task/submit"), [](const RecordedRequest &request) {
            FakeReply reply = savedReply(request, {serverBill(9001, 100, 77)});
            return FakeReply::drip(reply.body, 200, 1 << 20);
        });
        RepeatTaskSubmitPage *page = f->open(storedTask(0, 1));
        QTRY_VERIFY(page->isLoaded());
        tap(page->saveButton());
        // The request has to be with the server before the page closes; otherwise the test would
        // cover a save that was never sent.
        QTRY_COMPARE(f->server.count(QStringLiteral("repeat_task/submit")), 1);
        QVERIFY(page->saveButton()->isLoading());
        tap(page->saveButton()); // ignored while it runs
        f->ui.navigator()->pop();
        // Longer than the drip takes, so the answer has had its time to arrive. From here on the
        // page pointer is not used, as the page may be gone.
        QTest::qWait(500);
        QCOMPARE(f->server.count(QStringLiteral("repeat_task/submit")), 1);
        QVERIFY(!RepeatTaskDao().findById(555));
        QVERIFY(BillDao().listAll().isEmpty());
        QVERIFY(f->events.isEmpty());
    }

    void screenshots_data() { addThemedScenes({"form_new", "form_edit_transfer"}); }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            // Cleared first, because assigning directly would build the new fixture while the old
            // one is still alive. Each size needs its own, since window size and theme are given
            // when it is made.
            f.reset();
            f = std::make_unique<Fixture>(size, dark);
            UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 1);
            // The new form opens without a task; the edited one is a suspended transfer, which
            // shows both account rows and the 已暂停 button.
            RepeatTaskSubmitPage *page =
                f->open(scene == u"form_new" ? std::nullopt : std::optional<RepeatTask>(storedTask(2, 0)));
            // The wait for the load applies to the edited form, whose book and account names would
            // otherwise be missing from the picture.
            if (page->task())
                QTRY_VERIFY(page->isLoaded());
            QTest::qWait(150);
            const QImage shot = f->ui.window.grab().toImage();
            QVERIFY(!shot.isNull());
            // The first arg() call fills scene and theme together, the next two the width and
            // height, as in repeat_form_new_dark_375x812.png. All four are in the name, so no
            // picture replaces another of the same run.
            QVERIFY(shot.save(screenshotDir() + QStringLiteral("/repeat_%1_%2_%3x%4.png")
                                                    .arg(scene, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                    .arg(size.width())
                                                    .arg(size.height())));
        }
    }
};

// The class has Q_OBJECT in a .cpp file, so the moc output is included below, where the full class
// is already known.
QTEST_MAIN(TstRepeatTaskSubmitPage)
#include "tst_repeat_task_submit_page.moc"
