/*
 * Turns flat category rows into a two-level tree and writes such a tree back as flat rows. Reading
 * sorts by level, so a single pass can attach each child to a parent it has already seen. Saving
 * flattens the tree first, then clears the old rows if asked and stores the new ones in one
 * transaction. Both directions take their filter from bookScope, so a clear covers the same rows
 * that a listing of that user, book and type reads.
 */
#include "core/db/category_dao.h"

#include "core/bean/book.h"
#include "core/db/id_chunks.h"
#include "core/kv/throttle.h"

#include <QDebug>
#include <QHash>

namespace {

// The condition on the categories of a book and type: the default book's also by user.
std::pair<QStringList, QVariantList> bookScope(const QString &userId, qint64 bookId, int type)
{
    // Users share the default book's id. Without the userid condition a listing would mix their
    // categories, and a clear in saveNewList would delete those of other users.
    if (bookId == Book::DEFAULT_BOOK_ID)
        return {{QStringLiteral("userid"), QStringLiteral("bookid"), QStringLiteral("type")}, {userId, bookId, type}};
    return {{QStringLiteral("bookid"), QStringLiteral("type")}, {bookId, type}};
}

} // namespace

QList<Category> CategoryDao::getListByType(const QString &userId, qint64 bookId, int type, DbError *error) const
{
    const auto [wheres, args] = bookScope(userId, bookId, type);
    ListOptions options;
    options.orderCols = {{QStringLiteral("level"), true}, {QStringLiteral("sort"), true}, {QStringLiteral("id"), true}};
    // The caller may pass no error object, so the outcome is checked on a local one and then
    // handed on.
    DbError local;
    QList<Category> all = listAll(wheres, args, options, &local);
    if (local.passTo(error) || all.isEmpty())
        return {};
    qDebug().noquote() << QStringLiteral("加载db完毕 res=%1").arg(all.size());

    // Parents come before their children in this order; the map points at each parent.
    QList<Category> parents;
    // Holds positions, not pointers: appending to parents can reallocate the list and would leave
    // pointers dangling.
    QHash<qint64, qsizetype> parentIndex;
    for (Category &category : all) {
        if (!category.id)
            continue;
        if (category.level == 1 && category.parentid == Category::NON_PARENT_ID) {
            // The id and position are recorded before the append, since the move may empty the
            // category and size() is still the index it will get. With parent 5 stored at index 0,
            // a later row with level 2 and parentid 5 looks up 0 and goes beneath it.
            parentIndex.insert(*category.id, parents.size());
            parents.append(std::move(category));
        } else if (category.level == 2 && category.parentid.value_or(0) > 0) {
            const auto it = parentIndex.constFind(*category.parentid);
            // A child whose parent is not among the rows read is left out of the tree, without the
            // warning below.
            if (it != parentIndex.constEnd())
                parents[*it].addSubCategory(category);
        } else {
            qWarning().noquote() << QStringLiteral("==============WRONG CATEGORY:") + category.toJson().toJsonText();
        }
    }
    return parents;
}

QList<Category> CategoryDao::getSubList(const QString &userId, qint64 parentId, DbError *error) const
{
    ListOptions options;
    options.orderCols = {{QStringLiteral("sort"), true}, {QStringLiteral("id"), true}};
    return listAll({QStringLiteral("userid"), QStringLiteral("parentid")}, {userId, parentId}, options, error);
}

QList<qint64> CategoryDao::getSubListIds(const QString &userId, qint64 parentId, DbError *error) const
{
    QList<qint64> ids;
    for (const Category &c : getSubList(userId, parentId, error)) {
        if (c.id)
            ids << *c.id;
    }
    return ids;
}

std::optional<Category> CategoryDao::findDefaultCategory(const QString &userId, qint64 bookId, int type,
                                                         DbError *error) const
{
    const bool defaultBook = bookId == Book::DEFAULT_BOOK_ID;
    // Values are matched to columns by position, so a change to the order here needs the same
    // change in args.
    const QStringList wheres =
        defaultBook ? QStringList{QStringLiteral("bookid"), QStringLiteral("userid"), QStringLiteral("editable"),
                                  QStringLiteral("type")}
                    : QStringList{QStringLiteral("bookid"), QStringLiteral("editable"), QStringLiteral("type")};
    const QVariantList args =
        defaultBook ? QVariantList{bookId, userId, BUILTIN_MARK, type} : QVariantList{bookId, BUILTIN_MARK, type};
    const QList<Category> found = listAll(wheres, args, {}, error);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

bool CategoryDao::saveNewList(const QString &userId, const QList<Category> &list, int type, bool clear,
                              DbError *error) const
{
    // Each parent is followed directly by its children: 2 parents with 3 children each give 8
    // entries.
    QList<Category> flat;
    for (const Category &parent : list) {
        flat.append(parent);
        if (parent.subList)
            flat.append(*parent.subList);
    }
    return runInTransaction(
        [&] {
            // An empty list names no book, so nothing is cleared for it. The first entry's book id
            // decides what is deleted, hence the whole list must belong to one book; a missing id
            // counts as the default book.
            if (clear && !list.isEmpty()) {
                const qint64 bookId = list.first().bookId.value_or(Book::DEFAULT_BOOK_ID);
                const auto [wheres, args] = bookScope(userId, bookId, type);
                DbError local;
                const int deleted = deleteAll(wheres, args, true, &local);
                if (local.passTo(error))
                    return false;
                qDebug().noquote() << QStringLiteral("删除 count=%1 userId=%2 bookId=%3 type=%4")
                                          .arg(deleted)
                                          .arg(userId)
                                          .arg(bookId)
                                          .arg(type);
            }
            return saveAll(flat, error);
        },
        error);
}

QString KVKeys::getCategoryRefreshTime(qint64 bookId, int type)
{
    return ThrottleKeys::categories(bookId, type);
}

QHash<qint64, Category> CategoryDao::mapByIds(const QList<qint64> &ids, DbError *error) const
{
    QHash<qint64, Category> categories;
    ListOptions written;
    // IdChunks supplies a complete condition rather than a column name.
    written.whereEquals = false;
    DbError local;
    IdChunks::forEach(ids, [&](const QString &condition, const QVariantList &values) {
        const QList<Category> found = listAll({condition}, values, written, &local);
        for (const Category &category : found)
            categories.insert(*category.id, category);
        return !local;
    });
    // After an error the result is empty, even if earlier chunks had found categories.
    if (local.passTo(error))
        return {};
    return categories;
}
