#pragma once

#include "core/bean/bank.h"
#include "core/db/base_dao.h"

// The bank list of the card and account forms (table bank). Its rows have no key: the list is
// replaced with replaceAll (every row deleted, then the list saved).
class BankDao : public BaseDao<Bank>
{
public:
    QString getTableName() const override { return QStringLiteral("bank"); }

    // Banks whose name, name2 or name3 contains the text (ASCII letters in either case; "%" and
    // "_" in the text match like LIKE wildcards). An empty text finds every bank.
    QList<Bank> search(const QString &text, DbError *error = nullptr) const;
};
