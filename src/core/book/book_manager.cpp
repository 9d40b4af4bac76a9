/*
 * Keeps one process-wide current book in memory and the chosen id in the user's key-value store.
 * init fills the memory from that id through the book table, switchBook changes both and announces
 * it, and updateCurrentBook swaps the object only. Deleting or hiding the current book goes
 * through switchBook to the default book.
 */
#include "core/book/book_manager.h"

#include "core/bean/current_book.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/utils/test_reset.h"
#include "core/utils/toast.h"

#include <QDebug>

namespace {
Book bareDefaultBook()
{
    Book book;
    book.bookid = Book::DEFAULT_BOOK_ID;
    return book;
}
} // namespace

BookManager::BookManager()
{
    // The provider hands out a reference to m_current. It stays valid because the instance is a
    // function-local static, and resetForTests empties the member instead of replacing the
    // manager.
    CurrentBook::setProvider([this]() -> const std::optional<Book> & { return m_current; });
}

BookManager &BookManager::instance()
{
    static BookManager manager;
    return manager;
}

void BookManager::resetForTests()
{
    instance().m_current.reset();
}

Book BookManager::init()
{
    if (!CurrentUser::isLogin()) {
        m_current = bareDefaultBook();
        return *m_current;
    }
    const QString userId = CurrentUser::id();
    const qint64 storedId = KV::getUserInt(KEY_CURRENT_BOOKID, Book::DEFAULT_BOOK_ID).value_or(Book::DEFAULT_BOOK_ID);
    DbError error;
    const auto book = BookDao().findByUserAndId(storedId, userId, &error);
    // An error does not tell whether the book exists, so a loaded book stays and the default book
    // steps in only when there is none. The stored id is left alone, so a later init can try it
    // again.
    if (error) {
        qWarning().noquote() << QStringLiteral("账本加载错误 Account init error:") + error.message();
        if (!m_current)
            m_current = Book::newDefaultBook();
        return *m_current;
    }
    m_current = book && book->canUser(userId) ? *book : Book::newDefaultBook();
    return *m_current;
}

qint64 BookManager::currentBookId() const
{
    return m_current ? m_current->bookid.value_or(Book::DEFAULT_BOOK_ID) : Book::DEFAULT_BOOK_ID;
}

bool BookManager::isCurrentBook(qint64 bookId) const
{
    return bookId == currentBookId();
}

bool BookManager::switchBook(const std::optional<Book> &book, bool showToast)
{
    if (!CurrentUser::isLogin() || !book || book->bookid.value_or(Book::DEFAULT_BOOK_ID) == currentBookId())
        return false;
    // The order matters: currentBookId() below already reads the new m_current, and listeners of
    // the event find the switch complete.
    m_current = *book;
    KV::saveUserInt(KEY_CURRENT_BOOKID, currentBookId());
    eventBus().sendEvent(QLatin1String(Events::bookSwitch));
    if (showToast)
        toast(QStringLiteral("账本切换完毕"));
    return true;
}

bool BookManager::deleteBook(qint64 bookId)
{
    if (!CurrentUser::isLogin())
        return false;
    // Switching comes first, so listeners of the delete event no longer find the deleted book
    // current.
    if (isCurrentBook(bookId))
        _switch2Default();
    eventBus().sendEvent(QLatin1String(Events::bookDelete), QVariantList{bookId});
    eventBus().sendEvent(QLatin1String(Events::bookRefreshLocal));
    return true;
}

bool BookManager::hideBook(qint64 bookId)
{
    if (!CurrentUser::isLogin())
        return false;
    if (isCurrentBook(bookId))
        _switch2Default();
    return true;
}

bool BookManager::updateCurrentBook(const Book &book)
{
    if (!CurrentUser::isLogin() || book.bookid.value_or(Book::DEFAULT_BOOK_ID) != currentBookId())
        return false;
    m_current = book;
    return true;
}

bool BookManager::_switch2Default()
{
    // Gives false when the default book is already current, since switchBook refuses the same id;
    // the callers ignore the result.
    return switchBook(Book::newDefaultBook(), false);
}

PN_REGISTER_TEST_RESET(BookManager, [] { BookManager::resetForTests(); })
