// The account form and the balance adjustment as a person uses them, against the fake server:
// a new card without a limit, a changed balance with and without a bill, the guide, a failed
// and a doubled save, a card's open installments, the currency of an edited account; and the
// screenshots of the card form and the adjustment.
#include "asset_ui_fixture.h"

#include "core/asset/asset_form_rules.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/asset_type_dao.h"
#include "core/db/bank_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/installment_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "ui/asset/diff/asset_diff_page.h"
#include "ui/asset/form/submit_asset_common_widget.h"
#include "ui/base/base.h"
#include "ui/category/choose_category_sheet.h"
#include "ui/currency/currency_list_sheets.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/tips_sheets.h"

#include <QJsonDocument>

using namespace AssetUi;

namespace {
// The route of every save in these tests. Its count shows whether a tap really sent something, so
// it must match the path the form posts to.
const QString kSubmit = QStringLiteral("asset/submit");

// A top-level category of the test user, of type 0 for spending or 1 for income. The editable flag
// matters to the adjustment: the tests expect it to start with a category whose flag is 0.
Category cate(qint64 id, const QString &name, int type, int editable)
{
    Category c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.bookId = -1;
    c.userid = kUid;
    c.parentid = -1;
    c.level = 1;
    c.editable = editable;
    return c;
}

// The plainest kind of account. Its form has no credit rows, so the balance is the last field to
// type in.
AssetType cashType()
{
    AssetType t;
    t.type = 1;
    t.stype = 11;
    t.name = QStringLiteral("现金");
    t.icon = QStringLiteral("assets/icons/cash.png");
    return t;
}

// A credit card type, for which the form also shows the limit and the switches tested further
// down.
AssetType cardType()
{
    AssetType t;
    t.type = 2;
    t.stype = 22;
    t.name = QStringLiteral("信用卡");
    t.icon = QStringLiteral("assets/icons/credit.png");
    t.c = QStringLiteral("#3366FF");
    return t;
}

// An existing account with id 5. Passing the same one to the database and to editAsset() gives a
// form whose old balance is known.
Asset storedFunds(double money)
{
    Asset a = account(5, QStringLiteral("钱包"), 1, money);
    a.icon = QStringLiteral("wallet.png");
    return a;
}

// An existing card with id 6. The stype is set after account(), which would leave it at 11.
Asset storedCard(double money)
{
    Asset a = account(6, QStringLiteral("招行卡"), 2, money);
    a.stype = 22;
    CreditInfo c;
    c.limit = 5000;
    c.statedate = 5;
    c.paydate = 25;
    a.creditInfo = c;
    return a;
}

// The account as the server received it, read from the form field "v". Text that is not a JSON
// object gives an empty one, so the value checks then fail instead of crashing.
QJsonObject sentAccount(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
}

// The adjustment sent, its keys in order.
QByteArray sentDiff(const RecordedRequest &request)
{
    // QJsonObject keeps its keys sorted and the compact form has no spaces, so the result can be
    // compared byte by byte whatever order the client wrote. The expected texts therefore list
    // billflag, cateid and remark in that order.
    return QJsonDocument::fromJson(request.formValue(QStringLiteral("diffparams")).toUtf8())
        .toJson(QJsonDocument::Compact);
}

// Replaces the text by key presses, as a person would, so the field's own rules for typed input
// apply. Tests that only need a value in the field use setText() instead.
void enter(PNTextField *field, const QString &text)
{
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    // Clears the selected text on its own, so that entering an empty text also leaves the field
    // empty.
    QTest::keyClick(field, Qt::Key_Backspace);
    typeText(field, text);
}
} // namespace

// Each test, and each data row, gets its own server and window. A test sets the server's answer,
// opens a form, fills it in and taps save; a new account is then sent at once, while a changed
// balance goes through the adjustment page first. The events member records what the app announced
// afterwards, and in which order.
class TstAssetFormPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;
    // The names of the events seen since the last makeUi(), in the order they were sent.
    QStringList events;
    // Holds the subscriptions. Their callbacks write to events through this, so they are ended
    // before the other members are taken down.
    std::unique_ptr<EventScope> scope;

    // Builds the window, logs in and starts to record events. Everything that depends on the
    // window is set up again, so a test can call it for another size or look.
    void makeUi(QSize size = QSize(1200, 700), bool dark = false)
    {
        // Ended before the window goes, so that nothing sent while the old pages close is
        // recorded.
        scope.reset();
        ui.reset();
        ui = std::make_unique<UiFixture>(size, dark);
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        logIn();
        // The base currency is what a new account starts with; several tests expect this CNY.
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        // Cleared before the new subscriptions are made, so the list starts empty for the new
        // window.
        events.clear();
        scope = std::make_unique<EventScope>();
        for (const char *name : {Events::billAdd, Events::assetSubmit}) {
            const QString event = QString::fromLatin1(name);
            // The name is copied into the callback, because the loop's variable is gone when an
            // event arrives.
            scope->add(event, [this, event](const QVariant &) { events << event; });
        }
    }

    // Answers a save with the account it was sent (a new one gets id 9) and, with a bill id,
    // a bill for the difference.
    void answerSaves(qint64 billId = 0)
    {
        // Set before the save, this replaces an earlier answer for the same route. A test can
        // therefore let a first save fail and a second one succeed.
        server->handle(kSubmit, [billId](const RecordedRequest &request) {
            QJsonObject asset = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
            // A new account has no id above 0, and a missing key reads as 0 too. An edited one
            // keeps its own id, so the app updates the stored account instead of adding another.
            if (asset.value(QStringLiteral("id")).toInteger() <= 0)
                asset.insert(QStringLiteral("id"), 9);
            asset.insert(QStringLiteral("createtime"), 1700000000);
            QJsonObject data{{QStringLiteral("asset"), asset}};
            // Both conditions are needed: even with a bill id set, a save sent without an
            // adjustment gets no bill back. The tests rely on this when they expect no "bill.add".
            if (billId > 0 && request.hasForm(QStringLiteral("diffparams"))) {
                Bill bill;
                bill.id = billId;
                // Type and money are fixed and do not follow the difference sent, so the tests
                // check only that this bill is stored and announced.
                bill.type = 1;
                bill.money = 50;
                bill.time = 1700000000;
                bill.userid = kUid;
                bill.bookId = -1;
                bill.assetid = asset.value(QStringLiteral("id")).toInteger();
                bill.status = 1;
                data.insert(QStringLiteral("bill"), bill.toJson().toJsonObject());
            }
            return FakeReply::envelope(data);
        });
    }

    // Shows a form made by newAsset() or editAsset() and waits for its layout. The pointer is
    // valid until the form closes, which a successful save brings about.
    SubmitAssetCommonWidget *openForm(SubmitAssetCommonWidget *page)
    {
        gotoPage(ui->context(), page);
        settle();
        return page;
    }

    // The page on top if it is the adjustment, otherwise null. That makes it fit for a waiting
    // check after the save button is tapped.
    AssetDiffPage *diffPage() const { return qobject_cast<AssetDiffPage *>(ui->navigator()->pages().last()); }

private Q_SLOTS:
    // The server has to run before makeUi() asks for its URL.
    void init()
    {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        makeUi();
    }
    // Subscriptions first, then the window with its pages, then the server they talk to.
    void cleanup()
    {
        scope.reset();
        ui.reset();
        server.reset();
    }

    // A new account has no earlier balance to differ from, so the form saves directly, without the
    // adjustment page and without "diffparams", even though a balance of -30 was typed.
    void aNewCardWithoutLimitSavesWithoutAdjustment()
    {
        answerSaves();
        auto *form = openForm(SubmitAssetCommonWidget::newAsset(cardType(), std::nullopt));
        QVERIFY(form->limitField()->isVisible());
        enter(form->nameField(), QStringLiteral("新卡"));
        enter(form->balanceField(), QStringLiteral("-30"));
        tap(form->saveButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        const RecordedRequest request = server->requestsTo(kSubmit).first();
        QVERIFY(!request.hasForm(QStringLiteral("diffparams")));
        const QJsonObject sent = sentAccount(request);
        QCOMPARE(sent.value(QStringLiteral("name")).toString(), QStringLiteral("新卡"));
        QCOMPARE(sent.value(QStringLiteral("money")).toDouble(), -30.0);
        QCOMPARE(sent.value(QStringLiteral("credit")).toObject().value(QStringLiteral("limit")).toDouble(), 0.0);
        QCOMPARE(sent.value(QStringLiteral("extra")).toObject().value(QStringLiteral("initmoney")).toDouble(), -404.0);
        QCOMPARE(sent.value(QStringLiteral("currency")).toString(), QStringLiteral("CNY"));
        // A successful save closes the form by itself.
        QTRY_VERIFY(!ui->navigator()->pages().contains(form));
        // The 9 is the id given by the server's answer, so the account was stored from the reply
        // and not from what was typed.
        QCOMPARE(AssetDao().findById(qint64(9))->name, QStringLiteral("新卡"));
        // No bill came back, so the account's event is the only one.
        QCOMPARE(events, QStringList{"asset.submit"});
    }

    // By keyboard, a new cash account: Tab goes from the type row to the name and the balance
    // and on to the rows below in the order they stand, Shift+Tab back; Enter on the type row
    // opens the types, Enter in the name moves to the balance, and Enter in the balance (the
    // last field) or on the save button saves.
    void theFormByKeyboard_data()
    {
        QTest::addColumn<QString>("from");   // the widget focused first
        QTest::addColumn<QString>("keys");   // pressed one after the other
        QTest::addColumn<QString>("result"); // the widget focused then, "sheet" or "saved"
        QTest::newRow("Tab from the type row") << "assetTypeRow"
                                               << "Tab"
                                               << "assetNameField";
        QTest::newRow("Tab from the name") << "assetNameField"
                                           << "Tab"
                                           << "assetBalanceField";
        QTest::newRow("Tab from the balance") << "assetBalanceField"
                                              << "Tab"
                                              << "assetCurrencyRow";
        // Two presses, since one more row stands between the currency row and the button.
        QTest::newRow("Tab to the save button") << "assetCurrencyRow"
                                                << "Tab Tab"
                                                << "assetSaveButton";
        QTest::newRow("Shift+Tab back") << "assetBalanceField"
                                        << "Backtab"
                                        << "assetNameField";
        QTest::newRow("Enter on the type row") << "assetTypeRow"
                                               << "Enter"
                                               << "sheet";
        QTest::newRow("Enter in the name") << "assetNameField"
                                           << "Enter"
                                           << "assetBalanceField";
        QTest::newRow("Enter in the balance") << "assetBalanceField"
                                              << "Enter"
                                              << "saved";
        QTest::newRow("Enter on the save button") << "assetSaveButton"
                                                  << "Enter"
                                                  << "saved";
    }
    void theFormByKeyboard()
    {
        QFETCH(QString, from);
        QFETCH(QString, keys);
        answerSaves();
        auto *form = openForm(SubmitAssetCommonWidget::newAsset(cashType(), std::nullopt));
        // Both fields are filled before the focus is placed, so that in the rows ending in "saved"
        // no check stops the save.
        enter(form->nameField(), QStringLiteral("零钱"));
        enter(form->balanceField(), QStringLiteral("12"));
        auto *start = form->findChild<QWidget *>(from);
        QVERIFY(start);
        // Set directly, so each data row tests one step and does not depend on the earlier ones
        // working. Waiting for hasFocus() below makes sure the first key reaches this widget.
        start->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(start->hasFocus());
        // Shift+Tab reaches a widget as Key_Backtab with the Shift modifier, not as Key_Tab.
        const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> named{
            {QStringLiteral("Tab"), {Qt::Key_Tab, Qt::NoModifier}},
            {QStringLiteral("Backtab"), {Qt::Key_Backtab, Qt::ShiftModifier}},
            {QStringLiteral("Enter"), {Qt::Key_Return, Qt::NoModifier}}};
        // The focused widget is looked up again for each key, because the key before may have
        // moved the focus. With "Tab Tab" the second press goes to the widget the first one
        // reached.
        for (const QString &name : keys.split(u' ')) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClick(focused, named.value(name).first, named.value(name).second);
        }
        QFETCH(QString, result);
        if (result == QLatin1String("sheet")) {
            QTRY_VERIFY(ui->navigator()->topModal());
        } else if (result == QLatin1String("saved")) {
            QTRY_COMPARE(server->count(kSubmit), 1);
            // The name sent shows that the save came from this form with its typed values.
            QCOMPARE(sentAccount(server->requestsTo(kSubmit).first()).value(QStringLiteral("name")).toString(),
                     QStringLiteral("零钱"));
        } else {
            QVERIFY(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->objectName(), result);
            // Moving between the rows must not save anything.
            QCOMPARE(server->count(kSubmit), 0);
        }
    }

    // A balance takes 12 characters and 2 decimals, negative balances too: 100,000,000 and
    // more (ordinary in some currencies) is typed and saved.
    void balancesTakeTwelveCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<double>("saved");
        // The sign counts as a character: one sign and eleven digits make the twelve.
        QTest::newRow("eleven digits, negative") << "-99999999999"
                                                 << "-99999999999" << -99999999999.0;
        QTest::newRow("a hundred million") << "100000000"
                                           << "100000000" << 100000000.0;
        QTest::newRow("twelve digits") << "123456789012"
                                       << "123456789012" << 123456789012.0;
        // The last digit is simply not taken. The twelve before it stay and are what is saved.
        QTest::newRow("a thirteenth") << "1234567890123"
                                      << "123456789012" << 123456789012.0;
        // The third decimal is dropped. What is left, a sign, eight digits, the point and two
        // decimals, is just twelve characters.
        QTest::newRow("decimals") << "-12345678.999"
                                  << "-12345678.99" << -12345678.99;
    }
    void balancesTakeTwelveCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(double, saved);
        auto *form = openForm(SubmitAssetCommonWidget::newAsset(cashType(), std::nullopt));
        enter(form->nameField(), QStringLiteral("越南盾"));
        // Typed key by key, because the limit is about what the field accepts while typing.
        enter(form->balanceField(), typed);
        QTEST(form->balanceField()->text(), "kept");
        tap(form->saveButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        // Compared as a number, so a balance cut off or rounded between the field and the request
        // would show up here too.
        QCOMPARE(sentAccount(server->requestsTo(kSubmit).first()).value(QStringLiteral("money")).toDouble(), saved);
    }

    // An account whose stored balance is longer than the field takes: it shows whole, and
    // Backspace shortens it.
    void aLongStoredBalanceCanBeShortened()
    {
        // 16 characters, four more than can be typed. The text must not be cut to 12 on opening,
        // since saving would then change the balance unnoticed.
        auto *form = openForm(SubmitAssetCommonWidget::editAsset(storedFunds(1234567890123.45)));
        PNTextField *balance = form->balanceField();
        QCOMPARE(balance->text(), QStringLiteral("1234567890123.45"));
        balance->setFocus();
        // Puts the cursor at the end and drops any selection that came with the focus, so
        // Backspace removes a single character.
        QTest::keyClick(balance, Qt::Key_End);
        QTest::keyClick(balance, Qt::Key_Backspace);
        QCOMPARE(balance->text(), QStringLiteral("1234567890123.4"));
        // These two presses take away the last decimal and the point.
        QTest::keyClick(balance, Qt::Key_Backspace);
        QTest::keyClick(balance, Qt::Key_Backspace);
        QCOMPARE(balance->text(), QStringLiteral("1234567890123"));
        // 13 characters are still over the limit, so a longer text may shrink but not grow.
        QTest::keyClicks(balance, QStringLiteral("9"));
        QCOMPARE(balance->text(), QStringLiteral("1234567890123"));
    }

    // On a wide window the form is a centred column, not label and value at the window's ends.
    void theFormIsACentredColumnOnWideWindows_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("centred");
        QTest::newRow("1280 x 800") << QSize(1280, 800) << true;
        QTest::newRow("760 x 560") << QSize(760, 560) << true;
        QTest::newRow("phone") << QSize(375, 812) << false;
    }
    void theFormIsACentredColumnOnWideWindows()
    {
        QFETCH(QSize, window);
        QFETCH(bool, centred);
        // init() opened the default size; the form has to be laid out in the window of the data
        // row.
        makeUi(window);
        auto *form = openForm(SubmitAssetCommonWidget::newAsset(cashType(), std::nullopt));
        // The field's parent is the whole row with label and value, and its width is what must
        // stay narrow.
        QWidget *row = form->nameField()->parentWidget();
        QTRY_VERIFY(row->isVisible() && row->width() > 0);
        // The row's place in the form's own coordinates, whatever containers lie between them.
        const QRect onPage(row->mapTo(form, QPoint(0, 0)), row->size());
        if (centred) {
            // At most four fifths of the window: 1024 of 1280, or 608 of 760.
            QVERIFY2(onPage.width() <= qRound(window.width() * 0.8), qPrintable(QString::number(onPage.width())));
            // Two pixels are allowed for rounding, as the centre of a rectangle is a whole number.
            QVERIFY(qAbs(onPage.center().x() - form->width() / 2) <= 2);
        } else {
            // On a phone the row takes the full width.
            QCOMPARE(onPage.width(), form->width());
        }
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }

    void aChangedBalanceWithBill()
    {
        answerSaves(77);
        // Two income categories and one for spending. The difference is an income, so 2 is out,
        // and of the other two the page is to start with 6, whose editable flag is 0, although 5
        // comes first.
        QVERIFY(CategoryDao().saveAll({cate(5, "工资", 1, 1), cate(6, "其他收入", 1, 0), cate(2, "其他", 0, 0)}));
        QVERIFY(AssetDao().insertOrReplace(storedFunds(100)));
        auto *form = openForm(SubmitAssetCommonWidget::editAsset(storedFunds(100)));
        QCOMPARE(form->balanceField()->text(), QStringLiteral("100"));
        enter(form->balanceField(), QStringLiteral("150"));
        tap(form->saveButton());
        AssetDiffPage *diff = nullptr;
        QTRY_VERIFY((diff = diffPage()));
        // Save only opens the adjustment here. Nothing is sent until one of its two buttons is
        // tapped.
        QCOMPARE(server->count(kSubmit), 0);
        // New less old: 150 - 100 = 50, and a positive difference makes the type an income.
        QCOMPARE(diff->differenceLabel()->text(), QStringLiteral("50.00"));
        QCOMPARE(diff->typeLabel()->text(), QStringLiteral("收入"));
        // Waits, because the category may be filled in after the page is shown.
        QTRY_COMPARE(diff->categoryLabel()->text(), QStringLiteral("其他收入"));
        QCOMPARE(diff->remarkField()->text(), QStringLiteral("平账(100.00 ~ 150.00)"));
        QVERIFY(diff->guide() && diff->guide()->isVisible());
        tap(diff->yesButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        const RecordedRequest request = server->requestsTo(kSubmit).first();
        // The 6 is the category the page chose itself, and the remark is the one it suggested.
        QCOMPARE(sentDiff(request), QByteArray("{\"billflag\":0,\"cateid\":6,\"remark\":\"平账(100.00 ~ 150.00)\"}"));
        QCOMPARE(sentAccount(request).value(QStringLiteral("money")).toDouble(), 150.0);
        // The bill is announced before the account, and the comparison fixes that order.
        QTRY_COMPARE(events, (QStringList{"bill.add", "asset.submit"}));
        QVERIFY(BillDao().findById(qint64(77)));
        QCOMPARE(AssetDao().findById(qint64(5))->money, 150.0);
        // The category used is remembered by type for the next adjustment, here under the key for
        // income.
        QCOMPARE(KV::getUserInt(AssetDiffRules::lastCategoryKey(1)), 6);
        QTRY_VERIFY(!ui->navigator()->pages().contains(form));
    }

    // Declining the bill still saves the new balance. The server would answer an adjustment with
    // bill 77, so the missing "bill.add" below shows that none was asked for.
    void aChangedBalanceWithoutBill()
    {
        answerSaves(77);
        QVERIFY(AssetDao().insertOrReplace(storedFunds(100)));
        auto *form = openForm(SubmitAssetCommonWidget::editAsset(storedFunds(100)));
        enter(form->balanceField(), QStringLiteral("80"));
        tap(form->saveButton());
        AssetDiffPage *diff = nullptr;
        QTRY_VERIFY((diff = diffPage()));
        // 80 - 100 = -20, and a negative difference makes the type a spending.
        QCOMPARE(diff->differenceLabel()->text(), QStringLiteral("-20.00"));
        QCOMPARE(diff->typeLabel()->text(), QStringLiteral("支出"));
        tap(diff->noButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        QVERIFY(!server->requestsTo(kSubmit).first().hasForm(QStringLiteral("diffparams")));
        QTRY_COMPARE(events, QStringList{"asset.submit"});
        // Without a bill no category was used, so none is remembered for spending.
        QVERIFY(!KV::getUserInt(AssetDiffRules::lastCategoryKey(0)));
    }

    // No categories are stored, so the page has nothing to suggest. Asking for a bill must then
    // open the chooser and send nothing.
    void generateWithoutCategoryOpensTheChooser()
    {
        answerSaves(77);
        auto *form = openForm(SubmitAssetCommonWidget::editAsset(storedFunds(100)));
        enter(form->balanceField(), QStringLiteral("90"));
        tap(form->saveButton());
        AssetDiffPage *diff = nullptr;
        QTRY_VERIFY((diff = diffPage()));
        settle();
        QCOMPARE(diff->categoryLabel()->text(), QStringLiteral("未选择"));
        tap(diff->yesButton());
        // The cast is applied to null while there is no modal, which keeps the repeated check from
        // following a null pointer.
        QTRY_VERIFY(qobject_cast<ChooseCategorySheetWidget *>(
            ui->navigator()->topModal()
                ? ui->navigator()->topModal()->widget()->findChild<ChooseCategorySheetWidget *>()
                : nullptr));
        // Gives a request sent by mistake the time to arrive before the count is read.
        QTest::qWait(50);
        QCOMPARE(server->count(kSubmit), 0);
        // The adjustment stays open under the sheet, so the user can go on from there.
        QVERIFY(ui->navigator()->pages().contains(diff));
        // A category chosen there, "生成" goes through.
        diff->setCategory(cate(2, "其他", 0, 0));
        // The sheet lies over the page and has to close before the button can be tapped again.
        ui->navigator()->topModal()->close();
        tap(diff->yesButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        QCOMPARE(sentDiff(server->requestsTo(kSubmit).first()),
                 QByteArray("{\"billflag\":0,\"cateid\":2,\"remark\":\"平账(100.00 ~ 90.00)\"}"));
    }

    void hiddenFlagsAreSentAsZero_data()
    {
        QTest::addColumn<bool>("flagOption");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("option on") << true
                                   << QByteArray("{\"billflag\":3,\"cateid\":2,\"remark\":\"平账(100.00 ~ 90.00)\"}");
        QTest::newRow("option off") << false
                                    << QByteArray("{\"billflag\":0,\"cateid\":2,\"remark\":\"平账(100.00 ~ 90.00)\"}");
    }
    // The last used flag is remembered as 3. While the option is on it is shown and sent; while it
    // is off the row is hidden, and 0 is sent so that a setting the user cannot see has no effect.
    void hiddenFlagsAreSentAsZero()
    {
        QFETCH(bool, flagOption);
        answerSaves(77);
        QVERIFY(CategoryDao().saveAll({cate(2, "其他", 0, 0)}));
        // Saved before the page opens, which reads it as its starting value.
        KV::saveUserInt(AssetDiffRules::kLastBillFlag, 3);
        UserApiConfigs::updateUserSwitch(QStringLiteral("billflag"), flagOption ? 1 : 0);
        auto *form = openForm(SubmitAssetCommonWidget::editAsset(storedFunds(100)));
        enter(form->balanceField(), QStringLiteral("90"));
        tap(form->saveButton());
        AssetDiffPage *diff = nullptr;
        QTRY_VERIFY((diff = diffPage()));
        QCOMPARE(diff->flagRow()->isVisible(), flagOption);
        // The label follows the remembered flag in both rows of data, also while its row is
        // hidden. The text alone therefore does not tell what will be sent.
        QCOMPARE(diff->flagLabel()->text(), QStringLiteral("不计收支&预算"));
        // Without a category, "生成" would open the chooser instead of sending, so this has to be
        // waited for.
        QTRY_COMPARE(diff->categoryLabel()->text(), QStringLiteral("其他"));
        tap(diff->yesButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        QTEST(sentDiff(server->requestsTo(kSubmit).first()), "sent");
    }

    void closingTheGuideHidesItForGood()
    {
        // The page is opened directly, without a form, since only its guide is tested.
        auto *diff = new AssetDiffPage(1, 2, {});
        gotoPage(ui->context(), diff);
        settle();
        QVERIFY(diff->guide()->isVisible());
        tap(diff->guide()->closeButton());
        QVERIFY(!diff->guide()->isVisible());
        // The default passed is true, so a false can only come from the stored value.
        QCOMPARE(KV::getUserBool(AssetDiffRules::kShowGuide, true), false);
        closeRoute(diff);
        auto *again = new AssetDiffPage(1, 2, {});
        gotoPage(ui->context(), again);
        settle();
        // The second page does not create the guide at all, so the pointer is null and not just a
        // hidden widget.
        QVERIFY(!again->guide());
    }

    void aFailedSaveKeepsTheForm()
    {
        // The request itself succeeds, and the failure is in the reply's code and message.
        server->reply(kSubmit, FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        auto *form = openForm(SubmitAssetCommonWidget::newAsset(cardType(), std::nullopt));
        enter(form->nameField(), QStringLiteral("新卡"));
        tap(form->saveButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        // The saving state has to end on a failure too, or the button would stay without effect.
        QTRY_VERIFY(!form->isSaving());
        QVERIFY(ui->navigator()->pages().contains(form));
        QCOMPARE(form->nameField()->text(), QStringLiteral("新卡"));
        // An account refused by the server must not remain on the device, and the event check
        // below shows that other pages were not told about it.
        QVERIFY(AssetDao().listAllAssets(kUid, true).isEmpty());
        QVERIFY(events.isEmpty());
        // It can be saved again.
        answerSaves();
        tap(form->saveButton());
        QTRY_COMPARE(server->count(kSubmit), 2);
    }

    // The later clicks come while the first save is still under way, before the test has let an
    // answer in. The form has to ignore them, or the account would be created more than once.
    void aDoubleClickSendsOneRequest()
    {
        answerSaves();
        auto *form = openForm(SubmitAssetCommonWidget::newAsset(cardType(), std::nullopt));
        enter(form->nameField(), QStringLiteral("新卡"));
        tap(form->saveButton());
        tap(form->saveButton());
        QTest::mouseDClick(form->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(events, QStringList{"asset.submit"});
        // Time for a second request to arrive after the first save has finished.
        QTest::qWait(100);
        QCOMPARE(server->count(kSubmit), 1);
    }

    void saveChecksShowTheirToast_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("toast");
        // Three spaces, so the name has to be judged without its surrounding blanks and not by its
        // length.
        QTest::newRow("blank name") << "   "
                                    << ""
                                    << "名称不能为空";
        // The name is valid here, so the save gets past that check and reaches the one on the
        // limit.
        QTest::newRow("negative limit") << "卡"
                                        << "-1"
                                        << "请输入总额度";
    }
    void saveChecksShowTheirToast()
    {
        QFETCH(QString, name);
        QFETCH(QString, limit);
        auto *form = openForm(SubmitAssetCommonWidget::newAsset(cardType(), std::nullopt));
        // Put in directly, since the test is about the checks made on saving and not about what
        // can be typed.
        form->nameField()->setText(name);
        form->limitField()->setText(limit);
        tap(form->saveButton());
        QTest::qWait(50);
        // value(0) gives an empty text if no toast was shown, so the comparison fails cleanly
        // instead of reading past the end.
        QTEST(ui->env.toasts().texts().value(0), "toast");
        QCOMPARE(server->count(kSubmit), 0);
    }

    // The stored balance leaves out open installments, while the form shows the total debt. The
    // plan's 90 and its fee of 10 make 100, so a stored -50 is shown as -150, and a total entered
    // by the user has the 100 taken out again before it is sent.
    void aCardWithOpenInstallments()
    {
        answerSaves();
        QVERIFY(AssetDao().insertOrReplace(storedCard(-50)));
        Installment plan;
        plan.dataId = 31;
        plan.userid = kUid;
        plan.assetid = 6;
        plan.money = 90;
        plan.fee = 10;
        plan.inCount = 1;
        plan.status = 1;
        // Stored before the form opens, as the form gets the plans from the device.
        QVERIFY(InstallmentDao().saveAll({plan}));
        auto *form = openForm(SubmitAssetCommonWidget::editAsset(storedCard(-50)));
        QTRY_COMPARE(form->balanceField()->text(), QStringLiteral("-150"));
        QVERIFY(form->installRow()->isVisible());
        QCOMPARE(form->installText()->text(), QStringLiteral("-100.00"));
        // A debt smaller than the installments is refused.
        enter(form->balanceField(), QStringLiteral("-80"));
        // A total debt of 80 is less than the 100 already owed in installments, which would leave
        // the rest of the card with a balance of +20.
        tap(form->saveButton());
        QTest::qWait(50);
        QCOMPARE(ui->env.toasts().texts().value(0), QStringLiteral("总欠款不能小于已有分期欠款"));
        enter(form->balanceField(), QStringLiteral("-120"));
        tap(form->saveButton());
        AssetDiffPage *diff = nullptr;
        QTRY_VERIFY((diff = diffPage()));
        // The adjustment compares totals, -150 with -120, and not the stored balances.
        QCOMPARE(diff->oldBalance(), -150.0);
        QCOMPARE(diff->newBalance(), -120.0);
        tap(diff->noButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        // -120 + 100 = -20, the balance without the installments, which is also what ends up in
        // the database.
        QCOMPARE(sentAccount(server->requestsTo(kSubmit).first()).value(QStringLiteral("money")).toDouble(), -20.0);
        QTRY_COMPARE(AssetDao().findById(qint64(6))->money, -20.0);
    }

    void editingKeepsTheCurrencyWithOneCurrency()
    {
        answerSaves();
        Asset hk = storedFunds(100);
        // Differs from the base currency CNY, so a form that filled in the base currency would be
        // noticed.
        hk.setCurrency(QStringLiteral("HKD"));
        auto *form = openForm(SubmitAssetCommonWidget::editAsset(hk));
        QCOMPARE(form->currencyText()->text(), QStringLiteral("HKD"));
        enter(form->nameField(), QStringLiteral("港币钱包"));
        // Only the name has changed, so the save goes out without the adjustment page.
        tap(form->saveButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        const QJsonObject sent = sentAccount(server->requestsTo(kSubmit).first());
        QCOMPARE(sent.value(QStringLiteral("currency")).toString(), QStringLiteral("HKD"));
        QCOMPARE(sent.value(QStringLiteral("name")).toString(), QStringLiteral("港币钱包"));
    }

    // The stored account does not name its bank. The icon is what it shares with one of the stored
    // banks, and the form has to find the bank and the type by itself after opening.
    void aBankAccountFindsItsBankOnOpening()
    {
        answerSaves();
        QVERIFY(AssetTypeDao().saveAll({heading(QStringLiteral("资金")),
                                        assetType(QStringLiteral("储蓄卡"), 1, 12, QStringLiteral("bankcard.png"))}));
        Bank cmb = bank(QStringLiteral("招商银行"), QString(), QString(), QStringLiteral("cmb.png"));
        cmb.c = QStringLiteral("#C00000");
        // The matching bank is the second one, so taking the first of the list would fail.
        QVERIFY(BankDao().saveAll(
            {bank(QStringLiteral("工商银行"), QString(), QString(), QStringLiteral("icbc.png")), cmb}));
        Asset stored = storedFunds(100);
        // Ties the account to the type stored above, which has the same stype of 12.
        stored.stype = 12;
        stored.icon = QStringLiteral("cmb.png");
        auto *form = openForm(SubmitAssetCommonWidget::editAsset(stored));
        // The lookup may finish after the form is shown, so the test waits before it reads the
        // bank.
        QTRY_VERIFY(form->currentBank().has_value());
        QCOMPARE(form->currentBank()->name, QStringLiteral("招商银行"));
        QCOMPARE(form->currentType().name, QStringLiteral("储蓄卡"));
        QTRY_COMPARE(form->typeText()->text(), QStringLiteral("招商银行"));
        tap(form->saveButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        const QJsonObject sent = sentAccount(server->requestsTo(kSubmit).first());
        QCOMPARE(sent.value(QStringLiteral("icon")).toString(), QStringLiteral("cmb.png"));
        // The colour and the bank's name were not set on the account; saving adds them from the
        // bank that was found.
        QCOMPARE(sent.value(QStringLiteral("color")).toString(), QStringLiteral("#C00000"));
        QCOMPARE(sent.value(QStringLiteral("extra")).toObject().value(QStringLiteral("bank")).toString(),
                 QStringLiteral("招商银行"));
    }

    // With a single currency in use there is nothing to choose from, so the currency row shows
    // tips instead, and their confirm button leads to the settings.
    void oneCurrencyOffersTheSettings()
    {
        int opened = 0;
        // The form gets its settings page from this function, so the test can give it a plain
        // widget and count how often it is asked for.
        SubmitAssetCommonWidget::setSettingsPage([&opened] {
            ++opened;
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("settingsStandIn"));
            return page;
        });
        auto *form = openForm(SubmitAssetCommonWidget::newAsset(cardType(), std::nullopt));
        QCOMPARE(form->currencyText()->text(), QStringLiteral("CNY"));
        tap(form->currencyRow());
        IndexTipsListSheet *tips = nullptr;
        QTRY_VERIFY((tips = ui->window.findChild<IndexTipsListSheet *>()));
        QCOMPARE(tips->itemViews().size(), 4);
        QWidget *confirm = tips->confirmButton();
        // The confirm widget may be a container, in which case the button inside it has to receive
        // the click.
        auto *button = confirm->findChild<QAbstractButton *>();
        tap(button ? button : confirm);
        QTRY_COMPARE(opened, 1);
        QTRY_COMPARE(ui->navigator()->pages().last()->objectName(), QStringLiteral("settingsStandIn"));
        // The function is set on the class, not on one form, and refers to a local variable of
        // this test, so it is taken back before the test ends.
        SubmitAssetCommonWidget::setSettingsPage({});
    }

    void changingAnEditedAccountsCurrencyAsksFirst()
    {
        answerSaves();
        // With several currencies switched on, the row leads to the list of currencies and not to
        // the tips.
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 1);
        auto *form = openForm(SubmitAssetCommonWidget::editAsset(storedFunds(100)));
        tap(form->currencyRow());
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = ui->navigator()->topModal() ? ui->navigator()->topModal()->widget() : nullptr));
        // The question comes first, and the list opens only after it is confirmed.
        QVERIFY(!ui->window.findChild<SelectedCurrencyListSheet *>());
        tap(child(dialog, "pnDialogConfirm"));
        QTRY_VERIFY(ui->window.findChild<SelectedCurrencyListSheet *>());
        ui->navigator()->topModal()->close();
        // Set through the form, as the test does not depend on what the list offers. The balance
        // is unchanged, so the save below goes out directly.
        form->setCurrency(QStringLiteral("USD"));
        tap(form->saveButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        QCOMPARE(sentAccount(server->requestsTo(kSubmit).first()).value(QStringLiteral("currency")).toString(),
                 QStringLiteral("USD"));
    }

    // Row and switch change the same value, and one click must change it once. A click on the
    // switch that also counted for its row would turn the value back, and the check after it would
    // fail.
    void rowsAndSwitchesToggle()
    {
        auto *form = openForm(SubmitAssetCommonWidget::newAsset(cardType(), std::nullopt));
        // A new card starts with inCount on and stateIn off.
        QVERIFY(form->inCount());
        tap(form->inCountRow());
        QVERIFY(!form->inCount());
        tap(form->inCountSwitch());
        QVERIFY(form->inCount());
        QVERIFY(!form->stateIn());
        tap(form->stateInRow());
        QVERIFY(form->stateIn());
        tap(form->stateInSwitch());
        QVERIFY(!form->stateIn());
    }

    void screenshots_data() { addThemedScenes({"card_form_desktop", "card_form_phone", "diff_desktop", "diff_phone"}); }
    // The scene's end chooses the window size and its start the page: the card form, or the
    // adjustment opened on its own.
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        makeUi(scene.endsWith(QStringLiteral("phone")) ? QSize(375, 812) : QSize(1200, 700), dark);
        // Needed by the adjustment scenes, which show a category.
        QVERIFY(CategoryDao().saveAll({cate(5, "工资", 1, 1), cate(6, "其他收入", 1, 0), cate(2, "其他", 0, 0)}));
        if (scene.startsWith(QStringLiteral("card_form"))) {
            auto *form = openForm(SubmitAssetCommonWidget::newAsset(cardType(), std::nullopt));
            // Filled in with setText(), because only the finished look matters here.
            form->nameField()->setText(QStringLiteral("招商银行信用卡"));
            form->limitField()->setText(QStringLiteral("20000"));
            form->balanceField()->setText(QStringLiteral("-1234.5"));
            form->setDay(true, 5);
            form->setDay(false, 25);
        } else {
            gotoPage(ui->context(), new AssetDiffPage(100, 150, {}));
            // From 100 to 150 is an income, so the picture is taken once the income category has
            // appeared.
            QTRY_COMPARE(diffPage()->categoryLabel()->text(), QStringLiteral("其他收入"));
        }
        QTest::qWait(300);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

// The class is declared in this .cpp file, so its generated meta-object code is included below,
// after the class.
QTEST_MAIN(TstAssetFormPages)
#include "tst_asset_form_pages.moc"
