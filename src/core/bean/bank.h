#pragma once

#include "core/bean/ibean.h"

// One entry of the server's bank list; name2 and name3 are further names the bank search finds.
class Bank : public IBean
{
public:
    std::optional<QString> icon;
    std::optional<QString> name;
    std::optional<QString> c; // colour, copied into an account when the bank is chosen
    std::optional<QString> name2;
    std::optional<QString> name3;

    static std::optional<Bank> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const override;
    // The list has no usable key: a saved list is always inserted anew.
    QVariant getId() const override { return {}; }
};
