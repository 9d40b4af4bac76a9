#pragma once

#include "core/bean/category_icon.h"
#include "core/db/base_dao.h"

// The icon catalogue of the category form (table category_icon); the table numbers its rows.
class CategoryIconDao : public BaseDao<CategoryIcon>
{
public:
    QString getTableName() const override { return QStringLiteral("category_icon"); }

    // Every stored icon, in the table's order.
    QList<CategoryIcon> getAll(DbError *error = nullptr) const;
    // Replaces the stored icons by the list, in one transaction.
    bool saveNewList(const QList<CategoryIcon> &list, DbError *error = nullptr) const;
};
