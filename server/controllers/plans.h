#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class ApiCall;

// What the controllers of the user's plans share (installment plans, repeat tasks).
namespace Plans {

// The row of the plan id in table; "not found" with the message when there is none, "forbidden"
// when it is another user's.
QJsonObject ownRow(ApiCall &call, const QString &table, qint64 id, const QString &notFound);

// The order of a list: "flts" {"sort": "<code>,<1 ascending|0 descending>"}, code n ordering by
// columns[n]; any other code (or none) is creation time, newest first; ties newest id first.
// The columns come from the caller's table only.
QString listOrder(ApiCall &call, const QStringList &columns);

// The bills of the ids just booked, oldest first; empty without ids.
QJsonArray bookedBills(ApiCall &call, const QList<qint64> &booked);

} // namespace Plans
