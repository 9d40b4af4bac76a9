/*
 * Converts budgets to and from JSON, derives a budget's period from a date filter and builds
 * whole-book, category and sample budgets. The period is a pair of type and text, and
 * newFullBudget takes both from the same filter so that they agree. Category budgets get their
 * period from the caller instead, as buildDemoList does for its sample rows. Usage figures are set
 * apart from the limit, either when a category budget is built or later through setUseData.
 */
#include "core/bean/budget/user_budget.h"

#include "core/bean/budget/budget_stat.h"
#include "core/bean/current_book.h"
#include "core/bean/filter/date_filter.h"
#include "core/config/configs.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "pennora/build_settings.h"

namespace {

// The name is a function rather than a text, so each call of buildDemoList fetches it anew
// although the table itself is static and built once.
struct DemoCategory
{
    QString (*name)();
    const char *icon;
    qint64 id;
    qint64 parentId; // -1 for a first-level category
    double limit;
    double used;
    int count;
};

// The level follows from the parent id: 274 with parent 528 gets level 2, 272 with parent -1 gets
// level 1. This matches Category::isParent, which wants level 1 together with parent id -1.
Category demoCategory(const DemoCategory &demo)
{
    Category c;
    c.id = demo.id;
    c.name = demo.name();
    c.type = 0;
    c.icon = Configs::builtInAddress(QString::fromUtf8(BuildSettings::demoCategoryIconBase) + QLatin1String(demo.icon));
    c.parentid = demo.parentId;
    c.level = demo.parentId > 0 ? 2 : 1;
    return c;
}

} // namespace

UserBudget::UserBudget(qint64 bookid, int flag, double money, int type, const std::optional<QString> &typeinfo,
                       const QString &userid)
    : userid(userid), bookid(bookid), type(type), typeinfo(typeinfo), flag(flag), money(money)
{}

std::optional<UserBudget> UserBudget::fromJson(const QJsonObject &map, ReadError *error)
{
    // This return comes before the reader is created, so error is left as it was.
    if (map.isEmpty() || !map.contains(QLatin1String("budgetid")))
        return std::nullopt;
    JsonReader r(map, "UserBudget");
    UserBudget b;
    b.budgetId = r.int64(QStringLiteral("budgetid"));
    b.userid = r.text(QStringLiteral("userid"));
    b.bookid = r.int64(QStringLiteral("bookid"));
    b.type = r.int32(QStringLiteral("type"));
    b.typeinfo = r.text(QStringLiteral("typeinfo"));
    b.flag = r.int32(QStringLiteral("flag"));
    b.cateid = r.int64(QStringLiteral("cateid"));
    b.money = r.amount(QStringLiteral("money"));
    b.createtimeInSec = r.int64(QStringLiteral("createtime"));
    // The used amount and the count are plain numbers, not optionals, so a missing value has to
    // become 0 here.
    b.used = r.amount(QStringLiteral("used")).value_or(0.0);
    b.count = r.int32(QStringLiteral("count")).value_or(0);
    b.category = r.record<Category>(QStringLiteral("category"));
    return r.finish(std::move(b), error);
}

JsonMap UserBudget::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("budgetid"), budgetId);
    m.insert(QStringLiteral("userid"), userid);
    m.insert(QStringLiteral("bookid"), bookid);
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("typeinfo"), typeinfo);
    m.insert(QStringLiteral("flag"), flag);
    m.insert(QStringLiteral("cateid"), cateid);
    m.insert(QStringLiteral("money"), money);
    m.insert(QStringLiteral("createtime"), createtimeInSec);
    return m;
}

// Handles the same shapes as buildTypeInfo. A shape added to one needs a case in the other, or a
// budget would carry a type without a period text, or the reverse.
int UserBudget::buildTypeByFilter(const DateFilter &filter)
{
    switch (filter.shape()) {
    case DateFilter::Shape::Month:
        return TYPE_MONTH;
    case DateFilter::Shape::Year:
        return TYPE_YEAR;
    default:
        return -1;
    }
}

std::optional<QString> UserBudget::buildTypeInfo(const DateFilter &filter)
{
    switch (filter.shape()) {
    case DateFilter::Shape::Month:
        // The month is not padded: year 2025 and month 3 give "2025,3", not "2025,03".
        return QString::number(filter.year()) + u',' + QString::number(filter.month());
    case DateFilter::Shape::Year:
        return QString::number(filter.year());
    default:
        return std::nullopt;
    }
}

UserBudget UserBudget::newFullBudget(const DateFilter *filter, double limit)
{
    return UserBudget(CurrentBook::id(), FLAG_FULL, limit, filter ? buildTypeByFilter(*filter) : -1,
                      filter ? buildTypeInfo(*filter) : std::nullopt, CurrentUser::id());
}

UserBudget UserBudget::newCategoryBudget(const QString &userId, qint64 bookId, int type,
                                         const std::optional<QString> &typeInfo, double limit, const Category &category,
                                         double used, int count)
{
    // The test is written as "above 0", so a limit that is not a number also becomes 100.
    UserBudget b(bookId, FLAG_CATEGORY, limit > 0 ? limit : 100.0, type, typeInfo, userId);
    // Both the id and the record come from the same category, so cateid and category agree.
    b.cateid = category.id;
    b.category = category;
    b.used = used;
    b.count = count;
    return b;
}

// The bill count, period and category stay as they were.
void UserBudget::copyData(const UserBudget &other)
{
    money = other.money;
    used = other.used;
}

// Replaces the old figures instead of adding to them, so repeating a call with the same numbers
// changes nothing.
void UserBudget::setUseData(double usedAmount, int billCount)
{
    used = usedAmount;
    count = billCount;
}

BudgetStat UserBudget::buildDemoList(const DateFilter &filter)
{
    // The parent row 528 holds the sums of its three children: limits 200 + 800 + 800 = 1800, used
    // 50 + 200 + 200 = 450, bills 3 + 4 + 4 = 11. A change to a child has to be carried into the
    // parent. The last row is overspent, with 1000.35 used of 400.
    static const DemoCategory demos[] = {
        {&S::budget_demo_category_sancan, "food.svg", 272, -1, 800, 600, 12},
        {&S::budget_demo_category_gouwu, "shopping.svg", 273, -1, 2200, 180, 6},
        {&S::budget_demo_category_jiaotong, "transport.svg", 528, -1, 1800, 450, 11},
        {&S::budget_demo_category_ditie, "metro.svg", 274, 528, 200, 50, 3},
        {&S::budget_demo_category_gongjiao, "transport.svg", 275, 528, 800, 200, 4},
        {&S::budget_demo_category_chuzuche, "taxi.svg", 276, 528, 800, 200, 4},
        {&S::budget_demo_category_lvxing, "travel.svg", 277, -1, 400, 1000.35, 5},
    };
    const int type = filter.year() < 1 || filter.month() < 1 ? TYPE_YEAR : TYPE_MONTH;
    const std::optional<QString> typeInfo = buildTypeInfo(filter);
    BudgetStat stat;
    // The whole-book budget comes first and keeps a used amount of 0; the category budgets follow
    // in table order, which places the children directly after their parent.
    stat.list.append(newFullBudget(&filter, 300.0));
    for (const DemoCategory &demo : demos)
        stat.list.append(newCategoryBudget(QStringLiteral(""), -1, type, typeInfo, demo.limit, demoCategory(demo),
                                           demo.used, demo.count));
    return stat;
}
