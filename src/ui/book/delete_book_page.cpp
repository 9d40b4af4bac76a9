/*
 * Shows the book's name with a warning and deletes the book after a typed confirmation. The button
 * leads to the code dialog, the dialog to the coroutine, and the coroutine to the server and then
 * to the device. The busy flag blocks a second run and drives the button's loading state; it is
 * reset only after a failure, since success closes the page.
 */
#include "ui/book/delete_book_page.h"

#include "core/account/account_manager.h"
#include "core/book/book_clear.h"
#include "core/book/book_manager.h"
#include "core/i18n/s.h"
#include "core/network/api/book_api.h"
#include "ui/base/base.h"
#include "ui/book/book_danger_page.h"
#include "ui/widget/confirm_code_dialog.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

DeleteBookPage::DeleteBookPage(Book book, QWidget *parent) : QWidget(parent), m_book(std::move(book))
{
    setObjectName(QStringLiteral("deleteBookPage"));
    QVBoxLayout *column = BookDangerPage::begin(this, S::title_book_delete());
    QLabel *name = BookDangerPage::valueLabel(m_book.name.value_or(QString()));
    name->setObjectName(QStringLiteral("deleteBookName"));
    auto *row = new OptionItem(S::book_delete_name(), {.trailingWidget = name});
    row->setObjectName(QStringLiteral("deleteBookRow"));
    column->addWidget(row);

    m_button = BookDangerPage::finish(this, column, QStringLiteral("deleteBook"), S::book_delete_alert(),
                                      S::book_delete_confirm(), [this] { _showConfirmDialog(); });
}

// Flag and button change together, so the loading state shown matches what the checks in the two
// methods below see.
void DeleteBookPage::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setLoading(busy);
}

void DeleteBookPage::_showConfirmDialog()
{
    if (m_busy)
        return;
    // The dialog's callback may come after the page is gone, so it reaches the page through a
    // guarded pointer.
    QPointer<DeleteBookPage> guard(this);
    showConfirmCodeDialog(this, [guard] {
        if (guard)
            guard->_startDelete();
    });
}

QCoro::Task<> DeleteBookPage::_startDelete()
{
    if (m_busy)
        co_return;
    QPointer<DeleteBookPage> guard(this);
    setBusy(true);
    // The id is copied before the request because m_book goes away with the page, while the steps
    // after the answer still need it.
    const qint64 bookId = m_book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    const APIResult result = co_await BookAPI::deleteById(AccountManager::instance().userId(), bookId);
    if (!result.isSuccess()) {
        if (guard)
            setBusy(false); // the request layer has told why; the user may try again
        co_return;
    }
    // The server deleted the book: the device follows, also when the page closed meanwhile.
    if (!BookClear::removeFromDevice(bookId))
        qWarning().noquote() << "========= the deleted book could not be removed from the device";
    // Runs after the removal from the database and also when that removal failed: the server no
    // longer has the book, so the manager has to let go of it in either case.
    BookManager::instance().deleteBook(bookId);
    if (guard)
        closeRoute(this);
}
