/*
 * Keeps an ordered list of chosen books and notifies the listeners when it changes. Books are
 * matched by id through indexOf, so a book without an id matches no other and is appended by
 * addBook and toggle. The filter text and the shared period setting are worked out from the list
 * on each call.
 */
#include "core/bean/filter/book_filter.h"

namespace {

// A book without a setting gives a null text, so two such books count as agreeing.
QString settingText(const Book &book)
{
    return book.config ? book.config->range() : QString();
}

} // namespace

BookFilter::BookFilter(const Book *book, QObject *parent) : ChangeNotifier(parent)
{
    addBook(book);
}

// The notifier base is built anew instead of copied, so the copy has no parent either.
BookFilter::BookFilter(const BookFilter &other) : ChangeNotifier(nullptr), BaseFilter(other), m_books(other.m_books)
{}

QString BookFilter::getValue() const
{
    QStringList ids;
    ids.reserve(m_books.size());
    // A book without an id keeps its place as an empty part: ids 5, none and 8 give "5,,8".
    for (const Book &book : m_books)
        ids.append(book.bookid ? QString::number(*book.bookid) : QString());
    return joinValues(ids);
}

qsizetype BookFilter::indexOf(qint64 bookid) const
{
    for (qsizetype i = 0; i < m_books.size(); ++i) {
        if (m_books.at(i).bookid == bookid)
            return i;
    }
    return -1;
}

bool BookFilter::addBook(const Book *book)
{
    if (!book || (book->bookid && contains(*book->bookid)))
        return false;
    m_books.append(*book);
    notifyListeners();
    return true;
}

bool BookFilter::contains(qint64 bookid) const
{
    return indexOf(bookid) >= 0;
}

void BookFilter::toggle(const Book &book)
{
    const qsizetype index = book.bookid ? indexOf(*book.bookid) : -1;
    if (index >= 0)
        m_books.removeAt(index);
    else
        m_books.append(book);
    notifyListeners();
}

bool BookFilter::singleSelect(const Book *book)
{
    if (!book || (book->bookid && contains(*book->bookid)))
        return false;
    m_books = {*book};
    notifyListeners();
    return true;
}

void BookFilter::copy(const BookFilter &other, bool notify)
{
    m_books = other.m_books;
    if (notify)
        notifyListeners();
}

std::optional<BookConfig> BookFilter::getBookConfig() const
{
    if (m_books.isEmpty())
        return std::nullopt;
    const Book &first = m_books.first();
    const QString text = settingText(first);
    // The first book is the yardstick; with a single book the loop does not run and its own
    // setting is returned.
    for (qsizetype i = 1; i < m_books.size(); ++i) {
        if (settingText(m_books.at(i)) != text)
            return std::nullopt;
    }
    return first.config;
}
