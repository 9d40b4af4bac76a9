#pragma once

#include "core/bean/key_value.h"
#include "core/db/base_dao.h"

// Values cached under a key (table key_value), such as a server list kept as its JSON text.
class KVDao : public BaseDao<KeyValue>
{
public:
    QString getTableName() const override { return QStringLiteral("key_value"); }
    QString getPKName() const override { return QStringLiteral("key"); }
};
