#pragma once

#include "core/bean/installment.h"
#include "core/db/base_dao.h"

// Installment plans of credit cards (table user_installment).
class InstallmentDao : public BaseDao<Installment>
{
public:
    QString getTableName() const override { return QStringLiteral("user_installment"); }

    // The user's plans of one account, unordered.
    QList<Installment> listByAsset(const QString &userId, qint64 assetId, DbError *error = nullptr) const;
};
