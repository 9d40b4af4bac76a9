/*
 * Fetches the rows matching both user and account through the base class's equality conditions.
 */
#include "core/db/installment_dao.h"

QList<Installment> InstallmentDao::listByAsset(const QString &userId, qint64 assetId, DbError *error) const
{
    return listAll({QStringLiteral("userid"), QStringLiteral("assetid")}, {userId, assetId}, {}, error);
}
