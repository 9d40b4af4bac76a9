/*
 * Keeps the local category table in step with the server. Changes go to the server first, and only
 * an accepted answer reaches the table, after which an event tells the rest of the program. Rows
 * of the default book pass through ownDefaultBookRows on their way in, because loadList looks them
 * up by the local user id. List loads run through refresh, splitByType and storeServerLists, which
 * also records the throttle that needRefresh reads. Calls to the server carry serverUserId, while
 * table access uses localUserId.
 */
#include "core/category/category_presenter.h"

#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/category_api.h"
#include "core/utils/test_reset.h"

#include <QDebug>
#include <QJsonArray>

namespace {
// The default book's rows (children included) under the local user.
void ownDefaultBookRows(QList<Category> &list, const QString &userId)
{
    // A row without a book id counts as the default book's. Children are tested by their own book
    // id, not their parent's, and rows of other books keep the owner they came with.
    for (Category &parent : list) {
        if (parent.bookId.value_or(Book::DEFAULT_BOOK_ID) == Book::DEFAULT_BOOK_ID)
            parent.userid = userId;
        if (!parent.subList)
            continue;
        for (Category &child : *parent.subList) {
            if (child.bookId.value_or(Book::DEFAULT_BOOK_ID) == Book::DEFAULT_BOOK_ID)
                child.userid = userId;
        }
    }
}

void send(const char *event, const QVariant &payload = QVariant())
{
    eventBus().sendEvent(QString::fromLatin1(event), payload);
}
} // namespace

QString BasePresenter::localUserId()
{
    const QString id = CurrentUser::id();
    return id.isEmpty() ? kLogoutUserId : id;
}

QString BasePresenter::serverUserId()
{
    return CurrentUser::id();
}

QList<Category> BasePresenter::loadList(qint64 bookId, int type) const
{
    return m_dao.getListByType(localUserId(), bookId, type);
}

bool BasePresenter::saveList(QList<Category> list, int type, bool clear) const
{
    // The list is the function's own copy, so the owner written into it does not reach the
    // caller's rows.
    const QString userId = localUserId();
    ownDefaultBookRows(list, userId);
    return m_dao.saveNewList(userId, list, type, clear);
}

std::pair<QList<Category>, QList<Category>> ManagePresenter::splitByType(const QList<Category> &list)
{
    std::pair<QList<Category>, QList<Category>> lists;
    for (const Category &category : list) {
        // A category without a type equals neither number and is dropped as well.
        if (category.type == 0)
            lists.first.append(category);
        else if (category.type == 1)
            lists.second.append(category);
    }
    return lists;
}

void ManagePresenter::storeServerLists(qint64 bookId, int type,
                                       const std::pair<QList<Category>, QList<Category>> &lists)
{
    const BasePresenter store;
    // Storing with clear removes the old rows first, so an empty list is skipped to keep what is
    // there.
    if (!lists.first.isEmpty())
        store.saveList(lists.first, 0, true);
    if (!lists.second.isEmpty())
        store.saveList(lists.second, 1, true);
    // The stamp is recorded for an empty list too, so a book without categories is not asked for
    // again until the throttle expires.
    if (type == -1) {
        recordExpire(KVKeys::getCategoryRefreshTime(bookId, 0));
        recordExpire(KVKeys::getCategoryRefreshTime(bookId, 1));
    } else {
        recordExpire(KVKeys::getCategoryRefreshTime(bookId, type));
    }
}

QCoro::Task<std::pair<QList<Category>, QList<Category>>> ManagePresenter::refresh(qint64 bookId, int type)
{
    const APIResult result = co_await CategoryAPI::list(serverUserId(), bookId, type);
    // A failed call returns before any stamp is recorded, so needRefresh keeps its former answer
    // and the next visit can try again.
    if (!result.isSuccess())
        co_return std::pair<QList<Category>, QList<Category>>();
    const auto *list = result.dataAs<QList<Category>>();
    auto lists = splitByType(list ? *list : QList<Category>());
    storeServerLists(bookId, type, lists);
    co_return lists;
}

namespace {
// The categories fetchMissing has asked the server about while the program runs.
QSet<qint64> &askedMissingIds()
{
    // One set shared by all callers for as long as the program runs, whichever presenter or page
    // asks.
    static QSet<qint64> ids;
    return ids;
}
} // namespace

QCoro::Task<bool> ManagePresenter::fetchMissing(Missing missing)
{
    bool stored = false;
    for (auto it = missing.cbegin(); it != missing.cend(); ++it) {
        // The book is skipped only if all its ids were asked about before: with 5 and 7 asked, {5,
        // 7} costs no call, but {5, 9} loads the whole tree again.
        if (askedMissingIds().contains(it.value()))
            continue;
        // Marked before the wait, so a second call that starts while this one is under way does
        // not ask for the same ids, and a failed call is not repeated.
        askedMissingIds().unite(it.value());
        const auto lists = co_await ManagePresenter().refresh(it.key(), -1);
        // One book with a non-empty answer is enough for true; later empty or failed ones do not
        // take it back.
        stored = stored || !lists.first.isEmpty() || !lists.second.isEmpty();
    }
    co_return stored;
}

// Tests start with no ids asked, since the set would otherwise carry over from one test to the
// next.
PN_REGISTER_TEST_RESET(MissingCategories, [] { askedMissingIds().clear(); })

bool ManagePresenter::needRefresh(qint64 bookId, int type)
{
    return isExpired(KVKeys::getCategoryRefreshTime(bookId, type), ThrottleIntervals::categories);
}

QList<Category> ManagePresenter::loadSubList(qint64 parentId) const
{
    // A shared book's children may come from any member; the default book's are the user's.
    const std::optional<Category> parent = m_dao.findById(parentId);
    // A parent that is not stored, or has no book id, is treated as the default book's, so its
    // children are looked up under the local user.
    if (parent && parent->bookId.value_or(Book::DEFAULT_BOOK_ID) != Book::DEFAULT_BOOK_ID) {
        ListOptions options;
        options.orderCols = {{QStringLiteral("sort"), true}, {QStringLiteral("id"), true}};
        // Level 2 rows of the parent from any owner; the id settles the order of rows with the
        // same sort.
        return m_dao.listAll({QStringLiteral("parentid"), QStringLiteral("level")}, {parentId, 2}, options);
    }
    return m_dao.getSubList(localUserId(), parentId);
}

QCoro::Task<bool> ManagePresenter::submit(std::optional<qint64> bookId, qint64 parentId, qint64 categoryId,
                                          QString name, QString icon, int type)
{
    const APIResult result =
        co_await CategoryAPI::submit(serverUserId(), bookId, parentId, categoryId, name, icon, type);
    if (!result.isSuccess())
        co_return false;
    // Two checks are needed: the answer may hold no value of this type, or an optional that is
    // empty.
    const auto *saved = result.dataAs<std::optional<Category>>();
    if (!saved || !*saved)
        co_return false;
    QList<Category> one{**saved};
    ownDefaultBookRows(one, localUserId());
    const CategoryDao dao;
    // A new category has no row yet and is inserted; a changed one is written over its row. The
    // result tells whether this local write worked, and the event is sent in both cases.
    const bool written = categoryId < 1 ? dao.insertOrReplace(one.first()) : dao.update(one.first());
    send(Events::categoryUpdate, one.first().type.value_or(type));
    co_return written;
}

QCoro::Task<std::pair<bool, std::optional<QList<CategoryIcon>>>>
ManagePresenter::submitMultiple(std::optional<qint64> bookId, qint64 parentId, QList<CategoryIcon> icons, int type)
{
    // Headings only title the groups of the catalogue and are not categories, so they are not
    // posted.
    QList<CategoryIcon> entries;
    for (const CategoryIcon &icon : std::as_const(icons)) {
        if (!icon.isGroup())
            entries.append(icon);
    }
    const APIResult result = co_await CategoryAPI::submitMultiple(serverUserId(), bookId, parentId, entries, type);
    if (!result.isSuccess())
        co_return std::pair<bool, std::optional<QList<CategoryIcon>>>(false, std::nullopt);
    bool stored = false;
    const QJsonObject data = result.json.value_or(QJsonObject());
    const auto *list = result.dataAs<QList<Category>>();
    // Without a "list" array in the answer nothing is written and first stays false, though the
    // call was accepted and the event still follows.
    if (list && data.value(QStringLiteral("list")).isArray()) {
        QList<Category> created = *list;
        ownDefaultBookRows(created, localUserId());
        stored = CategoryDao().saveAll(created);
    }
    send(Events::categoryReorder, type);
    // None and an empty list differ: the key's presence alone makes the list exist, even if it
    // holds no entries. Entries that cannot be read as an icon are left out.
    std::optional<QList<CategoryIcon>> repeats;
    if (data.contains(QStringLiteral("repeats"))) {
        repeats.emplace();
        for (const QJsonValue &value : data.value(QStringLiteral("repeats")).toArray()) {
            if (const auto icon = CategoryIcon::fromJson(value.toObject()))
                repeats->append(*icon);
        }
    }
    co_return std::pair<bool, std::optional<QList<CategoryIcon>>>(stored, repeats);
}

QString ManagePresenter::idsText(const QList<Category> &list)
{
    QStringList ids;
    for (const Category &category : list)
        ids << QString::number(category.id.value_or(0));
    return u'[' + ids.join(u',') + u']';
}

QCoro::Task<bool> ManagePresenter::reOrder(QList<Category> list, int type, bool isLevel1)
{
    QList<qint64> ids;
    // Sort and posted order come from the same loop, so they agree: ids 1001, 1005, 1002 get the
    // sorts 0, 1, 2. Only this copy is changed, so a refused call leaves the table as it was.
    for (qsizetype i = 0; i < list.size(); ++i) {
        list[i].sort = int(i);
        ids << list.at(i).id.value_or(0);
    }
    const APIResult result = co_await CategoryAPI::reorder(serverUserId(), ids);
    if (!result.isSuccess())
        co_return false;
    // isLevel1 is passed as clear. A sub-category list must not clear, since it holds one parent's
    // children and the other categories of the type would go with them.
    BasePresenter().saveList(list, type, isLevel1);
    send(Events::categoryReorder, type);
    co_return true;
}

namespace {
// Shared end of changeLevel and moveSubCategory: takes the server's category, gives it its local
// owner, writes it and announces it. None when the call failed or brought no category, with
// nothing written or sent.
std::optional<Category> storeMoved(const APIResult &result)
{
    if (!result.isSuccess())
        return std::nullopt;
    const auto *moved = result.dataAs<std::optional<Category>>();
    if (!moved || !*moved)
        return std::nullopt;
    QList<Category> one{**moved};
    ownDefaultBookRows(one, BasePresenter::localUserId());
    // Only the moved category's own row is meant here, so the children are taken off before the
    // update, and the returned category has none either.
    one.first().subList.reset();
    CategoryDao().update(one.first());
    send(Events::categoryUpdate, one.first().type.value_or(0));
    return one.first();
}
} // namespace

QCoro::Task<std::optional<Category>> ManagePresenter::changeLevel(qint64 categoryId, qint64 newParentId)
{
    const APIResult result = co_await CategoryAPI::changeLevel(serverUserId(), categoryId, newParentId);
    co_return storeMoved(result);
}

QCoro::Task<std::optional<Category>> ManagePresenter::moveSubCategory(qint64 categoryId, qint64 newParentId)
{
    const APIResult result = co_await CategoryAPI::moveSubCategory(serverUserId(), categoryId, newParentId);
    co_return storeMoved(result);
}

QCoro::Task<std::optional<DeleteCategoryCheckResult>> ManagePresenter::deleteCheck(qint64 categoryId)
{
    const APIResult result = co_await CategoryAPI::deleteCheck(serverUserId(), categoryId);
    if (!result.isSuccess())
        co_return std::nullopt;
    const auto *answer = result.dataAs<std::optional<DeleteCategoryCheckResult>>();
    if (!answer || !*answer)
        co_return std::nullopt;
    DeleteCategoryCheckResult checked = **answer;
    // The pending bills are counted only when the server reports none of the user's. With a server
    // count of 3 and 2 pending the answer stays 3; with 0 and 2 it becomes 2.
    if (checked.count < 1) {
        const int pending =
            BillDao().count({QStringLiteral("userid"), QStringLiteral("cateid"), QStringLiteral("status")},
                            {localUserId(), categoryId, int(Bill::STATUS_PENDING)});
        // Keeps a negative result of the count from reaching the page.
        checked.count = qMax(0, pending);
    }
    co_return checked;
}

QCoro::Task<bool> ManagePresenter::deleteCategory(qint64 categoryId, qint64 newCategoryId, std::optional<Book> newBook)
{
    const APIResult result = co_await CategoryAPI::deleteById(serverUserId(), categoryId, newCategoryId);
    if (!result.isSuccess())
        co_return false;
    const CategoryDao dao;
    // Read before the row is deleted, because its book id is needed below to find the bills to
    // move.
    const std::optional<Category> stored = dao.findById(categoryId);
    if (!stored || !dao.deleteById(categoryId)) {
        qWarning().noquote()
            << QStringLiteral("category %1 was deleted on the server but has no row here").arg(categoryId);
        co_return false;
    }
    // Without a receiving category the device's bills are left alone here, but the refresh event
    // is still sent.
    if (newCategoryId > 0) {
        const qint64 fromBook = stored->bookId.value_or(Book::DEFAULT_BOOK_ID);
        // A newBook without an id counts as none, so the bills stay in the category's own book.
        const qint64 toBook = newBook && newBook->bookid ? *newBook->bookid : fromBook;
        const int moved = BillDao().moveCategoryBills(localUserId(), fromBook, categoryId, newCategoryId, toBook);
        qDebug().noquote() << QStringLiteral("moved bills of category %1: %2").arg(categoryId).arg(moved);
    }
    send(Events::billMainRefreshLocal);
    co_return true;
}

bool moveCategoryByDrag(QList<Category> &list, int oldIndex, int newIndex)
{
    // Dragging row 0 of three to the end reports 3, which becomes 2, the last place. A drop just
    // below the row itself, such as 1 to 2, becomes 1 and leaves the order unchanged, yet returns
    // true.
    if (oldIndex < newIndex)
        --newIndex;
    // Checked after the correction, so a newIndex equal to the list's size is accepted for a move
    // down and refused otherwise.
    if (oldIndex < 0 || oldIndex >= list.size() || newIndex < 0 || newIndex >= list.size())
        return false;
    list.move(oldIndex, newIndex);
    return true;
}
