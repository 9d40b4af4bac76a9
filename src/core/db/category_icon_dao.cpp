/*
 * Reads or replaces the whole icon table; empty conditions make both methods cover every row.
 */
#include "core/db/category_icon_dao.h"

QList<CategoryIcon> CategoryIconDao::getAll(DbError *error) const
{
    return listAll({}, {}, {}, error);
}

bool CategoryIconDao::saveNewList(const QList<CategoryIcon> &list, DbError *error) const
{
    return replaceAll({}, {}, list, true, error);
}
