/*
 * Keeps a period's budgets in display order and raises limits that fall short of those below them.
 * refresh and addCategory change m_budgets and then run setup, which rebuilds the list: whole-book
 * and parent budgets in a first pass, children in a second, since a child may come before its
 * parent. Limits are settled from the bottom up. addFull does without setup and relies on the
 * order already in place. A pointer from getFullBudget is good until the next change to the set.
 */
#include "core/bean/budget/budget_set_v2.h"

#include "core/bean/filter/date_filter.h"

#include <algorithm>
#include <vector>

namespace {

bool isParentBudget(const UserBudget &b)
{
    return b.isCategory() && b.category && b.category->isParent();
}

// A child category: second level with a parent.
bool isChildBudget(const UserBudget &b)
{
    return b.isCategory() && b.category && b.category->level == 2 && b.category->parentid.value_or(0) > 0;
}

// A parent category's budget and its children's budgets, while a set is ordered.
class BudgetGroup
{
public:
    explicit BudgetGroup(UserBudget parent) : parent(std::move(parent)) {}

    UserBudget parent;
    QList<UserBudget> subs;

    // Takes a child category's budget; false for any other.
    bool addSub(const UserBudget &budget)
    {
        // Checks the kind of budget alone; matching the child to this parent is left to the
        // caller.
        if (!isChildBudget(budget))
            return false;
        subs.append(budget);
        return true;
    }
};

double sumOfMoney(const QList<UserBudget> &list)
{
    double sum = 0.0;
    // A budget without a limit counts as 0.
    for (const UserBudget &b : list)
        sum += b.money.value_or(0.0);
    return sum;
}

} // namespace

void BudgetSetV2::refresh(QList<UserBudget> list, const DateFilter *filter)
{
    m_budgets = std::move(list);
    setup(filter);
}

const UserBudget *BudgetSetV2::getFullBudget() const
{
    for (const UserBudget &b : m_budgets) {
        if (b.isFull())
            return &b;
    }
    return nullptr;
}

Pair<double, double> BudgetSetV2::getLimitAndUsedOfCategory(const QList<UserBudget> &list)
{
    const auto hasBudgetFor = [&list](qint64 categoryId) {
        for (const UserBudget &b : list) {
            if (b.isCategory() && b.cateid == categoryId)
                return true;
        }
        return false;
    };
    Pair<double, double> sums;
    for (const UserBudget &b : list) {
        // A child whose parent is in the list is skipped, because the parent's limit already
        // covers it. A parent of 500 with a child of 200, plus a child of 100 without a parent
        // budget, gives 600, not 800.
        const bool standsAlone =
            isParentBudget(b) || (isChildBudget(b) && !hasBudgetFor(b.category->parentid.value_or(0)));
        if (!standsAlone)
            continue;
        sums.first += b.money.value_or(0.0);
        sums.second += b.used;
    }
    return sums;
}

bool BudgetSetV2::addCategory(UserBudget budget, double limit, const DateFilter *filter)
{
    if (!budget.isCategory() || !budget.category)
        return false;
    // Set before the search, so that both copyData and the append below work with the new limit.
    budget.money = limit;
    qsizetype existing = -1;
    for (qsizetype i = 0; i < m_budgets.size(); ++i) {
        if (m_budgets.at(i).isCategory() && m_budgets.at(i).cateid == budget.cateid) {
            existing = i;
            break;
        }
    }
    if (existing >= 0) {
        if (limit > 0)
            m_budgets[existing].copyData(budget);
        else
            m_budgets.removeAt(existing);
    } else if (limit > 0) {
        m_budgets.append(std::move(budget));
    }
    // Runs after a removal too: children of a removed parent budget stay in the set and move to
    // the end. Limits are raised here but not lowered, so a whole-book limit once raised to 600
    // stays 600 when a category goes.
    setup(filter);
    return true;
}

bool BudgetSetV2::addFull(const UserBudget &budget, double limit)
{
    if (!budget.isFull())
        return false;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_budgets.size() && index < 0; ++i) {
        if (m_budgets.at(i).isFull())
            index = i;
    }
    if (index < 0) {
        // Goes to the front, where setup would place it.
        m_budgets.prepend(budget);
        index = 0;
    }
    // A limit of 300 over category limits of 500 becomes 500.
    m_budgets[index].money = std::max(limit, getLimitAndUsedOfCategory(m_budgets).first);
    return true;
}

void BudgetSetV2::setup(const DateFilter *filter)
{
    std::optional<UserBudget> full;
    std::vector<BudgetGroup> groups;
    QList<UserBudget> orphans;

    // Whole-book budget (the last one wins) and the parents' groups, in the order opened; a
    // later budget of the same parent category takes the group's place.
    for (const UserBudget &b : std::as_const(m_budgets)) {
        if (b.isFull()) {
            full = b;
        } else if (isParentBudget(b)) {
            const qint64 id = b.category->id.value_or(0);
            // Groups are opened by budgets that passed isParentBudget, so their category can be
            // read without a test. Parents without an id share the id 0 and thus one group.
            auto it = std::find_if(groups.begin(), groups.end(),
                                   [id](const BudgetGroup &g) { return g.parent.category->id.value_or(0) == id; });
            if (it != groups.end())
                it->parent = b;
            else
                groups.emplace_back(b);
        }
    }
    // Children join their parent's group, or stand alone when the parent has no budget.
    for (const UserBudget &b : std::as_const(m_budgets)) {
        // A category budget that is neither parent nor child enters no collection and so drops out
        // of the ordered list.
        if (!isChildBudget(b))
            continue;
        UserBudget child = b;
        // The flags may stem from an earlier ordering; the last child of a group gets its mark
        // again below.
        child.hasSub = false;
        child.isLastSub = false;
        const qint64 parentId = child.category->parentid.value_or(0);
        auto it = std::find_if(groups.begin(), groups.end(),
                               [parentId](const BudgetGroup &g) { return g.parent.category->id == parentId; });
        if (it != groups.end())
            it->addSub(child);
        else
            orphans.append(child);
    }
    // Category budgets need a whole-book budget above them; a set with neither stays empty.
    if (!full && (!groups.empty() || !orphans.isEmpty()))
        full = UserBudget::newFullBudget(filter);

    QList<UserBudget> ordered;
    ordered.reserve(m_budgets.size() + 1);
    if (full)
        ordered.append(*full);
    double categoryLimits = 0.0;
    for (BudgetGroup &group : groups) {
        UserBudget &parent = group.parent;
        parent.isLastSub = false;
        parent.hasSub = !group.subs.isEmpty();
        if (parent.hasSub) {
            // Children of 200 and 150 raise a parent limit of 300 to 350; a higher parent limit
            // stays. This and the flags must be final before the appends below, which copy the
            // budgets.
            const double children = sumOfMoney(group.subs);
            if (children > parent.money.value_or(0.0))
                parent.money = children;
            group.subs.last().isLastSub = true;
        }
        categoryLimits += parent.money.value_or(0.0);
        ordered.append(parent);
        ordered.append(group.subs);
    }
    categoryLimits += sumOfMoney(orphans);
    ordered.append(orphans);
    // With a whole-book budget present, the first entry is that budget. Groups of 350 and orphans
    // of 100 raise a limit of 400 to 450.
    if (full && categoryLimits > ordered.first().money.value_or(0.0))
        ordered.first().money = categoryLimits;
    m_budgets = std::move(ordered);
}
