/*
 * Expired rows are removed lazily: keeping and listing versions first delete what is older than a
 * cutoff taken from the caller's time, while counting deletes nothing and filters by the same
 * cutoff.
 */
#include "core/db/replaced_bill_dao.h"

namespace {
constexpr qint64 kDaySeconds = 24 * 60 * 60;

// With nowSec 10000000 the cutoff is 10000000 - 30 * 86400 = 7408000. A row replaced exactly then
// still counts as kept, since deleting uses < and counting >=.
qint64 oldestKept(qint64 nowSec)
{
    return nowSec - ReplacedBillDao::kKeepDays * kDaySeconds;
}
} // namespace

bool ReplacedBillDao::dropExpired(qint64 nowSec, DbError *error) const
{
    DbError local;
    deleteAll({QStringLiteral("replacedat<?")}, {oldestKept(nowSec)}, false, &local);
    return !local.passTo(error);
}

bool ReplacedBillDao::keep(const QList<ReplacedBill> &versions, qint64 nowSec, DbError *error) const
{
    return runInTransaction([&] { return dropExpired(nowSec, error) && saveAll(versions, error); }, error);
}

QList<ReplacedBill> ReplacedBillDao::listRecent(const QString &userId, qint64 nowSec, DbError *error) const
{
    if (!dropExpired(nowSec, error))
        return {};
    ListOptions options;
    options.whereEquals = false;
    options.orderCols = {{QStringLiteral("replacedat"), false}, {QStringLiteral("billid"), false}};
    return listAll({QStringLiteral("(userid=? OR userid='')")}, {userId}, options, error);
}

int ReplacedBillDao::countRecent(const QString &userId, qint64 nowSec, DbError *error) const
{
    return count({QStringLiteral("(userid=? OR userid='')"), QStringLiteral("replacedat>=?")},
                 {userId, oldestKept(nowSec)}, false, error);
}
