/*
 * Reads the reply to a saved instalment plan or repeat task: the record under its own key, then
 * the bills under "bills". Both parsers share readSubmitted and differ only in record type and
 * key. The first read error stops the reading and leaves the whole result empty.
 */
#include "core/network/parser/installment_parsers.h"

namespace {
SubmittedBills readSubmittedBills(const QJsonValue &value, ReadError *error)
{
    // A missing list stays none, which differs from the empty list that "[]" gives.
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
        // An empty entry is appended too, unlike in parseList, so positions match the server's
        // list: a bill, null and a bill give three entries.
        bills.append(std::move(bill));
    }
    return bills;
}

// The saved plan or task under key and the bills it made; nothing of it after a read error.
template <typename Record>
std::pair<std::optional<Record>, SubmittedBills> readSubmitted(const QJsonObject &data, const QString &key,
                                                               ReadError *error)
{
    std::optional<Record> record = readRecord<Record>(data.value(key), error);
    // Stopping here keeps a later error in the bills from replacing this one.
    if (error->isSet())
        return {};
    SubmittedBills bills = readSubmittedBills(data.value(QStringLiteral("bills")), error);
    if (error->isSet())
        return {};
    return {std::move(record), std::move(bills)};
}
} // namespace

InstallmentSubmitBean InstallmentSubmitParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    auto [install, bills] = readSubmitted<Installment>(data, QStringLiteral("install"), error);
    return {std::move(install), std::move(bills)};
}

RepeatTaskSubmitBean RepeatTaskSubmitParser::parseFromJson(const QJsonObject &data, ReadError *error) const
{
    auto [task, bills] = readSubmitted<RepeatTask>(data, QStringLiteral("task"), error);
    return {std::move(task), std::move(bills)};
}
