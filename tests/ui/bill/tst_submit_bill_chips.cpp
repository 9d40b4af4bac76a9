// The chip row of the bill entry page and what its chips open, driven as a person does: which
// chips a type and the switches show, the account chooser, the book chooser, the date chip and
// its picker, the reimbursement chip, the fee and coupon inputs with their line and tips, the
// currency chip, the flag chip with its dialog, the row scrolling a chip into view, and the keys
// while chips and sheets hold the focus.

#include "bill_page_fixture.h"

#include "bill_fixtures.h"
#include "book_fixtures.h"
#include "core/bean/current_book.h"
#include "core/config/user_api_configs.h"
#include "core/db/book_dao.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/bill/add_bill_chips.h"
#include "ui/bill/submit_bill_rows.h"
#include "ui/billflag/bill_flag_dialog.h"
#include "ui/book/book_items.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/currency/currency_convert_dialog.h"
#include "ui/currency/currency_list_sheets.h"
#include "ui/currency/currency_widgets.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/tips_sheets.h"

#include <QCheckBox>
#include <QScrollBar>

using namespace BillPage;

namespace {
// The object names of the chips shown, left to right.
QStringList shownChips(SubmitBillPage *page)
{
    QList<QWidget *> chips;
    for (QWidget *chip : page->chipRow()->chips()) {
        if (chip->isVisible())
            chips << chip;
    }
    std::sort(chips.begin(), chips.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    QStringList out;
    for (QWidget *chip : chips)
        out << chip->objectName().mid(QStringLiteral("submitBill").size());
    return out;
}

// Whether the list sheet shows its rows (all of them laid out and visible).
bool rowsShown(const AbsListSheetBase *sheet, int count)
{
    if (sheet->isLoading() || sheet->rowWidgets().size() != count)
        return false;
    for (QWidget *row : sheet->rowWidgets()) {
        if (!row->isVisible())
            return false;
    }
    return true;
}

QString sheetTitle(const QWidget *sheet)
{
    const auto *title = sheet ? sheet->findChild<QLabel *>(QStringLiteral("pnSheetTitle")) : nullptr;
    return title ? title->text() : QString();
}
} // namespace

class TstSubmitBillChips : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> f;

    SubmitBillPage *openLoaded(SubmitBillOptions options = {})
    {
        SubmitBillPage *page = f->open(std::move(options));
        if (!QTest::qWaitFor(
                [page] { return page->categoryPage(0) ? page->categoryPage(0)->state().isLoaded() : true; }))
            return nullptr;
        return page;
    }

private Q_SLOTS:
    void cleanup()
    {
        f.reset();
        Clock::resetForTests();
    }

    void chipsByTypeAndSwitches_data()
    {
        QTest::addColumn<bool>("baoxiao");
        QTest::addColumn<bool>("coupon");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("spending") << true << true << 0
                                  << QStringList{"AssetChip", "BookChip",   "DateChip", "BaoxiaoChip",
                                                 "ImageChip", "CouponChip", "FlagChip"};
        QTest::newRow("income") << true << true << 1
                                << QStringList{"AssetChip", "BookChip", "DateChip", "ImageChip", "FlagChip"};
        QTest::newRow("transfer") << true << true << 2 << QStringList{"BookChip", "DateChip",   "ImageChip",
                                                                      "FeeChip",  "CouponChip", "FlagChip"};
        QTest::newRow("spending, switches off")
            << false << false << 0 << QStringList{"AssetChip", "BookChip", "DateChip"};
        QTest::newRow("transfer, coupons off") << false << false << 2 << QStringList{"BookChip", "DateChip", "FeeChip"};
    }
    // The chips a logged-in user sees by type and switches; the tabs switch them live.
    void chipsByTypeAndSwitches()
    {
        QFETCH(bool, baoxiao);
        QFETCH(bool, coupon);
        QFETCH(int, tab);
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        UserApiConfigs::updateUserSwitch(QStringLiteral("baoxiaoon"), baoxiao ? 1 : 0);
        UserApiConfigs::updateUserSwitch(QStringLiteral("couponon"), coupon ? 1 : 0);
        // Bill images go with the coupon switch in these rows.
        UserApiConfigs::updateUserSwitch(QStringLiteral("billimageon"), coupon ? 1 : 0);
        // And bill flags.
        UserApiConfigs::updateUserSwitch(QStringLiteral("billflag"), coupon ? 1 : 0);
        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        page->selectTab(tab);
        QTEST(shownChips(page), "chips");
        // Back on spending, the account chip and the add-category action are there again.
        page->selectTab(0);
        QVERIFY(page->assetChip()->isVisible());
        QVERIFY(!page->feeChip()->isVisible());
    }

    // With nobody logged in: no account, book or reimbursement chip.
    void chipsWithNobodyLoggedIn()
    {
        f = std::make_unique<Fixture>();
        f->storeCategories();
        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        const QStringList chips = shownChips(page);
        QCOMPARE(chips.first(), QStringLiteral("DateChip"));
        for (const char *absent : {"AssetChip", "BookChip", "BaoxiaoChip", "FeeChip", "ImageChip"})
            QVERIFY2(!chips.contains(QLatin1String(absent)), absent);
    }

    // The account chip opens the chooser (its title by type, no account allowed); the choice
    // closes it and becomes the page's account; Enter while it is open stores nothing; Esc
    // gives the keys back to the page, and Enter then stores the bill with the chosen account.
    void accountChooser()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        recordExpire(ThrottleKeys::assetList);
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 1);
        QPointer<SubmitBillPage> page = openLoaded({.initAssetId = A});
        QVERIFY(page);
        // Several currencies on: the name and the base currency of an account without its own.
        QCOMPARE(page->assetChip()->label(), QStringLiteral("账户1 CNY"));
        QCOMPARE(page->assetChip()->accessibleName(), QStringLiteral("当前账户 账户1"));

        tap(page->assetChip());
        ChooseAssetSheetWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = f->top<ChooseAssetSheetWidget>()));
        QCOMPARE(sheetTitle(sheet), QStringLiteral("选择扣款账户"));
        QVERIFY(sheet->options().canChooseNull);
        QCOMPARE(sheet->options().choosedAssetId, A);
        QTRY_VERIFY(rowsShown(sheet, 3));
        tap(sheet->rowWidgets().at(0)); // no account
        QTRY_VERIFY(!f->top<ChooseAssetSheetWidget>());
        QCOMPARE(page->assetChip()->label(), QStringLiteral("无账户"));
        QVERIFY(!page->form().outAssetProvider.value());

        // Income asks for the receiving account.
        page->selectTab(1);
        tap(page->assetChip());
        QTRY_VERIFY((sheet = f->top<ChooseAssetSheetWidget>()));
        QCOMPARE(sheetTitle(sheet), QStringLiteral("选择入账账户"));
        QTRY_COMPARE(sheet->rowWidgets().size(), 3);
        Fixture::typeKeys(QStringLiteral("25"));
        Fixture::pressOnFocus(Qt::Key_Return);
        QVERIFY(f->bills().isEmpty());
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("0.00"));
        QVERIFY(f->top<ChooseAssetSheetWidget>());
        Fixture::pressOnFocus(Qt::Key_Escape);
        QTRY_VERIFY(!f->top<ChooseAssetSheetWidget>());
        QTRY_VERIFY(QApplication::focusWidget() == page || page->isAncestorOf(QApplication::focusWidget()));

        // From the keyboard: Tab to the account chip, Space opens, Down to the second account.
        for (int i = 0; i < 12 && QApplication::focusWidget() != page->assetChip(); ++i)
            Fixture::pressOnFocus(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page->assetChip());
        Fixture::pressOnFocus(Qt::Key_Space);
        QTRY_VERIFY((sheet = f->top<ChooseAssetSheetWidget>()));
        QTRY_VERIFY(rowsShown(sheet, 3));
        const auto focusedRow = [sheet] {
            for (int i = 0; i < sheet->rowWidgets().size(); ++i) {
                QWidget *row = sheet->rowWidgets()[i];
                if (row == QApplication::focusWidget() || row->isAncestorOf(QApplication::focusWidget()))
                    return i;
            }
            return -1;
        };
        for (int i = 0; i < 4 && focusedRow() != 2; ++i)
            Fixture::pressOnFocus(Qt::Key_Down);

        QCOMPARE(focusedRow(), 2);
        const qint64 third = sheet->items().at(2)->assetId.value_or(-1);
        Fixture::pressOnFocus(Qt::Key_Return);
        QTRY_VERIFY(!f->top<ChooseAssetSheetWidget>());
        QCOMPARE(page->form().outAssetProvider.value()->assetId, std::optional<qint64>(third));
        // The keys are the page's again: the chip holds the focus, digits reach the keypad.
        QTRY_COMPARE(QApplication::focusWidget(), page->assetChip());
        Fixture::typeKeys(QStringLiteral("25"));
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("25"));
        Fixture::pressOnFocus(Qt::Key_Return);
        const QList<Bill> bills = f->bills();
        QCOMPARE(bills.size(), 1);
        QCOMPARE(bills.first().type, std::optional<int>(1));
        QCOMPARE(bills.first().assetid, std::optional<qint64>(third));
        QCOMPARE(balance(third), (third == A ? 1000.0 : 500.0) + 25);
        QTRY_VERIFY(!page);
    }

    // The book chip lists the shown books with the chosen one checked; another book becomes
    // the page's book; leaving the sheet changes nothing.
    void bookChooser()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        Book travel = testBook(7, kUid);
        travel.name = QStringLiteral("旅行");
        Book home = testBook(8, kUid);
        home.name = QStringLiteral("家庭");
        QVERIFY(BookDao().insert(travel));
        QVERIFY(BookDao().insert(home));
        recordExpire(ThrottleKeys::bookList(1));
        recordExpire(ThrottleKeys::bookList(0));
        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        const std::optional<Book> current = CurrentBook::book();
        QVERIFY(current);
        QVERIFY(page->bookChip()->isVisible());
        QCOMPARE(page->bookChip()->label(), current->name.value_or(QStringLiteral("账本")));
        QCOMPARE(page->bookChip()->toolTip(), QStringLiteral("账本"));

        int changes = 0;
        connect(&page->form().selectBookProvider, &ChangeNotifier::changed, page, [&] { ++changes; });
        // id -1: the sheet is left with Esc.
        const auto choose = [&](qint64 id) {
            ChooseBookSheet *sheet = nullptr;
            tap(page->bookChip());
            QTRY_VERIFY((sheet = f->top<ChooseBookSheet>()));
            QCOMPARE(sheetTitle(sheet), QStringLiteral("选择账本"));
            QCOMPARE(sheet->filter(), 1);
            QCOMPARE(sheet->selectedBookId(), page->form().selectBookProvider.value()->bookid);
            QTRY_VERIFY(rowsShown(sheet, 2));
            for (int i = 0; i < sheet->items().size(); ++i) {
                if (sheet->items()[i].bookid == std::optional<qint64>(id))
                    tap(qobject_cast<BookItemForChooseWidget *>(sheet->rowWidgets().at(i))->tile());
            }
            if (id < 0)
                Fixture::pressOnFocus(Qt::Key_Escape);
            QTRY_VERIFY(!f->top<ChooseBookSheet>());
        };
        choose(7);
        QCOMPARE(changes, 1);
        QCOMPARE(page->form().selectBookProvider.value()->bookid, std::optional<qint64>(7));
        QCOMPARE(page->bookChip()->label(), QStringLiteral("旅行"));
        QCOMPARE(page->bookChip()->accessibleName(), QStringLiteral("账本旅行"));
        // Left without a choice: nothing changes, the keys are the page's again.
        choose(-1);
        QCOMPARE(changes, 1);
        QTRY_VERIFY(QApplication::focusWidget() == page || page->isAncestorOf(QApplication::focusWidget()));
        choose(8);
        QCOMPARE(changes, 2);
        QCOMPARE(page->bookChip()->label(), QStringLiteral("家庭"));
    }

    // The date chip shows the day; the picker's quick chip takes yesterday two seconds after
    // its latest synced bill of the current book; the keyboard picks the day before, which
    // has none, at the hour and minute the page had.
    void dateChipAndPicker()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        const QDate today(2025, 3, 12);
        Clock::setNowMs(Clock::localDateTime(today, QTime(10, 30)).toMSecsSinceEpoch());
        Bill synced = BillFixtures::bill(5001, Bill::SPEND, 9);
        synced.userid = kUid;
        synced.bookId = CurrentBook::id();
        synced.time = Clock::toSeconds(today.addDays(-1), QTime(20, 15, 7));
        Bill pending = synced;
        pending.id = 5002;
        pending.status = Bill::STATUS_PENDING;
        pending.time = Clock::toSeconds(today.addDays(-1), QTime(22, 0));
        QVERIFY(BillDao().insert(synced));
        QVERIFY(BillDao().insert(pending));

        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        QCOMPARE(page->dateChip()->label(), QStringLiteral("今天"));
        QCOMPARE(page->dateChip()->toolTip(), QStringLiteral("账单时间"));
        QCOMPARE(page->dateChip()->accessibleName(), QStringLiteral("账单时间 今天"));

        tap(page->dateChip());
        DatePickerWidget *picker = nullptr;
        QTRY_VERIFY((picker = f->top<DatePickerWidget>()));
        QCOMPARE(picker->selection().date(), today);
        QVERIFY(picker->quickChip(QStringLiteral("qiantian")));
        tap(picker->quickChip(QStringLiteral("yesterday")));
        QTRY_VERIFY(!f->top<DatePickerWidget>());
        QTRY_COMPARE(page->form().dateNotifier.value(), Clock::localDateTime(today.addDays(-1), QTime(20, 15, 9)));
        QCOMPARE(page->dateChip()->label(), QStringLiteral("昨天"));

        // Keyboard: Space on the chip, Left to the day before, Enter.
        page->dateChip()->setFocus(Qt::TabFocusReason);
        Fixture::pressOnFocus(Qt::Key_Space);
        QTRY_VERIFY((picker = f->top<DatePickerWidget>()));
        QTRY_COMPARE(QApplication::focusWidget(), picker->calendar());
        Fixture::pressOnFocus(Qt::Key_Left);
        Fixture::pressOnFocus(Qt::Key_Return);
        QTRY_VERIFY(!f->top<DatePickerWidget>());
        QTRY_COMPARE(page->form().dateNotifier.value(), Clock::localDateTime(today.addDays(-2), QTime(20, 15)));
        QCOMPARE(page->dateChip()->label(), QStringLiteral("前天"));
        QTRY_COMPARE(QApplication::focusWidget(), page->dateChip());

        // Three days back in the same year: month and day; Esc leaves the time alone.
        page->form().dateNotifier.set(Clock::localDateTime(QDate(2025, 3, 7), QTime(9, 5)));
        QCOMPARE(page->dateChip()->label(), QStringLiteral("03-07"));
        Fixture::pressOnFocus(Qt::Key_Space);
        QTRY_VERIFY((picker = f->top<DatePickerWidget>()));
        Fixture::pressOnFocus(Qt::Key_Escape);
        QTRY_VERIFY(!f->top<DatePickerWidget>());
        QCOMPARE(page->dateChip()->label(), QStringLiteral("03-07"));
    }

    // With times of day on, the picker asks for the time too and the chip shows it.
    void dateChipWithTimeOfDay()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 1);
        const QDate today(2025, 3, 12);
        Clock::setNowMs(Clock::localDateTime(today, QTime(9, 5)).toMSecsSinceEpoch());
        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        QCOMPARE(page->dateChip()->label(), QStringLiteral("今天 09:05"));
        tap(page->dateChip());
        DatePickerWidget *picker = nullptr;
        QTRY_VERIFY((picker = f->top<DatePickerWidget>()));
        QVERIFY(picker->quickChip(QStringLiteral("time")));
    }

    // The reimbursement chip switches spending between types 0 and 5; an edited bill with
    // refunds refuses it.
    void reimbursementChip()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        UserApiConfigs::updateUserSwitch(QStringLiteral("baoxiaoon"), 1);
        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        SubmitBaoXaioWidget *chip = page->baoxiaoChip();
        QCOMPARE(chip->label(), QStringLiteral("报销"));
        QCOMPARE(chip->accessibleName(), QStringLiteral("报销 未开启"));
        tap(chip);
        QCOMPARE(page->form().billTypeProvider.value(), 5);
        QVERIFY(chip->isSelected());
        QCOMPARE(chip->accessibleName(), QStringLiteral("报销 已开启"));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("submitBillAddCate"))->isVisible());
        tap(chip);
        QCOMPARE(page->form().billTypeProvider.value(), 0);
        QVERIFY(!chip->isSelected());
        closeRoute(page);

        Bill refunded = BillFixtures::bill(6001, Bill::SPEND, 30, QStringLiteral("2025-03-05T10:00:00+08:00"));
        refunded.userid = kUid;
        refunded.bookId = -1;
        refunded.cateid = 1;
        BillFixtures::withRefund(refunded, 10);
        QVERIFY(BillDao().insert(refunded));
        page = openLoaded({.editBill = refunded});
        QVERIFY(page);
        tap(page->baoxiaoChip());
        QVERIFY(f->ui.env.toasts().texts().contains(QStringLiteral("已退款的账单，不能标记为报销")));
        QCOMPARE(page->form().billTypeProvider.value(), 0);
        QVERIFY(!page->baoxiaoChip()->isSelected());
    }

    // On a transfer the fee chip opens the input line over the remark row; the keypad then
    // types the fee, the hint follows; closing it brings the remark back and the chip shows
    // the fee. The coupon's tips show on its first tap only; its input closes the fee's and
    // zeroes the fee; the income tab closes it and keeps its text.
    void feeAndCouponInputs()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        UserApiConfigs::updateUserSwitch(QStringLiteral("couponon"), 1);
        SubmitBillPage *page = openLoaded({.initType = 2});
        QVERIFY(page);
        page->remarkField()->setFocus();
        typeText(page->remarkField(), QStringLiteral("rent"));
        Fixture::pressOnFocus(Qt::Key_Escape);
        Fixture::typeKeys(QStringLiteral("100"));

        FeeChipWidget *fee = page->feeChip();
        QCOMPARE(fee->label(), QStringLiteral("手续费"));
        QCOMPARE(fee->toolTip(), QStringLiteral("手续费"));
        tap(fee);
        QVERIFY(page->form().feeCheckProvider.value());
        QVERIFY(!page->remarkRow()->isVisible());
        QVERIFY(page->feeLine()->isVisible());
        QTRY_COMPARE(page->feeLine()->pos(), QPoint(0, 0));
        QCOMPARE(page->feeLine()->titleLabel()->text(), QStringLiteral("手续费"));
        QCOMPARE(page->feeLine()->hintLabel()->text(), QStringLiteral("转入金额 = 转出金额 - 手续费"));
        QVERIFY(fee->isBold());
        QVERIFY(fee->hasTrailingIcon());
        Fixture::typeKeys(QStringLiteral("1"));
        QCOMPARE(page->feeLine()->valueLabel()->text(), QStringLiteral("1"));
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("100"));
        QCOMPARE(page->feeLine()->hintLabel()->text(), QStringLiteral("实际转出100.00, 转入99.00"));

        tap(fee);
        QVERIFY(!page->form().feeCheckProvider.value());
        QVERIFY(page->remarkRow()->isVisible());
        QCOMPARE(page->remarkField()->text(), QStringLiteral("rent"));
        QTRY_VERIFY(!page->feeLine()->isVisible());
        QCOMPARE(fee->label(), QStringLiteral("手续费(1.00)"));
        QVERIFY(!fee->isBold());
        Fixture::typeKeys(QStringLiteral("5"));
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("1005"));
        Fixture::pressOnFocus(Qt::Key_Backspace);

        // The coupon: its tips first, once.
        tap(page->couponChip());
        BaseTipsListSheetBase *tips = nullptr;
        QTRY_VERIFY((tips = f->top<BaseTipsListSheetBase>()));
        QCOMPARE(tips->itemViews().size(), 3);
        QVERIFY(KV::getUserBool(SubmitBillState::KEY_COUPON_TIPS));
        tap(tips->confirmButton()->findChild<PNButtonBase *>());
        QTRY_VERIFY(!f->top<BaseTipsListSheetBase>());
        QVERIFY(page->form().couponCheckProvider.value());
        QCOMPARE(page->feeLine()->titleLabel()->text(), QStringLiteral("优惠券"));
        Fixture::typeKeys(QStringLiteral("4"));
        QCOMPARE(page->form().couponValueProvider.value(), QStringLiteral("4"));
        QCOMPARE(page->form().feeValueProvider.value(), QStringLiteral("0"));
        QCOMPARE(fee->label(), QStringLiteral("手续费"));
        QCOMPARE(page->feeLine()->hintLabel()->text(), QStringLiteral("实际转出96.00, 转入100.00"));

        // The fee input closes the coupon input, and the reverse.
        tap(fee);
        QVERIFY(page->form().feeCheckProvider.value());
        QVERIFY(!page->form().couponCheckProvider.value());
        QVERIFY(page->feeLine()->isVisible());
        tap(page->couponChip());
        QVERIFY(!f->top<BaseTipsListSheetBase>());
        QVERIFY(page->form().couponCheckProvider.value());
        QVERIFY(!page->form().feeCheckProvider.value());

        // Spending keeps the coupon input open; its hint is the spending's.
        page->selectTab(0);
        QVERIFY(page->form().couponCheckProvider.value());
        Fixture::pressOnFocus(Qt::Key_Backspace);
        Fixture::typeKeys(QStringLiteral("5"));
        QCOMPARE(page->feeLine()->hintLabel()->text(), QStringLiteral("实际支出95.00"));

        // Income closes the coupon input and keeps its text.
        page->selectTab(1);
        QVERIFY(!page->form().couponCheckProvider.value());
        QCOMPARE(page->form().couponValueProvider.value(), QStringLiteral("5"));
        QVERIFY(page->remarkRow()->isVisible());
        QVERIFY(!page->couponChip()->isVisible());
        QCOMPARE(page->remarkField()->text(), QStringLiteral("rent"));
    }

    // The currency chip (several currencies on): the selected currencies of a spending; on a
    // transfer between base-currency accounts only the toast; with conversion values the
    // dialog opens on them and its confirmation writes the amount.
    void currencyChip()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), 1);
        SubmitBillPage *page = openLoaded({.initAssetId = A});
        QVERIFY(page);
        CurrencyChipWidget *chip = page->remarkRow()->currencyChip();
        QVERIFY(chip);
        QCOMPARE(chip->chooser()->code(), QStringLiteral("CNY"));
        tap(chip->chooser());
        SelectedCurrencyListSheet *list = nullptr;
        QTRY_VERIFY((list = f->top<SelectedCurrencyListSheet>()));
        QCOMPARE(sheetTitle(list), QStringLiteral("币种管理"));
        Fixture::pressOnFocus(Qt::Key_Escape);
        QTRY_VERIFY(!f->top<SelectedCurrencyListSheet>());

        page->selectTab(2);
        page->form().outAssetProvider.set(account(A, 1000));
        page->form().inAssetProvider.set(account(B, 500));
        tap(chip->chooser());
        QVERIFY(f->ui.env.toasts().texts().contains(QStringLiteral("无需转换汇率")));
        QVERIFY(!f->ui.navigator()->topModal());

        page->selectTab(0);
        CurrencyValues values;
        values.srcSymbol = QStringLiteral("USD");
        values.srcValue = 10;
        values.targetSymbol = QStringLiteral("CNY");
        values.targetValue = 72;
        values.baseSymbol = QStringLiteral("CNY");
        values.baseValue = 72;
        page->form().currencyValueProvider.refresh(values);
        QCOMPARE(chip->chooser()->code(), QStringLiteral("USD"));
        tap(chip->chooser());
        CurrencyConvertDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f->top<CurrencyConvertDialog>()));
        QCOMPARE(dialog->values().srcSymbol, std::optional<QString>(QStringLiteral("USD")));
        QCOMPARE(dialog->values().srcValue, std::optional<double>(10));
        // The dialog's confirmation, as its button hands it on.
        values.srcValue = 12.5;
        values.targetValue = 90;
        page->state()._onSetCurrency(values);
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("12.50"));
        tap(dialog->cancelButton());
        QTRY_VERIFY(!f->top<CurrencyConvertDialog>());
        QTRY_VERIFY(QApplication::focusWidget() == page || page->isAncestorOf(QApplication::focusWidget()));
    }

    // In a phone window the row scrolls an opened chip into view with room after it.
    // The flag chip opens the flag dialog on the page's bits and type; the confirmed bits colour
    // the chip and are saved in the bill's extra.
    void flagChipSetsTheBits_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("flag");
        QTest::newRow("spending, both") << 0 << 3;
        QTest::newRow("income, not counted") << 1 << 1;
    }
    void flagChipSetsTheBits()
    {
        QFETCH(int, tab);
        QFETCH(int, flag);
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        QPointer<SubmitBillPage> page = openLoaded();
        QVERIFY(page);
        page->selectTab(tab);
        SubmitBillFlagChip *chip = page->flagChip();
        QVERIFY(chip && chip->isVisible());
        QCOMPARE(chip->toolTip(), QStringLiteral("账单标记"));
        QCOMPARE(chip->accessibleName(), QStringLiteral("账单标记"));
        QCOMPARE(chip->leadingIconColor(), ThemeManager::current().hintColor);

        tap(chip);
        BillFlagDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f->top<BillFlagDialog>()));
        QCOMPARE(dialog->workingFlag(), 0);
        QCOMPARE(dialog->notBudgetBox() == nullptr, tab == 1); // income: no budget row
        tap(dialog->notCountBox());
        if (flag & 2)
            tap(dialog->notBudgetBox());
        tap(dialog->confirmButton());
        QTRY_VERIFY(!f->top<BillFlagDialog>());
        QCOMPARE(page->form().billFlagNotifier.value(), flag);
        QCOMPARE(chip->leadingIconColor(), ThemeManager::current().scheme.secondary);

        QTRY_VERIFY(QApplication::focusWidget() == page || page->isAncestorOf(QApplication::focusWidget()));
        Fixture::typeKeys(QStringLiteral("25"));
        Fixture::pressOnFocus(Qt::Key_Return);
        const QList<Bill> bills = f->bills();
        QCOMPARE(bills.size(), 1);
        QVERIFY(bills.first().extra);
        QCOMPARE(bills.first().extra->flag, flag);
        QTRY_VERIFY(!page);
    }

    // Switching bill flags off in the dialog takes the chip away and stores the switch; a
    // cancelled switch-off keeps it.
    void flagChipGoesWhenFlagsAreSwitchedOff()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        f->server->reply(QStringLiteral("user/updateconfig"), FakeReply::envelope());
        SubmitBillPage *page = openLoaded();
        QVERIFY(page);
        const auto switchOff = [this, page](const char *answer) {
            tap(page->flagChip());
            BillFlagDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = f->top<BillFlagDialog>()));
            tap(dialog->featureSwitch());
            QTest::qWait(20);
            const Route *question = f->ui.navigator()->topModal();
            QVERIFY(question);
            tap(child(question->widget(), answer));
            QTest::qWait(20);
        };
        switchOff("pnDialogCancel");
        QVERIFY(f->top<BillFlagDialog>());
        f->ui.navigator()->topModal()->dismiss();
        QTRY_VERIFY(!f->top<BillFlagDialog>());
        QVERIFY(page->flagChip());

        switchOff("pnDialogConfirm");
        QTRY_VERIFY(!f->top<BillFlagDialog>());
        QVERIFY(!page->flagChip());
        QVERIFY(!shownChips(page).contains(QStringLiteral("FlagChip")));
        QVERIFY(!UserApiConfigs::isBillFlagOpen());
        QTRY_COMPARE(f->server->count(QStringLiteral("user/updateconfig")), 1);
        QCOMPARE(page->form().billFlagNotifier.value(), 0);
    }

    void chipScrollsIntoView()
    {
        f = std::make_unique<Fixture>(QSize(375, 812));
        f->logIn();
        f->storeCategories();
        UserApiConfigs::updateUserSwitch(QStringLiteral("couponon"), 1);
        // Without the image chip, the coupon chip is the one that starts inside the row's edge.
        UserApiConfigs::updateUserSwitch(QStringLiteral("billimageon"), 0);
        KV::saveUserBool(SubmitBillState::KEY_COUPON_TIPS, true);
        Book book = *CurrentBook::book();
        book.name = QStringLiteral("一个名字很长很长很长很长很长很长的账本");
        SubmitBillPage *page = openLoaded({.initType = 2});
        QVERIFY(page);
        page->form().selectBookProvider.set(book);
        SubmitBillChipRow *row = page->chipRow();
        QWidget *coupon = page->couponChip();
        QTRY_VERIFY(coupon->geometry().right() > row->viewport()->width());
        QCOMPARE(row->horizontalScrollBar()->value(), 0);
        // Its visible start is tapped.
        const int visibleLeft = qMax(0, row->viewport()->width() - coupon->x() - 1);
        QVERIFY(coupon->x() < row->viewport()->width());
        tap(coupon, QPoint(qMin(visibleLeft, coupon->width()) / 2, coupon->height() / 2));
        QVERIFY(page->form().couponCheckProvider.value());
        QTRY_VERIFY(row->horizontalScrollBar()->value() > 0);
        QTRY_VERIFY(coupon->geometry().right() + 1 - row->horizontalScrollBar()->value() <= row->viewport()->width());
    }
};

QTEST_MAIN(TstSubmitBillChips)
#include "tst_submit_bill_chips.moc"
