// A shared book between two users against the real local server: the owner's invitation
// code, the other user joining with it, the member quitting, the owner clearing a day of the
// book and deleting it, all through the book pages.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/bean/billlist/month_bill_list.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/book_dao.h"
#include "core/network/api/bill_api.h"
#include "core/network/api/book_api.h"
#include "ui/base/base.h"
#include "ui/book/book_detail_page.h"
#include "ui/book/book_invite_code_sheet.h"
#include "ui/book/clear_book_page.h"
#include "ui/book/delete_book_page.h"
#include "ui/book/join_book_page.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"

#include <QLabel>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {
// monthRemarks asks for March 2025 by literal numbers, so this day and the one after it must both
// stay in that month.
const QDate kDay(2025, 3, 5);

// The caller picks the id, which must differ between bills. The creation and update times equal
// the bill's own time, all in whole seconds since the epoch.
Bill serverBill(qint64 id, const QString &user, qint64 book, const QDateTime &at, const QString &remark)
{
    Bill bill;
    bill.id = id;
    bill.userid = user;
    bill.bookId = book;
    bill.type = Bill::SPEND;
    bill.money = 10;
    bill.status = Bill::STATUS_PENDING;
    bill.cateid = 0;
    bill.time = at.toSecsSinceEpoch();
    bill.createtime = bill.time;
    bill.updatetime = bill.time;
    bill.remark = remark;
    return bill;
}

// Sorted, so that comparisons don't depend on the server's order. A missing list gives a marker
// text, which keeps a failed request apart from a month without bills.
QStringList monthRemarks(const QString &uid, qint64 book)
{
    const APIResult result = QCoro::waitFor(BillAPI::list(uid, book, 2025, 3, std::nullopt, {}, {}, false));
    const auto *month = result.dataAs<std::shared_ptr<MonthBillList>>();
    QStringList out;
    if (!month || !*month)
        return {u"<no list>"_s};
    for (const Bill &b : (*month)->dayList.bills())
        out << b.remark.value_or(QString());
    out.sort();
    return out;
}

// A failed request gives an empty list, the same as a user without books.
QList<qint64> serverBookIds(const QString &uid)
{
    const APIResult result = QCoro::waitFor(BookAPI::list(uid, -1));
    QList<qint64> out;
    if (const auto *books = result.dataAs<QList<Book>>()) {
        for (const Book &b : *books)
            out << b.bookid.value_or(0);
    }
    return out;
}

// One entry per member row: the name alone, or the name, a bar and the button's label when the row
// has a button. Bob's own row reads "bob|退出", while a row without a button is just "ann".
QStringList memberNames(const BookDetailPage *page)
{
    QStringList out;
    for (const QWidget *row : page->memberRows()) {
        const QWidget *button = BookDetailPage::memberButton(row);
        out << row->findChild<QLabel *>(u"bookMemberName"_s)->text() +
                   (button ? u'|' + button->findChild<QLabel *>()->text() : QString());
    }
    return out;
}
} // namespace

// Plays two users on one device by switching the signed-in account, with a single server behind
// both. Each step builds on the state left by the previous one, so the order within the test is
// fixed.
class TstE2eBookSharing : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;

    // Null when no modal is open; the dialog helpers below expect one to be there already.
    QWidget *topModal() const
    {
        const Route *top = ui->navigator()->topModal();
        return top ? top->widget() : nullptr;
    }
    void confirmDialog() const { tap(topModal()->findChild<QWidget *>(u"pnDialogConfirm"_s)); }
    // The dialog's message ends in a four-character code that has to be typed back before
    // confirming. It is read from the message each time, so no fixed code is assumed.
    void enterShownCode() const
    {
        QWidget *dialog = topModal();
        const QString code = dialog->findChild<QLabel *>(u"pnDialogMessage"_s)->text().right(4);
        auto *field = dialog->findChild<QPlainTextEdit *>();
        field->setFocus();
        QTest::keyClicks(field, code);
        tap(dialog->findChild<QWidget *>(u"pnDialogConfirm"_s));
    }
    BookDetailPage *openDetail(const Book &book) const
    {
        auto *page = new BookDetailPage(book);
        gotoPage(ui->context(), page);
        return page;
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        server.reset();
        ui.reset();
    }

    void inviteJoinQuitClearDelete()
    {
        const E2eUser ann = E2e::registerUser(*server, u"ann@example.com"_s);
        const E2eUser bob = E2e::registerUser(*server, u"bob@example.com"_s);
        QVERIFY(!ann.id().isEmpty() && !bob.id().isEmpty());

        // Ann's new book, as the book form saves it.
        QVERIFY(E2e::actAs(ann));
        // Repeated after every change of user, so that the manager doesn't go on with the previous
        // user's books.
        BookManager::instance().init();
        BookForm form;
        form.name = u"家庭"_s;
        form.cover = u"-"_s;
        form.type = 1;
        const APIResult saved = QCoro::waitFor(BookAPI::submit(ann.id(), form));
        const auto *savedBook = saved.dataAs<std::optional<Book>>();
        QVERIFY(savedBook && *savedBook);
        // A copy, kept because Ann's row has to be stored again after Bob has quit.
        const Book book = **savedBook;
        const qint64 bookId = book.bookid.value_or(0);
        QVERIFY(BookDao().insertOrReplace(book));

        // The invitation code from the settings page.
        BookDetailPage *page = openDetail(book);
        // Ann is alone and her own row has no button, so the entry is only her name.
        QTRY_COMPARE(memberNames(page), QStringList{u"ann"_s});
        tap(page->inviteRow());
        auto *sheet = topModal()->findChild<BookInviteCodeSheet *>();
        QVERIFY(sheet);
        // The code arrives after the sheet opens, so its label is read only once the code view
        // exists.
        QTRY_VERIFY(sheet->codeView());
        const QString code = sheet->findChild<QLabel *>(u"bookInviteCodeText"_s)->text();
        QCOMPARE(code.size(), 16);
        // The sheet and then the detail page are closed, so Bob starts without Ann's pages on top.
        closeRoute(sheet);
        ui->navigator()->pop();

        // Bob joins with it.
        QVERIFY(E2e::actAs(bob));
        BookManager::instance().init();
        // The page closes itself after joining, hence the guarded pointer.
        QPointer<JoinBookPage> join = new JoinBookPage;
        gotoPage(ui->context(), join);
        typeText(join->codeField(), code);
        tap(join->confirmButton());
        // Joining takes two steps: confirming the code looks up the book, and the join button is
        // used once its card is shown.
        QTRY_VERIFY(join->bookCard());
        tap(join->joinButton());
        QTRY_VERIFY(!join || !Route::of(join));
        // Looked up by user as well as by id, because Ann's row of the same book was stored on
        // this device earlier.
        const std::optional<Book> joined = BookDao().findByUserAndId(bookId, bob.id());
        QVERIFY(joined);
        QVERIFY(serverBookIds(bob.id()).contains(bookId));

        // Both record in the book: Bob once, Ann on the day, at its last second and the next day.
        const QDateTime noon(kDay, QTime(12, 0));
        QCOMPARE(QCoro::waitFor(BillAPI::syncAll(bob.id(), {serverBill(9101, bob.id(), bookId, noon, u"bob"_s)}, {}))
                     .ec,
                 200);

        // Bob quits from his own row.
        page = openDetail(*joined);
        QTRY_COMPARE(memberNames(page), (QStringList{u"ann"_s, u"bob|退出"_s}));
        QPointer<BookDetailPage> guard(page);
        // Row 1 is Bob's, as the member list just compared shows Ann first.
        tap(BookDetailPage::memberButton(page->memberRows()[1]));
        confirmDialog();
        QTRY_VERIFY(!guard || !Route::of(guard));
        // exist takes only the book id, so no row of the book may remain on the device, whoever it
        // belongs to.
        QVERIFY(!BookDao().exist(bookId));
        QVERIFY(!serverBookIds(bob.id()).contains(bookId));

        // Ann sees herself alone again, clears the day and deletes the book.
        QVERIFY(E2e::actAs(ann));
        BookManager::instance().init();
        // The check above found no row of the book left, so Ann's copy is put back before her
        // pages are opened.
        QVERIFY(BookDao().insertOrReplace(book));
        // The three times probe the edges of the day: 00:00:00 and 23:59:59 on the 5th belong to
        // it, while 00:00:00 on the 6th is the first second outside.
        QCOMPARE(QCoro::waitFor(BillAPI::syncAll(
                                    ann.id(),
                                    {serverBill(9201, ann.id(), bookId, QDateTime(kDay, QTime(0, 0)), u"start"_s),
                                     serverBill(9202, ann.id(), bookId, QDateTime(kDay, QTime(23, 59, 59)), u"end"_s),
                                     serverBill(9203, ann.id(), bookId, QDateTime(kDay.addDays(1), QTime(0, 0)),
                                                u"next"_s)},
                                    {}))
                     .ec,
                 200);
        // The state before clearing: Bob's bill is still in the book although he has quit.
        QCOMPARE(monthRemarks(ann.id(), bookId), (QStringList{u"bob"_s, u"end"_s, u"next"_s, u"start"_s}));
        page = openDetail(book);
        QTRY_COMPARE(memberNames(page), QStringList{u"ann"_s});

        tap(page->clearRow());
        QPointer<ClearBookPage> clear = qobject_cast<ClearBookPage *>(ui->navigator()->topRoute()->widget());
        QVERIFY(clear);
        // The dates are set directly instead of through the date sheet. Both ends get the same
        // day, so the range must stretch from its first second to its last.
        clear->_onDatePicked(true, kDay);
        clear->_onDatePicked(false, kDay);
        tap(clear->clearButton());
        enterShownCode();
        QTRY_VERIFY(!clear || !Route::of(clear));
        // Bob's bill of the day stays: only the owner's own bills are cleared.
        QCOMPARE(monthRemarks(ann.id(), bookId), (QStringList{u"bob"_s, u"next"_s}));

        // The same guard now watches Ann's detail page, which has to close along with the delete
        // page.
        guard = page;
        tap(page->deleteRow());
        QPointer<DeleteBookPage> remove = qobject_cast<DeleteBookPage *>(ui->navigator()->topRoute()->widget());
        QVERIFY(remove);
        tap(remove->deleteButton());
        enterShownCode();
        QTRY_VERIFY(!remove || !Route::of(remove));
        QTRY_VERIFY(!guard || !Route::of(guard));
        QVERIFY(!BookDao().exist(bookId));
        // Gone from the server as well as from the device.
        QVERIFY(!serverBookIds(ann.id()).contains(bookId));
    }
};

// The pages need the QApplication that this main sets up.
QTEST_MAIN(TstE2eBookSharing)
#include "tst_e2e_book_sharing.moc"
