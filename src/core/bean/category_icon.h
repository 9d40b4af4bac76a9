#pragma once

#include "core/bean/ibean.h"

// One entry of the icon catalogue that the category form offers: a group heading (with a
// group name) or an icon with the category name it suggests. The catalogue is a flat list: the
// icons after a heading belong to its group.
class CategoryIcon : public IBean
{
public:
    std::optional<QString> groupname;
    std::optional<QString> name;
    std::optional<QString> icon;

    // The server names the group "group", the table "groupname".
    static std::optional<CategoryIcon> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // Also the table row: "icon", then "groupname" and "name" only when set.
    JsonMap toJson() const override;
    // The table numbers its rows itself: a saved list is always inserted anew.
    QVariant getId() const override { return {}; }

    bool isGroup() const { return groupname && !groupname->isEmpty(); }
};
