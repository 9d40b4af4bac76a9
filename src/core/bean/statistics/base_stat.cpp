/*
 * Reads the rows of a period's statistics and computes values from their amounts. Each kind of row
 * passes its reader to the shared readAmounts first, then reads its own keys with the same reader,
 * so one finish covers both. Absent amounts stay absent in the row and turn into 0 only when a
 * value is computed.
 */
#include "core/bean/statistics/base_stat.h"

#include "core/bean/book_member.h"

double BaseStat::getValue(int billType) const
{
    if (billType == 0)
        return spendValue();
    if (billType == 1)
        return incomeValue();
    // Spend 20 with income 50 gives 20; spend and fees of 0 with income 50 give 50.
    const double out = spendValue();
    return out > 0 ? out : incomeValue();
}

double BaseStat::getJieYu() const
{
    // The difference is not rounded: 0.3 less 0.1 comes out slightly below 0.2.
    return incomeValue() - spendValue();
}

void BaseStat::readAmounts(JsonReader &r)
{
    spend = r.amount(QStringLiteral("spend"));
    income = r.amount(QStringLiteral("income"));
    baoxiaoincome = r.amount(QStringLiteral("baoxiaoincome"));
    transfee = r.amount(QStringLiteral("transfee"));
    count = r.int32(QStringLiteral("count")).value_or(0);
    r.amount(QStringLiteral("refundincome"));
    r.amount(QStringLiteral("coupon"));
}

std::optional<DayStat> DayStat::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "DayStat");
    DayStat s;
    s.readAmounts(r);
    s.date = r.text(QStringLiteral("date"));
    s.datetime = r.int64(QStringLiteral("datetime"));
    return r.finish(std::move(s), error);
}

std::optional<MonthStat> MonthStat::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "MonthStat");
    MonthStat s;
    s.readAmounts(r);
    s.title = r.text(QStringLiteral("title"));
    s.monthint = r.int32(QStringLiteral("monthint"));
    s.isaverage = r.boolean(QStringLiteral("isaverage")).value_or(false);
    return r.finish(std::move(s), error);
}

QString MonthStat::toString() const
{
    // An absent amount is logged as null, which keeps it apart from a real 0.
    const auto number = [](const std::optional<double> &v) { return v ? QString::number(*v) : QStringLiteral("null"); };
    return QStringLiteral("month=") + (monthint ? QString::number(*monthint) : QStringLiteral("null")) +
           QStringLiteral(" spend=") + number(spend) + QStringLiteral(";income=") + number(income);
}

std::optional<MemberStat> MemberStat::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "MemberStat");
    MemberStat s;
    s.readAmounts(r);
    s.userid = r.text(QStringLiteral("userid"));
    s.name = r.text(QStringLiteral("name"));
    r.record<BookMember>(QStringLiteral("user")); // checked, not kept
    return r.finish(std::move(s), error);
}

std::optional<CategoryStat> CategoryStat::fromJson(const QJsonObject &map, ReadError *error)
{
    return read(map, error, true);
}

std::optional<CategoryStat> CategoryStat::read(const QJsonObject &map, ReadError *error, bool withChildren)
{
    JsonReader r(map, "CategoryStat");
    CategoryStat s;
    s.readAmounts(r);
    s.category = r.record<Category>(QStringLiteral("category"));
    // For a child withChildren is false, so its own "sublist" is passed over and the recursion
    // ends there.
    if (withChildren && !r.isNone(QStringLiteral("sublist"))) {
        // Calling fromJson here would pass true again and let children read further levels.
        const auto readChild = [](const QJsonObject &child, ReadError *e) { return read(child, e, false); };
        s.sublist = r.recordList<CategoryStat>(QStringLiteral("sublist"), readChild);
    }
    s.selfvalue = r.amount(QStringLiteral("selfvalue"));
    return r.finish(std::move(s), error);
}

// A row without a category counts as income. This method hides the base's getValue and is not
// virtual, so a call through a BaseStat reference uses the base's rule instead.
double CategoryStat::getValue() const
{
    return isSpend() ? spendValue() : incomeValue();
}
