#pragma once

#include "core/bean/currency.h"
#include "core/db/base_dao.h"

// Currencies with their exchange rates (table currency3). `iscommon` 1 or -1 is the user's
// choice of the currencies shown first (ticked or taken out) and survives a refresh.
class CurrencyDao : public BaseDao<Currency>
{
public:
    QString getTableName() const override { return QStringLiteral("currency3"); }
    QString getPKName() const override { return QStringLiteral("symbol"); }

    // The currencies the user ticked, unordered.
    QList<Currency> listSelected(DbError *error = nullptr) const;
    // The currencies whose code or name contains the text (ASCII letters in either case; "%"
    // and "_" match like LIKE wildcards). An empty text finds every currency.
    QList<Currency> search(const QString &text, DbError *error = nullptr) const;
    // Replaces the whole table by the server's list in one transaction; a stored choice of 1 or
    // -1 is kept over the server's value. An entry without a choice, type or price time is
    // stored with 0 there.
    bool saveAll(const QList<Currency> &list, DbError *error = nullptr) const override;
    // The list as saveAll stores it: each currency with the stored choice of 1 or -1 of its
    // code, and 0 for a missing choice, type or price time.
    QList<Currency> withStoredChoices(const QList<Currency> &list, DbError *error = nullptr) const;
};
