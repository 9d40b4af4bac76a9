#pragma once

#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The server's one SQLite file: write-ahead log, foreign keys on, schema brought up to date when
// opened. Statements take values only as bound parameters. A failing statement throws
// ApiError (internal): the dispatcher rolls the call's transaction back. Failures are logged
// with the statement, never with its values.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool open(const QString &file, QString *error);
    void close();

    // Runs one statement. A null QString is bound as the empty text; NULL is an invalid QVariant.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // The first column of the first row; an invalid value when there is no row.
    QVariant value(const QString &sql, const QVariantList &values = {});
    bool exists(const QString &sql, const QVariantList &values = {});
    // Every row as an object of its columns (integers, doubles, texts, null).
    QList<QJsonObject> rows(const QString &sql, const QVariantList &values = {});
    std::optional<QJsonObject> row(const QString &sql, const QVariantList &values = {});

    void begin();
    void commit();
    void rollback();

    // The column values of the current row of a query as a JSON object.
    static QJsonObject rowObject(const QSqlQuery &query);

private:
    bool upgrade(QString *error);

    QString m_name;
    QSqlDatabase m_db;
};
