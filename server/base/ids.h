#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Database;

namespace Ids {
// Bytes from the system's secure random source.
QByteArray randomBytes(int count);
QString randomHex(int bytes);
// count decimal digits, from the secure source.
QString randomDigits(int count);
QString sha256Hex(const QString &text);

// A new user id: "u" and 13 hexadecimal digits, not yet taken.
QString newUserId(Database &db);
// A new 18-digit record id for the table's id column, not yet taken. It has the form of the
// ids the client makes (milliseconds × 100000 + a random part), with a random part from 50000 on,
// which the client never uses, so a server id cannot meet an id a device made in the same
// millisecond. Table and column come from code only.
qint64 newRecordId(Database &db, const char *table, const char *column, qint64 nowMs);
// count new record ids of that form at once, distinct and not yet taken, from nowMs on (a
// millisecond for every thousand), checked against the table a few hundred at a time.
QList<qint64> newRecordIds(Database &db, const char *table, const char *column, qint64 nowMs, qsizetype count);
} // namespace Ids
