/*
 * Computes installment previews in steps: amounts are split in whole cents, the shares are laid
 * over monthly dates, and each period becomes one bill. Principal and interest are split
 * separately, and each period then picks one of the two values by its index, so the order within a
 * pair matters throughout. The next execution date uses the same month-end clamping as the planned
 * bills. No state is kept between calls.
 */
#include "core/installment/installment_utils.h"

#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal.h"

#include <cmath>

namespace {

// A day of a month: the day, or the month's last day when the month is shorter. A month
// beyond 12 carries into the next year.
QDate clampedDay(int year, int month, int day)
{
    // The month is made zero-based first so that December does not carry: month 13 of 2025 becomes
    // January 2026, while month 12 stays in its year. The month must be at least 1.
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    return QDate(year, month, qMin(day, getLastDateOfMonth(year, month)));
}

double fromCents(qint64 cents)
{
    return double(cents) / 100.0;
}

bool isFirstRule(const QString &lefttype)
{
    return lefttype == QLatin1String("first") || lefttype == QLatin1String("rndf");
}

bool isLastRule(const QString &lefttype)
{
    return lefttype == QLatin1String("last") || lefttype == QLatin1String("rnd");
}

} // namespace

QList<double> getInstallmentLeftValue(double total, int count, const QString &lefttype)
{
    // A count of 0 would divide by zero below, and llround has no defined result for an infinite
    // or NaN total.
    if (count < 1 || !std::isfinite(total))
        return {0.0, 0.0};
    // Whole cents: the amount as the form shows it.
    const qint64 totalCents = std::llround(total * 100.0);
    const qint64 n = count;
    const qint64 sign = totalCents < 0 ? -1 : 1;
    const qint64 magnitude = totalCents * sign;
    // The share cut toward zero, and rounded half away from zero.
    const qint64 cut = sign * (magnitude / n);
    // Adding n before dividing by 2n rounds to the nearest cent in integers: 200 cents over 3
    // gives (400 + 3) / 6 = 67, where the cut share is 66.
    const qint64 rounded = sign * ((2 * magnitude + n) / (2 * n));
    if (magnitude % n == 0)
        return {fromCents(cut), fromCents(cut)};
    // The odd period takes what the other n - 1 leave, so the periods add up to the total: for 200
    // cents over 3 the cut rest is 68 and the rounded rest 66.
    const qint64 cutRest = totalCents - cut * (n - 1);
    const qint64 roundedRest = totalCents - rounded * (n - 1);
    if (lefttype == QLatin1String("first"))
        return {fromCents(cutRest), fromCents(cut)};
    if (lefttype == QLatin1String("last"))
        return {fromCents(cut), fromCents(cutRest)};
    // With 5 cents over 10 periods the rounded share is 1 and the rest 5 - 9 = -4, so the cut
    // share 0 with a rest of 5 is used instead.
    if (lefttype == QLatin1String("rndf"))
        return roundedRest >= 0 ? QList<double>{fromCents(roundedRest), fromCents(rounded)}
                                : QList<double>{fromCents(cutRest), fromCents(cut)};
    if (lefttype == QLatin1String("rnd"))
        return roundedRest >= 0 ? QList<double>{fromCents(rounded), fromCents(roundedRest)}
                                : QList<double>{fromCents(cut), fromCents(cutRest)};
    return {0.0, 0.0};
}

QList<Bill> generatePlanBills(const Installment &installment)
{
    const int totalCount = installment.totalCount.value_or(0);
    const int rows = qMin(totalCount, kMaxPlanBills);
    const InstallmentData data = installment.data.value_or(InstallmentData());
    const QString lefttype = data.lefttype.value_or(QString());
    const QString feetype = data.feetype.value_or(QString());
    // Split over the whole count, not the rows shown, so a plan of 200 periods previews its first
    // 120 with their real amounts.
    const QList<double> money = getInstallmentLeftValue(installment.totalMoney, totalCount, lefttype);
    const QList<double> fee = getInstallmentLeftValue(installment.totalFee, totalCount, lefttype);

    const qint64 startInSec = installment.startInSec.value_or(0);
    const QDate start = Clock::fromSeconds(startInSec).date();
    const int day = start.day();

    QList<Bill> bills;
    QDate date = start;
    for (int i = 0; i < rows; ++i) {
        qint64 time = startInSec;
        if (i > 0) {
            // Steps on from the previous date but passes the start's day each time. A plan from 31
            // January 2026 thus goes to 28 February and back to 31 March instead of staying on the
            // 28th.
            date = clampedDay(date.year(), date.month() + 1, day);
            time = Clock::toSeconds(date);
        }
        const bool first = i == 0;
        // Compared with the plan's count: when the preview is cut at 120 of 200 periods, no row
        // counts as the last.
        const bool last = i + 1 == totalCount;
        double principal = 0;
        double interest = 0;
        // Under another remainder rule both amounts stay 0, yet the bills are still listed with
        // their dates.
        if (isFirstRule(lefttype) || isLastRule(lefttype)) {
            // First-period rules: a on the first period, b after; last-period rules: b on the
            // last period of the whole plan, a before. The interest follows its own rule.
            if (isFirstRule(lefttype))
                principal = first ? money[0] : money[1];
            else
                principal = last ? money[1] : money[0];
            // An interest rule other than these three leaves the interest at 0.
            if (feetype == QLatin1String("ave"))
                interest = isFirstRule(lefttype) ? (first ? fee[0] : fee[1]) : (last ? fee[1] : fee[0]);
            else if (feetype == QLatin1String("first"))
                interest = first ? installment.totalFee : 0;
            else if (feetype == QLatin1String("last"))
                interest = last ? installment.totalFee : 0;
        }
        bills << _generatePlanBill(time, data.category, data.remark, principal, interest);
    }
    return bills;
}

Bill _generatePlanBill(qint64 timeInSec, const std::optional<Category> &category, const std::optional<QString> &remark,
                       double principal, double interest)
{
    Bill bill;
    // Only positive parts are described, whereas the bill's money adds both parts whatever their
    // sign.
    if (principal > 0 && interest > 0)
        bill.descinfo =
            QStringLiteral("本金 ") + formatMoney(principal) + QStringLiteral(" + 利息 ") + formatMoney(interest);
    else if (principal > 0)
        bill.descinfo = QStringLiteral("本金 ") + formatMoney(principal);
    else if (interest > 0)
        bill.descinfo = QStringLiteral("利息 ") + formatMoney(interest);
    bill.type = Bill::SPEND;
    bill.status = Bill::STATUS_SYNCED;
    bill.time = timeInSec;
    bill.money = Decimal::add(principal, interest);
    bill.cateid = category && category->id ? *category->id : -1;
    bill.category = category;
    bill.remark = remark;
    return bill;
}

QDateTime getInstallmentNextRepeatDate(qint64 startInSec, const QDateTime &reference)
{
    const QDate start = Clock::fromSeconds(startInSec).date();
    // Converted to the same zone as the start, so that the two calendar days can be compared.
    const QDate today = reference.toTimeZone(Clock::zone()).date();
    // A plan that starts on a later day books its first period on the start's day.
    if (today < start)
        return Clock::localDateTime(start);
    const int day = start.day();
    QDate next = clampedDay(today.year(), today.month(), day);
    // A period due today counts as past. For a start on the 31st seen on 28 February 2026, the
    // clamped day is today, so the result is 31 March.
    if (next <= today)
        next = clampedDay(today.year(), today.month() + 1, day);
    return Clock::localDateTime(next);
}
