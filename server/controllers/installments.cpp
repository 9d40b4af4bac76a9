/*
 * Turns a stored plan into bills: it shares principal and interest over the periods in whole
 * cents, dates each period, inserts a bill for those that have come due and brings the plan's row
 * up to date. bookDue hands the user's running plans one by one to bookPlan, which books from the
 * stored count up to today through bookPeriod. The booked shares and the amount still to pay come
 * from the same period calculation, so they add up to the totals. No transaction is begun here:
 * bills, balances and the new count belong in one held by the caller, or a stop in between could
 * leave a period booked but not counted.
 */
#include "controllers/installments.h"

#include "base/api_call.h"
#include "base/ids.h"
#include "base/json_in.h"
#include "controllers/balances.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPair>

#include <cmath>

namespace {
// Null, text that is no JSON and JSON that is no object all give an empty object, so readers fall
// back to their defaults.
QJsonObject parsed(const QJsonValue &text)
{
    return text.isString() ? QJsonDocument::fromJson(text.toString().toUtf8()).object() : QJsonObject();
}

// The split [a, b] of an amount in cents over count periods (see the header).
QPair<qint64, qint64> split(qint64 total, int count, const QString &rule)
{
    if (count < 1)
        return {0, 0};
    const qint64 cut = total / count;
    // An even division leaves no remainder to place, so the rule is not looked at. A single period
    // also ends here, with the whole amount on both sides.
    if (total % count == 0)
        return {cut, cut};
    // 200.00 over 3 periods: cut is 6666 and cutRest 6668, while rounded is 6667 and roundedRest
    // 6666. "first" thus gives [6668, 6666] and "rndf" [6666, 6667].
    const qint64 cutRest = total - cut * (count - 1);
    // Rounded to the nearest cent, halves away from zero.
    const qint64 rounded = total >= 0 ? (2 * total + count) / (2 * count) : -((-2 * total + count) / (2 * count));
    const qint64 roundedRest = total - rounded * (count - 1);
    if (rule == u"first")
        return {cutRest, cut};
    if (rule == u"last")
        return {cut, cutRest};
    // Rounding up can overshoot a small amount: 5 cents over 9 periods round to 1 each, which
    // leaves 5 - 8 = -3 for the remaining period. The cut shares are used then, 5 cents once and 0
    // otherwise.
    if (rule == u"rndf")
        return roundedRest >= 0 ? QPair<qint64, qint64>{roundedRest, rounded} : QPair<qint64, qint64>{cutRest, cut};
    if (rule == u"rnd")
        return roundedRest >= 0 ? QPair<qint64, qint64>{rounded, roundedRest} : QPair<qint64, qint64>{cut, cutRest};
    return {0, 0};
}

// Tells how to read the pair from split: under these rules the first value is for period 0 and the
// second for all others.
bool remainderFirst(const QString &rule)
{
    return rule == u"first" || rule == u"rndf";
}

// Here the first value of the pair is for all periods but the last, and the second for the last.
bool remainderLast(const QString &rule)
{
    return rule == u"last" || rule == u"rnd";
}

// Books period `index` of the plan: a spending bill of the card with its effect on the balance.
qint64 bookPeriod(ApiCall &call, const QJsonObject &plan, const QJsonObject &data, int index)
{
    const JsonIn d(data);
    const qint64 totalMoney = Installments::cents(plan.value(QStringLiteral("totalmoney")).toDouble());
    const qint64 totalFee = Installments::cents(plan.value(QStringLiteral("totalfee")).toDouble());
    // Computed from the plan's totals, not from what is left, so a period's share does not depend
    // on when it is booked.
    const Installments::Period p = Installments::period(
        totalMoney, totalFee, plan.value(QStringLiteral("totalcount")).toInt(),
        d.text(QStringLiteral("lefttype"), QString()), d.text(QStringLiteral("feetype"), QString()), index);
    const qint64 id = Ids::newRecordId(call.db(), "bills", "id", call.nowMs());
    // The bill is dated to its period even when booked late; createtime tells when it was really
    // written.
    const qint64 time =
        Installments::periodTime(plan.value(QStringLiteral("starttime")).toInteger(), index, call.context().zone())
            .toSecsSinceEpoch();
    QJsonObject extra;
    const qint64 flag = d.integer(QStringLiteral("billflag"), 0);
    // A zero flag is left out, so that extra stays empty and is stored as NULL.
    if (flag != 0)
        extra.insert(QStringLiteral("flag"), flag);
    const std::optional<QJsonArray> images = d.array(QStringLiteral("images"));
    const std::optional<QString> remark = d.text(QStringLiteral("remark"));
    // Principal and interest go into one amount. Type 0 is spending, the type the controller
    // demands of the category.
    call.db().exec(
        QStringLiteral("INSERT INTO bills (id, userid, bookid, type, remark, money, cateid, time, createtime, "
                       "updatetime, assetid, extra, packid, platform, images, changed_ms) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {id, plan.value(QStringLiteral("userid")).toString(), plan.value(QStringLiteral("bookid")).toInteger(), 0,
         remark && !remark->isEmpty() ? QVariant(*remark) : QVariant(), double(p.principalCents + p.feeCents) / 100.0,
         d.integer(QStringLiteral("cateid"), 0), time, call.nowSec(), call.nowSec(),
         plan.value(QStringLiteral("assetid")).toInteger(),
         extra.isEmpty() ? QVariant() : QVariant(Json::compact(extra)),
         plan.value(QStringLiteral("packid")).toInteger(), Installments::kPlatform,
         images && !images->isEmpty() ? QVariant(Json::compact(*images)) : QVariant(), call.nowMs()});
    // The balance is changed from the bill as stored, read back after the insert.
    if (const std::optional<QJsonObject> bill = call.db().row(QStringLiteral("SELECT * FROM bills WHERE id=?"), {id}))
        Balances::apply(call, *bill, +1);
    return id;
}
} // namespace

qint64 Installments::cents(double amount)
{
    // Multiplying can land just below the cent: 1.15 * 100 gives 114.999..., which truncation
    // would make 114 and rounding makes 115. llround has no defined result for infinity or NaN,
    // hence the 0.
    return std::isfinite(amount) ? qint64(std::llround(amount * 100.0)) : 0;
}

Installments::Period Installments::period(qint64 totalMoneyCents, qint64 totalFeeCents, int totalCount,
                                          const QString &lefttype, const QString &feetype, int index)
{
    // The interest is split even when feetype puts it on one period; the shares are then replaced
    // further down.
    const auto [m1, m2] = split(totalMoneyCents, totalCount, lefttype);
    const auto [f1, f2] = split(totalFeeCents, totalCount, lefttype);
    // In a plan of one period both are true.
    const bool first = index == 0;
    const bool last = index + 1 == totalCount;
    Period p;
    if (remainderFirst(lefttype)) {
        p.principalCents = first ? m1 : m2;
        p.feeCents = feetype == u"ave" ? (first ? f1 : f2) : 0;
    } else if (remainderLast(lefttype)) {
        p.principalCents = last ? m2 : m1;
        p.feeCents = feetype == u"ave" ? (last ? f2 : f1) : 0;
    } else {
        // An unknown rule gives zero principal and interest, whatever the feetype.
        return p;
    }
    // The whole interest goes on one period here: 12.00 with "last" over 3 periods is 0, 0 and
    // 1200 cents.
    if (feetype == u"first")
        p.feeCents = first ? totalFeeCents : 0;
    else if (feetype == u"last")
        p.feeCents = last ? totalFeeCents : 0;
    return p;
}

QDateTime Installments::periodTime(qint64 startSec, int index, const QTimeZone &zone)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(startSec, zone);
    if (index <= 0)
        return start;
    const QDate first = start.date();
    // Months are counted from the start, not from the previous period, so a short month does not
    // pull later ones down: a start on 31 January gives the last day of February, then 31 March.
    const QDate month = QDate(first.year(), first.month(), 1).addMonths(index);
    return QDateTime(QDate(month.year(), month.month(), qMin(first.day(), month.daysInMonth())), QTime(0, 0), zone);
}

bool Installments::listsUserData(const QString &route)
{
    // A new route that shows bills, balances or plans belongs here, or it may show them without
    // the periods that came due.
    return route.startsWith(QLatin1String("bill/list")) || route == u"bill/syncall" ||
           route.startsWith(QLatin1String("asset/list")) || route == u"installment/list";
}

bool Installments::mayBeDue(ApiCall &call, const QString &userId)
{
    // Dates are not looked at, so this is also true when no period is due yet.
    return call.db().exists(QStringLiteral("SELECT 1 FROM installments WHERE userid=? AND status=? LIMIT 1"),
                            {userId, kRunning});
}

QList<qint64> Installments::bookDue(ApiCall &call, const QString &userId)
{
    QList<qint64> booked;
    for (const QJsonObject &row :
         call.db().rows(QStringLiteral("SELECT id FROM installments WHERE userid=? AND status=?"), {userId, kRunning}))
        booked += bookPlan(call, row.value(QStringLiteral("id")).toInteger());
    return booked;
}

QList<qint64> Installments::bookPlan(ApiCall &call, qint64 planId)
{
    QList<qint64> booked;
    const std::optional<QJsonObject> plan =
        call.db().row(QStringLiteral("SELECT * FROM installments WHERE id=?"), {planId});
    // A plan that is gone, finished or in the error state is left untouched.
    if (!plan || plan->value(QStringLiteral("status")).toInt() != kRunning)
        return booked;
    const QJsonObject data = parsed(plan->value(QStringLiteral("data")));
    const int totalCount = plan->value(QStringLiteral("totalcount")).toInt();
    const qint64 start = plan->value(QStringLiteral("starttime")).toInteger();
    const QDate today = QDateTime::fromMSecsSinceEpoch(call.nowMs(), call.context().zone()).date();
    int count = plan->value(QStringLiteral("count")).toInt();
    // Whole days are compared, so a first period set for this evening is already booked in the
    // morning. With a start on 15 January, 3 periods, count 0 and today 20 February, periods 0 and
    // 1 are booked and the loop stops at 15 March with count 2.
    while (count < totalCount && periodTime(start, count, call.context().zone()).date() <= today) {
        booked << bookPeriod(call, *plan, data, count);
        ++count;
    }

    // What is still to pay: the periods from "count" on.
    const JsonIn d(data);
    const QString lefttype = d.text(QStringLiteral("lefttype"), QString());
    const QString feetype = d.text(QStringLiteral("feetype"), QString());
    const qint64 totalMoney = cents(plan->value(QStringLiteral("totalmoney")).toDouble());
    const qint64 totalFee = cents(plan->value(QStringLiteral("totalfee")).toDouble());
    qint64 leftMoney = totalMoney;
    qint64 leftFee = totalFee;
    // Starts again from the totals, so periods executed before the plan was saved are taken off
    // too. 100.00 over 3 with "last" and count 2 leaves 10000 - 2 * 3333 = 3334 cents, exactly the
    // last share.
    for (int i = 0; i < count && i < totalCount; ++i) {
        const Period p = period(totalMoney, totalFee, totalCount, lefttype, feetype, i);
        leftMoney -= p.principalCents;
        leftFee -= p.feeCents;
    }
    // A finished plan no longer matches the queries of mayBeDue and bookDue.
    const int status = count >= totalCount ? kFinished : kRunning;
    // Runs even when nothing was booked, since a newly saved plan may need its money and fee
    // corrected. updatetime moves only if a bill was booked or the plan has finished.
    call.db().exec(
        QStringLiteral("UPDATE installments SET count=?, money=?, fee=?, status=?, updatetime=? WHERE id=?"),
        {count, double(leftMoney) / 100.0, double(leftFee) / 100.0, status,
         booked.isEmpty() && status == kRunning ? plan->value(QStringLiteral("updatetime")).toInteger() : call.nowSec(),
         planId});
    return booked;
}

QJsonObject Installments::toJson(const QJsonObject &row)
{
    QJsonObject out;
    // A column added to the table does not reach the client until it is named here.
    for (const char *key :
         {"id", "name", "userid", "assetid", "type", "starttime", "createtime", "updatetime", "totalcount", "count",
          "totalmoney", "totalfee", "money", "fee", "status", "packid", "incount"})
        out.insert(QLatin1String(key), row.value(QLatin1String(key)));
    // Stored as text, sent as an object.
    out.insert(QStringLiteral("data"), parsed(row.value(QStringLiteral("data"))));
    return out;
}
