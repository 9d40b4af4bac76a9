/*
 * Reads, writes and links the nodes of the category tree. Reading goes through one private method
 * that fromJson enters with children allowed and that calls itself for each child with children
 * refused, which bounds the depth at two. The tree rules rest on level and parent id together:
 * isParent checks both, and the child count and adding a child depend on it.
 */
#include "core/bean/category.h"

namespace {

// QString::number has no form for texts, so they need this overload; for a QString it is preferred
// to the template below.
QString orNull(const std::optional<QString> &v)
{
    return v ? *v : QStringLiteral("null");
}

template <typename T> QString orNull(const std::optional<T> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}

} // namespace

std::optional<Category> Category::fromJson(const QJsonObject &map, ReadError *error)
{
    return read(map, error, true);
}

std::optional<Category> Category::read(const QJsonObject &map, ReadError *error, bool withChildren)
{
    if (map.isEmpty() || !map.contains(QLatin1String("id")))
        return std::nullopt;
    JsonReader r(map, "Category");
    Category c;
    // A child's own "sublist" would be a third level, which the tree does not have: it is not
    // read, so no reply can make the reader go deeper.
    if (withChildren && r.has(QStringLiteral("sublist"))) {
        const auto readChild = [](const QJsonObject &child, ReadError *e) { return read(child, e, false); };
        // Once the key is present the list is set, if only to an empty one; without the key
        // subList stays unset.
        c.subList = r.recordList<Category>(QStringLiteral("sublist"), readChild).value_or(QList<Category>());
    }
    c.bookId = r.int64(QStringLiteral("bookid"), JsonReader::Text::Accept).value_or(-1);
    // A missing flag counts as 1, a category of the user's own.
    c.editable = r.int32(QStringLiteral("editable")).value_or(1);
    // For the parent id and the level, only an absent key gives the first-level default. A key
    // that is present takes what the reader returns, even when that is no value.
    c.parentid = r.has(QStringLiteral("parentid")) ? r.int64(QStringLiteral("parentid")) : NON_PARENT_ID;
    c.level = r.has(QStringLiteral("level")) ? r.int32(QStringLiteral("level")) : 1;
    c.id = r.int64(QStringLiteral("id"));
    c.name = r.text(QStringLiteral("name"));
    c.type = r.int32(QStringLiteral("type"));
    c.sort = r.int32(QStringLiteral("sort"));
    c.icon = r.text(QStringLiteral("icon"));
    c.userid = r.text(QStringLiteral("userid"));
    return r.finish(std::move(c), error);
}

JsonMap Category::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("sort"), sort);
    m.insert(QStringLiteral("icon"), icon);
    m.insert(QStringLiteral("userid"), userid);
    m.insert(QStringLiteral("parentid"), parentid);
    m.insert(QStringLiteral("editable"), editable);
    m.insert(QStringLiteral("level"), level);
    m.insert(QStringLiteral("bookid"), bookId);
    return m;
}

bool Category::isParent() const
{
    // An unset optional equals no number, so a category without a level or parent id is not a
    // parent.
    return level == 1 && parentid == NON_PARENT_ID;
}

int Category::getSubListCount() const
{
    if (!isParent() || !subList)
        return 0;
    return int(subList->size());
}

bool Category::addSubCategory(const Category &child)
{
    // Refuses a child whose own level or parent id does not mark it as second-level. The parent id
    // is not compared with this category's id, and duplicates are not looked for.
    if (!isParent() || child.level != 2 || !child.parentid || *child.parentid < 1)
        return false;
    // The list is created only after the checks, so a refused child leaves subList unset.
    if (!subList)
        subList = QList<Category>();
    subList->append(child);
    return true;
}

QString Category::toString() const
{
    return QStringLiteral("id=") + orNull(id) + QStringLiteral(";name=") + orNull(name) + QStringLiteral(";level=") +
           orNull(level) + QStringLiteral(";parent_id=") + orNull(parentid) + QStringLiteral(";sort=") + orNull(sort) +
           QStringLiteral(";bookid=") + orNull(bookId) + QStringLiteral(";type=") + orNull(type);
}
