/*
 * Finds banks by wrapping the text in wildcards and binding it once for each name column.
 */
#include "core/db/bank_dao.h"

QList<Bank> BankDao::search(const QString &text, DbError *error) const
{
    const QString pattern = u'%' + text + u'%';
    ListOptions options;
    options.whereEquals = false;
    return listAll({QStringLiteral("name LIKE ? OR name2 LIKE ? OR name3 LIKE ?")}, {pattern, pattern, pattern},
                   options, error);
}
