#pragma once

#include "core/bean/billlist/abs_bill_group.h"

#include <QStringList>

// A group's total in shorter forms for a place too narrow for getTotal(), longer first: whole
// amounts ("支:28 收:9800"), then short ones ("支:28 收:9.8k", "支:28 收:10k"), each form that
// differs from the one before. None when the total is empty, and none for a group with a total of
// its own kind (a card's flows): only the spend, income and reimbursement total has these forms.
QStringList groupShortTotals(const AbsBillGroup &group);
// A day's title in shorter forms, longer first: "03.05 周三" for "03.05 星期三", then the date
// alone ("03.05", also for "03.05 今天"); none for other groups.
QStringList groupShortTitles(const AbsBillGroup &group);
