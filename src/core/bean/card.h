#pragma once

#include "core/bean/ibean.h"

// A bank card (or passbook, or securities account) kept in the card notebook.
class Card : public IBean
{
public:
    std::optional<qint64> id;
    std::optional<QString> userid;
    std::optional<int> type; // 0 debit, 1 credit, 2 passbook, 3 securities account
    std::optional<QString> cardno;
    std::optional<QString> bank;
    std::optional<QString> owner;
    std::optional<QString> remark;
    std::optional<qint64> createtime;
    std::optional<int> sort = 0;

    // "id" may be a text holding a decimal integer.
    static std::optional<Card> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    JsonMap toJson() const override;
    QVariant getId() const override { return id ? QVariant(*id) : QVariant(); }
};
