#pragma once

#include "core/bean/book.h"

#include <optional>

// Holds the current book: the book whose bills the home page, bill entry, statistics and
// budgets show and record by default. The user's choice is kept under the user key
// "key_current_bookid". While nobody is logged in the current book is a bare book with the
// id -1 and nothing is stored; every changing operation then returns false.
class BookManager
{
public:
    static BookManager &instance();
    static void resetForTests();

    static inline const QString KEY_CURRENT_BOOKID = QStringLiteral("key_current_bookid");

    // Restores the current book for whoever is logged in now (start, login, logout) and
    // returns it: the stored choice when that book belongs to the user, else the default book.
    // A database error leaves the current book as it was.
    Book init();

    // The current book; none before the first init.
    const std::optional<Book> &currentBook() const { return m_current; }
    // The current book's id, -1 when there is none.
    qint64 currentBookId() const;
    bool isCurrentBook(qint64 bookId) const;

    // Makes the book current, stores its id, sends "book.switch" and, with showToast, shows
    // "账本切换完毕". False (and nothing happens) when nobody is logged in, for no book, and for
    // the current book's id.
    bool switchBook(const std::optional<Book> &book, bool showToast = true);
    // After the server and the book table dropped the book: switches to the default book when
    // it was current, then sends "book.delete" with its id and "book_refresh_local".
    bool deleteBook(qint64 bookId);
    // After the book was stored as hidden: switches to the default book when it was current.
    bool hideBook(qint64 bookId);
    // Replaces the current book object by a saved copy of it (no store, no event); false when
    // nobody is logged in or the book is not the current one.
    bool updateCurrentBook(const Book &book);

private:
    BookManager();
    bool _switch2Default();

    std::optional<Book> m_current;
};

inline BookManager &bookManager()
{
    return BookManager::instance();
}
