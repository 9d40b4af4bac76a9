// Every amount field of the program, typed into as a person does: the longest amount it takes,
// the first character it refuses, its decimals, and an amount stored elsewhere that is longer
// than the field allows (another device, the server, an older version), which Backspace still
// shortens. The bill keypad has a limit of its own: 8 digits before the separator, 2 after it
// (an 8-digit amount takes no decimals).

#include "../ui_fixture.h"
#include "bill_fixtures.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bean/asset.h"
#include "core/bean/currency_values.h"
#include "core/bean/installment.h"
#include "core/bean/user.h"
#include "core/bill/calculate_panel_state.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/money/money_formatter.h"
#include "ui/asset/debt/append_debt_page.h"
#include "ui/asset/debt/pay_debt_page.h"
#include "ui/asset/debt/submit_loan_page.h"
#include "ui/asset/form/submit_asset_common_widget.h"
#include "ui/baoxiao/bx_manage_page.h"
#include "ui/base/base.h"
#include "ui/bill/calculate_panel.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/currency/currency_convert_dialog.h"
#include "ui/cycle/installment/installment_submit_page.h"
#include "ui/cycle/widget/bill_money_input_dialog.h"
#include "ui/refund/refund_submit_page.h"
#include "ui/widget/pn_text_field.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Member order matters here: ui is declared first, so it is built before the server and destroyed
// after it. The constructor body runs once both exist.
struct World
{
    // The server is started before its base URL is read, and the API host is set before the login,
    // so anything that logging in might request goes to the fake server. The separators are pinned
    // to "," and "." because the expected texts below are written with a point.
    World()
    {
        server.start();
        Configs::updateAPIHost(server.baseUrl());
        User user;
        user.id = u"u1"_s;
        AccountManager::instance().onPreLogin(user, u"tok"_s);
        UserApiConfigs::updateBaseCurrency(u"CNY"_s);
        PNMoneyFormatter::setSeparators(u","_s, u"."_s);
    }
    // Logs out in the destructor body, which runs while the server and the window are still alive;
    // the members go only afterwards.
    ~World() { AccountManager::instance().onLogout(); }

    UiFixture ui;
    FakeServer server;
};

// Opens the page or dialog of a field in the world and gives the field.
using Opener = std::function<PNTextField *(World &)>;
} // namespace
// The macro has to stand at global scope, so the unnamed namespace is closed before it and opened
// again after it. It lets a test data column hold an Opener.
Q_DECLARE_METATYPE(Opener)
namespace {

// The field is asked for through a callback, so it is looked up only after the page has been
// opened and the event loop has run for 20 ms.
PNTextField *onPage(World &w, QWidget *page, const std::function<PNTextField *()> &field)
{
    gotoPage(w.ui.context(), page);
    QTest::qWait(20);
    return field();
}

// The field of the dialog on top of the window.
PNTextField *ofTopDialog(World &w)
{
    // Gives null when no modal is open or its widget is gone; the caller's QVERIFY(field) then
    // reports the row as failed.
    Route *route = w.ui.navigator()->topModal();
    return route && route->widget() ? route->widget()->findChild<PNTextField *>() : nullptr;
}

AssetType cashType()
{
    AssetType t;
    t.type = 1;
    t.stype = 11;
    t.name = u"现金"_s;
    t.icon = u"assets/icons/cash.png"_s;
    return t;
}

AssetType cardType()
{
    AssetType t;
    t.type = 2;
    t.stype = 21;
    t.name = u"信用卡"_s;
    t.icon = u"assets/icons/credit.png"_s;
    return t;
}

// The debt belongs to u1, the user World logs in, and the same -1000 stands in the asset and in
// its loan info, so the two agree.
Asset debt()
{
    Asset a;
    a.assetId = 50;
    a.userId = u"u1"_s;
    a.name = u"张三"_s;
    a.type = 5;
    a.stype = 51;
    a.money = -1000;
    a.status = 0;
    LoanInfo loan;
    loan.money = -1000;
    loan.startdate = u"2024-03-01"_s;
    a.loanInfo = loan;
    return a;
}

// The owner is again the logged-in user, and the time is the moment of the call, so the bill is
// never an old one.
Bill spending()
{
    Bill b = BillFixtures::bill(100, Bill::SPEND, 100);
    b.userid = u"u1"_s;
    b.bookId = -1;
    b.time = QDateTime::currentSecsSinceEpoch();
    return b;
}

// Empties the field by key events rather than setText(), so this also proves that a user can
// remove whatever it holds, including an amount over the limit.
void clear(PNTextField *field)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
}

// Sends one key event per character at the cursor and does not clear first. A refused character
// leaves those before it in place, which is what the limit checks rely on.
void type(PNTextField *field, const QString &text)
{
    field->setFocus();
    QTest::keyClicks(field, text);
}

} // namespace

// QtTest calls init() and cleanup() around each data row, not just each function, so every row
// gets its own login, server and window, and no dialog or toast carries over.
class TstMoneyFields : public QObject
{
    Q_OBJECT
    std::unique_ptr<World> w;

private Q_SLOTS:
    void init() { w = std::make_unique<World>(); }
    void cleanup() { w.reset(); }

    // The table only stores the openers; they run later, in everyAmountField(), after this
    // function has returned. They must therefore capture nothing that lives here by reference.
    void everyAmountField_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("longest");  // the longest amount typed whole
        QTest::addColumn<QString>("decimals"); // typed, then what the field keeps of it
        QTest::addColumn<QString>("keptDecimals");

        const QString twelve = u"123456789012"_s;
        // An empty longest stands for the twelve digits, so most rows give just a name and an
        // opener. With the default decimals the third 9 of "1.999" is refused and "1.99" stays.
        const auto row = [&](const char *name, Opener open, const QString &longest = QString(),
                             const QString &decimals = u"1.999"_s, const QString &kept = u"1.99"_s) {
            QTest::newRow(name) << open << (longest.isEmpty() ? twelve : longest) << decimals << kept;
        };
        row("account balance", [](World &w) {
            auto *form = SubmitAssetCommonWidget::newAsset(cashType(), std::nullopt);
            return onPage(w, form, [form] { return form->balanceField(); });
        });
        // The minus sign counts towards the limit: "-12345678901" is the sign and 11 digits, 12
        // characters in all.
        row(
            "account balance, negative",
            [](World &w) {
                auto *form = SubmitAssetCommonWidget::newAsset(cashType(), std::nullopt);
                return onPage(w, form, [form] { return form->balanceField(); });
            },
            u"-12345678901"_s);
        row("credit card limit", [](World &w) {
            auto *form = SubmitAssetCommonWidget::newAsset(cardType(), std::nullopt);
            return onPage(w, form, [form] { return form->limitField(); });
        });
        row("credit card debt", [](World &w) {
            auto *form = SubmitAssetCommonWidget::newAsset(cardType(), std::nullopt);
            return onPage(w, form, [form] { return form->balanceField(); });
        });
        row("new debt", [](World &w) {
            auto *page = SubmitLoanPage::newLoan(51);
            return onPage(w, page, [page] { return page->amountField(); });
        });
        row("borrowing more", [](World &w) {
            auto *page = new AppendDebtPage(debt(), std::nullopt);
            return onPage(w, page, [page] { return page->amountField(); });
        });
        row("repaying", [](World &w) {
            auto *page = new PayDebtPage(debt());
            return onPage(w, page, [page] { return page->amountField(); });
        });
        row("repaying: interest", [](World &w) {
            auto *page = new PayDebtPage(debt());
            return onPage(w, page, [page] { return page->interestField(); });
        });
        row("refund", [](World &w) {
            auto *page = new RefundSubmitPage(spending(), std::nullopt);
            return onPage(w, page, [page] { return page->amountField(); });
        });
        row("repeat task: total", [](World &w) {
            return BillMoneyInputDialog::show(w.ui.context(), 2, {0, 0}, {})->totalField();
        });
        row("repeat task: fee", [](World &w) {
            return BillMoneyInputDialog::show(w.ui.context(), 2, {0, 0}, {})->feeField();
        });
        row("repeat task: coupon", [](World &w) {
            return BillMoneyInputDialog::show(w.ui.context(), 0, {0, 0}, {})->couponField();
        });
        row("installment: principal", [](World &w) {
            auto *page = new InstallmentSubmitPage2(Installment(), {});
            return onPage(w, page, [page] { return page->moneyField(); });
        });
        row("installment: fee", [](World &w) {
            auto *page = new InstallmentSubmitPage2(Installment(), {});
            return onPage(w, page, [page] { return page->feeField(); });
        });
        // Shared by the four conversion rows, which copy it into their openers because it is a
        // local of this function. The dialog is found through the top modal route, not through
        // what show() returns.
        const auto conversion = [](World &w) {
            CurrencyValues values = CurrencyValues::fromNonTransfer(u"USD"_s, nullptr, 100.0, 1.0, 0);
            values.targetValue = 710.0;
            CurrencyConvertDialog::show(w.ui.context(), 0, std::nullopt, values, {});
            Route *route = w.ui.navigator()->topModal();
            return route ? route->widget()->findChild<CurrencyConvertDialog *>() : nullptr;
        };
        row("conversion: amount", [conversion](World &w) { return conversion(w)->srcField(); });
        row("conversion: fee", [conversion](World &w) { return conversion(w)->feeField(); });
        row("conversion: converted amount", [conversion](World &w) { return conversion(w)->targetField(); });
        // The rate has limits of its own: 20 digits are taken whole, and of ten decimals the first
        // eight stay.
        row(
            "conversion: rate", [conversion](World &w) { return conversion(w)->rateField(); },
            u"12345678901234567890"_s, u"0.1234567891"_s, u"0.12345678"_s);
        // The amount field is not on the page itself but in the dialog the page opens, hence
        // ofTopDialog() instead of onPage().
        row("whole-book budget", [](World &w) {
            const QDate today = QDate::currentDate();
            auto *page = new BudgetManagePage(today.year(), today.month());
            gotoPage(w.ui.context(), page);
            page->_inputFullBudgetLimit(0);
            return ofTopDialog(w);
        });
        row("reimbursement amount", [](World &w) {
            auto *tab = new BxSinglePage(false, {});
            gotoPage(w.ui.context(), tab);
            tab->_inputAmount();
            return ofTopDialog(w);
        });
    }
    void everyAmountField()
    {
        QFETCH(Opener, open);
        QFETCH(QString, longest);
        QFETCH(QString, decimals);
        QFETCH(QString, keptDecimals);
        PNTextField *field = open(*w);
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible());

        // The longest amount is taken whole; one character more is refused.
        clear(field);
        type(field, longest);
        QCOMPARE(field->text(), longest);
        // With the default row this would be a 13th digit after "123456789012"; the text must not
        // change.
        type(field, u"9"_s);
        QCOMPARE(field->text(), longest);

        // Decimals past the field's stop.
        clear(field);
        type(field, decimals);
        QCOMPARE(field->text(), keptDecimals);

        // A stored amount longer than the field takes: Backspace shortens it, a digit more is
        // refused, and it can be replaced by a new amount.
        const QString stored = longest + u"34.5"_s;
        // setText() is expected to keep the overlong amount as it is: for twelve digits
        // "12345678901234.5", 16 characters. Typing could not produce it.
        field->setText(stored);
        field->setFocus();
        // Puts the cursor at the end, so that Backspace takes the last character.
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), stored.chopped(1));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), stored.chopped(2));
        // After two deletions "12345678901234" is still two characters over the limit, so a digit
        // must be refused although the text has just been shortened.
        type(field, u"7"_s);
        QCOMPARE(field->text(), stored.chopped(2));
        clear(field);
        type(field, u"8.5"_s);
        QCOMPARE(field->text(), u"8.5"_s);
    }

    // The debt forms check the amount again on saving: more than 12 characters (an amount put
    // into the field from elsewhere) is refused with "金额不能超过12位", the field focused.
    void theDebtFormsRefuseMoreThanTwelveCharacters_data()
    {
        QTest::addColumn<bool>("newDebt"); // else borrowing more
        QTest::newRow("new debt") << true;
        QTest::newRow("borrowing more") << false;
    }
    void theDebtFormsRefuseMoreThanTwelveCharacters()
    {
        QFETCH(bool, newDebt);
        DebtFormPage *page = nullptr;
        if (newDebt) {
            auto *form = SubmitLoanPage::newLoan(51);
            gotoPage(w->ui.context(), form);
            // Only this form needs a name typed in; the other page is built from debt(), which
            // already has one.
            form->nameField()->setFocus();
            typeText(form->nameField(), u"张三"_s);
            page = form;
        } else {
            page = new AppendDebtPage(debt(), std::nullopt);
            gotoPage(w->ui.context(), page);
        }
        QTest::qWait(20);
        // Ten digits, the separator and two decimals make 13 characters, one more than allowed.
        // setText() puts them in without going through the keys.
        page->amountField()->setText(u"1234567890.12"_s);
        w->ui.env.toasts().clear();
        // Remembers how many requests were sent before the tap. The 50 ms wait further down gives
        // a wrongly sent save time to arrive before the counts are compared.
        const qsizetype sent = w->server.requests().size();
        tap(page->saveButton());
        QTRY_COMPARE(w->ui.env.toasts().texts(), QStringList{u"金额不能超过12位"_s});
        QVERIFY(page->amountField()->hasFocus());
        QTest::qWait(50);
        QCOMPARE(w->server.requests().size(), sent);
    }

    // The bill keypad: 8 digits before the separator and 2 after it (8 digits take no decimals),
    // the refusal told; an amount stored longer (a bill of another device) still shortens with
    // the delete key.
    void theBillKeypadsOwnLimit()
    {
        // The panel works on this state: keys tapped on the panel are read back from
        // state.inputText(). The state is declared first so that it outlives the panel.
        CalculatePanelState state({.initValue = 0});
        CalculatePanel panel(state);
        panel.resize(400, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const auto press = [&](const QString &keys) {
            for (const QChar c : keys) {
                int index = CalculatePanelState::KEY_POINT;
                // Zero is tested before the other digits because the formula below would give it
                // -1. Digits stand three to a row of four keys, so the fourth column is skipped: 5
                // gives 1 * 4 + 1 = 5, and 9 gives 2 * 4 + 2 = 10. Any other character stays the
                // point key.
                if (c == u'0')
                    index = CalculatePanelState::KEY_ZERO;
                else if (c.isDigit())
                    index = (c.digitValue() - 1) / 3 * 4 + (c.digitValue() - 1) % 3;
                else if (c == u'<')
                    index = CalculatePanelState::KEY_DELETE;
                tap(panel.key(index));
            }
        };
        press(u"12345678"_s);
        QCOMPARE(state.inputText(), u"12345678"_s);
        // Cleared once only; the checks below then read the refusals by position, 0, 1 and 2, in
        // the order they are told.
        w->ui.env.toasts().clear();
        press(u"9"_s);
        QCOMPARE(state.inputText(), u"12345678"_s);
        QCOMPARE(w->ui.env.toasts().toasts().value(0).text, u"数字长度不能超过8位"_s);
        // Eight digits take no decimals either; seven take two.
        press(u".9"_s);
        // The separator itself is accepted after eight digits; it is the 9 behind it that is
        // refused, with the message about the length.
        QCOMPARE(state.inputText(), u"12345678."_s);
        QCOMPARE(w->ui.env.toasts().toasts().value(1).text, u"数字长度不能超过8位"_s);
        // The two deletions remove the separator and the 8, leaving "1234567". The next keys then
        // add the point and two nines, and the third nine is refused with the message about
        // decimals.
        press(u"<<"_s);
        press(u".999"_s);
        QCOMPARE(state.inputText(), u"1234567.99"_s);
        QCOMPARE(w->ui.env.toasts().toasts().value(2).text, u"最多2位小数"_s);

        // Ten digits before the separator, two more than the keys allow, yet the initial value is
        // shown whole. One deletion takes only the last decimal and does not cut the amount down
        // to the limit.
        CalculatePanelState stored({.initValue = 1234567890.25});
        CalculatePanel storedPanel(stored);
        QCOMPARE(stored.inputText(), u"1234567890.25"_s);
        tap(storedPanel.key(CalculatePanelState::KEY_DELETE));
        QCOMPARE(stored.inputText(), u"1234567890.2"_s);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TstMoneyFields)
#include "tst_money_fields.moc"
