#pragma once

#include "core/bean/category_icon.h"
#include "core/network/api_result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// Calls of the "category" controller: a book's category tree, the icon catalogue, saving,
// moving, reordering and deleting categories. Types: 0 spending, 1 income.
class CategoryAPI
{
public:
    // category/listv2 of one type, or of both with -1; data QList<Category>.
    static QCoro::Task<APIResult> list(const QString &uid, qint64 bookId, int type);
    // category/iconlist; data QList<CategoryIcon>.
    static QCoro::Task<APIResult> iconList();
    // category/submitv2: a new category (categoryId <= 0) or an edit; a parentId above 0 makes
    // it a second-level category; data the saved category (std::optional<Category>).
    static QCoro::Task<APIResult> submit(const QString &uid, std::optional<qint64> bookId, qint64 parentId,
                                         qint64 categoryId, const QString &name, const QString &icon, int type);
    // category/submitmultiple: one category per chosen icon (no group entries); data the
    // created categories (QList<Category>); the reply's "repeats" is read from json.
    static QCoro::Task<APIResult> submitMultiple(const QString &uid, std::optional<qint64> bookId, qint64 parentId,
                                                 const QList<CategoryIcon> &icons, int type);
    // category/movesubcate under a new parent; data the moved category.
    static QCoro::Task<APIResult> moveSubCategory(const QString &uid, qint64 categoryId, qint64 parentId);
    // category/changelevel: under the parent (above 0), or to the first level; data the
    // changed category.
    static QCoro::Task<APIResult> changeLevel(const QString &uid, qint64 categoryId, qint64 parentId);
    // category/reorder2 with the category ids in their new order.
    static QCoro::Task<APIResult> reorder(const QString &uid, const QList<qint64> &ids);
    // category/deletecheckv2; data DeleteCategoryCheckResult.
    static QCoro::Task<APIResult> deleteCheck(const QString &uid, qint64 categoryId);
    // category/deletev2; a replacementId above 0 takes the deleted category's place.
    static QCoro::Task<APIResult> deleteById(const QString &uid, qint64 categoryId, qint64 replacementId);
};
