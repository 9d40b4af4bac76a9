#pragma once

#include "core/bean/repeat_task.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the program shows of a repeat task's schedule. The server runs the tasks; the device only
// describes them and works out, for display, when a running task runs next. The run days are
// those of RepeatDays (core/utils/repeat_days.h), counted in calendar days of the program's zone.

// The next run after today as local midnight of its day: the first run day of the rule after
// today and not before the start day (yyyy-MM-dd; a run on the start day counts). None for a
// missing rule, a type other than "day", "week", "month", "year" and "bystep", a week, month,
// year or step rule without values, a step rule without a readable start, or a rule that names
// no existing day (such as 2-31).
std::optional<QDateTime> getNextRepeatTime(const std::optional<RepeatConfig> &config, const QString &start);

// The rule as the lists show it: 每天, 每周(周一,周三), 每月(1,15,月末), 每年(3-15,12-25), 每 15 天.
QString getRepeatDescription(const std::optional<RepeatConfig> &config);

// The end as the lists show it: 永不结束, 执行 12 次后结束, 在 2025-06-30 日后结束, or 暂未支持.
QString getRepeatEnd(const std::optional<RepeatEnd> &end);

// A stored time of day "H:M" with two digits for each part (8:5 gives 08:05); any other text
// stays as it is.
QString normalizeRepeatTime(const QString &time);
