/*
 * Holds the steps that plan controllers repeat: fetch a row and check its owner, turn the
 * requested sort into an ORDER BY text, and list the bills just booked. Failures leave ownRow as
 * thrown ApiErrors, so a caller that gets a row back may go on with it.
 */
#include "controllers/plans.h"

#include "controllers/bills.h"
#include "controllers/controllers.h"

namespace Plans {

QJsonObject ownRow(ApiCall &call, const QString &table, qint64 id, const QString &notFound)
{
    // The table name becomes part of the SQL, so it must be a constant of the caller and not
    // request text.
    const std::optional<QJsonObject> row =
        call.db().row(QString(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id=?")), {id});
    if (!row)
        throw ApiError::notFound(notFound);
    if (row->value(QStringLiteral("userid")).toString() != call.userId())
        throw ApiError::forbidden();
    return *row;
}

QString listOrder(ApiCall &call, const QStringList &columns)
{
    const QString text = call.text(QStringLiteral("flts"));
    const JsonIn flts(text.trimmed().isEmpty() ? QJsonObject() : Json::parseObject(text, QStringLiteral("flts")));
    const QStringList sort = flts.text(QStringLiteral("sort"), QString()).split(u',');
    bool codeOk = false;
    const int code = sort.value(0).trimmed().toInt(&codeOk);
    const bool asc = sort.value(1).trimmed() == u"1";
    QString order = QStringLiteral("createtime DESC");
    // With the columns createtime, status and count, "2,1" becomes "count ASC, id DESC".
    if (codeOk && code >= 0 && code < columns.size())
        order = columns[code] + (asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    return order + QStringLiteral(", id DESC");
}

QJsonArray bookedBills(ApiCall &call, const QList<qint64> &booked)
{
    // Returns before an IN list without ids would be built.
    if (booked.isEmpty())
        return {};
    QStringList marks;
    QVariantList ids;
    for (qint64 id : booked) {
        marks << QStringLiteral("?");
        ids << id;
    }
    return Bills::list(call, QStringLiteral("b.id IN (") + marks.join(u',') + u')', ids,
                       QStringLiteral("b.time ASC, b.id ASC"));
}

} // namespace Plans
