#pragma once

#include "core/bean/replaced_bill.h"
#include "core/db/base_dao.h"

// The versions of bills that a sync replaced by another device's (table replaced_bill), one row
// per bill (the latest replaced version), kept for kKeepDays days and never uploaded.
class ReplacedBillDao : public BaseDao<ReplacedBill>
{
public:
    static constexpr int kKeepDays = 30;

    QString getTableName() const override { return QStringLiteral("replaced_bill"); }
    QString getPKName() const override { return QStringLiteral("billid"); }

    // Keeps the versions (a bill kept before gets the newer one) and drops those older than
    // kKeepDays days before nowSec, in one transaction.
    bool keep(const QList<ReplacedBill> &versions, qint64 nowSec, DbError *error = nullptr) const;
    // The versions of the user's bills and of those recorded without a login, replaced within
    // kKeepDays days before nowSec, the latest replaced first; older ones are dropped.
    QList<ReplacedBill> listRecent(const QString &userId, qint64 nowSec, DbError *error = nullptr) const;
    // The number listRecent gives.
    int countRecent(const QString &userId, qint64 nowSec, DbError *error = nullptr) const;

private:
    bool dropExpired(qint64 nowSec, DbError *error) const;
};
