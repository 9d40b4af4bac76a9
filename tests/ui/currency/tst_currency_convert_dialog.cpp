// The conversion dialog as bill entry and the refund page open it: titles, hints and codes
// for spending, transfers and refunds with accounts in other currencies, the start rate, the
// fields following one another, the confirmation checks and the base value, rate loads that
// fail or come too late; and the money-set sheet of the account list.
#include "currency_ui_fixture.h"

#include "core/bean/asset.h"
#include "core/bean/asset_currency_set.h"
#include "core/money/money_formatter.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/currency/currency_convert_dialog.h"
#include "ui/currency/currency_list_sheets.h"
#include "ui/currency/currency_manage_page.h"
#include "ui/currency/currency_set_detail_sheet.h"
#include "ui/widget/pn_text_field.h"

#include <QAbstractButton>

namespace {
// The path the world's constructor already answers; tests register a failing reply under it or
// count its requests.
const QString kList = u"currency/listv2"_s;

Asset account(const QString &code, qint64 id = 1)
{
    Asset a;
    a.assetId = id;
    a.name = u"账户"_s;
    a.setCurrency(code);
    return a;
}

// Looks at visible widgets only, so a dialog that is closed but not yet deleted is not found. A
// null result therefore serves the tests as "closed".
template <typename T> T *findOpen(const Navigator *navigator)
{
    for (T *candidate : navigator->findChildren<T *>()) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

// Collects every confirmation, so a test can check the count as well as the values. The callback
// holds `this`: the object must stay alive and in place while the dialog can still confirm.
struct Confirmed
{
    QList<CurrencyValues> values;
    CurrencyConvertDialog::OnConfirm callback()
    {
        return [this](const CurrencyValues &v) { values << v; };
    }
};

// Goes through key presses rather than setting the text, so the field's input rules and edit
// signals run for each character. An empty text sends no keys after Delete and leaves the field
// empty.
void retype(PNTextField *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// A missing field gives a marker text, so a comparison fails with a readable message instead of
// dereferencing null.
QString text(PNTextField *field)
{
    return field ? field->text() : u"<none>"_s;
}
} // namespace

// Each slot ending in `_data` feeds its rows to the slot of the same name, which runs once per
// row. Every test builds a fresh `CurrencyWorld`, so stored lists, requests and toasts are counted
// from that world's start.
class TstCurrencyConvertDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The separators are static state, so they are set again before each test and each data row;
    // the expected amounts all use a point for the decimals.
    void init() { PNMoneyFormatter::setSeparators(u","_s, u"."_s); }

    void titlesAndCodesByBillType_data()
    {
        QTest::addColumn<int>("billType");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("account");  // the paying account's currency
        QTest::addColumn<QString>("receiver"); // transfers: the receiving account's currency
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("sourceChoosable");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("targetAmount");
        // Source and account share a currency, so the target is the base currency CNY and the rate
        // is the plain price of USD, 7.1.
        QTest::newRow("spending in USD from a USD account")
            << 0 << u"USD"_s << u"USD"_s << QString() << u"CNY"_s << u"本位币"_s << u"折合成本位币"_s << true
            << u"7.10000000"_s << u"710.00"_s;
        // The account's currency differs from the source, so the target is what leaves the
        // account: 7.1 / 0.0478 = 148.53556485, and 100 USD become 14853.56 JPY.
        QTest::newRow("spending in USD from a JPY account")
            << 0 << u"USD"_s << u"JPY"_s << QString() << u"JPY"_s << u"扣除金额"_s << u"币种与扣款账户一致"_s << true
            << u"148.53556485"_s << u"14853.56"_s;
        // In a transfer both codes are fixed by the two accounts, so the source can't be chosen
        // and no hint is shown.
        QTest::newRow("transfer from USD to JPY") << 2 << u"USD"_s << u"USD"_s << u"JPY"_s << u"JPY"_s << u"入账金额"_s
                                                  << QString() << false << u"148.53556485"_s << u"14853.56"_s;
        // A source in the base currency still converts to the account's: 1 / 0.0478 = 20.92050209.
        QTest::newRow("refund in CNY into a JPY account")
            << 20 << u"CNY"_s << u"JPY"_s << QString() << u"JPY"_s << u"扣除金额"_s << u"币种与扣款账户一致"_s << true
            << u"20.92050209"_s << u"2092.05"_s;
    }
    void titlesAndCodesByBillType()
    {
        QFETCH(int, billType);
        QFETCH(QString, source);
        QFETCH(QString, account);
        QFETCH(QString, receiver);
        QFETCH(QString, target);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        QFETCH(bool, sourceChoosable);
        QFETCH(QString, rate);
        QFETCH(QString, targetAmount);
        CurrencyWorld w;
        CurrencyWorld::storeList(CurrencyWorld::defaultList());
        // The fetched local `account` hides the helper of that name, hence the `::`. The receiving
        // account is built for every row but used only when the row names a receiver.
        const Asset paying = ::account(account);
        const Asset receiving = ::account(receiver, 2);
        const CurrencyValues values = receiver.isEmpty()
                                          ? CurrencyValues::fromNonTransfer(source, &paying, 100.0, 0, 0)
                                          : CurrencyValues::fromTransfer(&paying, &receiving, 100.0, 0, 0);
        Confirmed confirmed;
        CurrencyConvertDialog::show(w.context(), billType, paying, values, confirmed.callback());
        // The dialog is looked up under the navigator, where `show` has put it.
        auto *dialog = findOpen<CurrencyConvertDialog>(w.ui.navigator());
        QVERIFY(dialog);
        QCOMPARE(child<QLabel>(dialog, "convertTitle")->text(), u"汇率换算"_s);
        QCOMPARE(dialog->srcChooser()->code(), source);
        QCOMPARE(dialog->srcChooser()->isChoosable(), sourceChoosable);
        QCOMPARE(dialog->targetChooser()->code(), target);
        QVERIFY(!dialog->targetChooser()->isChoosable());
        QCOMPARE(dialog->targetTitleLabel()->text(), title);
        // `isVisibleTo` asks whether the label itself is hidden within the dialog, independent of
        // whether the window is on screen.
        QCOMPARE(dialog->targetHintLabel()->isVisibleTo(dialog), !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(dialog->targetHintLabel()->text(), hint);
        QVERIFY(!dialog->feeField());
        QCOMPARE(text(dialog->srcField()), u"100.00"_s);
        // No rate to start from: the rates are loaded from the table, without a request.
        QTRY_VERIFY(dialog->isLoading());
        // The load must be seen running first; otherwise this wait could pass before it began and
        // the fields would be compared while still empty.
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(text(dialog->rateField()), rate);
        QCOMPARE(text(dialog->targetField()), targetAmount);
        // The hint repeats the source text and the rate with all eight decimals.
        QCOMPARE(dialog->hintLabel()->text(), u"≈100.00*"_s + rate);
        QCOMPARE(w.server.requests().size(), 0);
        // The source code opens the chooser only where it may change.
        tap(dialog->srcChooser());
        // That no sheet opens can't be waited for as a condition, so the test gives the tap a
        // fixed time and then compares both outcomes.
        QTest::qWait(20);
        QCOMPARE(findOpen<SelectedCurrencyListSheet>(w.ui.navigator()) != nullptr, sourceChoosable);
    }

    // Both amounts are given, so the start rate comes from them, 100 / 80 = 1.25, and not from the
    // price table.
    void anEditedBillOpensWithItsRate()
    {
        CurrencyWorld w;
        CurrencyValues values;
        values.srcSymbol = u"USD"_s;
        values.srcValue = 80;
        values.targetSymbol = u"CNY"_s;
        values.targetValue = 100;
        values.baseSymbol = u"CNY"_s;
        values.baseValue = 100;
        CurrencyConvertDialog::show(w.context(), 0, std::nullopt, values, {});
        auto *dialog = findOpen<CurrencyConvertDialog>(w.ui.navigator());
        QCOMPARE(text(dialog->rateField()), u"1.25000000"_s);
        QCOMPARE(text(dialog->targetField()), u"100.00"_s);
        // Leaves time for a load to start and end, so one that wrongly replaced the saved rate
        // would show in the checks below.
        QTest::qWait(400);
        QVERIFY(!dialog->isLoading());
        QCOMPARE(text(dialog->rateField()), u"1.25000000"_s);
        QCOMPARE(w.server.requests().size(), 0);
        QVERIFY(w.ui.env.toasts().texts().isEmpty());
    }

    // Walks through the three fields in turn, each step building on the amounts left by the one
    // before. Editing the target changes the rate; editing the source or the rate changes the
    // target.
    void theFieldsFollowOneAnother()
    {
        CurrencyWorld w;
        CurrencyValues values = CurrencyValues::fromNonTransfer(u"USD"_s, nullptr, 100.0, 0, 0);
        values.targetValue = 50;
        CurrencyConvertDialog::show(w.context(), 0, std::nullopt, values, {});
        auto *dialog = findOpen<CurrencyConvertDialog>(w.ui.navigator());
        // 50 / 100, taken from the amounts the dialog was opened with.
        QCOMPARE(text(dialog->rateField()), u"0.50000000"_s);
        QCOMPARE(dialog->hintLabel()->text(), u"≈100.00*0.50000000"_s);
        retype(dialog->targetField(), u"60"_s);
        // The source stays at 100, so the rate gives way: 60 / 100.
        QCOMPARE(text(dialog->rateField()), u"0.60000000"_s);
        QCOMPARE(text(dialog->targetField()), u"60"_s); // the typed text stays
        retype(dialog->srcField(), u"200"_s);
        // Now the rate is kept and the target follows: 200 * 0.6 = 120.
        QCOMPARE(text(dialog->targetField()), u"120.00"_s);
        // The hint shows the source as typed, "200", without added decimals.
        QCOMPARE(dialog->hintLabel()->text(), u"≈200*0.60000000"_s);
        retype(dialog->rateField(), u"1.5"_s);
        // A typed rate also moves the target, 200 * 1.5, and leaves the source alone.
        QCOMPARE(text(dialog->targetField()), u"300.00"_s);
        // No source amount: the target reads 0, the rate stays, the hint goes.
        retype(dialog->srcField(), QString());
        QCOMPARE(text(dialog->targetField()), u"0.00"_s);
        retype(dialog->targetField(), u"10"_s);
        // With no source there is nothing to divide 10 by, so the last rate is kept as it was
        // typed.
        QCOMPARE(text(dialog->rateField()), u"1.5"_s);
        QCOMPARE(dialog->hintLabel()->text(), QString());
        // The amount rules: two decimals, the rate eight.
        retype(dialog->srcField(), u"1.239"_s);
        // The third decimal is refused, not rounded: rounding would give 1.24.
        QCOMPARE(text(dialog->srcField()), u"1.23"_s);
        retype(dialog->rateField(), u"0.1234567891"_s);
        // Cut after the eighth decimal as well; rounding would end in 9.
        QCOMPARE(text(dialog->rateField()), u"0.12345678"_s);
        QCOMPARE(w.server.requests().size(), 0);
    }

    // One row of the dialog serves both fee and coupon; a non-zero value of either brings it up,
    // with its own title.
    void feeAndCouponRows_data()
    {
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("coupon");
        QTest::addColumn<QString>("title"); // empty: no row
        QTest::addColumn<QString>("field");
        QTest::newRow("a fee") << 2.0 << 0.0 << u"手续费"_s << u"2.00"_s;
        QTest::newRow("a coupon") << 0.0 << 5.0 << u"优惠券"_s << u"5.00"_s;
        QTest::newRow("neither") << 0.0 << 0.0 << QString() << QString();
    }
    void feeAndCouponRows()
    {
        QFETCH(double, fee);
        QFETCH(double, coupon);
        QFETCH(QString, title);
        QFETCH(QString, field);
        CurrencyWorld w;
        CurrencyValues values = CurrencyValues::fromNonTransfer(u"USD"_s, nullptr, 100.0, fee, coupon);
        values.targetValue = 710;
        CurrencyConvertDialog::show(w.context(), 0, std::nullopt, values, {});
        auto *dialog = findOpen<CurrencyConvertDialog>(w.ui.navigator());
        if (title.isEmpty()) {
            QVERIFY(!dialog->feeField());
            QVERIFY(!dialog->feeChooser());
            // Without the row there is no title, field or chooser to look at, and touching them
            // would dereference null.
            return;
        }
        QCOMPARE(dialog->feeTitleLabel()->text(), title);
        QCOMPARE(text(dialog->feeField()), field);
        QCOMPARE(dialog->feeChooser()->code(), u"USD"_s);
        QVERIFY(!dialog->feeChooser()->isChoosable());
        // The start rate is 710 / 100 = 7.1, over the full source amount; dividing by the 98 left
        // after a fee of 2 would give about 7.24. The fee or coupon appears in the hint's bracket
        // instead.
        QCOMPARE(dialog->hintLabel()->text(), u"≈(100.00-"_s + field + u")*7.10000000"_s);
    }

    // `fee` and `coupon` only decide which row the dialog opens with; the texts typed afterwards
    // are what gets confirmed. `toasts` is the full list expected, in order.
    void confirming_data()
    {
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("coupon");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("feeText");
        QTest::addColumn<QString>("targetText");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<double>("feeOrCoupon");
        QTest::addColumn<double>("base");
        const QString noAmount = u"请输入转换金额"_s;
        // The sign tells the two apart in the result: a coupon is returned negative, a fee
        // positive, both through `srcFeeOrCoupon`.
        QTest::newRow("a coupon of 5 on 100 comes back as -5")
            << 0.0 << 1.0 << u"100"_s << u"5"_s << u"710"_s << QStringList() << true << -5.0 << 710.0;
        // 12 is more than the 10 being converted, so confirming is refused. The base and fee
        // columns are unused for rows that stay open.
        QTest::newRow("a fee of 12 on 10 stays open")
            << 1.0 << 0.0 << u"10"_s << u"12"_s << u"71"_s << QStringList{noAmount, u"手续费不能大于转出总金额"_s}
            << false << 0.0 << 0.0;
        QTest::newRow("a coupon above the amount stays open")
            << 0.0 << 1.0 << u"10"_s << u"12"_s << u"71"_s << QStringList{noAmount, u"优惠金额不能大于总金额"_s}
            << false << 0.0 << 0.0;
        QTest::newRow("no target amount")
            << 0.0 << 0.0 << u"10"_s << QString() << QString() << QStringList{noAmount} << false << 0.0 << 0.0;
        // The base amount must equal the typed 70.33 exactly; it is not worked out again from a
        // rate rounded to eight decimals.
        QTest::newRow("the base is the target: the target as typed")
            << 1.0 << 0.0 << u"10"_s << u"1"_s << u"70.33"_s << QStringList() << true << 1.0 << 70.33;
    }
    void confirming()
    {
        QFETCH(double, fee);
        QFETCH(double, coupon);
        QFETCH(QString, source);
        QFETCH(QString, feeText);
        QFETCH(QString, targetText);
        QFETCH(QStringList, toasts);
        QFETCH(bool, closed);
        QFETCH(double, feeOrCoupon);
        QFETCH(double, base);
        CurrencyWorld w;
        CurrencyValues values = CurrencyValues::fromNonTransfer(u"USD"_s, nullptr, 100.0, fee, coupon);
        // With a target amount the dialog opens with a rate of its own, so no load overlaps the
        // typing below.
        values.targetValue = 710;
        Confirmed confirmed;
        CurrencyConvertDialog::show(w.context(), 0, std::nullopt, values, confirmed.callback());
        auto *dialog = findOpen<CurrencyConvertDialog>(w.ui.navigator());
        retype(dialog->srcField(), source);
        // The row with neither fee nor coupon has no such field, and its `feeText` is empty.
        if (dialog->feeField())
            retype(dialog->feeField(), feeText);
        // Typed last, because an edit of the source recalculates the target and would overwrite
        // it.
        retype(dialog->targetField(), targetText);
        tap(dialog->confirmButton());
        QTest::qWait(20);
        QCOMPARE(w.ui.env.toasts().texts(), toasts);
        QCOMPARE(findOpen<CurrencyConvertDialog>(w.ui.navigator()) == nullptr, closed);
        // A refused confirmation must not reach the callback at all, not even with partial values.
        QCOMPARE(confirmed.values.size(), closed ? 1 : 0);
        if (closed) {
            const CurrencyValues &v = confirmed.values.first();
            QCOMPARE(*v.srcSymbol, u"USD"_s);
            QCOMPARE(*v.srcValue, PNMoneyFormatter::string2Double(source));
            QCOMPARE(v.srcFeeOrCoupon, feeOrCoupon);
            QCOMPARE(*v.targetSymbol, u"CNY"_s);
            QCOMPARE(*v.targetValue, PNMoneyFormatter::string2Double(targetText));
            QCOMPARE(*v.baseSymbol, u"CNY"_s);
            QCOMPARE(*v.baseValue, base);
        }
        // The caller's values are untouched.
        QCOMPARE(*values.srcValue, 100.0);
        // The dialog edits values of its own, so a caller that cancels or reopens still has what
        // it passed in.
        QCOMPARE(*values.targetValue, 710.0);
    }

    // The base currency is neither source nor target here, so the base amount can't be copied from
    // a field and needs the price of USD.
    void confirmingLoadsThePricesItLacks_data()
    {
        QTest::addColumn<bool>("stored"); // the table has the prices
        QTest::addColumn<int>("serverEc");
        QTest::addColumn<bool>("closed");
        // The table is asked first: with prices stored, the request count further down must be 0.
        QTest::newRow("from the table") << true << 200 << true;
        QTest::newRow("from the server") << false << 200 << true;
        QTest::newRow("neither: stays open") << false << 500 << false;
    }
    void confirmingLoadsThePricesItLacks()
    {
        QFETCH(bool, stored);
        QFETCH(int, serverEc);
        QFETCH(bool, closed);
        CurrencyWorld w;
        if (stored)
            CurrencyWorld::storeList(CurrencyWorld::defaultList());
        // Replaces the list reply set by the world's constructor; the other rows keep that one and
        // get the default currencies.
        if (serverEc != 200)
            w.server.reply(kList, FakeReply::envelope(QJsonObject(), serverEc, u"服务器错误"_s));
        // Spending in USD from a JPY account, opened with its amounts: nothing was loaded.
        const Asset jpy = account(u"JPY"_s);
        CurrencyValues values = CurrencyValues::fromNonTransfer(u"USD"_s, &jpy, 10.0, 0, 0);
        values.targetValue = 1500;
        Confirmed confirmed;
        CurrencyConvertDialog::show(w.context(), 0, jpy, values, confirmed.callback());
        auto *dialog = findOpen<CurrencyConvertDialog>(w.ui.navigator());
        // 1500 / 10, from the amounts given; the list prices would make it 148.53556485.
        QCOMPARE(text(dialog->rateField()), u"150.00000000"_s);
        tap(dialog->confirmButton());
        // The load starts within the press itself, so the flag is checked without waiting.
        QVERIFY(dialog->isLoading());
        tap(dialog->confirmButton()); // a second press while loading does nothing more
        // Success ends with the dialog closed and failure with a toast, so each row waits for its
        // own ending.
        QTRY_VERIFY(closed ? findOpen<CurrencyConvertDialog>(w.ui.navigator()) == nullptr
                           : w.ui.env.toasts().texts().contains(u"汇率加载失败"_s));
        // Exactly one request in spite of two presses, and one callback at most: the second press
        // neither loads nor confirms again.
        QCOMPARE(w.server.count(kList), stored ? 0 : 1);
        QCOMPARE(confirmed.values.size(), closed ? 1 : 0);
        if (closed) {
            QCOMPARE(*confirmed.values.first().targetValue, 1500.0);
            // Worked out from the source amount; going through the target, 1500 JPY at 0.0478,
            // would give 71.7.
            QCOMPARE(*confirmed.values.first().baseValue, 71.0); // 10 USD at 7.1
        } else {
            // After the failure the dialog is usable again and keeps its rate, so the user can
            // retry.
            QVERIFY(!dialog->isLoading());
            QCOMPARE(text(dialog->rateField()), u"150.00000000"_s);
        }
    }

    // Nothing is stored and the server answers 500, so the load that starts on opening has no
    // source of prices.
    void aFailedRateLoadKeepsTheFields()
    {
        CurrencyWorld w;
        w.server.reply(kList, FakeReply::envelope(QJsonObject(), 500, u"服务器错误"_s));
        Confirmed confirmed;
        CurrencyConvertDialog::show(w.context(), 0, std::nullopt,
                                    CurrencyValues::fromNonTransfer(u"USD"_s, nullptr, 100.0, 0, 0),
                                    confirmed.callback());
        auto *dialog = findOpen<CurrencyConvertDialog>(w.ui.navigator());
        QTRY_VERIFY(w.ui.env.toasts().texts().contains(u"汇率加载失败"_s));
        QVERIFY(!dialog->isLoading());
        // The rate stays empty rather than falling back to 0 or 1, which could be confirmed by
        // mistake as a real rate.
        QCOMPARE(text(dialog->rateField()), QString());
        QCOMPARE(text(dialog->srcField()), u"100.00"_s);
        // The rate can still be typed, and the server's refusal stands for the base price:
        // with the target being the base, confirming needs none.
        retype(dialog->rateField(), u"7"_s);
        // Typing alone brings the dialog to a state that can be confirmed: 100 * 7.
        QCOMPARE(text(dialog->targetField()), u"700.00"_s);
        tap(dialog->confirmButton());
        QTRY_COMPARE(confirmed.values.size(), 1);
        QCOMPARE(*confirmed.values.first().baseValue, 700.0);
    }

    void aLoadEndingAfterTheDialogClosedChangesNothing()
    {
        CurrencyWorld w;
        CurrencyWorld::storeList(CurrencyWorld::defaultList());
        Confirmed confirmed;
        CurrencyConvertDialog::show(w.context(), 0, std::nullopt,
                                    CurrencyValues::fromNonTransfer(u"EUR"_s, nullptr, 100.0, 0, 0),
                                    confirmed.callback());
        auto *dialog = findOpen<CurrencyConvertDialog>(w.ui.navigator());
        // Cancelling makes sense for this test only while the load is running, so that is
        // established first.
        QTRY_VERIFY(dialog->isLoading());
        tap(dialog->cancelButton());
        QTRY_VERIFY(!findOpen<CurrencyConvertDialog>(w.ui.navigator()));
        // Gives the abandoned load time to end; a late result must neither confirm nor show a
        // toast.
        QTest::qWait(400);
        QVERIFY(confirmed.values.isEmpty());
        QVERIFY(w.ui.env.toasts().texts().isEmpty());

        // The next dialog starts with no load shown.
        CurrencyValues edited = CurrencyValues::fromNonTransfer(u"EUR"_s, nullptr, 100.0, 0, 0);
        // Given with its target amount, this dialog needs no load, so a loading state seen at once
        // could only be left over from the closed one.
        edited.targetValue = 775;
        CurrencyConvertDialog::show(w.context(), 0, std::nullopt, edited, {});
        QVERIFY(!findOpen<CurrencyConvertDialog>(w.ui.navigator())->isLoading());
    }

    // Picks another source currency in the sheet and follows the change through: new target code
    // and title, a fresh rate, and a base amount from the new source's price.
    void choosingTheSource()
    {
        CurrencyWorld w;
        // Only these two are ticked, and the sheet is expected to list two of the five stored
        // currencies.
        CurrencyWorld::storeList(CurrencyWorld::defaultList(), {u"EUR"_s, u"USD"_s});
        CurrencyWorld::stampThrottle(0);
        Confirmed confirmed;
        const Asset usd = account(u"USD"_s);
        CurrencyValues values = CurrencyValues::fromNonTransfer(u"USD"_s, &usd, 100.0, 0, 0);
        values.targetValue = 710;
        CurrencyConvertDialog::show(w.context(), 0, usd, values, confirmed.callback());
        auto *dialog = findOpen<CurrencyConvertDialog>(w.ui.navigator());
        // Source and account are both USD at first, so the target starts as the base currency.
        QCOMPARE(dialog->targetChooser()->code(), u"CNY"_s);
        tap(dialog->srcChooser());
        SelectedCurrencyListSheet *sheet = nullptr;
        // The assignment inside the condition is repeated at each try, so `sheet` holds the opened
        // sheet once the wait ends.
        QTRY_VERIFY((sheet = findOpen<SelectedCurrencyListSheet>(w.ui.navigator())));
        QCOMPARE(child<QLabel>(sheet, "pnSheetTitle")->text(), u"币种管理"_s);
        QTRY_COMPARE(sheet->items().size(), 2);
        CurrencySimpleItemWidget *eur = nullptr;
        for (QWidget *row : sheet->rowWidgets()) {
            // The cast skips row widgets of another type, which carry no currency.
            if (auto *item = qobject_cast<CurrencySimpleItemWidget *>(row); item && item->currency().symbol == u"EUR"_s)
                eur = item;
        }
        QVERIFY(eur);
        tap(eur);
        // The choice closes the sheet by itself; no confirm press is needed.
        QTRY_VERIFY(!findOpen<SelectedCurrencyListSheet>(w.ui.navigator()));
        // EUR from a USD account: the target becomes the account's currency.
        QCOMPARE(dialog->srcChooser()->code(), u"EUR"_s);
        QCOMPARE(dialog->targetChooser()->code(), u"USD"_s);
        QCOMPARE(dialog->targetTitleLabel()->text(), u"扣除金额"_s);
        // Changing the source drops the old rate of 7.1 and loads prices, so the fields are read
        // once that has ended.
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(text(dialog->rateField()), u"1.09154930"_s); // 7.75 / 7.1
        QCOMPARE(text(dialog->targetField()), u"109.15"_s);
        tap(dialog->confirmButton());
        QTRY_COMPARE(confirmed.values.size(), 1);
        QCOMPARE(*confirmed.values.first().srcSymbol, u"EUR"_s);
        // Taken straight from the source; converting the rounded target back, 109.15 USD at 7.1,
        // would give 774.965.
        QCOMPARE(*confirmed.values.first().baseValue, 775.0); // 100 EUR at 7.75
    }

    // JPY is recorded in the set but left out of the price map, to show how a currency without a
    // price is listed.
    void theMoneySetSheet()
    {
        CurrencyWorld w;
        AssetCurrencySet money;
        money.record(u"CNY"_s, 1200);
        money.record(u"USD"_s, 10.5);
        money.record(u"JPY"_s, 1000);
        CurrencyMap map;
        map.insert(u"CNY"_s, *Currency::fromJson(CurrencyWorld::serverCurrency(u"CNY"_s, u"人民币"_s, u"¥"_s, 1)));
        map.insert(u"USD"_s, *Currency::fromJson(CurrencyWorld::serverCurrency(u"USD"_s, u"美元"_s, u"$"_s, 7.1)));
        int actions = 0;
        // The action callback counts its calls by reference, so `actions` must outlive the sheet's
        // last tap.
        auto *sheet = new CurrencySetDetailSheet(
            u"换算详情"_s, u"汇率每半小时自动更新"_s, [&] { ++actions; }, money, map);
        showSheet(w.context(), sheet);
        QTRY_COMPARE(sheet->rowWidgets().size(), 3);
        QStringList codes, amounts, lines;
        for (QWidget *row : sheet->rowWidgets()) {
            auto *item = qobject_cast<CurrencyConvertItemWidget *>(row);
            codes << item->codeLabel()->text();
            amounts << item->amountLabel()->text();
            lines << item->conversionLabel()->text();
        }
        // Rows come in the order the amounts were recorded, not sorted by code or value.
        QCOMPARE(codes, (QStringList{u"CNY"_s, u"USD"_s, u"JPY"_s}));
        // The yen sign is set apart from the yuan's as "J¥", even though the map holds no entry
        // for JPY.
        QCOMPARE(amounts, (QStringList{u"¥1200.00"_s, u"$10.50"_s, u"J¥1000.00"_s}));
        // USD gives 10.50 * 7.1 = 74.55. JPY, having no price, is still listed, with rate 0.0 and
        // a base amount of 0.00, rather than being skipped.
        QCOMPARE(lines, (QStringList{u"¥1200.00 * 1.0 ≈ ¥1200.00"_s, u"$10.50 * 7.1 ≈ ¥74.55"_s,
                                     u"J¥1000.00 * 0.0 ≈ ¥0.00"_s}));
        QCOMPARE(w.server.requests().size(), 0);
        // Its rate action opens the management page.
        QAbstractButton *rates = nullptr;
        // The button is found by its accessible name, so changing that name breaks this lookup
        // too.
        for (QAbstractButton *b : sheet->titleRow()->findChildren<QAbstractButton *>()) {
            if (b->accessibleName() == u"汇率"_s)
                rates = b;
        }
        QVERIFY(rates);
        tap(rates);
        QVERIFY(qobject_cast<CurrencyManagePage *>(w.ui.navigator()->pages().last()));
        // One tap does both: it opens the page and runs the caller's action once.
        QCOMPARE(actions, 1);
    }

    // No price map at all is passed, yet the base currency still converts at 1.0, so its rate does
    // not depend on loaded prices. The note is empty and no action is given.
    void aMoneySetInTheBaseCurrencyAlone()
    {
        CurrencyWorld w;
        AssetCurrencySet money;
        money.record(u"CNY"_s, 88);
        auto *sheet = new CurrencySetDetailSheet(u"换算详情"_s, QString(), {}, money, std::nullopt);
        showSheet(w.context(), sheet);
        QTRY_COMPARE(sheet->rowWidgets().size(), 1);
        auto *item = qobject_cast<CurrencyConvertItemWidget *>(sheet->rowWidgets().first());
        QVERIFY(item->conversionLabel()->text().contains(u" * 1.0 ≈ "_s));
    }
};

// Supplies `main` with a widget application. The moc output is included after it because the
// `Q_OBJECT` class is defined in this source file and not in a header.
QTEST_MAIN(TstCurrencyConvertDialog)
#include "tst_currency_convert_dialog.moc"
