#include "core/db/currency_dao.h"

QList<Currency> CurrencyDao::listSelected(DbError *error) const
{
    return listAll({QStringLiteral("iscommon")}, {1}, {}, error);
}

QList<Currency> CurrencyDao::search(const QString &text, DbError *error) const
{
    const QString pattern = u'%' + text + u'%';
    ListOptions options;
    options.whereEquals = false;
    return listAll({QStringLiteral("symbol LIKE ? OR name LIKE ?")}, {pattern, pattern}, options, error);
}

bool CurrencyDao::saveAll(const QList<Currency> &list, DbError *error) const
{
    return runInTransaction(
        [&] {
            QList<Currency> fresh = list;
            for (Currency &currency : fresh) {
                DbError local;
                const auto stored = findById(currency.getId(), &local);
                if (local.passTo(error))
                    return false;
                if (stored && (stored->iscommon == 1 || stored->iscommon == -1))
                    currency.iscommon = stored->iscommon;
            }
            DbError local;
            deleteAll({}, {}, true, &local);
            return !local.passTo(error) && BaseDao<Currency>::saveAll(fresh, error);
        },
        error);
}
