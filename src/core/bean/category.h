#pragma once

#include "core/bean/ibean.h"

#include <QList>

// One node of the two-level tree of spending (type 0) and income (type 1) categories. A parent
// read from the server may carry its children in subList.
class Category : public IBean
{
public:
    static constexpr qint64 NON_PARENT_ID = -1;

    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<int> type;
    std::optional<int> sort;
    std::optional<QString> icon;
    std::optional<QString> userid;
    // 1 for a category of the user's own, which may be deleted; any other value is built in.
    std::optional<int> editable;
    std::optional<qint64> parentid = NON_PARENT_ID;
    std::optional<int> level = 1;
    // The children, as the server sends them with a parent; never written.
    std::optional<QList<Category>> subList;
    std::optional<qint64> bookId;

    // None for an empty map or a map without "id". Categories have two levels: the children
    // in "sublist" are read without a "sublist" of their own.
    static std::optional<Category> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // Also the table row; "sublist" is never written.
    JsonMap toJson() const override;
    QVariant getId() const override { return id ? QVariant(*id) : QVariant(); }

    bool isParent() const;
    int getSubListCount() const;
    // Appends a second-level child to a first-level category; the caller pairs the child's
    // parent id with this category.
    bool addSubCategory(const Category &child);

    // For logs.
    QString toString() const;

private:
    static std::optional<Category> read(const QJsonObject &map, ReadError *error, bool withChildren);
};
