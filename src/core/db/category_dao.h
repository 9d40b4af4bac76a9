#pragma once

#include "core/bean/category.h"
#include "core/db/base_dao.h"

#include <QHash>

// Spending and income categories of both levels (table category). Categories belong to a book
// and a type; those of the default book (-1) also belong to a user.
class CategoryDao : public BaseDao<Category>
{
public:
    // The value of `editable` that marks a built-in category (the user's own have 1).
    static constexpr int BUILTIN_MARK = 0;
    // The user under whom the default book's categories are kept while nobody is logged in.
    static inline const QString kLogoutUserId = QStringLiteral("q36710");

    QString getTableName() const override { return QStringLiteral("category"); }

    // The first-level categories of a book and type by level, sort and id, each holding its
    // second-level categories in their order.
    QList<Category> getListByType(const QString &userId, qint64 bookId, int type, DbError *error = nullptr) const;
    // The user's second-level categories of a parent, by sort, then id.
    QList<Category> getSubList(const QString &userId, qint64 parentId, DbError *error = nullptr) const;
    QList<qint64> getSubListIds(const QString &userId, qint64 parentId, DbError *error = nullptr) const;
    // The stored categories of the ids (whatever their user or book), by id; ids without a
    // row are missing.
    QHash<qint64, Category> mapByIds(const QList<qint64> &ids, DbError *error = nullptr) const;
    // The first built-in category of a book and type; none when there is none.
    std::optional<Category> findDefaultCategory(const QString &userId, qint64 bookId, int type,
                                                DbError *error = nullptr) const;
    // Stores a tree of first-level categories with their second-level ones. With clear, the
    // stored categories of the tree's book and type go first, in the same transaction, so a
    // failed save leaves them as they were.
    bool saveNewList(const QString &userId, const QList<Category> &list, int type, bool clear,
                     DbError *error = nullptr) const;
};

// Settings keys that go with the local tables.
namespace KVKeys {
// The refresh throttle key of the category list of one book and type: "refresh_cate_" followed
// by the book id, "_" and the type ("refresh_cate_12_0").
QString getCategoryRefreshTime(qint64 bookId, int type);
} // namespace KVKeys
