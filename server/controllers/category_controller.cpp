// category/*: the two-level category trees of a book, the icon catalogue, saving, moving,
// reordering and deleting categories with the check of the bills that use them.

#include "base/ids.h"
#include "controllers/catalogue.h"
#include "controllers/categories.h"
#include "controllers/controllers.h"
#include "controllers/static_urls.h"

#include <QJsonArray>
#include <QSet>

namespace {
// For calls that write, where the type must be given; list() reads it as optional instead.
int requireType(ApiCall &call)
{
    const qint64 type = call.requireInt(QStringLiteral("t"));
    if (type != 0 && type != 1)
        throw ApiError::badInput(QStringLiteral("参数 t 无效"));
    return int(type);
}

// Returns the trimmed name, and callers must store that one: the check for equal names compares
// the text exactly. A name of only spaces counts as empty.
QString checkedName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw ApiError::badInput(QStringLiteral("请输入分类名称"));
    // size() counts UTF-16 units, so a character outside the basic plane, such as many emoji, uses
    // two of the 20.
    if (trimmed.size() > 20)
        throw ApiError::badInput(QStringLiteral("分类名称不能超过 20 个字"));
    return trimmed;
}

// Dereferences the result without a test, so call it only with an id that was just inserted or has
// passed Categories::require.
QJsonObject stored(ApiCall &call, qint64 id)
{
    return Categories::toJson(call, *call.db().row(QStringLiteral("SELECT * FROM categories WHERE id=?"), {id}));
}

// Whether a sibling (same scope, type and parent) already has the name.
bool nameTaken(ApiCall &call, const Books::Scope &scope, int type, qint64 parentid, const QString &name,
               qint64 except = 0)
{
    // When a category is renamed, `except` is its own id, so saving it with an unchanged name is
    // no conflict. A new category leaves it at 0, having no row to exclude.
    return call.db().exists(QStringLiteral("SELECT 1 FROM categories WHERE ") + scope.where +
                                QStringLiteral(" AND type=? AND parentid=? AND name=? AND id<>?"),
                            scope.values + QVariantList{type, parentid, name, except});
}

// Puts a category at the end of its siblings: with sorts 0, 1 and 4 the result is 5. Without
// siblings MAX is null and COALESCE makes it 0.
int nextSort(ApiCall &call, const Books::Scope &scope, int type, qint64 parentid)
{
    return call.db()
        .value(QStringLiteral("SELECT COALESCE(MAX(sort)+1, 0) FROM categories WHERE ") + scope.where +
                   QStringLiteral(" AND type=? AND parentid=?"),
               scope.values + QVariantList{type, parentid})
        .toInt();
}

// A first-level category of the scope and type that can take children.
void requireParent(ApiCall &call, const Books::Scope &scope, int type, qint64 parentid)
{
    // Asking for level 1 keeps the tree at two levels, and the conditions on scope and type keep a
    // child in the same book and type as its parent.
    if (!call.db().exists(QStringLiteral("SELECT 1 FROM categories WHERE ") + scope.where +
                              QStringLiteral(" AND id=? AND type=? AND level=1"),
                          scope.values + QVariantList{parentid, type}))
        throw ApiError::badInput(QStringLiteral("上级分类无效"));
}

// Makes no checks of its own: callers test the parent and the name first. The row gets editable 1
// and no origin, so it can be deleted and is not matched by a default id in resolveForBill.
qint64 insert(ApiCall &call, const Books::Access &book, int type, qint64 parentid, const QString &name,
              const QString &icon)
{
    const Books::Scope scope = Books::scope(book, call.userId());
    const qint64 id = Ids::newRecordId(call.db(), "categories", "id", call.nowMs());
    // nextSort runs while the arguments are built, before the row exists, so the new row does not
    // count itself.
    call.db().exec(QStringLiteral("INSERT INTO categories (id, bookid, userid, name, type, sort, icon, parentid, "
                                  "editable, level) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                   {id, book.bookid, call.userId(), name, type, nextSort(call, scope, type, parentid), icon, parentid,
                    parentid > 0 ? 2 : 1});
    return id;
}

// The bills of the category's book that carry it, the calling user's (`own`) or the other members'.
int billCount(ApiCall &call, const Categories::Found &category, bool own)
{
    // In the default book the scope already limits the rows to the calling user, so the count for
    // other members is 0 there. Deleted bills are left out and therefore don't hold up the removal
    // of a category.
    const Books::Scope book = Books::scope(category.book, call.userId());
    return call.db()
        .value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE deleted=0 AND cateid=? AND ") + book.where +
                   (own ? QStringLiteral(" AND userid=?") : QStringLiteral(" AND userid<>?")),
               QVariantList{category.row.value(QStringLiteral("id")).toInteger()} + book.values +
                   QVariantList{call.userId()})
        .toInt();
}
} // namespace

ApiReply CategoryController::list(ApiCall &call)
{
    // A missing "t" becomes -1, which lists both types.
    const int type = int(call.intOr(QStringLiteral("t"), -1));
    if (type < -1 || type > 1)
        throw ApiError::badInput(QStringLiteral("参数 t 无效"));
    // Answered before any book is looked up: without a user there is no book to check, and a sent
    // "bookid" has no effect.
    if (!call.hasUser())
        return ApiReply::ok({{QStringLiteral("list"), Categories::templateTree(call, type)}});
    const Books::Access book = Books::require(call, call.intOr(QStringLiteral("bookid"), Books::kDefaultBookId));
    return ApiReply::ok({{QStringLiteral("list"), Categories::tree(call, Books::scope(book, call.userId()), type)}});
}

ApiReply CategoryController::iconList(ApiCall &call)
{
    QJsonArray list;
    for (const Catalogue::IconGroup &group : Catalogue::iconGroups()) {
        // The result is one flat list. An entry with only "group" is a heading, and the icons that
        // follow it belong to that group until the next heading.
        list.append(QJsonObject{{QStringLiteral("group"), group.group}});
        for (const auto &[name, icon] : group.icons)
            list.append(QJsonObject{{QStringLiteral("name"), name},
                                    {QStringLiteral("icon"), StaticUrls::expand(call, StaticUrls::categoryIconPath(icon))}});
    }
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

// Handles both saving and creating: a "did" above 0 changes that category's name and icon,
// anything else makes a new one.
ApiReply CategoryController::submit(ApiCall &call)
{
    const QString name = checkedName(call.text(QStringLiteral("v")));
    const int type = requireType(call);
    const QString icon = StaticUrls::toStored(call.text(QStringLiteral("icon")), QStringLiteral("图标"));
    const qint64 id = call.intOr(QStringLiteral("did"), 0);
    if (id > 0) {
        const Categories::Found found = Categories::require(call, id);
        // Children have to share their parent's type, and category budgets accept only spending
        // ones, so the type stays as it was made.
        if (found.row.value(QStringLiteral("type")).toInt() != type)
            throw ApiError::badInput(QStringLiteral("不能修改分类的类型"));
        // The book comes from the stored row; a "bookid" in the request is not used when changing
        // a category.
        const Books::Scope scope = Books::scope(found.book, call.userId());
        // Compared with the siblings under the stored parent, since this call does not move the
        // category.
        if (nameTaken(call, scope, type, found.row.value(QStringLiteral("parentid")).toInteger(), name, id))
            throw ApiError::conflict(QStringLiteral("已有同名的分类"));
        // An empty icon keeps the stored one, so a client can rename without sending it.
        call.db().exec(QStringLiteral("UPDATE categories SET name=?, icon=? WHERE id=?"),
                       {name, icon.isEmpty() ? found.row.value(QStringLiteral("icon")).toString() : icon, id});
        return ApiReply::ok(stored(call, id));
    }
    const Books::Access book = Books::require(call, call.intOr(QStringLiteral("bookid"), Books::kDefaultBookId));
    const Books::Scope scope = Books::scope(book, call.userId());
    // A missing, zero or negative parent becomes -1, the value that first-level rows store.
    // nameTaken and nextSort compare parentid for equality, so a 0 here would find no siblings.
    const qint64 parentid =
        call.intOr(QStringLiteral("parentid"), 0) > 0 ? call.requireInt(QStringLiteral("parentid")) : -1;
    if (parentid > 0)
        requireParent(call, scope, type, parentid);
    if (nameTaken(call, scope, type, parentid, name))
        throw ApiError::conflict(QStringLiteral("已有同名的分类"));
    return ApiReply::ok(stored(call, insert(call, book, type, parentid, name, icon)));
}

// Adds up to 100 categories under one parent. Names that are already taken are reported back under
// "repeats" rather than failing the call, while an invalid name or entry ends it with an error.
ApiReply CategoryController::submitMultiple(ApiCall &call)
{
    const QJsonArray icons = call.requireArray(QStringLiteral("v"));
    const int type = requireType(call);
    const Books::Access book = Books::require(call, call.intOr(QStringLiteral("bookid"), Books::kDefaultBookId));
    const Books::Scope scope = Books::scope(book, call.userId());
    const qint64 parentid =
        call.intOr(QStringLiteral("parentid"), 0) > 0 ? call.requireInt(QStringLiteral("parentid")) : -1;
    if (parentid > 0)
        requireParent(call, scope, type, parentid);
    if (icons.isEmpty() || icons.size() > 100)
        throw ApiError::badInput(QStringLiteral("参数 v 无效"));
    QJsonArray created;
    QJsonArray repeats;
    for (const QJsonValue &value : icons) {
        if (!value.isObject())
            throw ApiError::badInput(QStringLiteral("参数 v 无效"));
        const JsonIn entry(value.toObject());
        const QString name = checkedName(entry.text(QStringLiteral("name"), QString()));
        const QString iconAddress = entry.text(QStringLiteral("icon"), QString());
        const QString icon = StaticUrls::toStored(iconAddress, QStringLiteral("图标"));
        // Checked against the database after the earlier entries were inserted, so a name that
        // appears twice in the request is created once and its second entry lands in "repeats".
        if (nameTaken(call, scope, type, parentid, name)) {
            // Returns the icon just as the client sent it, not in its stored form.
            repeats.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("icon"), iconAddress}});
            continue;
        }
        created.append(stored(call, insert(call, book, type, parentid, name, icon)));
    }
    return ApiReply::ok({{QStringLiteral("list"), created}, {QStringLiteral("repeats"), repeats}});
}

// Gives a second-level category a new parent in the same book and of the same type, and places it
// last among that parent's children.
ApiReply CategoryController::moveSubCategory(ApiCall &call)
{
    const Categories::Found found = Categories::require(call, call.requireInt(QStringLiteral("did")));
    const qint64 id = found.row.value(QStringLiteral("id")).toInteger();
    const qint64 parentid = call.requireInt(QStringLiteral("parentid"));
    const int type = found.row.value(QStringLiteral("type")).toInt();
    if (found.row.value(QStringLiteral("level")).toInt() != 2)
        throw ApiError::badInput(QStringLiteral("只能移动二级分类"));
    const Books::Scope scope = Books::scope(found.book, call.userId());
    requireParent(call, scope, type, parentid);
    // Without this check the call would succeed and merely push the category to the end of its own
    // list.
    if (parentid == found.row.value(QStringLiteral("parentid")).toInteger())
        throw ApiError::badInput(QStringLiteral("分类已在此上级分类下"));
    call.db().exec(QStringLiteral("UPDATE categories SET parentid=?, sort=? WHERE id=?"),
                   {parentid, nextSort(call, scope, type, parentid), id});
    return ApiReply::ok(stored(call, id));
}

// "parentid" chooses the direction: above 0 moves a first-level category under that parent,
// otherwise a second-level one moves up to the first level.
ApiReply CategoryController::changeLevel(ApiCall &call)
{
    const Categories::Found found = Categories::require(call, call.requireInt(QStringLiteral("did")));
    const qint64 id = found.row.value(QStringLiteral("id")).toInteger();
    const int type = found.row.value(QStringLiteral("type")).toInt();
    const Books::Scope scope = Books::scope(found.book, call.userId());
    const qint64 parentid = call.intOr(QStringLiteral("parentid"), 0);
    if (parentid > 0) {
        // A first-level category without children becomes a child of another one.
        if (found.row.value(QStringLiteral("level")).toInt() != 1 || parentid == id)
            throw ApiError::badInput(QStringLiteral("只有一级分类可以移到其他分类下"));
        // Its children would end up on a third level, which the tree listing can't show.
        if (call.db().exists(QStringLiteral("SELECT 1 FROM categories WHERE parentid=?"), {id}))
            throw ApiError::badInput(QStringLiteral("此分类下有二级分类，不能移到其他分类下"));
        requireParent(call, scope, type, parentid);
        // Level and parentid change together because they must agree: the listing separates rows
        // by level, while sibling names and positions go by parentid.
        call.db().exec(QStringLiteral("UPDATE categories SET parentid=?, level=2, sort=? WHERE id=?"),
                       {parentid, nextSort(call, scope, type, parentid), id});
    } else {
        // A category that is already on the first level is refused, so its position can't change
        // through this call.
        if (found.row.value(QStringLiteral("level")).toInt() != 2)
            throw ApiError::badInput(QStringLiteral("只有二级分类可以改为一级分类"));
        // The position is counted among the rows with parentid -1, so the category goes to the end
        // of the first level.
        call.db().exec(QStringLiteral("UPDATE categories SET parentid=-1, level=1, sort=? WHERE id=?"),
                       {nextSort(call, scope, type, -1), id});
    }
    return ApiReply::ok(stored(call, id));
}

// Takes the ids in their wanted order and checks the whole list for form before the first update.
ApiReply CategoryController::reorder(ApiCall &call)
{
    const QJsonArray ids = call.requireArray(QStringLiteral("v"));
    QSet<qint64> seen;
    QList<qint64> order;
    for (const QJsonValue &value : ids) {
        const std::optional<qint64> id = Json::toInteger(value);
        // A repeated id would be written twice and end up at its later position, so it counts as
        // bad input, like a value that is not an integer.
        if (!id || seen.contains(*id))
            throw ApiError::badInput(QStringLiteral("参数 v 无效"));
        seen.insert(*id);
        order.append(*id);
    }
    // Every category must be one the user may change; the order is their new "sort".
    for (qsizetype i = 0; i < order.size(); ++i) {
        // The index becomes the position: ids 30, 10, 20 get the sorts 0, 1 and 2. Categories not
        // in the list keep their old sort, so a client should send all siblings together.
        Categories::require(call, order.at(i));
        call.db().exec(QStringLiteral("UPDATE categories SET sort=? WHERE id=?"), {int(i), order.at(i)});
    }
    return ApiReply::ok();
}

// Changes nothing. It returns the two counts that remove() works with, so a client can ask for a
// new category before it deletes.
ApiReply CategoryController::deleteCheck(ApiCall &call)
{
    const Categories::Found found = Categories::require(call, call.requireInt(QStringLiteral("did")));
    return ApiReply::ok({{QStringLiteral("count"), billCount(call, found, true)},
                         {QStringLiteral("other"), billCount(call, found, false)}});
}

// Refuses built-in categories and those with children, then moves the remaining bills to another
// category if one is named, and only then deletes the category's budgets and the category itself.
ApiReply CategoryController::remove(ApiCall &call)
{
    const Categories::Found found = Categories::require(call, call.requireInt(QStringLiteral("did")));
    const qint64 id = found.row.value(QStringLiteral("id")).toInteger();
    if (found.row.value(QStringLiteral("editable")).toInt() != 1)
        throw ApiError::badInput(QStringLiteral("抱歉，这是默认分类，不能删除"));
    if (call.db().exists(QStringLiteral("SELECT 1 FROM categories WHERE parentid=?"), {id}))
        throw ApiError::badInput(QStringLiteral("此分类下有二级分类，所以不能直接删除"));
    // Counted separately because moving bills to another book is possible only when no other
    // member has bills here.
    const int own = billCount(call, found, true);
    const int other = billCount(call, found, false);
    // Only bills of the category's own book carry it.
    const Books::Scope book = Books::scope(found.book, call.userId());
    const qint64 newId = call.intOr(QStringLiteral("newcateid"), 0);
    const qint64 nowMs = call.nowMs();
    if (newId > 0) {
        const Categories::Found target = Categories::require(call, newId);
        // The target must be another category of the same type; spending bills can't be moved to
        // an income category.
        if (newId == id || target.row.value(QStringLiteral("type")) != found.row.value(QStringLiteral("type")))
            throw ApiError::badInput(QStringLiteral("新的分类无效"));
        // Inside one book the bills of all members move, not just the caller's, as everyone in the
        // book can use the target. Both time columns are set to mark the bills as changed.
        if (target.book.bookid == found.book.bookid) {
            call.db().exec(QStringLiteral("UPDATE bills SET cateid=?, updatetime=?, changed_ms=? WHERE deleted=0 AND "
                                          "cateid=? AND ") +
                               book.where,
                           QVariantList{newId, call.nowSec(), nowMs, id} + book.values);
        } else {
            // Only the user's own bills can go to another book; other members' bills would be lost.
            if (other > 0)
                throw ApiError::conflict(QStringLiteral("除非让他人先将分类下的账单迁移，否则不能删除此分类"));
            // The book id changes along with the category, since a bill's category must belong to
            // the bill's book. With 3 own bills and none of others, all 3 move; with a single one
            // of another member the call has already failed above.
            call.db().exec(QStringLiteral("UPDATE bills SET cateid=?, bookid=?, updatetime=?, changed_ms=? "
                                          "WHERE deleted=0 AND cateid=? AND userid=? AND ") +
                               book.where,
                           QVariantList{newId, target.book.bookid, call.nowSec(), nowMs, id, call.userId()} +
                               book.values);
        }
    } else if (own + other > 0) {
        // Without a target the deletion goes on only if no undeleted bill uses the category.
        throw ApiError::badInput(QStringLiteral("请选择一个新的分类来存放账单"));
    }
    // Removes the category's budgets of every month and year. Left in place, they would still be
    // listed by Budgets::stat, but without a category.
    call.db().exec(QStringLiteral("DELETE FROM budgets WHERE cateid=?"), {id});
    call.db().exec(QStringLiteral("DELETE FROM categories WHERE id=?"), {id});
    return ApiReply::ok();
}
