// The bill entry page in an offscreen window, driven as a person does: tabs, the category grid,
// the keypad by clicks and by the hardware keyboard, the remark, saving by Enter and "再记".

#include "bill_page_fixture.h"

using namespace BillPage;

class TstSubmitBillPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> f;

    static QStringList tabTitles(SubmitBillPage *page)
    {
        QStringList out;
        for (int i = 0; page->tabs() && i < page->tabs()->count(); ++i)
            out << page->tabs()->tab(i)->text();
        return out;
    }

private Q_SLOTS:
    void cleanup() { f.reset(); }

    void tabsByLoginAndInitialType_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<int>("initType");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("type");
        const QStringList three{QStringLiteral("支出"), QStringLiteral("收入"), QStringLiteral("转账")};
        const QStringList two{QStringLiteral("支出"), QStringLiteral("收入")};
        QTest::newRow("logged in, spending") << true << 0 << three << 0 << 0;
        QTest::newRow("logged in, income") << true << 1 << three << 1 << 1;
        QTest::newRow("logged in, transfer") << true << 2 << three << 2 << 2;
        QTest::newRow("nobody, income") << false << 1 << two << 1 << 1;
        // No transfer tab without accounts: the page starts on spending with type 0.
        QTest::newRow("nobody, transfer") << false << 2 << two << 0 << 0;
    }
    void tabsByLoginAndInitialType()
    {
        QFETCH(bool, login);
        QFETCH(int, initType);
        f = std::make_unique<Fixture>();
        if (login)
            f->logIn();
        f->storeCategories();
        SubmitBillPage *page = f->open({.initType = initType});
        QTEST(tabTitles(page), "tabs");
        QTEST(page->currentIndex(), "index");
        QTEST(page->form().billTypeProvider.value(), "type");
        QVERIFY(page->page(page->currentIndex()));
        QVERIFY(page->page(page->currentIndex())->isVisible());
    }

    // Clicks on the tabs switch the type; the grids are built once and kept.
    void tabClicksSwitchTypeAndKeepPages()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        SubmitBillPage *page = f->open();
        QTRY_VERIFY(page->categoryPage(0) && page->categoryPage(0)->state().isLoaded());
        QPointer<QWidget> spend = page->page(0);
        tap(page->tabs()->tab(1));
        QCOMPARE(page->form().billTypeProvider.value(), 1);
        QVERIFY(page->categoryPage(1));
        QTRY_COMPARE(page->categoryPage(1)->rowGrids().size(), 1);
        QCOMPARE(page->categoryPage(1)->rowGrids().first()->count(), 2);
        tap(page->tabs()->tab(2));
        QCOMPARE(page->form().billTypeProvider.value(), 2);
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("submitBillAddCate"))->isVisible());
        tap(page->tabs()->tab(0));
        QCOMPARE(page->form().billTypeProvider.value(), 0);
        QCOMPARE(page->page(0), spend.data());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("submitBillAddCate"))->isVisible());
    }

    // The keypad's clicks show the expression in the amount; Enter on the hardware keyboard
    // stores one bill with the first category and the account, and closes the page.
    void typedAmountAndEnterSave()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        QPointer<SubmitBillPage> page = f->open({.initAssetId = A});
        QTRY_VERIFY(page->categoryPage(0)->state().isLoaded());
        tap(page->keypad()->key(5));  // 5
        tap(page->keypad()->key(11)); // +
        tap(page->keypad()->key(2));  // 3
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("5+3"));
        Fixture::typeKeys(QStringLiteral(".5"));
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("5+3.5"));
        Fixture::pressOnFocus(Qt::Key_Return);
        const QList<Bill> bills = f->bills();
        QCOMPARE(bills.size(), 1);
        QCOMPARE(bills.first().money, std::optional<double>(8.5));
        QCOMPARE(bills.first().cateid, std::optional<qint64>(1));
        QCOMPARE(bills.first().assetid, std::optional<qint64>(A));
        QCOMPARE(bills.first().type, std::optional<int>(0));
        QCOMPARE(balance(A), 991.5);
        QCOMPARE(f->billAdds, 1);
        QTRY_VERIFY(!page);
    }

    // "再记": the page stays with its toast, the form starts again, the next bill moves the
    // balance on from where the first left it.
    void againKeepsThePage()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        QPointer<SubmitBillPage> page = f->open({.initAssetId = A});
        QTRY_VERIFY(page->categoryPage(0)->state().isLoaded());
        page->remarkField()->setFocus();
        typeText(page->remarkField(), QStringLiteral("lunch"));
        tap(page->keypad()->key(0)); // 1
        tap(page->keypad()->key(13)); // 0
        tap(page->keypad()->key(CalculatePanelState::KEY_AGAIN));
        QVERIFY(page);
        QVERIFY(f->ui.env.toasts().texts().contains(QStringLiteral("记录成功")));
        QCOMPARE(f->bills().size(), 1);
        QCOMPARE(f->bills().first().remark, std::optional<QString>(QStringLiteral("lunch")));
        QCOMPARE(balance(A), 990.0);
        QTest::qWait(1000);
        tap(page->keypad()->key(1)); // 2
        tap(page->keypad()->key(CalculatePanelState::KEY_SAVE));
        QCOMPARE(f->bills().size(), 2);
        QCOMPARE(balance(A), 988.0);
        QTRY_VERIFY(!page);
    }

    // A held Enter (a press and its auto-repeats) stores one bill.
    void heldEnterStoresOneBill()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        QPointer<SubmitBillPage> page = f->open({.initAssetId = A});
        QTRY_VERIFY(page->categoryPage(0)->state().isLoaded());
        Fixture::typeKeys(QStringLiteral("7"));
        QWidget *focused = QApplication::focusWidget();
        Fixture::key(focused, Qt::Key_Return);
        for (int i = 0; i < 5 && page; ++i)
            Fixture::key(page, Qt::Key_Return, Qt::NoModifier, true);
        QCOMPARE(f->bills().size(), 1);
        QCOMPARE(f->billAdds, 1);
        QCOMPARE(balance(A), 993.0);
    }

    // Keyboard only: Ctrl+Tab to income, Tab into the grid, arrows and Space to another
    // category, the amount, Tab into the remark, text, Esc, Enter.
    void keyboardOnlyEntry()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeCategories();
        QPointer<SubmitBillPage> page = f->open({.initAssetId = A});
        QTRY_VERIFY(page->categoryPage(0)->state().isLoaded());
        QTRY_COMPARE(QApplication::focusWidget(), page.data());
        Fixture::pressOnFocus(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(page->form().billTypeProvider.value(), 1);
        QTRY_VERIFY(page->categoryPage(1)->state().isLoaded());
        for (int i = 0; i < 6 && QApplication::focusWidget() != page->categoryPage(1); ++i)
            Fixture::pressOnFocus(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page->categoryPage(1));
        Fixture::pressOnFocus(Qt::Key_Right);
        Fixture::pressOnFocus(Qt::Key_Space);
        QCOMPARE(page->form().chooseCategoryProvider(1).get(-1, 1)->id, std::optional<qint64>(102));
        Fixture::typeKeys(QStringLiteral("42"));
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("42"));
        Fixture::pressOnFocus(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page->remarkField());
        Fixture::typeKeys(QStringLiteral("bonus 1"));
        QCOMPARE(page->remarkField()->text(), QStringLiteral("bonus 1"));
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("42"));
        Fixture::pressOnFocus(Qt::Key_Escape);
        QVERIFY(page);
        QCOMPARE(QApplication::focusWidget(), page.data());
        Fixture::pressOnFocus(Qt::Key_Enter, Qt::KeypadModifier);
        const QList<Bill> bills = f->bills();
        QCOMPARE(bills.size(), 1);
        QCOMPARE(bills.first().type, std::optional<int>(1));
        QCOMPARE(bills.first().cateid, std::optional<qint64>(102));
        QCOMPARE(bills.first().money, std::optional<double>(42));
        QCOMPARE(bills.first().remark, std::optional<QString>(QStringLiteral("bonus 1")));
        QCOMPARE(balance(A), 1042.0);
        QTRY_VERIFY(!page);
    }

    // Twelve categories in a phone window: rows of 5, 5 and 2 square cells.
    void twelveCategoriesOnAPhone()
    {
        f = std::make_unique<Fixture>(QSize(400, 812));
        f->logIn();
        f->storeCategories(12);
        SubmitBillPage *page = f->open();
        QTRY_VERIFY(page->categoryPage(0)->state().isLoaded());
        ChooseCategoryPage *grid = page->categoryPage(0);
        QList<int> counts;
        for (PNGridView *row : grid->rowGrids())
            counts << row->count();
        QCOMPARE(counts, (QList<int>{5, 5, 2}));
        QWidget *cell = grid->rowGrids().first()->cells().first();
        QVERIFY(qAbs(cell->width() - cell->height()) <= 1);
    }

    // A page closed while its category load is on its way: the late answer changes nothing.
    void lateLoadAfterClose()
    {
        f = std::make_unique<Fixture>();
        f->logIn(); // nothing stored: the grid asks the server
        auto *page = new SubmitBillPage();
        QPointer<SubmitBillPage> guard(page);
        gotoPage(f->ui.context(), page);
        closeRoute(page);
        QTRY_VERIFY(!guard);
        QTest::qWait(300);
        QCOMPARE(f->bills().size(), 0);
    }
};

QTEST_MAIN(TstSubmitBillPage)
#include "tst_submit_bill_page.moc"
