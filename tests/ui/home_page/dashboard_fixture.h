#pragma once

#include "home_fixture.h"

#include "core/bean/bill.h"
#include "core/bean/budget/user_budget.h"
#include "core/bean/category.h"
#include "core/utils/date_utils.h"
#include "ui/home_page/home_page_data.h"
#include "ui/home_page/home_page_for_pc.h"
#include "ui/home_page/main_right_content.h"

#include <QJsonArray>

// A month of bills with categories and budgets for the desktop dashboards, as the server's
// month list brings it: May 2024 of the default book of "u1".
namespace DashboardFixtures {

inline Category category(qint64 id, const QString &name, int type = 0)
{
    Category c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.userid = QStringLiteral("u1");
    c.bookId = -1;
    return c;
}

inline qint64 at(int year, int month, int day, int hour = 10)
{
    return Clock::toSeconds(QDate(year, month, day), QTime(hour, 0));
}

inline Bill bill(qint64 id, double money, qint64 time, const Category &c, int type = 0)
{
    Bill b;
    b.id = id;
    b.userid = QStringLiteral("u1");
    b.bookId = -1;
    b.type = type;
    b.money = money;
    b.status = Bill::STATUS_SYNCED;
    b.time = time;
    b.updatetime = 100;
    b.category = c;
    b.cateid = c.id;
    return b;
}

// A budget of May 2024: whole book without a category, else of the category.
inline UserBudget budget(qint64 id, double limit, double used, int count, const std::optional<Category> &c)
{
    UserBudget b(-1, c ? UserBudget::FLAG_CATEGORY : UserBudget::FLAG_FULL, limit, UserBudget::TYPE_MONTH,
                 QStringLiteral("2024,5"), QStringLiteral("u1"));
    b.budgetId = id;
    if (c) {
        b.cateid = c->id;
        b.category = c;
    }
    b.used = used;
    b.count = count;
    return b;
}

inline QJsonObject budgetJson(const UserBudget &b)
{
    QJsonObject o = b.toJson().toJsonObject();
    o.insert(QStringLiteral("used"), b.used);
    o.insert(QStringLiteral("count"), b.count);
    if (b.category)
        o.insert(QStringLiteral("category"), b.category->toJson().toJsonObject());
    return o;
}

inline QJsonObject monthJson(int year, int month, const QList<Bill> &bills, const QList<UserBudget> &budgets = {})
{
    QJsonArray list;
    for (const Bill &b : bills)
        list.append(b.toJson().toJsonObject());
    QJsonObject o{{"year", year}, {"month", month}, {"list", list}};
    if (!budgets.isEmpty()) {
        QJsonArray items;
        for (const UserBudget &b : budgets)
            items.append(budgetJson(b));
        o.insert(QStringLiteral("budgets"), items);
    }
    return o;
}

inline const Category &food()
{
    static const Category c = category(11, QStringLiteral("餐饮"));
    return c;
}
inline const Category &traffic()
{
    static const Category c = category(12, QStringLiteral("交通"));
    return c;
}
inline const Category &shopping()
{
    static const Category c = category(13, QStringLiteral("购物"));
    return c;
}
inline const Category &salary()
{
    static const Category c = category(21, QStringLiteral("工资"), 1);
    return c;
}

// May 2024: spending on four days in three categories, one salary.
inline QList<Bill> mayBills()
{
    return {
        bill(201, 30, at(2024, 5, 3), food()),      bill(202, 12.5, at(2024, 5, 3, 12), traffic()),
        bill(203, 88, at(2024, 5, 8), shopping()),  bill(204, 45, at(2024, 5, 12), food()),
        bill(205, 5000, at(2024, 5, 15), salary(), 1), bill(206, 60, at(2024, 5, 20, 9), food()),
    };
}

// The whole book 300 (used 235.50 in 6 bills), food 100 (used 135), traffic 150 (used 12.50).
inline QList<UserBudget> mayBudgets()
{
    return {budget(900, 300, 235.5, 6, std::nullopt), budget(901, 100, 135, 3, food()),
            budget(902, 150, 12.5, 1, traffic())};
}

// The desktop home page shown on the right of the home page.
inline HomePageForPC *desktopOf(HomePage *home)
{
    if (!home || !home->rightContent())
        return nullptr;
    auto *side = qobject_cast<MainRightSide *>(home->rightContent()->page());
    return side ? qobject_cast<HomePageForPC *>(side->page()) : nullptr;
}

} // namespace DashboardFixtures
