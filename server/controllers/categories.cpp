/*
 * Stores, copies, lists and looks up the category rows of books. Rows come from the catalogue's
 * default trees or from another book, and go out as JSON with the stored icon path expanded for
 * the client. The "origin" column links a row to the default category it was made from, which lets
 * resolveForBill translate fixed default ids into the book's own. Copying and listing rely on a
 * tree of exactly two levels, in which first-level rows have parentid -1 and level 1.
 */
#include "controllers/categories.h"

#include "base/api_call.h"
#include "base/ids.h"
#include "controllers/catalogue.h"
#include "controllers/static_urls.h"

namespace {
// The origin is a QVariant because it can be null: copyTree passes on whatever the source row
// holds, and a category that a user added has no origin.
void insertCategory(ApiCall &call, qint64 id, qint64 bookid, const QString &userId, const QString &name, int type,
                    int sort, const QString &icon, qint64 parentid, int editable, int level, const QVariant &origin)
{
    call.db().exec(QStringLiteral("INSERT INTO categories (id, bookid, userid, name, type, sort, icon, parentid, "
                                  "editable, level, origin) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, bookid, userId, name, type, sort, icon, parentid, editable, level, origin});
}

// Gives a catalogue entry the same fields as toJson gives a stored row, so that a client reads
// both lists in one way. The level follows from the parent: 2 with one, 1 without.
QJsonObject templateJson(ApiCall &call, const Catalogue::TemplateCategory &c, int type, int sort, qint64 parentid)
{
    return {{QStringLiteral("id"), c.id},
            {QStringLiteral("name"), c.name},
            {QStringLiteral("type"), type},
            {QStringLiteral("sort"), sort},
            {QStringLiteral("icon"), StaticUrls::expand(call, StaticUrls::categoryIconPath(c.icon))},
            {QStringLiteral("userid"), QString()},
            {QStringLiteral("parentid"), parentid},
            {QStringLiteral("editable"), c.builtin ? Categories::kBuiltinMark : 1},
            {QStringLiteral("level"), parentid > 0 ? 2 : 1},
            {QStringLiteral("bookid"), Books::kDefaultBookId}};
}
} // namespace

void Categories::createDefaults(ApiCall &call, qint64 bookid, const QString &userId, int bookType)
{
    const QString templateName = Catalogue::bookType(bookType).templateName;
    for (int type = 0; type < 2; ++type) {
        // Positions start at 0 for each type, and again for the children of each parent.
        int sort = 0;
        for (const Catalogue::TemplateCategory &parent : Catalogue::tree(templateName, type)) {
            // The parent's id is made first because its children store it as their parentid.
            const qint64 parentId = Ids::newRecordId(call.db(), "categories", "id", call.nowMs());
            // Only first-level entries can get the built-in mark here; children are inserted with
            // editable 1 whatever the catalogue says.
            insertCategory(call, parentId, bookid, userId, parent.name, type, sort++, StaticUrls::categoryIconPath(parent.icon),
                           -1, parent.builtin ? kBuiltinMark : 1, 1, parent.id);
            int childSort = 0;
            for (const Catalogue::TemplateCategory &child : parent.children)
                insertCategory(call, Ids::newRecordId(call.db(), "categories", "id", call.nowMs()), bookid, userId,
                               child.name, type, childSort++, StaticUrls::categoryIconPath(child.icon), parentId, 1, 2,
                               child.id);
        }
    }
}

void Categories::copyTree(ApiCall &call, const Books::Scope &from, qint64 toBookid, const QString &userId)
{
    // Maps old ids to new ones. If category 10 is copied as 501, its child with parentid 10 is
    // stored with parentid 501.
    QHash<qint64, qint64> newIds;
    // Sorting by level first is required: each parent must be in newIds before its children are
    // reached.
    const QList<QJsonObject> rows = call.db().rows(QStringLiteral("SELECT * FROM categories WHERE ") + from.where +
                                                       QStringLiteral(" ORDER BY level, sort, id"),
                                                   from.values);
    for (const QJsonObject &row : rows) {
        const qint64 oldId = row.value(QStringLiteral("id")).toInteger();
        const qint64 oldParent = row.value(QStringLiteral("parentid")).toInteger();
        // A child whose parent was not among the copied rows is left out, as there is no new
        // parent to attach it to.
        if (oldParent > 0 && !newIds.contains(oldParent))
            continue;
        const qint64 id = Ids::newRecordId(call.db(), "categories", "id", call.nowMs());
        newIds.insert(oldId, id);
        // Sort, level and the editable mark carry over unchanged. So does the origin, without
        // which resolveForBill could not find the copies in the new book.
        insertCategory(call, id, toBookid, userId, row.value(QStringLiteral("name")).toString(),
                       row.value(QStringLiteral("type")).toInt(), row.value(QStringLiteral("sort")).toInt(),
                       row.value(QStringLiteral("icon")).toString(), oldParent > 0 ? newIds.value(oldParent) : -1,
                       row.value(QStringLiteral("editable")).toInt(), row.value(QStringLiteral("level")).toInt(),
                       row.value(QStringLiteral("origin")).toVariant());
    }
}

// Picks the columns one by one, so internal ones such as the origin don't reach the client.
QJsonObject Categories::toJson(ApiCall &call, const QJsonObject &row)
{
    return {{QStringLiteral("id"), row.value(QStringLiteral("id"))},
            {QStringLiteral("name"), row.value(QStringLiteral("name"))},
            {QStringLiteral("type"), row.value(QStringLiteral("type"))},
            {QStringLiteral("sort"), row.value(QStringLiteral("sort"))},
            {QStringLiteral("icon"), StaticUrls::expand(call, row.value(QStringLiteral("icon")).toString())},
            {QStringLiteral("userid"), row.value(QStringLiteral("userid"))},
            {QStringLiteral("parentid"), row.value(QStringLiteral("parentid"))},
            {QStringLiteral("editable"), row.value(QStringLiteral("editable"))},
            {QStringLiteral("level"), row.value(QStringLiteral("level"))},
            {QStringLiteral("bookid"), row.value(QStringLiteral("bookid"))}};
}

QJsonArray Categories::tree(ApiCall &call, const Books::Scope &scope, int type)
{
    QString sql = QStringLiteral("SELECT * FROM categories WHERE ") + scope.where;
    QVariantList values = scope.values;
    // With type -1 no condition is added, and the sort by type lists spending before income.
    if (type >= 0) {
        sql += QStringLiteral(" AND type=?");
        values << type;
    }
    sql += QStringLiteral(" ORDER BY type, level, sort, id");
    QList<QJsonObject> parents;
    QHash<qint64, QJsonArray> children;
    for (const QJsonObject &row : call.db().rows(sql, values)) {
        // Children wait under their parent's id until all rows are read. A child whose parent is
        // not in the result is not listed.
        if (row.value(QStringLiteral("level")).toInt() == 1)
            parents.append(row);
        else
            children[row.value(QStringLiteral("parentid")).toInteger()].append(toJson(call, row));
    }
    QJsonArray out;
    for (const QJsonObject &parent : parents) {
        QJsonObject json = toJson(call, parent);
        // A parent without children gets an empty list, so "sublist" is present on every
        // first-level entry.
        json.insert(QStringLiteral("sublist"), children.value(parent.value(QStringLiteral("id")).toInteger()));
        out.append(json);
    }
    return out;
}

QJsonArray Categories::templateTree(ApiCall &call, int type)
{
    QJsonArray out;
    for (int t = 0; t < 2; ++t) {
        if (type >= 0 && type != t)
            continue;
        int sort = 0;
        for (const Catalogue::TemplateCategory &parent :
             Catalogue::tree(Catalogue::bookType(Catalogue::kEverydayBookType).templateName, t)) {
            // Positions are counted the way createDefaults does it, so the tree looks the same
            // before and after the login.
            QJsonObject json = templateJson(call, parent, t, sort++, -1);
            QJsonArray sublist;
            int childSort = 0;
            // Children point to the catalogue's own id of the parent, not to a database id.
            for (const Catalogue::TemplateCategory &child : parent.children)
                sublist.append(templateJson(call, child, t, childSort++, parent.id));
            json.insert(QStringLiteral("sublist"), sublist);
            out.append(json);
        }
    }
    return out;
}

Categories::Found Categories::require(ApiCall &call, qint64 id)
{
    const std::optional<QJsonObject> row = call.db().row(QStringLiteral("SELECT * FROM categories WHERE id=?"), {id});
    if (!row)
        throw ApiError::notFound(QStringLiteral("分类不存在"));
    const qint64 bookid = row->value(QStringLiteral("bookid")).toInteger();
    // All default books share the id -1, so Books::require can't tell whose row this is; the user
    // is compared first. Another user's category gets the same answer as one that doesn't exist.
    if (bookid == Books::kDefaultBookId && row->value(QStringLiteral("userid")).toString() != call.userId())
        throw ApiError::notFound(QStringLiteral("分类不存在"));
    // For other books this call checks the membership and throws if the user has none.
    return {*row, Books::require(call, bookid)};
}

qint64 Categories::resolveForBill(ApiCall &call, const Books::Scope &scope, qint64 cateid)
{
    // Zero and negative ids name no stored category and pass through unchanged.
    if (cateid <= 0)
        return cateid;
    if (!Catalogue::isTemplateId(cateid)) {
        // Two queries tell three cases apart: a category in the scope is kept, one outside it is
        // refused, and an id without a row is kept as well.
        if (call.db().exists(QStringLiteral("SELECT 1 FROM categories WHERE id=?"), {cateid}) &&
            !call.db().exists(QStringLiteral("SELECT 1 FROM categories WHERE id=? AND ") + scope.where,
                              QVariantList{cateid} + scope.values))
            throw ApiError::forbidden();
        return cateid;
    }
    // If the bill carries default id 7, this finds the row of the scope whose origin is 7, and the
    // bill gets that row's id.
    const QVariant own = call.db().value(QStringLiteral("SELECT id FROM categories WHERE ") + scope.where +
                                             QStringLiteral(" AND origin=? LIMIT 1"),
                                         scope.values + QVariantList{cateid});
    // No match means the book has no copy, for example because it was deleted; the bill then keeps
    // the default id.
    return own.isValid() ? own.toLongLong() : cateid;
}
