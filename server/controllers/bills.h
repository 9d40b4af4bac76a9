#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <optional>

class ApiCall;

// Bills as the client reads them: its `Bill` form with the category, the recording member's
// name and the book's name, status 1 (in step with the server).
namespace Bills {
// Spending-like types (counted in budgets): spending and interest paid.
inline constexpr int kSpend = 0;
inline constexpr int kInterestPaid = 10;
// The longest remark a bill keeps: the most the program's one-line remark field takes.
inline constexpr int kMaxRemark = 32767;

// The live bills matching an SQL condition on the bill table (alias "b"), in the given order.
QJsonArray list(ApiCall &call, const QString &where, const QVariantList &values,
                const QString &order = QStringLiteral("b.time DESC, b.id DESC"), int limit = -1);
// The bill with the id in the same form, also when it is deleted (its mark keeps the version it
// had when it was deleted); none when the server never stored it.
std::optional<QJsonObject> find(ApiCall &call, qint64 id);
QJsonObject toJson(ApiCall &call, const QJsonObject &row);
// The statistics flag bits of a bill's extra text ("flag"): 1 not counted, 2 not in budgets.
int flagBits(const QJsonValue &extraText);
} // namespace Bills
