#include "base/database.h"

#include "base/api_reply.h"
#include "base/schema.h"
#include "core/utils/private_files.h"

#include <QAtomicInt>
#include <QDebug>
#include <QSqlError>
#include <QSqlRecord>

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("pennora_server_%1").arg(counter.fetchAndAddRelaxed(1));
}

QJsonValue jsonOf(const QVariant &value)
{
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
        return QJsonValue(value.toDouble());
    default:
        return QJsonValue(value.toString());
    }
}
} // namespace

Database::Database(QMutex *writeGate) : m_name(nextConnectionName()), m_gate(writeGate)
{}

Database::~Database()
{
    close();
}

bool Database::open(const QString &file, QString *error, Open how)
{
    // Password hashes, sessions and everyone's bills: only this user reads them. SQLite gives
    // its journal files the mode of the database.
    PrivateFiles::ensureFile(file);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        PrivateFiles::tightenFile(file + QLatin1String(suffix));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(file);
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    try {
        for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA busy_timeout=30000",
                                   "PRAGMA synchronous=NORMAL"})
            exec(QString::fromLatin1(pragma));
    } catch (const ApiError &) {
        *error = QStringLiteral("the database could not be set up");
        return false;
    }
    return how == Open::AsItIs || upgrade(error);
}

void Database::close()
{
    if (!m_db.isValid())
        return;
    rollback();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool Database::upgrade(QString *error)
{
    const QStringList steps = Schema::steps();
    int version = 0;
    try {
        version = value(QStringLiteral("PRAGMA user_version")).toInt();
        if (version > steps.size()) {
            *error = QStringLiteral("the database was written by a newer server (schema %1)").arg(version);
            return false;
        }
        for (int step = version; step < steps.size(); ++step) {
            begin();
            try {
                for (const QString &statement : steps.at(step).split(u';', Qt::SkipEmptyParts)) {
                    if (!statement.trimmed().isEmpty())
                        exec(statement);
                }
                exec(QStringLiteral("PRAGMA user_version=%1").arg(step + 1));
                commit();
            } catch (const ApiError &) {
                rollback();
                throw;
            }
        }
    } catch (const ApiError &) {
        *error = QStringLiteral("the schema could not be brought up to date from version %1").arg(version);
        return false;
    }
    return true;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        qWarning().noquote() << "database: statement not prepared:" << sql << "-" << query.lastError().text();
        throw ApiError::internal();
    }
    for (const QVariant &v : values) {
        // A null text is an empty text; SQL NULL is bound as an invalid QVariant.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            query.addBindValue(QStringLiteral(""));
        else
            query.addBindValue(v);
    }
    if (!query.exec()) {
        qWarning().noquote() << "database: statement failed:" << sql << "-" << query.lastError().text();
        throw ApiError::internal();
    }
    if (!query.isSelect())
        m_changes += qMax(0, query.numRowsAffected());
    return query;
}

QVariant Database::value(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

bool Database::exists(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    return query.next();
}

QList<QJsonObject> Database::rows(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    QList<QJsonObject> out;
    while (query.next())
        out.append(rowObject(query));
    return out;
}

std::optional<QJsonObject> Database::row(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = exec(sql, values);
    if (!query.next())
        return std::nullopt;
    return rowObject(query);
}

void Database::begin()
{
    if (m_inTransaction) {
        qWarning().noquote() << "database: a transaction was begun inside another";
        throw ApiError::internal();
    }
    if (m_gate)
        m_gate->lock();
    try {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const ApiError &) {
        releaseGate();
        throw;
    }
    m_inTransaction = true;
}

void Database::commit()
{
    // A failed commit leaves the transaction open for the caller's rollback.
    exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
    releaseGate();
}

void Database::rollback()
{
    if (!m_inTransaction)
        return;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("ROLLBACK")))
        qWarning().noquote() << "database: rollback failed:" << query.lastError().text();
    m_inTransaction = false;
    releaseGate();
}

void Database::releaseGate()
{
    if (m_gate)
        m_gate->unlock();
}

QJsonObject Database::rowObject(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QJsonObject out;
    for (int i = 0; i < record.count(); ++i)
        out.insert(record.fieldName(i), jsonOf(query.value(i)));
    return out;
}
