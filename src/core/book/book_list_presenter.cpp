/*
 * Loads a user's books for a visibility filter in two steps: the stored rows go to the view at
 * once, and the server's list follows when those rows are empty or stale or the load is forced.
 * Both refresh and loadFromAPI end in load, which waits for the answer, stores and sorts it, tells
 * the view and then compares it with the book held by BookManager. Each start raises a counter in
 * the state shared with running loads, so an outdated answer is recognised after the wait. Reading
 * and replacing use the same conditions and arguments, so both cover the same rows.
 */
#include "core/book/book_list_presenter.h"

#include "core/book/book_manager.h"
#include "core/db/book_dao.h"
#include "core/db/book_member_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/book_api.h"
#include "core/utils/text_utils.h"

#include <QDebug>

#include <algorithm>

namespace {
QString rangeText(const Book &book)
{
    return book.config ? book.config->range() : QString();
}

QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}
} // namespace

struct BookListPresenterImpl::Shared
{
    BookListView *view = nullptr; // null once the presenter is gone
    bool alive = true;
    // Number of the newest load; a load that carries a smaller one is out of date.
    int generation = 0;
};

BookListPresenterImpl::BookListPresenterImpl(BookListView *view) : m_shared(std::make_shared<Shared>())
{
    m_shared->view = view;
}

BookListPresenterImpl::~BookListPresenterImpl()
{
    m_shared->alive = false;
    m_shared->view = nullptr;
}

QString BookListPresenterImpl::refreshKey(int filter)
{
    return ThrottleKeys::bookList(filter);
}

QStringList BookListPresenterImpl::_getQueryWheres(int filter)
{
    // Each ? takes one value from _getQueryArgs in the same order: filter 1 gives three
    // placeholders for uid, uid, 1, while -1 gives two for uid, uid. Change both methods together.
    QStringList wheres{QStringLiteral("(userid=? OR memberid=?)")};
    if (filter != -1)
        wheres << QStringLiteral("visible=?");
    return wheres;
}

QVariantList BookListPresenterImpl::_getQueryArgs(int filter)
{
    // The user is read at the moment of the call, not passed in, which is why load compares user
    // ids before it stores.
    const QString uid = CurrentUser::id();
    QVariantList args{uid, uid};
    if (filter != -1)
        args << filter;
    return args;
}

QList<Book> BookListPresenterImpl::loadFromDB(int filter) const
{
    ListOptions options;
    options.whereEquals = false;
    // The same keys in the same order as in _sortBookList; if they differed, books would jump when
    // the server's list replaces the local one.
    options.orderCols = {
        {QStringLiteral("visible"), false}, {QStringLiteral("sort"), true}, {QStringLiteral("createtime"), true}};
    return BookDao().listAll(_getQueryWheres(filter), _getQueryArgs(filter), options);
}

bool BookListPresenterImpl::isListExpired(int filter, qint64 intervalMs)
{
    // Both stamps must be recent: shown books loaded 1 hour ago and hidden ones 13 hours ago make
    // -1 stale at the 12-hour interval.
    if (filter == -1)
        return isExpired(refreshKey(1), intervalMs) || isExpired(refreshKey(0), intervalMs);
    return isExpired(refreshKey(filter), intervalMs);
}

QCoro::Task<> BookListPresenterImpl::refresh(int filter, bool force)
{
    // Raised before anything else, so even a refresh that ends with the local rows makes a running
    // load drop its answer.
    const int generation = ++m_shared->generation;
    if (!force) {
        const QList<Book> local = loadFromDB(filter);
        const bool stale = local.isEmpty() || isListExpired(filter, kRefreshIntervalMs);
        if (m_shared->view)
            m_shared->view->onGetList(local, !stale);
        if (!stale)
            co_return;
    }
    if (!CurrentUser::isLogin())
        co_return;
    co_await load(filter, generation);
}

QCoro::Task<std::optional<QList<Book>>> BookListPresenterImpl::loadFromAPI(int filter)
{
    return load(filter, ++m_shared->generation);
}

QCoro::Task<std::optional<QList<Book>>> BookListPresenterImpl::load(int filter, int generation)
{
    // The presenter may be gone when the answer arrives: only the shared part is used after it.
    const std::shared_ptr<Shared> shared = m_shared;
    const QString uid = CurrentUser::id();
    const APIResult result = co_await BookAPI::list(uid, filter);
    // The counter spans the filters: if filter 1 loads as generation 4 and filter 0 then starts as
    // 5, the answer for 1 finds 4 != 5 and ends before it touches the database.
    if (!shared->alive || generation != shared->generation)
        co_return std::nullopt;
    if (!result.isSuccess())
        co_return std::nullopt;
    const QList<Book> *received = result.dataAs<QList<Book>>();
    QList<Book> list = received ? *received : QList<Book>();
    // The answer belongs to uid, but _saveList binds whoever is logged in now; without this check
    // one user's books would replace another's rows.
    if (CurrentUser::id() != uid) {
        qWarning() << "=========book list: the session changed while the request ran";
        co_return std::nullopt;
    }
    _saveList(list, filter);
    _sortBookList(list);
    if (shared->view)
        shared->view->onGetList(list, true);
    _checkCurrentBookChange(list);
    co_return list;
}

void BookListPresenterImpl::_saveList(const QList<Book> &list, int filter)
{
    DbError error;
    // A failure returns before the stamps are written, so this answer does not make the list count
    // as fresh; load still shows it.
    if (!BookDao().replaceAll(_getQueryWheres(filter), _getQueryArgs(filter), list, false, &error)) {
        qWarning().noquote() << "=========book list not stored:" << error.message();
        return;
    }
    for (const Book &book : list) {
        if (!book.members || book.members->isEmpty())
            continue;
        // Members listed inside a book belong to it, also when they do not name it themselves.
        QList<BookMember> members = *book.members;
        for (BookMember &member : members) {
            if (!member.bookid)
                member.bookid = book.bookid;
        }
        BookMemberDao().saveAll(members, book.bookid);
    }
    if (list.isEmpty())
        return;
    if (filter == -1) {
        recordExpire(refreshKey(1));
        recordExpire(refreshKey(0));
    } else {
        recordExpire(refreshKey(filter));
    }
}

void BookListPresenterImpl::_sortBookList(QList<Book> &list)
{
    // Sort is compared only within the same visibility: (visible 1, sort 5) comes before (visible
    // 0, sort 2). Full ties keep the order in which they were received.
    std::stable_sort(list.begin(), list.end(), [](const Book &a, const Book &b) {
        if (a.visible != b.visible)
            return a.visible > b.visible;
        if (a.sort != b.sort)
            return a.sort.value_or(0) < b.sort.value_or(0);
        return a.createtimeInSec.value_or(0) < b.createtimeInSec.value_or(0);
    });
}

void BookListPresenterImpl::_checkCurrentBookChange(const QList<Book> &list)
{
    BookManager &books = BookManager::instance();
    if (!books.currentBook())
        return;
    Book current = *books.currentBook();
    const auto server =
        std::find_if(list.cbegin(), list.cend(), [&](const Book &book) { return book.bookid == current.bookid; });
    // A filtered list need not hold the current book, for instance a hidden one when the filter is
    // 1, so its absence is no sign of deletion.
    if (server == list.cend())
        return;
    if (!strEquals(text(server->name), text(current.name)) || !strEquals(text(server->cover), text(current.cover))) {
        current.name = server->name;
        current.cover = server->cover;
        // The manager is updated before the event goes out, so a listener that asks it finds the
        // new name and cover. The return below means that one pass sends at most one of the two
        // events.
        books.updateCurrentBook(current);
        eventBus().sendEvent(QString::fromLatin1(Events::bookSubmit), QVariant::fromValue(current));
        return;
    }
    const QString serverRange = rangeText(*server);
    const QString currentRange = rangeText(current);
    if (!strEquals(serverRange, currentRange)) {
        current.config = server->config;
        books.updateCurrentBook(current);
        eventBus().sendEvent(QString::fromLatin1(Events::bookRangeChanged));
    }
}
