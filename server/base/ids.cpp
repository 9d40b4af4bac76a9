/*
 * Makes ids and codes from the system's random generator, and SHA-256 digests of texts. Ids for
 * users and records are also looked up in the database and drawn again while taken. Record ids
 * carry a millisecond time in their upper digits, so those of a later millisecond are larger;
 * newRecordIds checks them in batches instead of one query each.
 */
#include "base/ids.h"

#include "base/database.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

QByteArray Ids::randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        out[i] = char(QRandomGenerator::system()->bounded(256));
    return out;
}

QString Ids::randomHex(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

// The result is text, so leading zeros stay and the length is always count.
QString Ids::randomDigits(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return out;
}

QString Ids::sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString Ids::newUserId(Database &db)
{
    while (true) {
        // Seven bytes give 14 hex digits; 13 are kept, 14 characters with the 'u'.
        const QString id = u'u' + randomHex(7).left(13);
        if (!db.exists(QStringLiteral("SELECT 1 FROM users WHERE id=?"), {id}))
            return id;
    }
}

qint64 Ids::newRecordId(Database &db, const char *table, const char *column, qint64 nowMs)
{
    // Table and column names cannot be bound as parameters, so they become part of the SQL text.
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(QLatin1String(table), QLatin1String(column));
    qint64 ms = nowMs;
    while (true) {
        // For ms = 1000 the id lies from 100050000 to 100099999; dividing by 100000 gives ms back.
        const qint64 id = ms * 100000 + 50000 + QRandomGenerator::system()->bounded(50000);
        if (!db.exists(sql, {id}))
            return id;
        ++ms;
    }
}

QList<qint64> Ids::newRecordIds(Database &db, const char *table, const char *column, qint64 nowMs, qsizetype count)
{
    constexpr qsizetype kPerMs = 1000;
    constexpr qsizetype kPerCheck = 500;
    QList<qint64> out;
    out.reserve(count);
    QSet<qint64> chosen;
    qint64 ms = nowMs;
    while (out.size() < count) {
        // New candidates for what is missing, none twice.
        QList<qint64> candidates;
        const qsizetype wanted = qMin(kPerCheck, count - out.size());
        while (candidates.size() < wanted) {
            const qint64 id = ms * 100000 + 50000 + QRandomGenerator::system()->bounded(50000);
            if (!chosen.contains(id)) {
                // Ids found taken stay in here too, so no later round draws them again.
                chosen.insert(id);
                candidates.append(id);
                // With none taken, 1200 ids come in batches of 500, 500 and 200, and ms advances
                // once, after the 1000th.
                if ((out.size() + candidates.size()) % kPerMs == 0)
                    ++ms;
            }
        }
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)")
                                .arg(QLatin1String(column), QLatin1String(table),
                                     QStringList(candidates.size(), QStringLiteral("?")).join(u','));
        QSet<qint64> taken;
        QVariantList values;
        for (const qint64 id : std::as_const(candidates))
            values.append(id);
        QSqlQuery &query = db.exec(sql, values);
        while (query.next())
            taken.insert(query.value(0).toLongLong());
        // Taken ids are dropped here; the outer loop draws replacements until count is reached.
        for (const qint64 id : std::as_const(candidates)) {
            if (!taken.contains(id))
                out.append(id);
        }
    }
    return out;
}
