/*
 * Searches the currency table and refreshes it from a new list without losing the user's choices.
 * A save first merges the stored choices into the new entries, then empties the table and writes
 * the merged list, all in one transaction.
 */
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

QList<Currency> CurrencyDao::withStoredChoices(const QList<Currency> &list, DbError *error) const
{
    QList<Currency> fresh = list;
    for (Currency &currency : fresh) {
        DbError local;
        const auto stored = findById(currency.getId(), &local);
        if (local.passTo(error))
            return {};
        // A stored 0 is no choice: stored -1 with incoming 1 gives -1, but stored 0 with incoming
        // 1 gives 1.
        if (stored && (stored->iscommon == 1 || stored->iscommon == -1))
            currency.iscommon = stored->iscommon;
        // The table requires these; an entry that lacks one must not lose the whole list.
        if (!currency.iscommon)
            currency.iscommon = 0;
        if (!currency.type)
            currency.type = 0;
        if (!currency.pricetime)
            currency.pricetime = 0;
    }
    return fresh;
}

bool CurrencyDao::saveAll(const QList<Currency> &list, DbError *error) const
{
    return runInTransaction(
        [&] {
            DbError read;
            // Must come before deleteAll, after which there would be no stored choices left to
            // read.
            const QList<Currency> fresh = withStoredChoices(list, &read);
            if (read.passTo(error))
                return false;
            DbError local;
            deleteAll({}, {}, true, &local);
            // The base class is named because a plain saveAll would call this override again
            // without end.
            return !local.passTo(error) && BaseDao<Currency>::saveAll(fresh, error);
        },
        error);
}
