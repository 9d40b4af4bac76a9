#pragma once

#include "core/bean/book.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// A page that shows a list of books. done: the list is final (no server request follows).
class BookListView
{
public:
    virtual ~BookListView() = default;
    virtual void onGetList(const QList<Book> &list, bool done) = 0;
};

// The books of a visibility filter (-1 every book of the user, 1 shown, 0 hidden) as the
// server lists them: stored in place of the local rows of the filter, with their members,
// sorted, handed to the view, and compared with the current book.
class BookListPresenterImpl
{
public:
    // The view may be null (the login flow); it must outlive every load it is told of.
    explicit BookListPresenterImpl(BookListView *view = nullptr) : m_view(view) {}

    // The throttle key of a filter: "book_refresh_" followed by the filter.
    static QString refreshKey(int filter);

    // The server's list of the filter after it was stored; none when the call failed, which
    // changes nothing on the device.
    QCoro::Task<std::optional<QList<Book>>> loadFromAPI(int filter);

    // Shown books first, then by sort, then by creation time.
    static void _sortBookList(QList<Book> &list);

private:
    // Replaces the stored books of the filter and the members of the books that came with
    // some; records the throttle for a list that is not empty.
    static void _saveList(const QList<Book> &list, int filter);
    // Keeps the current book's name, cover and period setting in step with the server's.
    static void _checkCurrentBookChange(const QList<Book> &list);

    BookListView *m_view;
};
