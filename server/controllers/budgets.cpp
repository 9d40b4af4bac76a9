/*
 * Builds budget periods, fills and totals a period's budgets, and replaces them. Control starts
 * with bookRange, whose setting shapes the time range that periodOf or monthPeriod puts into a
 * Period; that Period and the book access then go to stat or replace. Both select budget rows by
 * book scope, type and typeinfo, so the typeinfo text must be written the same way everywhere. The
 * table budget_periods is shared state between them: replace marks a period there, and stat does
 * not fill a marked month from the month before.
 */
#include "controllers/budgets.h"

#include "base/api_call.h"
#include "base/ids.h"
#include "controllers/bills.h"
#include "controllers/categories.h"

#include <QHash>
#include <QSet>

namespace {
constexpr int kMonthBudget = 1;
constexpr int kYearBudget = 2;
constexpr int kWholeBook = 1;
constexpr int kCategoryBudget = 2;

// Works on the text form that monthPeriod writes: "2024,3" gives "2024,2", and "2024,1" gives
// "2023,12". The month has no leading zero, because stored() compares the text exactly.
QString previousMonth(const QString &typeinfo)
{
    const int year = typeinfo.section(u',', 0, 0).toInt();
    const int month = typeinfo.section(u',', 1, 1).toInt();
    return month > 1 ? QStringLiteral("%1,%2").arg(year).arg(month - 1) : QStringLiteral("%1,12").arg(year - 1);
}

// Sorting by flag first puts the whole-book budget (1) before the category budgets (2); budgetid
// comes last so that rows equal in all else still keep a fixed order.
QList<QJsonObject> stored(ApiCall &call, const Books::Scope &scope, int type, const QString &typeinfo)
{
    return call.db().rows(QStringLiteral("SELECT * FROM budgets WHERE ") + scope.where +
                              QStringLiteral(" AND type=? AND typeinfo=? ORDER BY flag, sort, createtime, budgetid"),
                          scope.values + QVariantList{type, typeinfo});
}

// The row carries the calling user's id in shared books too. In the default book that id is what
// makes the row findable again, since the book id alone is the same for every user.
void insertBudget(ApiCall &call, qint64 budgetid, const Books::Access &book, const Budgets::Period &period, int flag,
                  qint64 cateid, double money, int sort)
{
    call.db().exec(
        QStringLiteral("INSERT INTO budgets (budgetid, userid, bookid, type, typeinfo, flag, cateid, money, "
                       "createtime, sort) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {budgetid, call.userId(), book.bookid, period.type, period.typeinfo, flag, cateid, money, call.nowSec(), sort});
}

// The periods whose budgets were set (or taken over once) are not filled from the month before.
QVariantList periodKey(ApiCall &call, const Books::Access &book, const Budgets::Period &period)
{
    // The default book's id is the same for every user, so its key needs the user's id as well.
    // Another book's key names no user: one mark counts for all its members.
    return {book.bookid, book.isDefault() ? call.userId() : QString(), period.type, period.typeinfo};
}

bool periodWasSet(ApiCall &call, const Books::Access &book, const Budgets::Period &period)
{
    return call.db().exists(
        QStringLiteral("SELECT 1 FROM budget_periods WHERE bookid=? AND userid=? AND type=? AND typeinfo=?"),
        periodKey(call, book, period));
}

// Can be called again for a period that is already marked, as replace does on each submit; the
// conflict clause keeps the existing row.
void markPeriodSet(ApiCall &call, const Books::Access &book, const Budgets::Period &period)
{
    call.db().exec(
        QStringLiteral("INSERT INTO budget_periods (bookid, userid, type, typeinfo) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT DO NOTHING"),
        periodKey(call, book, period));
}
} // namespace

Budgets::Period Budgets::periodOf(ApiCall &call, const JsonIn &flts, const QString &bookRange)
{
    const std::optional<Periods::DateFilter> filter = Periods::dateFilter(flts);
    // A filter that can't be read and one for some other span, such as a free date range, end in
    // the same error, so the code below handles just two cases.
    if (!filter || (!filter->isMonth() && !filter->isYear()))
        throw ApiError::badInput(QStringLiteral("预算只能按月或按年设置"));
    if (filter->isMonth())
        return monthPeriod(call, filter->year, filter->month, bookRange);
    // A year's typeinfo is the bare number, such as "2024", with no comma; previousMonth must not
    // be given it.
    return {kYearBudget, QString::number(filter->year), Periods::range(*filter, bookRange, Periods::utcOffset(call))};
}

Budgets::Period Budgets::monthPeriod(ApiCall &call, int year, int month, const QString &bookRange)
{
    return {kMonthBudget, QStringLiteral("%1,%2").arg(year).arg(month),
            Periods::monthRange(year, month, Periods::startDay(bookRange), Periods::utcOffset(call))};
}

QString Budgets::bookRange(ApiCall &call, const Books::Access &book)
{
    // A range sent with the call wins over the stored one and is used for this call without being
    // saved here.
    const QString sent = call.text(QStringLiteral("range"));
    if (!sent.isEmpty())
        return sent;
    const QString config = Books::row(call, book.bookid, book.ownerId).value(QStringLiteral("config")).toString();
    // An empty config is answered before parsing, so a book without settings yields an empty range
    // and no parse error.
    return config.isEmpty()
               ? QString()
               : Json::parseObject(config, QStringLiteral("config")).value(QStringLiteral("range")).toString();
}

// Reads the budgets, then the period's bills, and joins the two in memory. It can also write: the
// first look at an unset month stores copies of the budgets of the month before.
QJsonObject Budgets::stat(ApiCall &call, const Books::Access &book, const Period &period)
{
    const Books::Scope scope = Books::scope(book, call.userId());
    QList<QJsonObject> budgets = stored(call, scope, period.type, period.typeinfo);
    // Only months are filled, and only when they have neither rows nor a mark. The search goes
    // back a single month: if February has no rows, opening March copies nothing, even when
    // January has budgets. Copies get new ids and are numbered from 0 in the order read.
    if (budgets.isEmpty() && period.type == kMonthBudget && !periodWasSet(call, book, period)) {
        int sort = 0;
        for (const QJsonObject &previous : stored(call, scope, period.type, previousMonth(period.typeinfo)))
            insertBudget(call, Ids::newRecordId(call.db(), "budgets", "budgetid", call.nowMs()), book, period,
                         previous.value(QStringLiteral("flag")).toInt(),
                         previous.value(QStringLiteral("cateid")).toInteger(),
                         previous.value(QStringLiteral("money")).toDouble(), sort++);
        // Read again so that the answer holds the rows as stored, with their new ids and creation
        // times.
        budgets = stored(call, scope, period.type, period.typeinfo);
        // The mark is set only if something was copied. A month that found nothing stays open and
        // can still take budgets over once the month before has some.
        if (!budgets.isEmpty())
            markPeriodSet(call, book, period);
    }

    // Books::scope names its columns without a table, while this condition goes into a query that
    // calls the bills "b", so the same ownership rule is written out again here. Keep the two in
    // step.
    const QString billScope =
        book.isDefault() ? QStringLiteral("b.bookid=-1 AND b.userid=?") : QStringLiteral("b.bookid=?");
    const QVariant billScopeValue = book.isDefault() ? QVariant(call.userId()) : QVariant(book.bookid);
    // Both ends of the range are inclusive. The same list is returned to the client, including the
    // bills that the loop below does not count.
    const QJsonArray bills = Bills::list(call, billScope + QStringLiteral(" AND b.time>=? AND b.time<=?"),
                                         {billScopeValue, period.range.start, period.range.end});

    // Spending of the period per category (a parent counts its children) and in total; bills
    // kept out of budgets (flag bit 2) do not count.
    QHash<qint64, QPair<double, int>> byCategory;
    // In each pair the first value is the money and the second the number of bills.
    QPair<double, int> total{0.0, 0};
    QHash<qint64, qint64> parentOf;
    for (const QJsonObject &c :
         call.db().rows(QStringLiteral("SELECT id, parentid FROM categories WHERE ") + scope.where, scope.values))
        parentOf.insert(c.value(QStringLiteral("id")).toInteger(), c.value(QStringLiteral("parentid")).toInteger());
    for (const QJsonValue &value : bills) {
        const QJsonObject bill = value.toObject();
        const int type = bill.value(QStringLiteral("type")).toInt();
        if (type != Bills::kSpend && type != Bills::kInterestPaid)
            continue;
        const QJsonValue extra = bill.value(QStringLiteral("extra"));
        // Tests one bit, so flags 2 and 3 leave the bill out and flag 1 does not. A bill whose
        // "extra" is not an object is counted.
        if (extra.isObject() && (extra.toObject().value(QStringLiteral("flag")).toInt() & 2))
            continue;
        const double money = bill.value(QStringLiteral("money")).toDouble();
        const qint64 cateid = bill.value(QStringLiteral("cateid")).toInteger();
        total.first += money;
        total.second += 1;
        byCategory[cateid].first += money;
        byCategory[cateid].second += 1;
        // A bill of 30 in category 12 under parent 5 adds 30 to both 12 and 5, but only once to
        // the total. First-level and unknown categories give -1 and stop here; one step up is
        // enough for a tree of two levels.
        const qint64 parent = parentOf.value(cateid, -1);
        if (parent > 0) {
            byCategory[parent].first += money;
            byCategory[parent].second += 1;
        }
    }

    QJsonArray list;
    for (const QJsonObject &budget : budgets) {
        const int flag = budget.value(QStringLiteral("flag")).toInt();
        const qint64 cateid = budget.value(QStringLiteral("cateid")).toInteger();
        // A category without counted bills yields 0.0 and 0 from the hash's default.
        const QPair<double, int> use = flag == kWholeBook ? total : byCategory.value(cateid);
        QJsonObject json;
        for (const char *key :
             {"budgetid", "userid", "bookid", "type", "typeinfo", "flag", "cateid", "money", "createtime"})
            json.insert(QLatin1String(key), budget.value(QLatin1String(key)));
        json.insert(QStringLiteral("used"), use.first);
        json.insert(QStringLiteral("count"), use.second);
        if (flag == kCategoryBudget) {
            // When the category row is gone the budget is still listed, just without "category".
            if (const std::optional<QJsonObject> category =
                    call.db().row(QStringLiteral("SELECT * FROM categories WHERE id=?"), {cateid}))
                json.insert(QStringLiteral("category"), Categories::toJson(call, *category));
        }
        list.append(json);
    }
    return {{QStringLiteral("list"), list}, {QStringLiteral("bills"), bills}};
}

// Deletes the period's rows and inserts the new list in its order. The entries are checked after
// the DELETE, so keeping the old budgets on bad input depends on the call's database work being
// undone when an ApiError leaves this method.
void Budgets::replace(ApiCall &call, const Books::Access &book, const Period &period, const QJsonArray &changes)
{
    const Books::Scope scope = Books::scope(book, call.userId());
    QSet<qint64> known;
    // Collected before the DELETE, since afterwards nothing tells which ids belonged to this
    // period.
    for (const QJsonObject &old : stored(call, scope, period.type, period.typeinfo))
        known.insert(old.value(QStringLiteral("budgetid")).toInteger());
    call.db().exec(QStringLiteral("DELETE FROM budgets WHERE ") + scope.where +
                       QStringLiteral(" AND type=? AND typeinfo=?"),
                   scope.values + QVariantList{period.type, period.typeinfo});
    bool hasWholeBook = false;
    QSet<qint64> categories;
    int sort = 0;
    for (const QJsonValue &value : changes) {
        if (!value.isObject())
            throw ApiError::badInput(QStringLiteral("参数 changelist 无效"));
        const JsonIn budget(value.toObject());
        const qint64 flag = budget.integer(QStringLiteral("flag"), 0);
        // A missing amount becomes -1 and is refused by the next check, while 0 is a valid budget.
        // A missing flag becomes 0 and ends in the last branch as bad input.
        const double money = budget.number(QStringLiteral("money"), -1);
        if (money < 0 || money > 1e12)
            throw ApiError::badInput(QStringLiteral("预算额度无效"));
        qint64 cateid = 0;
        if (flag == kWholeBook) {
            if (hasWholeBook)
                throw ApiError::badInput(QStringLiteral("只能有一个总预算"));
            hasWholeBook = true;
        } else if (flag == kCategoryBudget) {
            cateid = budget.integer(QStringLiteral("cateid"), 0);
            // The category must lie in this book, be a spending one (type 0) and not have appeared
            // earlier in the list.
            if (categories.contains(cateid) ||
                !call.db().exists(QStringLiteral("SELECT 1 FROM categories WHERE ") + scope.where +
                                      QStringLiteral(" AND id=? AND type=0"),
                                  scope.values + QVariantList{cateid}))
                throw ApiError::badInput(QStringLiteral("预算的分类无效"));
            categories.insert(cateid);
        } else {
            throw ApiError::badInput(QStringLiteral("参数 changelist 无效"));
        }
        const qint64 given = budget.integer(QStringLiteral("budgetid"), 0);
        // A sent id is kept only if it belonged to this period; any other gets a fresh id, so a
        // client can't take over the id of another book's budget.
        const qint64 id =
            known.contains(given) ? given : Ids::newRecordId(call.db(), "budgets", "budgetid", call.nowMs());
        // Each old id can be used once. If two entries send the same budgetid, the first keeps it
        // and the second gets a new one.
        known.remove(id);
        insertBudget(call, id, book, period, int(flag), cateid, money, sort++);
    }
    // Marked even for an empty list: a month whose budgets were all removed then stays empty
    // instead of being refilled by stat.
    markPeriodSet(call, book, period);
}
