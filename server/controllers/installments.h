#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>

class ApiCall;

// Credit-card installment plans: a principal and an interest spread over monthly periods, each
// period booked once as a spending bill of the card. Period 1 falls on the start itself (with
// its time of day), each later one a month on at midnight, on the start's day of the month or
// the last day of a shorter month. The amounts work in whole cents: a share is cut (rules
// "first", "last") or rounded ("rndf", "rnd") to cents and the remainder goes to the first or
// the last period; the interest is split with the same rule and lies on every period ("ave"),
// the first ("first") or the last ("last"). This is the computation the program previews.
//
// A plan's "count" is the number of periods executed (those executed elsewhere before the plan
// was saved, then those booked here), so the next period to book is period number "count":
// every period is booked at most once. A plan ends (status -1) when all its periods are done;
// "money" and "fee" are what is still to pay.
namespace Installments {
inline constexpr int kRunning = 1;
inline constexpr int kFinished = -1;
inline constexpr int kError = -3;
// The platform mark of the bills a plan books.
inline constexpr int kPlatform = 121;

// Whether the route lists what due periods change (bills, accounts, plans).
bool listsUserData(const QString &route);
// Whether the user has a running plan (whose periods bookDue looks at): a read that needs no
// write lock, before bookDue, which books what is due under it.
bool mayBeDue(ApiCall &call, const QString &userId);

// The principal and the interest of period index (0-based) of a plan, in cents.
struct Period
{
    qint64 principalCents = 0;
    qint64 feeCents = 0;
};
Period period(qint64 totalMoneyCents, qint64 totalFeeCents, int totalCount, const QString &lefttype,
              const QString &feetype, int index);
// The booking moment of period index of a plan that starts at startSec.
QDateTime periodTime(qint64 startSec, int index, const QTimeZone &zone);
// Whole cents of an amount (half away from zero).
qint64 cents(double amount);

// Books the due periods of the user's running plans; the ids of the bills booked.
QList<qint64> bookDue(ApiCall &call, const QString &userId);
// Books the due periods of one plan; the ids of the bills booked.
QList<qint64> bookPlan(ApiCall &call, qint64 planId);

// The client's `Installment` form of a stored plan.
QJsonObject toJson(const QJsonObject &row);
} // namespace Installments
