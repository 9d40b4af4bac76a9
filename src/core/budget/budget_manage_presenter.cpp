/*
 * Supplies the budget page with data and saves its changes, and keeps the switch for the budget
 * entry on the home page. refreshAuto shows local budgets and starts refreshByUser when they are
 * stale; saveBudget sends edits to the server and stores what comes back. Two counters settle the
 * race between a refresh and a save: m_generation tells that a save has started, m_savedCount that
 * one has succeeded. Logged-out users get sample data instead.
 */
#include "core/budget/budget_manage_presenter.h"

#include "core/book/book_manager.h"
#include "core/db/bill_dao.h"
#include "core/db/user_budget_dao.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/network/api/budget_api.h"
#include "core/utils/test_reset.h"
#include "core/utils/toast.h"

#include <QDebug>

#include <memory>

namespace {
std::optional<QString> rangeOf(const std::optional<Book> &book)
{
    // An empty period text is treated like a missing one, so requests carry either a real text or
    // nothing.
    if (book && book->config && !book->config->range().isEmpty())
        return book->config->range();
    return std::nullopt;
}

qint64 bookIdOf(const std::optional<Book> &book)
{
    return book && book->bookid ? *book->bookid : Book::DEFAULT_BOOK_ID;
}

bool isMonth(const DateFilter &filter)
{
    return filter.year() > 0 && filter.month() > 0;
}

// The server's budgets (and for a month its bills) of the period, for the user and book the
// request was made for.
void storeServerStat(const QString &userId, const std::optional<Book> &book, const DateFilter &filter,
                     const BudgetStat &stat)
{
    recordExpire(BudgetManagePresenterImpl::throttleKey(filter));
    const qint64 bookId = bookIdOf(book);
    // User and book are the ones the request was made for, not the current ones, because either
    // may have changed during the wait.
    UserBudgetDao().saveBudgetList(userId, bookId, filter, stat.list);
    if (isMonth(filter))
        BillDao().saveMonthBillList(userId, bookId, stat.bills, filter, book ? book->config : std::nullopt);
}

QString entryKey()
{
    // The switch is kept per book: book 5 uses "budget_main_entry_5".
    return QStringLiteral("budget_main_entry_%1").arg(BookManager::instance().currentBookId());
}
} // namespace

BudgetManagePresenterImpl::BudgetManagePresenterImpl(BudgetManageView *view, QObject *parent)
    : QObject(parent), m_view(view)
{
}

bool BudgetManagePresenterImpl::showDemoData()
{
    return !CurrentUser::isLogin();
}

QString BudgetManagePresenterImpl::throttleKey(const DateFilter &filter)
{
    return ThrottleKeys::budgets(filter.getValue());
}

QCoro::Task<void> BudgetManagePresenterImpl::refreshAuto(DateFilter filter, std::optional<Book> book)
{
    if (showDemoData()) {
        m_view->onGetData(UserBudget::buildDemoList(filter), true);
        co_return;
    }
    DbError error;
    const BudgetStat local = UserBudgetDao().listByDateFilter(CurrentUser::id(), book.value_or(Book()), filter, &error);
    if (error.isSet())
        qWarning().noquote() << "budget list read failed:" << error.message();
    m_view->onGetData(local, false);
    // The key is built before filter is moved into the call below.
    if (isExpired(throttleKey(filter), kRefreshIntervalMs)) {
        // Not awaited: a QCoro task starts running at the call and goes on after its handle is
        // destroyed, so refreshAuto can finish while the request is under way.
        [[maybe_unused]] auto started = refreshByUser(std::move(filter), std::move(book));
    }
}

QCoro::Task<void> BudgetManagePresenterImpl::refreshByUser(DateFilter filter, std::optional<Book> book)
{
    if (showDemoData()) {
        try {
            m_view->onGetData(UserBudget::buildDemoList(filter), true);
        } catch (const std::exception &e) {
            qWarning() << "budget sample set failed:" << e.what();
        }
        co_return;
    }
    const QString userId = CurrentUser::id();
    // Only read here, not raised: two refreshes do not cancel each other, but a save started
    // during the wait does change the number.
    const quint64 generation = m_generation;
    const quint64 saved = m_savedCount;
    // Turns null when the presenter is destroyed, so members may be touched after the wait only
    // once it has been checked.
    QPointer<BudgetManagePresenterImpl> guard(this);
    const APIResult result = co_await BudgetAPI::list(userId, bookIdOf(book), filter, rangeOf(book));
    // No value means that the request failed; a success without data becomes an empty BudgetStat.
    std::optional<BudgetStat> stat;
    if (result.isSuccess()) {
        if (const BudgetStat *data = result.dataAs<BudgetStat>())
            stat = *data;
        else
            stat = BudgetStat();
    }
    // A save that succeeded since the question holds newer budgets than this answer.
    const bool overtaken = guard && m_savedCount != saved;
    // If the count was 3 at the start and is 4 now, the answer is not stored. If a save has merely
    // started, the answer is stored but not shown, and a successful save later writes its own
    // list. With the presenter gone, the answer is still stored, as this needs no member.
    if (stat && !overtaken)
        storeServerStat(userId, book, filter, *stat);
    if (!guard || m_generation != generation) {
        // Only a failure still reaches the page, so its refresh controls stop.
        if (guard && !stat)
            m_view->onGetData(std::nullopt, true);
        co_return;
    }
    m_view->onGetData(stat, true);
}

QCoro::Task<void> BudgetManagePresenterImpl::saveBudget(QList<UserBudget> budgets, DateFilter filter,
                                                        std::optional<Book> book)
{
    const QString userId = CurrentUser::id();
    // Raised before the wait, so refreshes already running see that they are outdated.
    const quint64 generation = ++m_generation;
    QPointer<BudgetManagePresenterImpl> guard(this);
    const APIResult result = co_await BudgetAPI::submit(userId, bookIdOf(book), filter, rangeOf(book), budgets);
    std::optional<QList<UserBudget>> list;
    if (result.isSuccess()) {
        const BudgetStat *data = result.dataAs<BudgetStat>();
        list = data ? data->list : QList<UserBudget>();
        // Stored even when the page has closed, because the server has accepted the budgets.
        UserBudgetDao().saveBudgetList(userId, bookIdOf(book), filter, *list);
        if (guard)
            ++m_savedCount;
    }
    if (!guard)
        co_return;
    // The page gets a list only from the newest save. With saves 5 and 6 running, the answer to 5
    // is stored but reported without a list, just like a failure.
    m_view->onSaveFinished(m_generation == generation ? list : std::nullopt);
}

bool enableBudgetEntry()
{
    if (!CurrentUser::isLogin())
        return false;
    return KV::getUserBool(entryKey(), true);
}

void switchBudgetEntry(bool on, bool showToast)
{
    // Changes the stored flag only; the notifier from homeEntryBudgetProvider is not touched here.
    KV::saveUserBool(entryKey(), on);
    if (!on && showToast)
        toast(QStringLiteral("可以在 设置 页面重新开启此模块"));
}

namespace {
std::unique_ptr<VNotifier<bool>> &budgetEntryHolder()
{
    // A function-local static exists from its first use, so it does not depend on the order in
    // which globals are initialised.
    static std::unique_ptr<VNotifier<bool>> holder;
    return holder;
}
} // namespace

// Destroys the notifier, so references obtained earlier must not be used after a reset.
PN_REGISTER_TEST_RESET(homeEntryBudget, [] { budgetEntryHolder().reset(); })

VNotifier<bool> &homeEntryBudgetProvider()
{
    std::unique_ptr<VNotifier<bool>> &holder = budgetEntryHolder();
    // The stored flag is read when the notifier is created; later calls return the same object
    // with whatever value it holds by then.
    if (!holder)
        holder = std::make_unique<VNotifier<bool>>(enableBudgetEntry());
    return *holder;
}
