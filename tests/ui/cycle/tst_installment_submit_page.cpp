// The installment form driven as a person does against a fake server: each step's checks in
// their order, the remark that starts with the name, the tips, the preview that reveals the save
// a second later, the request, what a reply stores and the events it sends; and the screenshots
// of the three steps.

#include "installment_fixture.h"

#include "core/config/user_api_configs.h"
#include "core/db/bill_dao.h"
#include "core/db/installment_dao.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/cycle/installment/installment_plan_bills_sheet.h"
#include "ui/cycle/installment/installment_submit_page.h"
#include "ui/cycle/widget/bill_flag_setting_widget.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"

#include <QElapsedTimer>
#include <QJsonDocument>

using namespace InstallmentPage;
using RepeatPage::shownTexts;

namespace {
// The scripted reply, the request counts and the recorded request are looked up by this one path,
// so they speak of the same endpoint.
const QString kSubmit = QStringLiteral("installment/submit");

// Builds the data of a submit reply. An empty install becomes JSON null and not {}, so a test lets
// the server answer without a plan by passing QJsonObject().
QJsonObject submitted(const QJsonObject &install, const QJsonArray &bills)
{
    return {{QStringLiteral("install"), install.isEmpty() ? QJsonValue() : QJsonValue(install)},
            {QStringLiteral("bills"), bills}};
}
} // namespace

// The helpers build on each other: open() shows step one, toStep2() runs passStep0() and
// passStep1(), then fill() and previewAndSave() work on the last step. Each expects the form to be
// where the one before left it. A QVERIFY that fails inside a helper marks the test as failed but
// returns from that helper alone, so the calling test runs on.
class TstInstallmentSubmitPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> f;

    // The short wait runs the event loop, so that the first step is up when callers ask for it.
    InstallmentSubmitPage *open()
    {
        auto *page = new InstallmentSubmitPage;
        gotoPage(f->ui.context(), page);
        QTest::qWait(30);
        return page;
    }
    // Null when the step on show is not a T, so asking for a type also checks where the form
    // stands. Ask again after moving on, because the pointer belongs to the step that was current
    // at the call.
    template <typename T> T *step(InstallmentSubmitPage *page) { return qobject_cast<T *>(page->stepPage()); }
    // The name is also the failure message, so the log tells which row was missing.
    void tapRow(BaseInstallmentSubmitPage *step, const char *name)
    {
        QWidget *row = step->row(name);
        QVERIFY2(row, name);
        tap(row);
        QTest::qWait(30);
    }
    // An empty text still moves the focus to the field; fill() passes one for a field that a test
    // leaves blank.
    void type(PNTextField *field, const QString &text)
    {
        field->setFocus();
        typeText(field, text);
        QTest::qWait(10);
    }
    // Taps the row of the sheet on top once the sheet has loaded (the account chooser asks the
    // server first).
    bool tapSheetRow(const QString &text)
    {
        // Sheets can follow one another, as in passStep1(). Without this pause the lookup below
        // could still meet the earlier sheet.
        QTest::qWait(30);
        auto *sheet = f->top<AbsListSheetBase>();
        // Gives up when no list sheet is on top or when it is still loading after ten seconds.
        // Otherwise the result tells whether the row was there to be tapped.
        if (!sheet || !QTest::qWaitFor([sheet] { return !sheet->isLoading(); }, 10000))
            return false;
        return f->tapSheetRow(text);
    }
    // Works for any step, since the button is found by its name inside the widget passed in. The
    // wait lets a toast or the next step appear before the caller looks.
    void tapNext(QWidget *step)
    {
        tap(child(step, "installmentNextButton"));
        QTest::qWait(30);
    }
    // Step 1 filled with "  手机 ", the credit card and today.
    void passStep0(InstallmentSubmitPage *page)
    {
        auto *s = step<InstallmentSubmitPage0>(page);
        QVERIFY(s);
        // The blanks around the name are deliberate: later checks compare the remark and the sent
        // name with the bare 手机, so trimming is exercised on the way.
        type(s->nameField(), QStringLiteral("  手机 "));
        tapRow(s, "installmentAccountRow");
        QVERIFY(tapSheetRow(QStringLiteral("招行信用卡")));
        tapRow(s, "installmentStartRow");
        auto *picker = f->top<DatePickerWidget>();
        QVERIFY(picker);
        // Confirmed without choosing a day, the picker gives the one it opened on, which the
        // checks expect to be 2024-05-20.
        tap(picker->confirmButton());
        QTest::qWait(30);
        tapNext(s);
        QCOMPARE(page->step(), 1);
    }
    // Step 2 with the category 餐饮 of the default book.
    void passStep1(InstallmentSubmitPage *page)
    {
        // Two sheets come in a row, the book first and then its category, so the order of the two
        // taps matters. The remark is left alone and keeps the name it was filled with.
        auto *s = step<InstallmentSubmitPage1>(page);
        QVERIFY(s);
        tapRow(s, "installmentCategoryRow");
        QVERIFY(tapSheetRow(QStringLiteral("默认账本")));
        QVERIFY(tapSheetRow(QStringLiteral("餐饮")));
        tapNext(s);
        QCOMPARE(page->step(), 2);
    }
    // Null when one of the two steps was not passed, because step() then finds another type on
    // show.
    InstallmentSubmitPage2 *toStep2(InstallmentSubmitPage *page)
    {
        passStep0(page);
        passStep1(page);
        return step<InstallmentSubmitPage2>(page);
    }
    // Takes the texts as typed, so a test can enter blanks, a zero or more executed periods than
    // the total.
    void fill(InstallmentSubmitPage2 *s, const QString &money, const QString &count, const QString &executed,
              const QString &fee)
    {
        type(s->moneyField(), money);
        type(s->countField(), count);
        type(s->executedField(), executed);
        type(s->feeField(), fee);
    }
    // Previews, waits for the save and confirms it.
    void previewAndSave(InstallmentSubmitPage2 *s)
    {
        // The order is fixed: the preview is what brings up the save, its sheet has to go before
        // the form can be tapped again, and the save asks in a dialog first. Nothing is sent until
        // that dialog is confirmed.
        tap(s->planButton());
        QTest::qWait(30);
        closeRoute(f->top<InstallmentPlanBillsSheet>());
        QTRY_VERIFY(s->saveButton());
        tap(s->saveButton());
        QTest::qWait(30);
        f->tapTopButton("pnDialogConfirm");
    }

private Q_SLOTS:
    // Runs before each test and each data row, so toasts, events and requests start empty. Checks
    // that compare the whole event list depend on that.
    void init() { f = std::make_unique<Fixture>(); }
    // Drops the fixture here so that init() does not build the next one while the old one still
    // lives; assigning a new unique_ptr would create first and destroy after.
    void cleanup() { f.reset(); }

    void stepOneChecksInOrder()
    {
        InstallmentSubmitPage *page = open();
        auto *s = step<InstallmentSubmitPage0>(page);
        QVERIFY(s);
        QCOMPARE(child(s, "installmentStepIndicator")->property("step").toInt(), 0);
        // Nothing is filled in yet, so the name is the first thing asked for, and the focus goes
        // to its field.
        tapNext(s);
        QCOMPARE(f->toasts().last(), QStringLiteral("请输入名称"));
        QVERIFY(s->nameField()->hasFocus());
        // A name of blanks alone counts as no name.
        type(s->nameField(), QStringLiteral("   "));
        tapNext(s);
        QCOMPARE(f->toasts().last(), QStringLiteral("请输入名称"));
        type(s->nameField(), QStringLiteral("手机"));
        tapNext(s);
        QCOMPARE(f->toasts().last(), QStringLiteral("请选择扣款账户"));
        // Only credit cards are offered.
        tapRow(s, "installmentAccountRow");
        // The failed pick leaves the sheet open, so the next line chooses from the same one.
        QVERIFY(!tapSheetRow(QStringLiteral("现金")));
        QVERIFY(tapSheetRow(QStringLiteral("招行信用卡")));
        QCOMPARE(s->rowValue("installmentAccountRow"), QStringLiteral("招行信用卡"));
        tapNext(s);
        QCOMPARE(f->toasts().last(), QStringLiteral("请选择开始日期"));
        // With name and account given, the missing date alone still holds the form on the first
        // step.
        QCOMPARE(page->step(), 0);
        tapRow(s, "installmentStartRow");
        tap(f->top<DatePickerWidget>()->confirmButton());
        QTest::qWait(30);
        QCOMPARE(s->rowValue("installmentStartRow"), QStringLiteral("2024-05-20"));
        tapNext(s);
        QCOMPARE(page->step(), 1);
        QCOMPARE(page->installment().name.value_or(QString()), QStringLiteral("手机"));
    }

    void stepTwoStartsWithTheNameAndChecks()
    {
        InstallmentSubmitPage *page = open();
        passStep0(page);
        auto *s = step<InstallmentSubmitPage1>(page);
        QCOMPARE(s->remarkField()->text(), QStringLiteral("手机"));
        QVERIFY(s->flagRow()); // the user's switch is on
        // The remark is already there, so the category is the one thing missing.
        tapNext(s);
        QCOMPARE(f->toasts().last(), QStringLiteral("请选择账单分类"));
        QCOMPARE(page->step(), 1);
        tapRow(s, "installmentCategoryRow");
        QVERIFY(tapSheetRow(QStringLiteral("默认账本")));
        QVERIFY(tapSheetRow(QStringLiteral("餐饮")));
        QCOMPARE(s->rowValue("installmentCategoryRow"), QStringLiteral("餐饮"));
        s->remarkField()->clear();
        tapNext(s);
        QCOMPARE(page->step(), 2);
        // The fallback x tells an unset remark from an empty one: the field was cleared, so the
        // plan must hold an empty text and not the name again.
        QCOMPARE(page->installment().data->remark.value_or(QStringLiteral("x")), QString());
        // 11 is the id of the category 餐饮 picked above; the request of a save carries the same
        // one.
        QCOMPARE(page->installment().data->cateid.value_or(0), qint64(11));
    }

    void withoutTheFlagSwitchThereIsNoFlagRow()
    {
        // Has to happen after init() has set up the user and before the page is opened, so that
        // the steps are built with the switch already off.
        UserApiConfigs::updateUserSwitch(QStringLiteral("billflag"), 0);
        InstallmentSubmitPage *page = open();
        passStep0(page);
        QVERIFY(!step<InstallmentSubmitPage1>(page)->flagRow());
        // The step can be passed without the row, and the plan then carries the flag 0.
        passStep1(page);
        QCOMPARE(page->installment().data->billflag, 0);
    }

    // An empty text in the first three columns leaves that field blank; an empty tip means that no
    // tip is shown.
    void tipsFollowTheInput_data()
    {
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("moneyTip");
        QTest::addColumn<QString>("feeTip");
        // 1000 / 12 gives 83.33 a period, and 12 × 83.33 is 999.96. The 0.04 left over goes to the
        // first period: 83.33 + 0.04 = 83.37.
        QTest::newRow("first") << "1000"
                               << "12"
                               << ""
                               << "首期扣除本金 83.37 ，后续每期扣除本金 83.33"
                               << "";
        // 1200 / 12 is exactly 100.00, so nothing is left over and one sentence covers all
        // periods. The interest is 36 / 12 = 3.00.
        QTest::newRow("even with interest") << "1200"
                                            << "12"
                                            << "36"
                                            << "每期扣除本金 100.00"
                                            << "每期扣除利息 3.00";
        // Without a count there is nothing to divide by, so even a given fee brings no tip.
        QTest::newRow("no count") << "1200"
                                  << ""
                                  << "36"
                                  << ""
                                  << "";
        QTest::newRow("no amount") << ""
                                   << "12"
                                   << ""
                                   << ""
                                   << "";
    }
    void tipsFollowTheInput()
    {
        QFETCH(QString, money);
        QFETCH(QString, count);
        QFETCH(QString, fee);
        QFETCH(QString, moneyTip);
        QFETCH(QString, feeTip);
        InstallmentSubmitPage *page = open();
        InstallmentSubmitPage2 *s = toStep2(page);
        QVERIFY(s);
        QCOMPARE(child(s, "installmentStepIndicator")->property("step").toInt(), 2);
        // The tips are read straight after typing; no button has to be pressed for them.
        fill(s, money, count, QString(), fee);
        QCOMPARE(s->moneyTipText(), moneyTip);
        QCOMPARE(s->feeTipText(), feeTip);
    }

    void theRulesChangeTheTips()
    {
        InstallmentSubmitPage *page = open();
        InstallmentSubmitPage2 *s = toStep2(page);
        // The same sum as in the table above, so 0.04 is left over for the rules to move about.
        // The two rows first show the defaults.
        fill(s, QStringLiteral("1000"), QStringLiteral("12"), QString(), QStringLiteral("30"));
        QCOMPARE(s->rowValue("installmentFeeTypeRow"), QStringLiteral("按月均摊"));
        QCOMPARE(s->rowValue("installmentLeftTypeRow"), QStringLiteral("均分-首期"));
        tapRow(s, "installmentLeftTypeRow");
        QVERIFY(tapSheetRow(QStringLiteral("均分-尾期")));
        // The 0.04 has moved to the other end: eleven periods of 83.33 and a last one of 83.37
        // still make 1000.
        QCOMPARE(s->moneyTipText(), QStringLiteral("每期扣除本金 83.33 ，最后一期扣除本金 83.37"));
        tapRow(s, "installmentFeeTypeRow");
        QVERIFY(tapSheetRow(QStringLiteral("尾期全部扣除")));
        QCOMPARE(s->rowValue("installmentFeeTypeRow"), QStringLiteral("尾期全部扣除"));
        // The fee is no longer divided: the whole 30.00 falls on one period, here the last and
        // below the first.
        QCOMPARE(s->feeTipText(), QStringLiteral("从最后一期扣除利息，其它期将再无利息 30.00"));
        tapRow(s, "installmentFeeTypeRow");
        QVERIFY(tapSheetRow(QStringLiteral("首期全部扣除")));
        QCOMPARE(s->feeTipText(), QStringLiteral("从第一期扣除利息 30.00 ，后续每期将再无利息"));
    }

    void thePlanButtonChecksFirst_data()
    {
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("no amount") << ""
                                   << "12"
                                   << "请输入分期总金额";
        QTest::newRow("no count") << "1200"
                                  << ""
                                  << "请输入总期数";
        // A count of zero is refused with the same words as a missing one.
        QTest::newRow("zero count") << "1200"
                                    << "0"
                                    << "请输入总期数";
    }
    void thePlanButtonChecksFirst()
    {
        QFETCH(QString, money);
        QFETCH(QString, count);
        QFETCH(QString, message);
        InstallmentSubmitPage *page = open();
        InstallmentSubmitPage2 *s = toStep2(page);
        fill(s, money, count, QString(), QString());
        tap(s->planButton());
        QTest::qWait(30);
        QCOMPARE(f->toasts().last(), message);
        QVERIFY(!f->top<InstallmentPlanBillsSheet>());
        // Waits past the reveal delay, because a save that is absent right after the tap would
        // prove nothing. A refused preview must not start the reveal.
        QTest::qWait(InstallmentSubmitPage2::kSaveRevealMs + 200);
        QVERIFY(!s->saveButton());
    }

    void thePreviewRevealsTheSaveASecondLater()
    {
        InstallmentSubmitPage *page = open();
        InstallmentSubmitPage2 *s = toStep2(page);
        fill(s, QStringLiteral("1200"), QStringLiteral("121"), QString(), QStringLiteral("36"));
        QElapsedTimer clock;
        // Started before the tap, so the measured time covers the whole delay. Polling can only
        // lengthen it, which is why the check below is a lower bound.
        clock.start();
        tap(s->planButton());
        QVERIFY(!s->saveButton());
        QTest::qWait(30);
        auto *sheet = f->top<InstallmentPlanBillsSheet>();
        QVERIFY(sheet);
        // The sheet receives the numbers just typed, before anything is saved.
        QCOMPARE(sheet->installment().totalCount.value_or(0), 121);
        QCOMPARE(sheet->installment().totalFee, 36.0);
        QTRY_VERIFY(s->saveButton());
        QVERIFY(clock.elapsed() >= InstallmentSubmitPage2::kSaveRevealMs);
        QTRY_COMPARE(shownTexts(s->saveButton()).join(QString()), QStringLiteral("保存"));
        // It stays: a second preview changes nothing.
        closeRoute(sheet);
        QTest::qWait(30);
        // Kept to compare identity: a second preview must leave the same button in place, not make
        // a new one.
        ProcessButton *save = s->saveButton();
        tap(s->planButton());
        QTest::qWait(InstallmentSubmitPage2::kSaveRevealMs + 100);
        QCOMPARE(s->saveButton(), save);
        // Two previews have been shown by now, and neither sent a submit request.
        QVERIFY(f->server.requests().isEmpty() || f->server.count(kSubmit) == 0);
    }

    void aSaveSendsThePlanOnceAndStoresTheReply()
    {
        // The ids tie the reply to the checks at the end: the plan is looked up as 77 and its
        // bills by pack 177.
        QJsonObject install = planJson(77, 1, 3);
        // The reply drips in instead of arriving at once, so the save is still under way when the
        // loading state and the second tap are tried.
        f->server.reply(kSubmit,
                        FakeReply::drip(FakeReply::envelope(submitted(install, {billJson(501, 177, 1710897300, 103),
                                                                                billJson(502, 177, 1713571500, 103)}))
                                            .body,
                                        100, 4096));
        InstallmentSubmitPage *page = open();
        InstallmentSubmitPage2 *s = toStep2(page);
        fill(s, QStringLiteral("1200"), QStringLiteral("12"), QStringLiteral("15"), QStringLiteral("36"));
        tap(s->inCountSwitch());
        previewAndSave(s);
        QVERIFY(s->saveButton()->isLoading());
        tap(s->saveButton()); // a second tap while saving
        // From here on the page is just compared as a pointer and the step is not touched, since
        // both may be gone once the form has closed.
        QTRY_VERIFY(!f->ui.navigator()->pages().contains(page));
        QCOMPARE(f->server.count(kSubmit), 1);

        const RecordedRequest request = f->server.requestsTo(kSubmit).last();
        QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        // The plan travels as JSON text in the single form field v.
        const QJsonObject v = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
        QCOMPARE(v.value(QStringLiteral("name")).toString(), QStringLiteral("手机"));
        QCOMPARE(v.value(QStringLiteral("userid")).toString(), QStringLiteral("u1"));
        QCOMPARE(v.value(QStringLiteral("assetid")).toInteger(), 3);
        // The start is sent in seconds; the date alone is compared, so the time of day is left
        // open.
        QCOMPARE(Clock::fromSeconds(v.value(QStringLiteral("starttime")).toInteger()).date(), QDate(2024, 5, 20));
        QCOMPARE(v.value(QStringLiteral("totalcount")).toInt(), 12);
        QCOMPARE(v.value(QStringLiteral("count")).toInt(), 15); // sent as typed
        QCOMPARE(v.value(QStringLiteral("totalmoney")).toDouble(), 1200.0);
        QCOMPARE(v.value(QStringLiteral("totalfee")).toDouble(), 36.0);
        QCOMPARE(v.value(QStringLiteral("incount")).toInt(), 0);
        QCOMPARE(v.value(QStringLiteral("status")).toInt(), 1);
        // The ids come from the server. isNull() is false for a missing key, so id and packid must
        // be sent as explicit nulls.
        QVERIFY(v.value(QStringLiteral("id")).isNull());
        QVERIFY(v.value(QStringLiteral("packid")).isNull());
        const QJsonObject data = v.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("remark")).toString(), QStringLiteral("手机"));
        QCOMPARE(data.value(QStringLiteral("cateid")).toInteger(), 11);
        // The codes of the two defaults, which the form shows as 按月均摊 and 均分-首期.
        QCOMPARE(data.value(QStringLiteral("feetype")).toString(), QStringLiteral("ave"));
        QCOMPARE(data.value(QStringLiteral("lefttype")).toString(), QStringLiteral("first"));
        QVERIFY(data.value(QStringLiteral("images")).isNull());
        // The category goes along as a string inside data, not as a nested object.
        QVERIFY(data.value(QStringLiteral("category")).isString());

        QVERIFY(InstallmentDao().findById(77));
        QCOMPARE(BillDao().listByPackId(QStringLiteral("u1"), 177).size(), 2);
        // The whole list is compared, order included. The first two events belong to the bills in
        // the reply; a reply without bills sends the last one alone.
        QCOMPARE(f->events,
                 QStringList({QStringLiteral("asset.refresh_force"), QStringLiteral("bill.main_refresh_local"),
                              QStringLiteral("install_refresh_loc")}));
    }

    void repliesWithoutBillsOrPlan_data()
    {
        QTest::addColumn<bool>("withPlan");
        QTest::newRow("no bills") << true;
        QTest::newRow("no plan") << false;
    }
    void repliesWithoutBillsOrPlan()
    {
        QFETCH(bool, withPlan);
        // Neither row brings bills; the second also has null for the plan. Both count as success,
        // so the form closes either way.
        f->server.reply(kSubmit, FakeReply::envelope(submitted(withPlan ? planJson(77) : QJsonObject(), {})));
        InstallmentSubmitPage *page = open();
        InstallmentSubmitPage2 *s = toStep2(page);
        fill(s, QStringLiteral("1200"), QStringLiteral("12"), QString(), QString());
        previewAndSave(s);
        QTRY_VERIFY(!f->ui.navigator()->pages().contains(page));
        QCOMPARE(bool(InstallmentDao().findById(77)), withPlan);
        QCOMPARE(InstallmentDao().listAll().size(), withPlan ? 1 : 0);
        // The plans are told to refresh even when nothing was stored.
        QCOMPARE(f->events, QStringList{QStringLiteral("install_refresh_loc")});
    }

    void aRefusalKeepsTheForm()
    {
        f->server.reply(kSubmit, FakeReply::envelope({}, 400, QStringLiteral("请选择扣款账户")));
        InstallmentSubmitPage *page = open();
        InstallmentSubmitPage2 *s = toStep2(page);
        fill(s, QStringLiteral("1200"), QStringLiteral("12"), QString(), QString());
        previewAndSave(s);
        // Wait for the request first: isSaving() is also false before the save begins, so checking
        // it alone could pass too early.
        QTRY_COMPARE(f->server.count(kSubmit), 1);
        QTRY_VERIFY(!page->isSaving());
        QTRY_VERIFY(!s->saveButton()->isLoading());
        QVERIFY(f->ui.navigator()->pages().contains(page));
        // A refused save leaves nothing behind on the device and sends no event, while the typed
        // input stays for another try.
        QVERIFY(InstallmentDao().listAll().isEmpty());
        QVERIFY(f->events.isEmpty());
        QCOMPARE(s->moneyField()->text(), QStringLiteral("1200"));
    }

    void screenshots_data() { addThemedScenes({"step1", "step2", "step3"}); }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            // Size and theme are given when the fixture is made, so each picture needs a new one.
            // The old one goes first, so that two never live side by side.
            f.reset();
            f = std::make_unique<Fixture>(size, dark);
            InstallmentSubmitPage *page = open();
            if (scene == u"step1") {
                type(step<InstallmentSubmitPage0>(page)->nameField(), QStringLiteral("手机"));
            } else if (scene == u"step2") {
                passStep0(page);
            } else {
                InstallmentSubmitPage2 *s = toStep2(page);
                fill(s, QStringLiteral("1000"), QStringLiteral("12"), QString(), QStringLiteral("30"));
                tap(s->planButton());
                QTest::qWait(30);
                closeRoute(f->top<InstallmentPlanBillsSheet>());
                QTRY_VERIFY(s->saveButton());
                // Takes the focus to the step itself, so that no input field holds it in the
                // picture.
                s->setFocus();
            }
            QTest::qWait(150);
            const QImage shot = f->ui.window.grab().toImage();
            QVERIFY(!shot.isNull());
            // The first arg() fills %1 and %2 together, the others the size, as in
            // installment_form_step1_dark_1200x700.png. A folder that cannot be written to fails
            // the test.
            QVERIFY(shot.save(screenshotDir() + QStringLiteral("/installment_form_%1_%2_%3x%4.png")
                                                    .arg(scene, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                    .arg(size.width())
                                                    .arg(size.height())));
        }
    }
};

QTEST_MAIN(TstInstallmentSubmitPage)
#include "tst_installment_submit_page.moc"
