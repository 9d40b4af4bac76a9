#include "core/network/parser/installment_parsers.h"

namespace {
SubmittedBills readSubmittedBills(const QJsonValue &value, ReadError *error)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isArray()) {
        error->set(QStringLiteral("\"bills\" is %1, not a list").arg(JsonValues::kindName(value)));
        return std::nullopt;
    }
    QList<std::optional<Bill>> bills;
    for (const QJsonValue &item : value.toArray()) {
        std::optional<Bill> bill = readRecord<Bill>(item, error);
        if (error->isSet())
            return std::nullopt;
        bills.append(std::move(bill));
    }
    return bills;
}
} // namespace

InstallmentSubmitBean InstallmentSubmitParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    InstallmentSubmitBean out;
    out.install = readRecord<Installment>(data.value(QStringLiteral("install")), error);
    if (!error->isSet())
        out.bills = readSubmittedBills(data.value(QStringLiteral("bills")), error);
    return error->isSet() ? InstallmentSubmitBean() : out;
}

RepeatTaskSubmitBean RepeatTaskSubmitParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    RepeatTaskSubmitBean out;
    out.task = readRecord<RepeatTask>(data.value(QStringLiteral("task")), error);
    if (!error->isSet())
        out.bills = readSubmittedBills(data.value(QStringLiteral("bills")), error);
    return error->isSet() ? RepeatTaskSubmitBean() : out;
}
