// stat/full2: the statistics of a period over the stored bills of the chosen books (and members),
// computed the way the client computes them on the device, with the period's bills.

#include "controllers/bill_queries.h"
#include "controllers/bills.h"
#include "controllers/categories.h"
#include "controllers/controllers.h"
#include "controllers/periods.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace BillQueries;

namespace {

// Amounts of one row (day, month, category, member).
struct Row
{
    // The order of the members matters: full() fills the average row by position.
    double spend = 0, income = 0, baoxiaoincome = 0, transfee = 0;
    int count = 0;
    QJsonObject toJson() const
    {
        return {{QStringLiteral("spend"), spend},
                {QStringLiteral("income"), income},
                {QStringLiteral("baoxiaoincome"), baoxiaoincome},
                {QStringLiteral("transfee"), transfee},
                {QStringLiteral("count"), count}};
    }
};

// A bill's money in the base currency: the base amount it carries for that currency, else its money.
double moneyInBase(const QJsonObject &bill, const QJsonObject &extra, const QString &baseCurrency)
{
    // Money 100 with bs "CNY" and bv 720 counts as 720 when the base is CNY, and as 100 when it is
    // another currency. A bv of 0 or less is ignored.
    const QJsonObject curr = extra.value(QStringLiteral("curr")).toObject();
    if (curr.value(QStringLiteral("bs")).toString() == baseCurrency && curr.value(QStringLiteral("bv")).toDouble() > 0)
        return curr.value(QStringLiteral("bv")).toDouble();
    return bill.value(QStringLiteral("money")).toDouble();
}

// Adds two forms of refund: a single refundv, taken when it is positive and has a refundid, and
// the values of the refund map. A refundv of 20 and a map holding 10 give 30.
double refunds(const QJsonObject &extra)
{
    double total = 0;
    if (extra.value(QStringLiteral("refundid")).toInteger() > 0 && extra.value(QStringLiteral("refundv")).toDouble() > 0)
        total += extra.value(QStringLiteral("refundv")).toDouble();
    const QJsonObject map = extra.value(QStringLiteral("refund")).toObject();
    for (auto it = map.begin(); it != map.end(); ++it)
        total += it.value().toDouble();
    return total;
}

// Must be given the same offset as Periods::range; otherwise bills near midnight would fall on
// days outside the period.
QDate localDate(qint64 seconds, std::optional<int> offset)
{
    return offset ? QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, *offset).date()
                  : QDateTime::fromSecsSinceEpoch(seconds).date();
}

// Sums bills by first-level category with their second-level categories below. The hashes have no
// order, so order and childOrder keep the ids as first met. A row in rows includes its children's
// amounts, while self holds what was booked on the first-level category directly. parentOf must be
// set before add meets a child category.
struct CateRows
{
    QList<qint64> order;
    QHash<qint64, Row> rows;
    QHash<qint64, QJsonValue> categories;
    QHash<qint64, QList<qint64>> childOrder;
    QHash<qint64, QHash<qint64, Row>> children;
    QHash<qint64, QJsonValue> childCategories;
    QHash<qint64, double> self;
    // The stored first-level category of an id, or a stand-in named by the id.
    std::function<QJsonValue(qint64, bool)> parentOf;

    void add(const QJsonObject &bill, double amount, bool spending)
    {
        const QJsonValue category = bill.value(QStringLiteral("category"));
        // A bill without a category is left out, so the rows can add up to less than the total.
        if (!category.isObject())
            return;
        const QJsonObject c = category.toObject();
        const qint64 id = c.value(QStringLiteral("id")).toInteger();
        const qint64 parent = c.value(QStringLiteral("parentid")).toInteger();
        const bool child = c.value(QStringLiteral("level")).toInt() == 2 && parent > 0;
        const qint64 top = child ? parent : id;
        if (!rows.contains(top)) {
            order << top;
            // The bill carries its own category, so a parent first met through a child has to be
            // looked up. That happens once for each parent, as later bills find the row.
            categories.insert(top, child ? parentOf(parent, spending) : category);
        }
        // Nothing more is inserted into rows in this call, so the reference stays valid while the
        // child hashes grow.
        Row &row = rows[top];
        (spending ? row.spend : row.income) += amount;
        row.count += 1;
        if (child) {
            // The test comes before children[top][id] creates the entry, so a child enters
            // childOrder once.
            if (!children[top].contains(id)) {
                childOrder[top] << id;
                childCategories.insert(id, category);
            }
            Row &sub = children[top][id];
            (spending ? sub.spend : sub.income) += amount;
            sub.count += 1;
        } else {
            // With 30 booked on the parent and 20 on a child, the parent's row has 50 and a count
            // of 2, self has 30 and the child's row 20.
            self[top] += amount;
        }
    }

    QJsonArray toJson() const
    {
        QJsonArray out;
        for (const qint64 id : order) {
            QJsonObject row = rows.value(id).toJson();
            row.insert(QStringLiteral("category"), categories.value(id));
            // Gives 0 when the amounts came from children alone.
            row.insert(QStringLiteral("selfvalue"), self.value(id));
            if (childOrder.contains(id)) {
                QJsonArray subs;
                for (const qint64 sub : childOrder.value(id)) {
                    QJsonObject s = children.value(id).value(sub).toJson();
                    s.insert(QStringLiteral("category"), childCategories.value(sub));
                    subs << s;
                }
                row.insert(QStringLiteral("sublist"), subs);
            }
            out << row;
        }
        return out;
    }
};

} // namespace

ApiReply StatController::full(ApiCall &call)
{
    const JsonIn flts = filtersOf(call);
    const QList<Books::Access> books = booksOf(call, flts);
    Query query;
    addBooks(query, books, call.userId());
    const std::optional<Periods::DateFilter> date = Periods::dateFilter(flts);
    const std::optional<int> offset = Periods::utcOffset(call);
    // Without a date filter no time condition is added to the query, but the open range is still
    // used for the daily averages below.
    const Periods::Range range =
        date ? Periods::range(*date, call.text(QStringLiteral("range")), offset) : Periods::Range{0, std::numeric_limits<qint64>::max()};
    if (date)
        query.add(QStringLiteral("b.time>=? AND b.time<=?"), {range.start, range.end});
    const QString memberText = flts.text(QStringLiteral("members"), QString());
    QStringList marks;
    QVariantList memberIds;
    // Empty parts are skipped, so "a,,b" gives two members and an empty text sets no restriction.
    for (const QString &id : memberText.split(u',', Qt::SkipEmptyParts)) {
        marks << QStringLiteral("?");
        memberIds << id.trimmed();
    }
    if (!marks.isEmpty())
        query.add(QStringLiteral("b.userid IN (") + marks.join(u',') + u')', memberIds);
    QString baseCurrency = call.text(QStringLiteral("basecurr"));
    if (baseCurrency.isEmpty())
        baseCurrency = QStringLiteral("CNY");

    // Everything below is computed from this list, which also goes back in the reply, so the
    // figures and the bills shown agree.
    const QJsonArray bills = Bills::list(call, query.where(), query.values);

    const bool isMonth = date && date->isMonth();
    const bool isYear = date && date->isYear();
    // Month filters get a row per day, and so do ranges with both ends set that span up to 365
    // days: 1 January to 31 December 2023 qualifies, the same span in 2024 has 366 and does not.
    // Within 365 days no "MM-dd" key can stand for two different days.
    bool dayRows = isMonth;
    if (date && !isMonth && !isYear && date->start >= 0 && date->end >= 0)
        dayRows = localDate(date->start, offset).daysTo(localDate(date->end, offset)) + 1 <= 365;

    double totalspend = 0, totalincome = 0, transfer = 0, repay = 0, fee = 0, coupon = 0, baoxiao = 0, bxIncome = 0,
           refund = 0, refundIncome = 0, flag = 0;
    int spendCount = 0, incomeCount = 0;
    QList<QString> rowOrder;
    QHash<QString, Row> periodRows;
    QHash<QString, qint64> rowTimes;
    QList<QString> memberOrder;
    QHash<QString, Row> members;
    QHash<QString, QString> memberNames;
    CateRows spendCates, incomeCates;
    const auto parentOf = [&call](qint64 id, bool spending) -> QJsonValue {
        if (const std::optional<QJsonObject> row =
                call.db().row(QStringLiteral("SELECT * FROM categories WHERE id=?"), {id}))
            return Categories::toJson(call, *row);
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), QString::number(id)},
                           {QStringLiteral("parentid"), -1},
                           {QStringLiteral("level"), 1},
                           {QStringLiteral("type"), spending ? 0 : 1}};
    };
    spendCates.parentOf = parentOf;
    incomeCates.parentOf = parentOf;
    qint64 oldest = 0;

    for (const QJsonValue &value : bills) {
        const QJsonObject bill = value.toObject();
        const QJsonObject extra = bill.value(QStringLiteral("extra")).toObject();
        const int type = bill.value(QStringLiteral("type")).toInt();
        const qint64 time = bill.value(QStringLiteral("time")).toInteger();
        // Overwritten by each bill, so it ends as the time of the last one in the list. The daily
        // average relies on the list running newest first.
        oldest = time;
        // Bit 1 of flag takes a bill out of spending and income; its amounts go to notSpend or
        // notIncome instead. Flag 3 is left out, flag 2 is counted.
        const bool counted = !(extra.value(QStringLiteral("flag")).toInt() & 1);
        const double m = moneyInBase(bill, extra, baseCurrency);
        const double f = extra.value(QStringLiteral("transfee")).toDouble();
        const QString userId = bill.value(QStringLiteral("userid")).toString();

        QString key;
        if (dayRows || isYear) {
            const QDate day = localDate(time, offset);
            key = dayRows ? day.toString(QStringLiteral("MM-dd")) : QString::number(day.month());
            // The first bill met for a key fixes the row's place and its datetime. The row appears
            // even if the bill adds nothing to it.
            if (!periodRows.contains(key)) {
                rowOrder << key;
                rowTimes.insert(key, time);
            }
            periodRows[key];
        }
        // No other key is added to periodRows before the next bill, so the pointer stays valid
        // through this pass.
        Row *row = key.isEmpty() ? nullptr : &periodRows[key];
        // Calling this also raises the member's count, so it is called at the points where a bill
        // adds an amount. No type reaches two such points, so a bill counts at most once. The name
        // is taken from the latest bill processed.
        auto member = [&]() -> Row * {
            if (userId.isEmpty())
                return nullptr;
            if (!members.contains(userId))
                memberOrder << userId;
            Row &r = members[userId];
            r.count += 1;
            memberNames.insert(userId, bill.value(QStringLiteral("username")).toString());
            return &r;
        };
        double notSpend = 0, notIncome = 0;
        switch (type) {
        case 0:
        case 10: {
            if (!counted) {
                notSpend += m;
                break;
            }
            // A bill of 100 with refunds of 30 spends 70. With refunds of 120 the extra 20 goes to
            // refundIncome, without touching the period, category or member rows. At exactly 0 it
            // adds nothing.
            const double d = m - refunds(extra);
            if (d > 0) {
                totalspend += d;
                ++spendCount;
                if (row) {
                    row->spend += d;
                    row->count += 1;
                }
                spendCates.add(bill, d, true);
                if (Row *r = member())
                    r->spend += d;
            } else if (d < 0) {
                refundIncome -= d;
                ++incomeCount;
            }
            break;
        }
        case 1:
        case 11:
            if (!counted) {
                notIncome += m;
                break;
            }
            totalincome += m;
            ++incomeCount;
            if (row) {
                row->income += m;
                row->count += 1;
            }
            incomeCates.add(bill, m, false);
            if (Row *r = member())
                r->income += m;
            break;
        case 2:
        // Transfers are neither spending nor income, and these sums take them whatever their flag;
        // only their fee reaches the rows.
        case 3:
            (type == 2 ? transfer : repay) += m;
            break;
        case 5:
            // The full amount is summed for any bill of this type, but spending or income arises
            // once baoxiaoed is 1. For 100 with baoxiaov 80, 20 is spent; with 130, 30 is gained.
            // A missing or negative baoxiaov stands for the whole amount and leaves a difference
            // of 0.
            baoxiao += m;
            if (extra.value(QStringLiteral("baoxiaoed")).toInt() == 1) {
                const double back = extra.value(QStringLiteral("baoxiaov")).toDouble(-1) >= 0
                                        ? extra.value(QStringLiteral("baoxiaov")).toDouble()
                                        : m;
                const double d = m - back;
                if (!counted) {
                    (d > 0 ? notSpend : notIncome) += std::abs(d);
                } else if (d > 0) {
                    totalspend += d;
                    if (row)
                        row->spend += d;
                    spendCates.add(bill, d, true);
                    if (Row *r = member())
                    r->spend += d;
                } else if (d < 0) {
                    bxIncome -= d;
                    if (row)
                        row->baoxiaoincome -= d;
                    if (Row *r = member())
                        r->baoxiaoincome -= d;
                }
            }
            break;
        case 20:
            refund += m;
            break;
        default:
            break;
        }
        // The sign decides what transfee means: above zero it is a fee, below zero a discount, so
        // -5 adds 5 to coupon. Fees of counted bills enter the total for every type, but period
        // and member rows show them for types 2 and 3. Bills that are not counted send theirs to
        // notSpend or notIncome.
        if (f > 0 && counted) {
            fee += f;
            if (type == 2 || type == 3) {
                if (row)
                    row->transfee += f;
                if (Row *r = member())
                    r->transfee += f;
            }
        } else if (f > 0) {
            notSpend += f;
        } else if (f < 0) {
            (counted ? coupon : notIncome) += -f;
        }
        // The net of what was kept out of the totals: an uncounted expense of 40 lowers it by 40,
        // an uncounted income raises it.
        flag += notIncome - notSpend;
    }

    // The three averages start at 0 so that the reply has them even when the steps below set none.
    QJsonObject data{{QStringLiteral("totalspend"), totalspend},
                     {QStringLiteral("totalincome"), totalincome},
                     {QStringLiteral("spendcount"), spendCount},
                     {QStringLiteral("incomecount"), incomeCount},
                     {QStringLiteral("totaltransfer"), transfer},
                     {QStringLiteral("totalcredithuankuan"), repay},
                     {QStringLiteral("totaltransfee"), fee},
                     {QStringLiteral("totalcoupon"), coupon},
                     {QStringLiteral("totalbaoxiao"), baoxiao},
                     {QStringLiteral("totalbaoxiaoincome"), bxIncome},
                     {QStringLiteral("totalrefund"), refund},
                     {QStringLiteral("refundincome"), refundIncome},
                     {QStringLiteral("totalflag"), flag},
                     {QStringLiteral("dayaveragespend"), 0},
                     {QStringLiteral("dayaverageincome"), 0},
                     {QStringLiteral("monthaveragespend"), 0}};
    QJsonArray rows;
    for (const QString &key : rowOrder) {
        QJsonObject r = periodRows.value(key).toJson();
        // Day rows carry the "MM-dd" key and the time of the first bill met; month rows carry a
        // title such as "3月" and the number 3.
        if (dayRows) {
            r.insert(QStringLiteral("date"), key);
            r.insert(QStringLiteral("datetime"), rowTimes.value(key));
        } else {
            r.insert(QStringLiteral("title"), QString(key + QStringLiteral("月")));
            r.insert(QStringLiteral("monthint"), key.toInt());
        }
        rows << r;
    }
    if (dayRows)
        data.insert(QStringLiteral("daybills"), rows);
    // Averages of spending include fees, while totalspend itself does not.
    const double spendSide = totalspend + fee;
    if (isYear && !rows.isEmpty()) {
        // n is the number of months with bills, not 12: spending of 900 in three months averages
        // 300. It is taken before the average row is appended, so that row does not count. The
        // average count is an integer division, so 10 bills in three months give 3.
        const int n = int(rows.size());
        Row avg{totalspend / n, totalincome / n, bxIncome / n, fee / n, (spendCount + incomeCount) / n};
        QJsonObject a = avg.toJson();
        a.insert(QStringLiteral("title"), QStringLiteral("平均"));
        a.insert(QStringLiteral("isaverage"), true);
        rows << a;
        data.insert(QStringLiteral("monthbills"), rows);
        data.insert(QStringLiteral("monthaveragespend"), spendSide / n);
    } else if (!isYear) {
        const QDate today = localDate(QDateTime::currentSecsSinceEpoch(), offset);
        // An open start is replaced by the day of the oldest bill; with no bills either, the date
        // stays invalid and the averages stay 0.
        const QDate first = range.start > 0 ? localDate(range.start, offset)
                                            : (bills.isEmpty() ? QDate() : localDate(oldest, offset));
        // Days still to come are left out: a current month seen on its tenth day is divided by 10,
        // a past May by 31. The open end is replaced by today before any conversion, since the
        // largest second is no usable date.
        const QDate last = std::min(today, range.end == std::numeric_limits<qint64>::max() ? today
                                                                                          : localDate(range.end, offset));
        const qint64 days = first.isValid() ? first.daysTo(last) + 1 : 0;
        // A period that begins after today gives 0 or less, and this test then keeps the division
        // from running.
        if (days > 0) {
            data.insert(QStringLiteral("dayaveragespend"), spendSide / double(days));
            data.insert(QStringLiteral("dayaverageincome"), (totalincome + bxIncome + refundIncome) / double(days));
        }
    }
    data.insert(QStringLiteral("catebills"), spendCates.toJson());
    data.insert(QStringLiteral("incatebills"), incomeCates.toJson());
    QJsonArray memberRows;
    // Members come in the order in which their first contributing bill was met; those whose bills
    // added nothing have no row.
    for (const QString &id : memberOrder) {
        QJsonObject r = members.value(id).toJson();
        r.insert(QStringLiteral("userid"), id);
        r.insert(QStringLiteral("name"), memberNames.value(id));
        memberRows << r;
    }
    data.insert(QStringLiteral("memberdata"), memberRows);
    data.insert(QStringLiteral("billlist"), bills);
    return ApiReply::ok(data);
}
