#pragma once

#include "core/bean/book.h"
#include "core/bean/filter/base_filter.h"
#include "core/mvp/notifier.h"

#include <QList>

// The chosen books, in the order of choice, no two with the same id. Pages keep one as an
// observable value: every change notifies. A copy takes the choice only, never the listeners.
class BookFilter : public ChangeNotifier, public BaseFilter
{
    Q_OBJECT
public:
    // Starts with the book, when one is given.
    explicit BookFilter(const Book *book = nullptr, QObject *parent = nullptr);
    BookFilter(const BookFilter &other);
    BookFilter &operator=(const BookFilter &) = delete;

    const QList<Book> &books() const { return m_books; }

    // "books": the chosen books' ids joined by ","; empty when none is chosen.
    QString getKey() const override { return QStringLiteral("books"); }
    QString getValue() const override;

    // False for none and for a book already chosen; otherwise appends it and notifies.
    bool addBook(const Book *book);
    bool contains(qint64 bookid) const;
    // Removes the chosen book with the book's id, or appends the book; notifies.
    void toggle(const Book &book);
    // Makes the book the only chosen one and notifies; false for none and for a book already
    // chosen (the choice then stays as it is).
    bool singleSelect(const Book *book);
    void copy(const BookFilter &other, bool notify = true);

    // The period setting the chosen books share: the first book's when every other book has
    // the same setting text; none when they differ, when the first has none, or when no book
    // is chosen.
    std::optional<BookConfig> getBookConfig() const;

private:
    qsizetype indexOf(qint64 bookid) const;

    QList<Book> m_books;
};
