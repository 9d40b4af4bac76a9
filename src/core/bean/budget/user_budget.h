#pragma once

#include "core/bean/category.h"
#include "core/bean/ibean.h"

#include <optional>

class BudgetStat;
class DateFilter;

// A spending limit of one book in one period, for the whole book (flag 1) or one category
// (flag 2), with the amount already used once it is computed. The period is its type (1 a
// month, 2 a year) and its period text ("2025,3" for a month, "2025" for a year).
class UserBudget : public IBean
{
public:
    static constexpr int FLAG_FULL = 1;
    static constexpr int FLAG_CATEGORY = 2;
    static constexpr int TYPE_MONTH = 1;
    static constexpr int TYPE_YEAR = 2;

    std::optional<qint64> budgetId; // given by the server
    std::optional<QString> userid;  // "" without a login
    std::optional<qint64> bookid;   // -1 the default book
    std::optional<int> type;        // 1 month, 2 year, -1 another kind of period
    std::optional<QString> typeinfo;
    std::optional<int> flag; // 1 whole book, 2 category
    std::optional<qint64> cateid;
    std::optional<double> money; // the limit
    std::optional<qint64> createtimeInSec;
    // Read from the server, never written.
    double used = 0.0;
    int count = 0;
    std::optional<Category> category;
    // Kept by a budget set while it orders its budgets.
    bool hasSub = false;    // a parent category's budget with child budgets in the set
    bool isLastSub = false; // the last child budget of its parent

    UserBudget() = default;
    UserBudget(qint64 bookid, int flag, double money, int type, const std::optional<QString> &typeinfo,
               const QString &userid);

    // None for an empty map and for one without "budgetid".
    static std::optional<UserBudget> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // "budgetid", "userid", "bookid", "type", "typeinfo", "flag", "cateid", "money",
    // "createtime": the table row, and the form the budget submission sends.
    JsonMap toJson() const override;
    QVariant getId() const override { return budgetId ? QVariant(*budgetId) : QVariant(); }

    bool isFull() const { return flag == FLAG_FULL; }
    bool isCategory() const { return flag == FLAG_CATEGORY; }

    // 1 for a month filter, 2 for a year filter, -1 otherwise.
    static int buildTypeByFilter(const DateFilter &filter);
    // "2025,3" for a month filter, "2025" for a year filter, none otherwise.
    static std::optional<QString> buildTypeInfo(const DateFilter &filter);

    // A whole-book budget of the signed-in user and the current book for the period of the
    // filter (none: no period).
    static UserBudget newFullBudget(const DateFilter *filter, double limit = 0.0);
    // A category budget; a limit of 0 or less becomes 100.
    static UserBudget newCategoryBudget(const QString &userId, qint64 bookId, int type,
                                        const std::optional<QString> &typeInfo, double limit, const Category &category,
                                        double used, int count);

    // Takes the limit and the used amount of the other budget.
    void copyData(const UserBudget &other);
    void setUseData(double used, int count);

    // The sample budgets shown while nobody is signed in: a whole-book budget of 300 and seven
    // category budgets, three of them children of the transport budget.
    static BudgetStat buildDemoList(const DateFilter &filter);
};

Q_DECLARE_METATYPE(UserBudget)
