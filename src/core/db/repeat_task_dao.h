#pragma once

#include "core/bean/repeat_task.h"
#include "core/db/base_dao.h"

// The user's repeat tasks (table user_repeattask).
class RepeatTaskDao : public BaseDao<RepeatTask>
{
public:
    QString getTableName() const override { return QStringLiteral("user_repeattask"); }
};
