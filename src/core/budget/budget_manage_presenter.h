#pragma once

#include "core/bean/book.h"
#include "core/bean/budget/budget_set_v2.h"
#include "core/bean/budget/budget_stat.h"
#include "core/bean/filter/date_filter.h"
#include "core/mvp/notifier.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <optional>

// What the budget page shows of its presenter's work.
class BudgetManageView
{
public:
    virtual ~BudgetManageView() = default;
    // New budgets of the shown period; none when the server's list failed.
    virtual void onGetData(const std::optional<BudgetStat> &stat, bool fromServer) = 0;
    // The budgets the server kept after a save; none when the save failed or its answer no
    // longer belongs to what the page shows.
    virtual void onSaveFinished(const std::optional<QList<UserBudget>> &list) = 0;
};

// Loads and saves the budgets of the current book for one period: the stored budgets first,
// the server's at most once a day per period (or when the user asks), every save through the
// server and then into the budget table.
//
// An answer counts only while nothing newer happened on the page: the page calls
// markChanged() for every edit and period change, and a save counts as one. A list answer
// asked for before such a change is not shown; one asked for before a successful save is
// neither stored nor stamped (the save's answer is newer). Answers that arrive after the
// presenter is gone still store the server's budgets and bills and record the stamp.
class BudgetManagePresenterImpl : public QObject
{
    Q_OBJECT
public:
    explicit BudgetManagePresenterImpl(BudgetManageView *view, QObject *parent = nullptr);

    // Nobody is logged in: the fixed sample set stands in for the user's budgets.
    static bool showDemoData();
    // "budget_refresh_time_" and the filter's value ("2024,5", "2024").
    static QString throttleKey(const DateFilter &filter);
    static constexpr qint64 kRefreshIntervalMs = 24LL * 60 * 60 * 1000;

    // The stored budgets, then, when the period's stamp is older than a day, the server's
    // (started, not awaited).
    QCoro::Task<void> refreshAuto(DateFilter filter, std::optional<Book> book);
    // The server's budgets of the period.
    QCoro::Task<void> refreshByUser(DateFilter filter, std::optional<Book> book);
    // Posts the set's budgets, stores the server's answer and hands it to the view.
    QCoro::Task<void> saveBudget(QList<UserBudget> budgets, DateFilter filter, std::optional<Book> book);

    // Something newer than every answer under way: an edit or a period change.
    void markChanged() { ++m_generation; }

private:
    BudgetManageView *m_view;
    quint64 m_generation = 0;
    quint64 m_savedCount = 0; // successful saves
};

// The home page's budget card switch of the current book ("budget_main_entry_" and the book
// id): off for a logged-out user, on by default.
bool enableBudgetEntry();
// Stores the switch; switching off with showToast tells where to switch it on again.
void switchBudgetEntry(bool on, bool showToast = true);
// Whether the home budget card is on, seeded with enableBudgetEntry(): the home page sets it
// again after an account change and a book switch, the settings page after its switch. The
// budget card watches it.
VNotifier<bool> &homeEntryBudgetProvider();
