#pragma once

#include "core/bean/bill.h"
#include "core/bean/category.h"
#include "core/bean/installment.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The preview of an installment plan, for the form, the plan sheet, the list and the detail:
// the split of an amount over the periods by the remainder rule, the planned bills with their
// dates, and the next execution date of a running plan. The server books the plan's bills;
// nothing here stores or sends anything. Dates are local (Clock's zone).

// The most planned bills a preview shows.
constexpr int kMaxPlanBills = 120;

// The split [a, b] of total over count periods by the remainder rule "first", "last", "rndf"
// or "rnd": for "first" and "rndf" a is the first period's amount and b every other period's;
// for "last" and "rnd" a is every period's but the last and b the last period's. Shares are
// cut ("first", "last") or rounded ("rndf", "rnd") to whole cents and the remainder goes to
// the first or the last period; "rndf" and "rnd" fall back to the cut share when rounding up
// would leave a negative remainder. Worked in whole cents, so 2.30 over 2 is [1.15, 1.15].
// An amount that divides evenly gives the share twice whatever the rule; another rule, or a
// count below 1, gives [0, 0].
QList<double> getInstallmentLeftValue(double total, int count, const QString &lefttype);

// One planned spending bill per period, at most kMaxPlanBills: the first at the start itself,
// each later one a month on at midnight, on the start's day of the month or the month's last
// day when it is shorter. The principal and the interest of each period follow the remainder
// rule and the interest rule ("ave" split like the principal, "first" all on the first period,
// "last" all on the last period of the whole plan).
QList<Bill> generatePlanBills(const Installment &installment);

// One planned bill: type 0, status 1, the time, principal plus interest, the category (cateid
// -1 without one), the remark, and the description "本金 x + 利息 y", "本金 x" or "利息 y"
// (none when both are 0).
Bill _generatePlanBill(qint64 timeInSec, const std::optional<Category> &category, const std::optional<QString> &remark,
                       double principal, double interest);

// The next execution date of a plan that started at startInSec, as seen at the reference:
// local midnight of the first day after the reference's day that falls on the start's day of
// the month (or on a shorter month's last day); the start's day itself while the start's day
// is still ahead of the reference's day.
QDateTime getInstallmentNextRepeatDate(qint64 startInSec, const QDateTime &reference);
