// A book shared by two users in the window: Ann makes a book, records two bills in it and shows
// its invitation code; Bob, on his own device, joins with that code, sees Ann's bills after a
// refresh and records one of his own, which Ann sees after hers. Bob quits the book from its
// settings: his device no longer lists it, and Ann's book, bills and members (without Bob) are
// as they were on her device and on the server.

#include "flow_fixture.h"

#include "core/book/book_manager.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "ui/book/book_detail_page.h"
#include "ui/book/book_items.h"
#include "ui/book/book_list_page.h"
#include "ui/book/book_submit_page.h"
#include "ui/book/join_book_page.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_text_field.h"

namespace {
const QString kAnn = QStringLiteral("ann@example.com");
const QString kBob = QStringLiteral("bob@example.com");
const QString kPassword = QStringLiteral("secret1");
const QString kBookName = QStringLiteral("家庭开销");

// The remarks of the user's bills of the book on the device (deleted ones left out), sorted.
QStringList deviceRemarks(qint64 bookId)
{
    QStringList out;
    for (const Bill &bill : BillDao().listAll())
        if (bill.bookId == bookId && bill.status != Bill::STATUS_DELETED)
            out << bill.remark.value_or(QString());
    out.sort();
    return out;
}
} // namespace

class TstFlowSharedBook : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;

    BookListPage *openBookList() { return f->openBookList(); }
    static BookItemWidget *card(BookListPage *page, const QString &name) { return FlowFixture::bookCard(page, name); }
    static QStringList cardNames(BookListPage *page)
    {
        QStringList out;
        for (QWidget *cell : page->grid()->cells())
            if (auto *item = qobject_cast<BookItemWidget *>(cell))
                out << item->book().name.value_or(QString());
        return out;
    }
    // The book list's add button and the option of the index (0 new, 2 join).
    void chooseNewOption(BookListPage *list, int index) { QVERIFY(f->chooseNewBookOption(list, index)); }
    // The book's settings page from its card's more button, once its members are listed.
    BookDetailPage *openSettings(BookListPage *list, const QString &name, int members)
    {
        BookItemWidget *item = card(list, name);
        if (!item || !item->moreButton())
            return nullptr;
        tap(item->moreButton());
        BookDetailPage *page = nullptr;
        if (!QTest::qWaitFor([&] { return (page = f->top<BookDetailPage>()) && page->memberRows().size() == members; },
                             Flow::kNetMs))
            return nullptr;
        return page;
    }
    static QStringList memberNames(const BookDetailPage *page)
    {
        QStringList out;
        for (const QWidget *row : page->memberRows()) {
            const auto *name = row->findChild<QLabel *>(QStringLiteral("bookMemberName"));
            out << (name ? name->text() : QString());
        }
        out.sort();
        return out;
    }
    bool switchTo(BookListPage *list, const QString &name) { return FlowFixture::switchToBook(list, name); }
    // Records a spending in the current book; waits until the server has it.
    void recordSpending(const QString &amount, const QString &remark)
    {
        QVERIFY(f->recordSpendingSynced(amount, remark));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<FlowFixture>();
        QVERIFY(f->startServer());
        QVERIFY(f->startApp());
    }
    void cleanup() { f.reset(); }

    void joinSeeEachOtherAndQuit()
    {
        // Ann: a new book, made current, two spendings in it, its invitation code.
        QVERIFY(f->registerInWindow(kAnn, QStringLiteral("Ann"), kPassword));
        const QString ann = AccountManager::instance().userId();
        BookListPage *list = openBookList();
        QVERIFY(list);
        chooseNewOption(list, 0);
        QPointer<BookSubmitPage> form;
        QTRY_VERIFY((form = f->top<BookSubmitPage>()));
        Flow::retype(form->nameField(), kBookName);
        tap(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!form, Flow::kNetMs);
        QVERIFY(switchTo(list, kBookName));
        const qint64 bookId = BookManager::instance().currentBookId();
        QVERIFY(bookId > 0);
        recordSpending(QStringLiteral("88"), QStringLiteral("超市采购"));
        recordSpending(QStringLiteral("12.5"), QStringLiteral("早餐"));
        QTRY_COMPARE(f->shownRemarks().size(), 2);

        QVERIFY((list = openBookList()));
        BookDetailPage *settings = openSettings(list, kBookName, 1);
        QVERIFY(settings);
        QCOMPARE(memberNames(settings), QStringList{QStringLiteral("Ann")});
        tap(settings->inviteRow());
        QLabel *codeText = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (codeText = Flow::visibleChild<QLabel>(f->window(), QStringLiteral("bookInviteCodeText"))), Flow::kNetMs);
        const QString code = codeText->text();
        QCOMPARE(code.size(), 16);
        QVERIFY(code.size() >= JoinBookPage::kMinCodeLength);
        Flow::ServerDb serverDb(f->server);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT bookid FROM invite_codes WHERE code=?"), {code}).toLongLong(),
                 bookId);

        // Bob, on his own device: joins with the code and makes the book his current one.
        QVERIFY(f->startSecondDevice());
        QVERIFY(f->registerInWindow(kBob, QStringLiteral("Bob"), kPassword));
        const QString bob = AccountManager::instance().userId();
        QVERIFY((list = openBookList()));
        QTRY_COMPARE_WITH_TIMEOUT(cardNames(list), QStringList{QStringLiteral("默认账本")}, Flow::kNetMs);
        chooseNewOption(list, 2);
        QPointer<JoinBookPage> join;
        QTRY_VERIFY((join = f->top<JoinBookPage>()));
        Flow::retype(join->codeField(), code);
        tap(join->confirmButton());
        QTRY_VERIFY_WITH_TIMEOUT(join->joinButton(), Flow::kNetMs);
        QCOMPARE(join->foundBook()->name, std::optional<QString>(kBookName));
        tap(join->joinButton());
        QTRY_VERIFY_WITH_TIMEOUT(!join, Flow::kNetMs);
        QVERIFY(switchTo(list, kBookName));
        QCOMPARE(BookManager::instance().currentBookId(), bookId);
        QVERIFY(BookDao().findByUserAndId(bookId, bob));

        // After a refresh Bob sees Ann's bills; he records one of his own.
        QVERIFY(f->refreshAgain());
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks().size(), 2, Flow::kNetMs);
        QStringList shown = f->shownRemarks();
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("早餐"), QStringLiteral("超市采购")}));
        recordSpending(QStringLiteral("30"), QStringLiteral("水果"));
        QTRY_COMPARE(f->shownRemarks().size(), 3);
        QCOMPARE(
            serverDb.value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE bookid=? AND deleted=0"), {bookId}).toInt(),
            3);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT userid FROM bills WHERE remark=?"), {QStringLiteral("水果")})
                     .toString(),
                 bob);

        // Ann, back on her device: Bob's bill after a refresh, and Bob among the members.
        QVERIFY(f->startDevice(QString()));
        QTRY_VERIFY(AccountManager::instance().isLogin());
        QCOMPARE(AccountManager::instance().userId(), ann);
        QCOMPARE(BookManager::instance().currentBookId(), bookId);
        QVERIFY(f->refreshAgain());
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks().size(), 3, Flow::kNetMs);
        QVERIFY(f->shownRemarks().contains(QStringLiteral("水果")));
        QVERIFY((list = openBookList()));
        QVERIFY((settings = openSettings(list, kBookName, 2)));
        QCOMPARE(memberNames(settings), (QStringList{QStringLiteral("Ann"), QStringLiteral("Bob")}));

        // Bob quits the book from its settings: his own row's "退出", confirmed.
        QVERIFY(f->startSecondDevice());
        QTRY_VERIFY(AccountManager::instance().isLogin());
        QCOMPARE(AccountManager::instance().userId(), bob);
        QVERIFY((list = openBookList()));
        QVERIFY((settings = openSettings(list, kBookName, 2)));
        QWidget *quit = nullptr;
        for (QWidget *row : settings->memberRows())
            if (QWidget *button = BookDetailPage::memberButton(row))
                quit = button;
        QVERIFY(quit);
        QVERIFY(quit->findChild<QLabel *>());
        QCOMPARE(quit->findChild<QLabel *>()->text(), QStringLiteral("退出"));
        QPointer<BookDetailPage> closing = settings;
        tap(quit);
        PNDialogReact *dialog = f->dialog();
        QVERIFY(dialog);
        tap(dialog->findChild<QWidget *>(QStringLiteral("pnDialogConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(!closing, Flow::kNetMs);
        // Bob's device: the book is gone from the device and the list; his default book is current.
        QVERIFY(!BookDao().findByUserAndId(bookId, bob));
        QTRY_COMPARE(cardNames(list), QStringList{QStringLiteral("默认账本")});
        QVERIFY(deviceRemarks(bookId).isEmpty());
        QVERIFY(f->closeTopPage());
        QTRY_VERIFY(BookManager::instance().currentBookId() != bookId);
        QTRY_VERIFY(!f->shownRemarks().contains(QStringLiteral("超市采购")));

        // The server: the book and its bills stay; Bob is no longer a member.
        QCOMPARE(serverDb.value(QStringLiteral("SELECT name FROM books WHERE bookid=? AND userid=?"), {bookId, ann})
                     .toString(),
                 kBookName);
        QCOMPARE(serverDb.rows(QStringLiteral("SELECT userid FROM book_members WHERE bookid=?"), {bookId}),
                 (QList<QVariantList>{{ann}}));
        QCOMPARE(serverDb
                     .value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE bookid=? AND userid=? AND deleted=0"),
                            {bookId, ann})
                     .toInt(),
                 2);

        // Ann's device after a refresh: the book, her bills, and herself alone among the members.
        QVERIFY(f->startDevice(QString()));
        QTRY_VERIFY(AccountManager::instance().isLogin());
        QCOMPARE(AccountManager::instance().userId(), ann);
        QVERIFY(f->refreshAgain());
        QVERIFY(BookDao().findByUserAndId(bookId, ann));
        QCOMPARE(BookManager::instance().currentBookId(), bookId);
        QVERIFY(deviceRemarks(bookId).contains(QStringLiteral("超市采购")));
        QVERIFY(deviceRemarks(bookId).contains(QStringLiteral("早餐")));
        QTRY_VERIFY(f->shownRemarks().contains(QStringLiteral("超市采购")) &&
                    f->shownRemarks().contains(QStringLiteral("早餐")));
        QVERIFY((list = openBookList()));
        QVERIFY((settings = openSettings(list, kBookName, 1)));
        QCOMPARE(memberNames(settings), QStringList{QStringLiteral("Ann")});
    }
};

FLOW_MAIN(TstFlowSharedBook)
#include "tst_flow_shared_book.moc"
