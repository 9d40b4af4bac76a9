#pragma once

#include "core/bean/book.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QCoroTask>

#include <memory>
#include <optional>

// A page that shows a list of books. done: the list is final (no server request follows).
class BookListView
{
public:
    virtual ~BookListView() = default;
    virtual void onGetList(const QList<Book> &list, bool done) = 0;
};

// The books of a visibility filter (-1 every book of the user, 1 shown, 0 hidden): the local
// rows first, then, when they are stale, the server's list, stored in place of the local rows
// of the filter with their members, sorted, handed to the view, and compared with the current
// book.
//
// A server answer is dropped (nothing stored, the view not told) when a newer load of this
// presenter started meanwhile, or when the presenter is gone: the page or sheet that owned it
// closed.
class BookListPresenterImpl
{
public:
    // The list is stale after this long (the book list page).
    static constexpr qint64 kRefreshIntervalMs = 12LL * 60 * 60 * 1000;

    // The view may be null (the chooser, the login flow); it must outlive the presenter.
    explicit BookListPresenterImpl(BookListView *view = nullptr);
    ~BookListPresenterImpl();
    BookListPresenterImpl(const BookListPresenterImpl &) = delete;
    BookListPresenterImpl &operator=(const BookListPresenterImpl &) = delete;

    // The throttle key of a filter: "book_refresh_" followed by the filter.
    static QString refreshKey(int filter);

    // Shows the local list of the filter and, unless it is fresh (forced: always), asks the
    // server for the list while a user is logged in. The view hears of the local list with
    // done = false when the server is asked next, else with done = true.
    QCoro::Task<> refresh(int filter, bool force);

    // The stored books of the filter that the user owns or is a member of: shown first, then
    // by sort, then by creation time.
    QList<Book> loadFromDB(int filter) const;

    // The server's list of the filter after it was stored; none when the call failed (which
    // changes nothing on the device) or when the answer was dropped (see above).
    QCoro::Task<std::optional<QList<Book>>> loadFromAPI(int filter);

    // Whether the local list of the filter counts as stale after intervalMs: for -1 when either
    // stamp of the shown and hidden lists is, else when the filter's stamp is.
    static bool isListExpired(int filter, qint64 intervalMs);

    // Shown books first, then by sort, then by creation time.
    static void _sortBookList(QList<Book> &list);

    // The conditions and bound values of the filter's local rows.
    static QStringList _getQueryWheres(int filter);
    static QVariantList _getQueryArgs(int filter);

private:
    struct Shared;

    QCoro::Task<std::optional<QList<Book>>> load(int filter, int generation);
    // Replaces the stored books of the filter and the members of the books that came with
    // some; records the throttle for a list that is not empty.
    static void _saveList(const QList<Book> &list, int filter);
    // Keeps the current book's name, cover and period setting in step with the server's.
    static void _checkCurrentBookChange(const QList<Book> &list);

    // What a running load checks after its wait: whether the presenter still lives and which
    // load is the newest.
    std::shared_ptr<Shared> m_shared;
};
