/*
 * Converts icon catalogue entries to and from JSON, taking the group name from either of two keys.
 */
#include "core/bean/category_icon.h"

std::optional<CategoryIcon> CategoryIcon::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "CategoryIcon");
    CategoryIcon c;
    const QJsonValue group = map.value(QLatin1String("group"));
    // A text under "group" wins, even an empty one; "groupname" is read only when "group" is
    // absent or not a text.
    c.groupname = group.isString() ? std::optional<QString>(group.toString()) : r.text(QStringLiteral("groupname"));
    c.name = r.text(QStringLiteral("name"));
    c.icon = r.text(QStringLiteral("icon"));
    return r.finish(std::move(c), error);
}

JsonMap CategoryIcon::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("icon"), icon);
    if (groupname)
        m.insert(QStringLiteral("groupname"), *groupname);
    if (name)
        m.insert(QStringLiteral("name"), *name);
    return m;
}
