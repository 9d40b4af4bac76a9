// The pieces of the plan forms: the bill flag row, the money dialog and the repeat picker,
// each in a real offscreen window driven as a person does.

#include "../ui_fixture.h"

#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/billflag/bill_flag_dialog.h"
#include "ui/cycle/repeattask/repeat_task_repeat_picker.h"
#include "ui/cycle/widget/bill_flag_setting_widget.h"
#include "ui/cycle/widget/bill_money_input_dialog.h"
#include "ui/widget/date_wheel_dialog.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>

#include <memory>
#include <optional>

using Pair = BillMoneyInputDialog::MoneyPair;
// Makes the type known to the meta-type system. pickerConfirm_data uses it as a column and
// pickerConfirm fetches it back, and QTest::addColumn accepts only registered types.
Q_DECLARE_METATYPE(std::optional<QJsonArray>)

class TstRepeatWidgets : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;

    // Asks the navigator again on each call, so it follows whatever modal is on top at that
    // moment. Null means that no modal is open.
    QWidget *topFrame() const
    {
        const Route *route = ui->navigator()->topModal();
        return route ? route->widget() : nullptr;
    }
    // Finds the dialog a test is interested in, whether the route's widget is the dialog itself or
    // a frame around it. It looks at the top modal only: a null result means T is not on top,
    // which is how the tests below check that a dialog has closed. Check the result before using
    // it.
    template <typename T> T *top() const
    {
        QWidget *frame = topFrame();
        if (!frame)
            return nullptr;
        if (auto *self = qobject_cast<T *>(frame))
            return self;
        return frame->findChild<T *>();
    }
    // Texts are compared as whole lists in these tests, so an extra or repeated toast fails a
    // check as much as a missing one.
    QStringList toasts() const { return ui->env.toasts().texts(); }
    // Replaces the field's content through key events, so the field's own editing reactions run,
    // such as the fee emptying the coupon. An empty text sends no keys after Backspace and leaves
    // the field blank.
    void typeInto(PNTextField *field, const QString &text)
    {
        // Setting the focus on a widget that already has it changes nothing, so the focus first
        // goes to the window and the field then really gains it.
        ui->window.setFocus(); // away from every field first
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    // Qt Test runs this before each data row as well as before each plain test, so no row inherits
    // another row's open dialogs.
    void init() { ui = std::make_unique<UiFixture>(); }
    // Runs after a failed check too. Widgets pushed during the test go down with the fixture's
    // window.
    void cleanup() { ui.reset(); }

    // --- the bill flag row ---

    void flagRowLabels_data()
    {
        // The flag is a pair of bits: 1 keeps a bill out of income and spending, 2 keeps it out of
        // budgets, and 3 is both (1 | 2). No flag and 0 must look the same, with no label text.
        QTest::addColumn<std::optional<int>>("flag");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << std::optional<int>() << QString();
        QTest::newRow("zero") << std::optional<int>(0) << QString();
        QTest::newRow("not counted") << std::optional<int>(1) << QStringLiteral("不计入收支");
        QTest::newRow("not in budgets") << std::optional<int>(2) << QStringLiteral("不计入预算");
        QTest::newRow("both") << std::optional<int>(3) << QStringLiteral("不计收支&预算");
    }
    void flagRowLabels()
    {
        QFETCH(std::optional<int>, flag);
        QFETCH(QString, label);
        auto *row = new BillFlagSettingWidget(flag, 0, {});
        gotoPage(ui->context(), row);
        // label() may be null when there is nothing to show, so that case is turned into an empty
        // string before the comparison.
        QCOMPARE(row->label() ? row->label()->label()->text() : QString(), label);
    }

    // Follows one row through three confirmations: a change, the same choice again, and the
    // feature switched off. The list of calls keeps growing across them, so each stage checks both
    // its size or last entry and the label.
    void flagRowFollowsTheSheet()
    {
        QList<std::pair<bool, int>> calls;
        auto *row = new BillFlagSettingWidget(std::nullopt, 0, [&calls](bool on, int flag) {
            calls.append({on, flag});
        });
        gotoPage(ui->context(), row);
        QTest::qWait(20);
        // Both bits: the label follows.
        tap(child(row, "billFlagSettingTile"));
        QTest::qWait(20);
        BillFlagDialog *sheet = top<BillFlagDialog>();
        // A failed QVERIFY leaves the test function, which keeps the taps below from going through
        // a null sheet.
        QVERIFY(sheet);
        tap(sheet->notCountBox());
        tap(sheet->notBudgetBox());
        tap(sheet->confirmButton());
        QTest::qWait(20);
        QCOMPARE(row->label()->label()->text(), QStringLiteral("不计收支&预算"));
        // Two ticked boxes give 1 | 2 = 3, and the confirmation is reported exactly once.
        QCOMPARE(calls, (QList<std::pair<bool, int>>{{true, 3}}));
        // The same bits again: no redraw, still reported.
        const int rebuilds = row->rebuildCount();
        tap(child(row, "billFlagSettingTile"));
        QTest::qWait(20);
        // The reopened sheet must start from the row's present flag, 3. That is why confirming
        // without touching a box sends the same bits again.
        QVERIFY(top<BillFlagDialog>()->notCountBox()->isChecked());
        tap(top<BillFlagDialog>()->confirmButton());
        QTest::qWait(20);
        QCOMPARE(row->rebuildCount(), rebuilds);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.last(), std::make_pair(true, 3));
        // Switching the feature off: reported as (false, 0), the label stays.
        row->_onSheetConfirmed(false, 0);
        QCOMPARE(row->label()->label()->text(), QStringLiteral("不计收支&预算"));
        QCOMPARE(calls.last(), std::make_pair(false, 0));
        // The callback was given 0, yet the row still holds 3. What is reported and what is shown
        // part ways here, and a caller must not read one from the other.
        QCOMPARE(row->shownFlag(), 3);
    }

    void flagRowHandsTheTypeToTheSheet()
    {
        auto *row = new BillFlagSettingWidget(1, 0, {});
        gotoPage(ui->context(), row);
        // The type is set after the row has been built and shown, so the sheet has to take it when
        // it opens and not from the constructor's arguments.
        row->setBillType(1);
        tap(child(row, "billFlagSettingTile"));
        QTest::qWait(20);
        QVERIFY(top<BillFlagDialog>());
        // For type 1 the sheet has no budget box, so its accessor gives null. The count box is
        // still there and ticked, from the flag 1 passed above.
        QVERIFY(!top<BillFlagDialog>()->notBudgetBox());
        QVERIFY(top<BillFlagDialog>()->notCountBox()->isChecked());
    }

    // --- the money dialog ---

    void moneyDialogOpening_data()
    {
        // One signed number carries both extras: a negative fee is a coupon and a positive one is
        // a fee. The rows check how the sign picks the field and that the field shows the amount
        // without its sign.
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("fee");
        QTest::addColumn<QString>("totalText");
        QTest::addColumn<QString>("couponText"); // null: no field
        QTest::addColumn<QString>("feeText");    // null: no field
        // The fee of -1.0 appears as "1" in the coupon field, while the total stays at 100 and is
        // not reduced by it.
        QTest::newRow("spending with a coupon") << 0 << 100.0 << -1.0 << "100"
                                                << "1" << QString();
        // A broken amount is written with two decimals, 12.5 as "12.50", while the next row
        // expects a whole 12 without any.
        QTest::newRow("spending 12.5") << 0 << 12.5 << 0.0 << "12.50"
                                       << "" << QString();
        QTest::newRow("spending 12") << 0 << 12.0 << 0.0 << "12"
                                     << "" << QString();
        QTest::newRow("income") << 1 << 30.0 << 0.0 << "30" << QString() << QString();
        QTest::newRow("transfer with a fee") << 2 << 1001.0 << 1.0 << "1001"
                                             << ""
                                             << "1";
        // -4.0 goes to the coupon field as "4". The fee field exists for this type as well and
        // stays empty.
        QTest::newRow("repayment with a coupon") << 3 << 100.0 << -4.0 << "100"
                                                 << "4"
                                                 << "";
        // A total of zero opens as an empty field, not as "0".
        QTest::newRow("no type yet, nothing") << -1 << 0.0 << 0.0 << ""
                                              << "" << QString();
    }
    void moneyDialogOpening()
    {
        QFETCH(int, type);
        QFETCH(double, total);
        QFETCH(double, fee);
        QFETCH(QString, totalText);
        QFETCH(QString, couponText);
        QFETCH(QString, feeText);
        BillMoneyInputDialog *dialog = BillMoneyInputDialog::show(ui->context(), type, {total, fee}, {});
        QTest::qWait(30);
        QCOMPARE(dialog->totalField()->text(), totalText);
        QCOMPARE(dialog->couponField() ? dialog->couponField()->text() : QString(), couponText);
        QCOMPARE(dialog->feeField() ? dialog->feeField()->text() : QString(), feeText);
        QCOMPARE(child<QLabel>(dialog, "pnEditHint")->text(), QStringLiteral("0.00"));
        QCOMPARE(child<QLabel>(dialog, "moneyDialogTitle")->text(), QStringLiteral("输入金额"));
        const QLabel *sub = child<QLabel>(dialog, "moneyDialogSubTitle");
        // The line saying that fee and coupon exclude each other is expected only for types 2 and
        // 3, the two whose rows above have both fields.
        QCOMPARE(sub != nullptr, type == 2 || type == 3);
        if (sub)
            QCOMPARE(sub->text(), QStringLiteral("手续费和优惠券只能二选一"));
        // The total is the field that takes the keys (the offscreen window itself need not be active).
        QTRY_COMPARE(ui->window.focusWidget(), static_cast<QWidget *>(dialog->totalField()));
    }

    void moneyDialogConfirm_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("coupon");
        QTest::addColumn<QString>("fee");
        // This column decides which half of moneyDialogConfirm runs. In rows with a toast, the two
        // numbers after it are fillers and are not compared.
        QTest::addColumn<QString>("toast"); // empty: delivered
        QTest::addColumn<double>("outTotal");
        QTest::addColumn<double>("outFee");
        QTest::newRow("empty total") << 0 << ""
                                     << "" << QString() << "请输入金额" << 0.0 << 0.0;
        QTest::newRow("zero total") << 0 << "0"
                                    << "" << QString() << "请输入金额" << 0.0 << 0.0;
        // A lone decimal point can be typed but is no number, and it gets the same message as an
        // empty or zero total.
        QTest::newRow("unreadable total") << 0 << "."
                                          << "" << QString() << "请输入金额" << 0.0 << 0.0;
        QTest::newRow("spending coupon") << 0 << "100"
                                         << "1" << QString() << "" << 100.0 << -1.0;
        QTest::newRow("coupon above the total") << 0 << "50"
                                                << "60" << QString() << "优惠金额不能大于总金额" << 0.0 << 0.0;
        // The limit is inclusive: a fee of 100 on a total of 100 is delivered, and the next row's
        // 100.01 is refused.
        QTest::newRow("fee equal to the total") << 2 << "100"
                                                << ""
                                                << "100"
                                                << "" << 100.0 << 100.0;
        QTest::newRow("fee above the total") << 2 << "100"
                                             << ""
                                             << "100.01"
                                             << "手续费不能大于转出总金额" << 0.0 << 0.0;
        QTest::newRow("transfer fee") << 2 << "1001"
                                      << ""
                                      << "1"
                                      << "" << 1001.0 << 1.0;
        QTest::newRow("transfer neither") << 2 << "1001"
                                          << ""
                                          << ""
                                          << "" << 1001.0 << 0.0;
        // The way back from text to the signed number: the coupon "4" is delivered as -4.0,
        // matching what moneyDialogOpening passes in.
        QTest::newRow("repayment coupon") << 3 << "100"
                                          << "4"
                                          << ""
                                          << "" << 100.0 << -4.0;
        QTest::newRow("income total only") << 1 << "30.5" << QString() << QString() << "" << 30.5 << 0.0;
    }
    void moneyDialogConfirm()
    {
        QFETCH(int, type);
        QFETCH(QString, total);
        QFETCH(QString, coupon);
        QFETCH(QString, fee);
        QFETCH(QString, toast);
        QFETCH(double, outTotal);
        QFETCH(double, outFee);
        // An optional keeps "the callback never ran" apart from a pair of zeros.
        std::optional<Pair> delivered;
        BillMoneyInputDialog *dialog =
            BillMoneyInputDialog::show(ui->context(), type, {0, 0}, [&delivered](const Pair &p) { delivered = p; });
        QTest::qWait(30);
        typeInto(dialog->totalField(), total);
        // Null and empty differ here: a null text skips the field, which this type may not have,
        // while "" goes through typeInto and leaves the field blank.
        if (!coupon.isNull())
            typeInto(dialog->couponField(), coupon);
        // In the "repayment coupon" row this step only presses Backspace in an empty fee field
        // after the coupon has been typed. The delivered -4.0 shows that such a step must not
        // clear the coupon.
        if (!fee.isNull())
            typeInto(dialog->feeField(), fee);
        tap(dialog->confirmButton());
        QTest::qWait(20);
        if (toast.isEmpty()) {
            QVERIFY(delivered);
            QCOMPARE(delivered->first, outTotal);
            QCOMPARE(delivered->second, outFee);
            QVERIFY(!top<BillMoneyInputDialog>());
            return;
        }
        // A refusal delivers nothing, shows one toast and leaves the dialog open, so that the
        // entry can be corrected.
        QVERIFY(!delivered);
        QCOMPARE(toasts(), QStringList{toast});
        QVERIFY(top<BillMoneyInputDialog>());
        // The toast's first character tells which amount was refused, and the focus must be in
        // that field. The missing-total message matches neither test, so no focus is checked for
        // it.
        if (toast.startsWith(u'手'))
            QCOMPARE(ui->window.focusWidget(), static_cast<QWidget *>(dialog->feeField()));
        if (toast.startsWith(u'优'))
            QCOMPARE(ui->window.focusWidget(), static_cast<QWidget *>(dialog->couponField()));
    }

    // The last field typed into wins, in both directions: coupon 2 empties fee 1, then fee 3
    // empties coupon 2. This is what lets one signed number hold either of them.
    void moneyDialogFeeAndCouponExcludeEachOther()
    {
        BillMoneyInputDialog *dialog = BillMoneyInputDialog::show(ui->context(), 2, {0, 0}, {});
        QTest::qWait(30);
        typeInto(dialog->feeField(), QStringLiteral("1"));
        typeInto(dialog->couponField(), QStringLiteral("2"));
        QCOMPARE(dialog->feeField()->text(), QString());
        typeInto(dialog->feeField(), QStringLiteral("3"));
        QCOMPARE(dialog->couponField()->text(), QString());
        QCOMPARE(dialog->feeField()->text(), QStringLiteral("3"));
    }

    void moneyDialogClosedOtherwiseDeliversNothing()
    {
        bool delivered = false;
        BillMoneyInputDialog *dialog =
            BillMoneyInputDialog::show(ui->context(), 0, {100, 0}, [&delivered](const Pair &) { delivered = true; });
        QTest::qWait(30);
        // The dialog already holds a total of 100, an amount that confirming accepts in the rows
        // above, so the silence of the callback comes from cancelling.
        tap(child(dialog, "pnDialogCancel"));
        QTest::qWait(20);
        QVERIFY(!delivered);
        QVERIFY(!top<BillMoneyInputDialog>());
    }

    void moneyDialogTips_data()
    {
        // The coupon's effect depends on the type: it lowers what is spent, but raises the amount
        // that arrives in a repayment. The fee formula is expected for both types.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("couponTip");
        QTest::newRow("spending") << 0 << "实际支出 = 总金额 - 优惠金额";
        QTest::newRow("repayment") << 3 << "转入金额 = 转出金额 + 优惠金额";
    }
    void moneyDialogTips()
    {
        QFETCH(int, type);
        QFETCH(QString, couponTip);
        BillMoneyInputDialog *dialog = BillMoneyInputDialog::show(ui->context(), type, {0, 0}, {});
        QTest::qWait(30);
        tap(dialog->helpButton());
        QTest::qWait(30);
        // The tips open as a modal of their own above the money dialog, so the search starts from
        // the new top frame and not from the dialog.
        QWidget *sheet = child(topFrame(), "moneyTipsSheet");
        QVERIFY(sheet);
        QStringList texts;
        for (const QLabel *label : sheet->findChildren<QLabel *>())
            texts << label->text();
        // Joining the texts makes the checks independent of the labels' order and number, and
        // gives one string to print when a check fails.
        const QString all = texts.join(u'|');
        QVERIFY2(all.contains(QStringLiteral("转入金额 = 转出金额 - 手续费")), qPrintable(all));
        QVERIFY2(all.contains(couponTip), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("好的，知道了")));
    }

    // --- the repeat picker ---

    void pickerConfirm_data()
    {
        // Object names of the chips, tapped in the order given. Rows without a type chip rely on
        // the picker opening on "month".
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::optional<QJsonArray>>("values");
        QTest::addColumn<QString>("toast");
        QTest::newRow("nothing chosen") << QStringList{} << "" << std::optional<QJsonArray>() << "请选择重复周期";
        // Tapped as 20, 5, 12 and delivered as 5, 12, 20: the numbers come out sorted, not in
        // tapping order.
        QTest::newRow("month days sorted") << QStringList{"monthChip_20", "monthChip_5", "monthChip_12"} << "month"
                                           << std::optional<QJsonArray>(QJsonArray{5, 12, 20}) << "";
        // The last day of the month is stored as 32, so it sorts after the ordinary day numbers.
        QTest::newRow("month last day") << QStringList{"monthChip_32", "monthChip_1"} << "month"
                                        << std::optional<QJsonArray>(QJsonArray{1, 32}) << "";
        // A full week is reported as type "day" with no value list, exactly like the "every day"
        // row below.
        QTest::newRow("seven weekdays are every day")
            << QStringList{"repeatTypeChip_week", "weekChip_1", "weekChip_2", "weekChip_3",
                           "weekChip_4",          "weekChip_5", "weekChip_6", "weekChip_7"}
            << "day" << std::optional<QJsonArray>() << "";
        QTest::newRow("weekdays sorted") << QStringList{"repeatTypeChip_week", "weekChip_5", "weekChip_1"} << "week"
                                         << std::optional<QJsonArray>(QJsonArray{1, 5}) << "";
        QTest::newRow("weekday deselected")
            << QStringList{"repeatTypeChip_week", "weekChip_5", "weekChip_1", "weekChip_5"} << "week"
            << std::optional<QJsonArray>(QJsonArray{1}) << "";
        QTest::newRow("every day") << QStringList{"repeatTypeChip_day"} << "day" << std::optional<QJsonArray>() << "";
        // The wheel is not touched, so its starting value of 15 counts as a choice and no refusal
        // follows.
        QTest::newRow("step at 15") << QStringList{"repeatTypeChip_bystep"} << "bystep"
                                    << std::optional<QJsonArray>(QJsonArray{15}) << "";
        // Weekday 2 was chosen under "week", but only the type showing at confirmation counts, and
        // "month" has nothing selected.
        QTest::newRow("other type's choice stays its own")
            << QStringList{"repeatTypeChip_week", "weekChip_2", "repeatTypeChip_month"} << ""
            << std::optional<QJsonArray>() << "请选择重复周期";
    }
    void pickerConfirm()
    {
        QFETCH(QStringList, taps);
        QFETCH(QString, type);
        QFETCH(std::optional<QJsonArray>, values);
        QFETCH(QString, toast);
        int calls = 0;
        QString gotType;
        std::optional<QJsonArray> gotValues;
        RepeatTaskRepeatPicker *picker = RepeatTaskRepeatPicker::show(
            ui->context(), std::nullopt, [&](const QString &t, const std::optional<QJsonArray> &v) {
                ++calls;
                gotType = t;
                gotValues = v;
            });
        QTest::qWait(30);
        QCOMPARE(picker->currentType(), QStringLiteral("month"));
        QCOMPARE(picker->hintLabel()->text(), QStringLiteral("每月在选中日期记录一笔账单，最多可选择10个日期"));
        QVERIFY(picker->monthHint2());
        for (const QString &name : taps) {
            // Looked up just before its tap, so a chip that an earlier type chip brings in can be
            // found.
            QWidget *chip = picker->findChild<QWidget *>(name);
            QVERIFY2(chip, qPrintable(name));
            tap(chip);
        }
        tap(picker->confirmButton());
        QTest::qWait(20);
        if (!toast.isEmpty()) {
            QCOMPARE(calls, 0);
            QCOMPARE(toasts(), QStringList{toast});
            QVERIFY(top<RepeatTaskRepeatPicker>());
            return;
        }
        QCOMPARE(calls, 1);
        QCOMPARE(gotType, type);
        QCOMPARE(gotValues, values);
        QVERIFY(!top<RepeatTaskRepeatPicker>());
    }

    void pickerOpensWithTheRule()
    {
        RepeatConfig rule;
        rule.type = QStringLiteral("month");
        // The rule stores month days as numbers, while the picker's chips are asked for by text:
        // 15 must match the chip "15".
        rule.value = QJsonArray{1, 15, 32};
        RepeatTaskRepeatPicker *picker = RepeatTaskRepeatPicker::show(ui->context(), rule, {});
        QTest::qWait(30);
        QVERIFY(picker->isChipSelected(QStringLiteral("1")));
        QVERIFY(picker->isChipSelected(QStringLiteral("15")));
        QVERIFY(picker->isChipSelected(QStringLiteral("32")));
        QVERIFY(!picker->isChipSelected(QStringLiteral("2")));
        QVERIFY(picker->typeChip(QStringLiteral("month"))->property("selected").toBool());
    }

    void pickerMonthLimit()
    {
        int calls = 0;
        std::optional<QJsonArray> got;
        RepeatTaskRepeatPicker *picker = RepeatTaskRepeatPicker::show(
            ui->context(), std::nullopt, [&](const QString &, const std::optional<QJsonArray> &v) {
                ++calls;
                got = v;
            });
        QTest::qWait(30);
        // Days 1 to 10 fill the limit and the eleventh tap is refused with a single toast, leaving
        // day 11 unselected.
        for (int day = 1; day <= 11; ++day)
            tap(picker->valueChip(QString::number(day)));
        QCOMPARE(toasts(), QStringList{QStringLiteral("最多能添加 10 条")});
        QVERIFY(!picker->isChipSelected(QStringLiteral("11")));
        QCOMPARE(picker->valuesOf(QStringLiteral("month"))->size(), 10);
        tap(picker->valueChip(QStringLiteral("3"))); // deselecting still works
        QCOMPARE(picker->valuesOf(QStringLiteral("month"))->size(), 9);
        tap(picker->confirmButton());
        QTest::qWait(20);
        // Ten days less the deselected 3. The refused 11 must not turn up here either.
        QCOMPARE(got, std::optional<QJsonArray>(QJsonArray{1, 2, 4, 5, 6, 7, 8, 9, 10}));
    }

    void pickerYearDates()
    {
        std::optional<QJsonArray> got;
        RepeatTaskRepeatPicker *picker = RepeatTaskRepeatPicker::show(
            ui->context(), std::nullopt, [&](const QString &, const std::optional<QJsonArray> &v) { got = v; });
        QTest::qWait(30);
        tap(picker->typeChip(QStringLiteral("year")));
        QCOMPARE(picker->hintLabel()->text(), QStringLiteral("每年在选中日期记录一笔账单，最多可选择10个日期"));
        QVERIFY(!picker->monthHint2());
        // Both wheels count from zero, so add(3, 15) sets the indexes 2 and 14 before tapping the
        // add button.
        const auto add = [picker](int month, int day) {
            picker->yearMonthWheel()->setCurrentIndex(month - 1);
            picker->yearDayWheel()->setCurrentIndex(day - 1);
            tap(picker->yearAddButton());
        };
        add(3, 15);
        add(3, 15); // a duplicate is not added
        add(2, 31); // accepted
        add(12, 25);
        // Dates keep the order in which they were added, unlike month days and weekdays, which are
        // sorted. Four calls leave three entries because the second 3-15 is dropped.
        QCOMPARE(*picker->valuesOf(QStringLiteral("year")),
                 (QJsonArray{QStringLiteral("3-15"), QStringLiteral("2-31"), QStringLiteral("12-25")}));
        // Seven January days on top of the three dates reach the limit of ten. The toast list is
        // still empty afterwards, so the earlier duplicate was dropped silently.
        for (int day = 1; day <= 7; ++day)
            add(1, day);
        QCOMPARE(picker->valuesOf(QStringLiteral("year"))->size(), 10);
        QVERIFY(toasts().isEmpty());
        add(1, 20);
        QCOMPARE(toasts(), QStringList{QStringLiteral("最多能添加 10 条")});
        QCOMPARE(picker->valuesOf(QStringLiteral("year"))->size(), 10);
        // A tap on a date removes it.
        tap(picker->valueChip(QStringLiteral("2-31")));
        QCOMPARE(picker->valuesOf(QStringLiteral("year"))->size(), 9);
        tap(picker->confirmButton());
        QTest::qWait(20);
        QVERIFY(got);
        // Removing 2-31 closes the gap, so 12-25 moves up to second place. 3-15 stays first even
        // though January dates are in the list.
        QCOMPARE(got->first().toString(), QStringLiteral("3-15"));
        QCOMPARE(got->at(1).toString(), QStringLiteral("12-25"));
    }

    void pickerStepWheel()
    {
        std::optional<QJsonArray> got;
        RepeatTaskRepeatPicker *picker = RepeatTaskRepeatPicker::show(
            ui->context(), std::nullopt, [&](const QString &, const std::optional<QJsonArray> &v) { got = v; });
        QTest::qWait(30);
        tap(picker->typeChip(QStringLiteral("bystep")));
        // The step is the wheel's index plus one: 14 stands for 15, and index 0 below is delivered
        // as 1.
        QCOMPARE(picker->stepWheel()->currentIndex(), 14); // 15
        picker->stepWheel()->setCurrentIndex(0);
        tap(picker->confirmButton());
        QTest::qWait(20);
        QCOMPARE(got, std::optional<QJsonArray>(QJsonArray{1}));
    }

    // Chip "2" exists under both "week" and "month". isChipSelected answers for the type being
    // shown, and each type keeps its own selection while another is on screen.
    void pickerSelectionsPerType()
    {
        RepeatTaskRepeatPicker *picker = RepeatTaskRepeatPicker::show(ui->context(), std::nullopt, {});
        QTest::qWait(30);
        tap(picker->typeChip(QStringLiteral("week")));
        tap(picker->valueChip(QStringLiteral("2")));
        tap(picker->typeChip(QStringLiteral("month")));
        QVERIFY(!picker->isChipSelected(QStringLiteral("2")));
        tap(picker->typeChip(QStringLiteral("week")));
        QVERIFY(picker->isChipSelected(QStringLiteral("2")));
        QCOMPARE(picker->hintLabel()->text(), QStringLiteral("每周在选中的星期记录一笔账单，如果全选，则等同于每天"));
    }

    // The picker works on a copy: a dismissed sheet leaves the caller's rule as it was.
    void dismissingThePickerChangesNothing()
    {
        RepeatConfig rule;
        rule.type = QStringLiteral("week");
        rule.value = QJsonArray{1, 3};
        // Kept for the comparison at the end, since the test is about the caller's own object.
        const RepeatConfig before = rule;
        int calls = 0;
        RepeatTaskRepeatPicker *picker = RepeatTaskRepeatPicker::show(
            ui->context(), rule, [&calls](const QString &, const std::optional<QJsonArray> &) { ++calls; });
        QTest::qWait(30);
        tap(picker->valueChip(QStringLiteral("1")));
        tap(picker->valueChip(QStringLiteral("6")));
        // Starting from 1 and 3, the tap on 1 removes it and the tap on 6 adds it. This proves
        // that the picker's own values did change before it is dismissed.
        QCOMPARE(*picker->valuesOf(QStringLiteral("week")), (QJsonArray{3, 6}));
        QTest::keyClick(topFrame(), Qt::Key_Escape);
        QTest::qWait(20);
        QVERIFY(!top<RepeatTaskRepeatPicker>());
        QCOMPARE(calls, 0);
        QCOMPARE(rule.type, before.type);
        QCOMPARE(rule.value, before.value);
    }

    void screenshots_data() { addThemedScenes({"picker_month", "picker_year", "money_transfer"}); }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            // Size and theme are fixed when the fixture is built, so each size needs a new one.
            // The reset comes first because assigning directly would build the new fixture while
            // the old one is still alive.
            ui.reset();
            ui = std::make_unique<UiFixture>(size, dark);
            if (scene == u"money_transfer") {
                BillMoneyInputDialog::show(ui->context(), 2, {101, 1}, {});
            } else {
                RepeatConfig rule;
                rule.type = scene == u"picker_month" ? QStringLiteral("month") : QStringLiteral("year");
                // The elements differ by type: plain day numbers for a month, "month-day" strings
                // for a year.
                rule.value = scene == u"picker_month"
                                 ? QJsonArray{1, 15, 32}
                                 : QJsonArray{QStringLiteral("3-15"), QStringLiteral("12-25"), QStringLiteral("6-1")};
                RepeatTaskRepeatPicker::show(ui->context(), rule, {});
            }
            QTest::qWait(200);
            // Grabs the whole window with the modal in it, as it stands at this moment, so the
            // wait has to come before it.
            const QImage shot = ui->window.grab().toImage();
            QVERIFY(!shot.isNull());
            // Scene, theme and size are all in the name, for example
            // repeat_picker_year_dark_375x812.png, so the shots of one run do not overwrite each
            // other.
            QVERIFY(shot.save(screenshotDir() + QStringLiteral("/repeat_%1_%2_%3x%4.png")
                                                    .arg(scene, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                    .arg(size.width())
                                                    .arg(size.height())));
        }
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it, or its meta-object would be missing at link time.
QTEST_MAIN(TstRepeatWidgets)
#include "tst_repeat_widgets.moc"
