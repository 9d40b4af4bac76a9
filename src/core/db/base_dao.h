#pragma once

#include "core/bean/ibean.h"
#include "core/utils/first_error.h"

#include <QDebug>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <concepts>
#include <functional>
#include <optional>
#include <utility>

class QSqlQuery;

// One column of a query order.
struct OrderByCol
{
    QString name;
    bool asc = true;

    // "<name> ASC" or "<name> DESC".
    QString toString() const;
};

// Why a table operation failed: an error of the database, a row that could not be read, or a
// statement refused before it reached the database. The first error is kept.
class DbError : public FirstError
{
public:
    // Hands this error on to the caller's (when there is one); true when an error is set.
    bool passTo(DbError *other) const
    {
        if (isSet() && other)
            other->set(message());
        return isSet();
    }
};

// How a listing filters, orders and limits its rows.
struct ListOptions
{
    QList<OrderByCol> orderCols;
    // True: every condition part is a column name tested for equality with its bound value
    // ("userid" gives "userid=?"; "type!" gives "type!=?"). False: every part is a comparison
    // written out by the caller, such as "(userid=? OR memberid=?)".
    bool whereEquals = true;
    // No limit when negative.
    int limit = -1;
};

// The untyped half of the table access: statements over one table whose rows travel as JSON
// objects (reading) and ordered maps (writing).
//
// Table names, column names and condition parts come from code only; every value is bound as
// a parameter. Column names and equality parts are checked and a statement with anything else
// in their place is refused. All work is synchronous on the thread that owns the database.
// Failures are logged; operations report them through their result (an empty list, none,
// false or 0) and, when the caller passes one, a DbError.
class TableAccess
{
public:
    virtual ~TableAccess() = default;

    virtual QString getTableName() const = 0;
    virtual QString getPKName() const { return QStringLiteral("id"); }
    // Called by the bulk save before it updates a stored row; may change the values written.
    // A subclass that overrides it returns true from hasBeforeUpdate, so that the bulk save
    // reads the stored rows for it (others are saved without reading them back).
    virtual void beforeUpdate(const QJsonObject &storedRow, JsonMap &values) const;
    virtual bool hasBeforeUpdate() const { return false; }
    // A condition on a stored row (column names of this table, no values) that the bulk save
    // requires before it overwrites the row; a stored row that does not meet it stays as it
    // is. Empty (the default): every stored row is overwritten. It needs the table's primary
    // key and rows that carry their key; a bulk save that cannot apply it is refused.
    virtual QString overwriteStoredRowWhen() const { return QString(); }

    // The first row whose primary key equals the key; none for an invalid key (no query) and
    // when no row has it.
    std::optional<QJsonObject> findItemById(const QVariant &key, DbError *error = nullptr) const;
    bool exist(const QVariant &key, DbError *error = nullptr) const;
    // Updates the given columns of the row with the key; true when a row changed.
    bool updateFields(const QVariant &key, const JsonMap &values, DbError *error = nullptr) const;
    // Updates the given columns of every row matching the equality parts; the number changed.
    int updateFieldsBy(const QStringList &wheres, const QVariantList &whereArgs, const JsonMap &values,
                       DbError *error = nullptr) const;
    // Deletes the row with the key; true when a row was deleted.
    bool deleteById(const QVariant &key, DbError *error = nullptr) const;
    // Deletes the matching rows (every row without condition parts); the number deleted.
    int deleteAll(const QStringList &wheres = {}, const QVariantList &whereArgs = {}, bool whereEquals = true,
                  DbError *error = nullptr) const;
    // The number of matching rows.
    int count(const QStringList &wheres = {}, const QVariantList &whereArgs = {}, bool whereEquals = true,
              DbError *error = nullptr) const;

    // The condition text: " userid=? AND status=? " for the equality parts userid and status;
    // a null text without parts.
    static QString generateWhereAndSQL(const QStringList &wheres, bool whereEquals);
    // The order text: " sort ASC, createtime DESC"; a null text without columns.
    static QString _buildOrderSQL(const QList<OrderByCol> &orderCols);

    // Runs work in one transaction: committed when work returns true, rolled back when it
    // returns false or anything in it fails. A call inside a running transaction joins it, and
    // its failure rolls back the outer one. True when the work was committed (or, when joined,
    // succeeded).
    static bool runInTransaction(const std::function<bool()> &work, DbError *error = nullptr);
    // Runs the action once the running transaction has been committed, in the order the actions
    // were given; they are dropped when it is rolled back. Outside a transaction it runs at once.
    // (What follows a change, such as its events, is announced only once the change is stored.)
    static void runAfterCommit(std::function<void()> action);
    static bool isInTransaction();

protected:
    // Rows of the table: all columns, with the condition, order and limit.
    std::optional<QList<QJsonObject>> queryRows(const QStringList &wheres, const QVariantList &whereArgs,
                                                const ListOptions &options, DbError *error) const;
    // Runs the same listing over the given columns (all with none) and hands each row to read
    // while the query is on it; read returns false to stop the listing as failed (after setting
    // the error). False on any error.
    bool forEachRow(const QStringList &columns, const QStringList &wheres, const QVariantList &whereArgs,
                    const ListOptions &options, const std::function<bool(const QSqlQuery &)> &read,
                    DbError *error) const;
    // A listing of expressions rather than columns: "SELECT <expressions> FROM <table> WHERE
    // <condition><tail>", the condition written out (whereEquals false) and the tail a
    // GROUP BY, ORDER BY or LIMIT. Expressions and tail are code's own text, values are bound.
    bool forEachSelected(const QString &expressions, const QStringList &wheres, const QVariantList &whereArgs,
                         const QString &tail, const std::function<bool(const QSqlQuery &)> &read,
                         DbError *error) const;
    bool insertRow(const JsonMap &values, DbError *error) const;
    // One row of a bulk save: the key (invalid for none) and the column values.
    struct Row
    {
        QVariant key;
        JsonMap values;
    };
    // The bulk save of count rows, made one at a time by rowAt: in one transaction, each row is
    // inserted when its key is invalid or not stored, else updated after beforeUpdate. All rows
    // or none are saved.
    bool saveRows(qsizetype count, const std::function<Row(qsizetype)> &rowAt, DbError *error) const;
    // saveRows for rows that all write the same columns, each given as its values in the order
    // of columns; the key is the value of the primary-key column. Every row goes through one
    // statement prepared once, without a map of names per row. Where the rows cannot be stored
    // that way (no key column, no declared primary key, or beforeUpdate reads the stored rows)
    // they go through saveRows.
    bool saveRowValues(const QStringList &columns, qsizetype count,
                       const std::function<QVariantList(qsizetype)> &valuesAt, DbError *error) const;
};

// A record that writes its table row as plain values in a fixed column order.
template <typename T>
concept WritesRowValues = requires(const T &record)
{
    {
        T::dbColumns()
        } -> std::convertible_to<const QStringList &>;
    {
        record.toDbRow()
        } -> std::same_as<QVariantList>;
};

// Table access over one record type. A subclass names its table and, where it differs from
// "id", its primary-key column; rows are read with the record's JSON reader.
template <typename T> class BaseDao : public TableAccess
{
public:
    virtual std::optional<T> parseFromDB(const QJsonObject &row, ReadError *error) const
    {
        return T::fromJson(row, error);
    }

    // Rows matching the condition (all rows without one) in the given order. A row that holds
    // no record is left out; a row that cannot be read fails the whole listing (empty result).
    QList<T> listAll(const QStringList &wheres = {}, const QVariantList &whereArgs = {},
                     const ListOptions &options = {}, DbError *error = nullptr) const
    {
        const auto rows = queryRows(wheres, whereArgs, options, error);
        return rows ? parseDB(*rows, error) : QList<T>();
    }

    QList<T> parseDB(const QList<QJsonObject> &rows, DbError *error = nullptr) const
    {
        QList<T> out;
        out.reserve(rows.size());
        for (const QJsonObject &row : rows) {
            ReadError readError;
            auto record = parseFromDB(row, &readError);
            if (readError) {
                failRead(readError, error);
                return {};
            }
            if (record)
                out.append(std::move(*record));
        }
        return out;
    }

    virtual std::optional<T> findById(const QVariant &key, DbError *error = nullptr) const
    {
        const auto row = findItemById(key, error);
        if (!row)
            return std::nullopt;
        ReadError readError;
        auto record = parseFromDB(*row, &readError);
        if (readError) {
            failRead(readError, error);
            return std::nullopt;
        }
        return record;
    }

    // A record the table never stores (one read in part): the write fails with the error set
    // and logged, and the table stays as it was.
    virtual bool refusesToStore(const T &record, DbError *error) const
    {
        Q_UNUSED(record);
        Q_UNUSED(error);
        return false;
    }

    bool insert(const T &record, DbError *error = nullptr) const
    {
        return !refusesToStore(record, error) && insertRow(record.toDbJson(), error);
    }
    bool update(const T &record, DbError *error = nullptr) const
    {
        return !refusesToStore(record, error) && updateFields(record.getId(), record.toDbJson(), error);
    }
    // Updates the stored row with the record's key, or inserts the record when there is none.
    bool insertOrReplace(const T &record, DbError *error = nullptr) const
    {
        DbError local;
        const bool stored = exist(record.getId(), &local);
        if (local.passTo(error))
            return false;
        return stored ? update(record, error) : insert(record, error);
    }

    // The bulk save: one transaction, all records or none.
    virtual bool saveAll(const QList<T> &records, DbError *error = nullptr) const
    {
        for (const T &record : records) {
            if (refusesToStore(record, error))
                return false;
        }
        if constexpr (WritesRowValues<T>) {
            return saveRowValues(
                T::dbColumns(), records.size(), [&](qsizetype i) { return records.at(i).toDbRow(); }, error);
        } else {
            return saveRows(
                records.size(),
                [&](qsizetype i) {
                    return Row{records.at(i).getId(), records.at(i).toDbJson()};
                },
                error);
        }
    }

    // Replaces the rows of a scope: deletes the rows matching the condition, then saves the
    // records through saveAll, in one transaction; on failure the old rows stay.
    bool replaceAll(const QStringList &wheres, const QVariantList &whereArgs, const QList<T> &records,
                    bool whereEquals = true, DbError *error = nullptr) const
    {
        return runInTransaction(
            [&] {
                DbError local;
                deleteAll(wheres, whereArgs, whereEquals, &local);
                return !local.passTo(error) && saveAll(records, error);
            },
            error);
    }

private:
    void failRead(const ReadError &readError, DbError *error) const
    {
        const QString message = QStringLiteral("%1: %2").arg(getTableName(), readError.message());
        qWarning().noquote() << QStringLiteral("======= 读取数据失败 ") + message;
        if (error)
            error->set(message);
    }
};
