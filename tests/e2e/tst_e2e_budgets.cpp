// Budgets against the real local server through the budget page's presenter: a month's and a
// year's budgets saved, then loaded again into a fresh device table.

#include "e2e_helpers.h"
#include "test_env.h"

#include "core/account/login_completion.h"
#include "core/book/book_manager.h"
#include "core/budget/budget_manage_presenter.h"
#include "core/category/category_presenter.h"
#include "core/config/configs.h"
#include "core/db/user_budget_dao.h"

#include <QTest>

namespace {
// Keeps what the presenter last reported. Both optionals start empty, so a check such as
// QVERIFY(view.saved) fails when the callback never came as well as when it came with nullopt.
class View : public BudgetManageView
{
public:
    std::optional<BudgetStat> data;
    std::optional<QList<UserBudget>> saved;
    void onGetData(const std::optional<BudgetStat> &stat, bool) override { data = stat; }
    void onSaveFinished(const std::optional<QList<UserBudget>> &list) override { saved = list; }
};

// "full:money" and "cateid:money" of each budget, with its period.
QString rows(const QList<UserBudget> &list)
{
    // The parts keep the order of the list, so comparing two results also compares the order of
    // the budgets. A full budget of 800 for May 2024 gives "full:800@1/2024,5".
    QStringList parts;
    for (const UserBudget &b : list)
        parts << QStringLiteral("%1:%2@%3/%4")
                     .arg(b.isFull() ? QStringLiteral("full") : QString::number(b.cateid.value_or(0)))
                     .arg(b.money.value_or(0))
                     .arg(b.type.value_or(0))
                     .arg(b.typeinfo.value_or(QString()));
    return parts.join(u' ');
}
} // namespace

// Saves a full and a category budget through the presenter, empties the device's table for that
// period and loads them again. The text made by rows() has to be the same after the save, after
// the reload and in the device table.
class TstE2eBudgets : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        // The host has to be set after the server has started and before the first request, which
        // is the registration below.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        // The pre-login puts the user's categories on the device; saveAndReload reads its category
        // from there without asking the server.
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(ann.user, ann.token)));
    }
    void cleanup()
    {
        // Taken down in the reverse order of init: the server stops while the environment still
        // exists.
        server.reset();
        env.reset();
    }

    void saveAndReload_data()
    {
        // Qt Test runs saveAndReload once for each row, with init and cleanup around each run, so
        // the year starts without the month's budgets.
        QTest::addColumn<bool>("year");
        QTest::newRow("a month") << false;
        QTest::newRow("a year") << true;
    }
    void saveAndReload()
    {
        QFETCH(bool, year);
        DateFilter filter;
        if (year)
            filter.setYearFilter(2024, false);
        else
            filter.setMonthFilter(2024, 5, false);
        const QList<Category> tree = ManagePresenter().loadList(-1, 0);
        QVERIFY(!tree.isEmpty());
        const Category food = tree.first();
        const std::optional<Book> book = BookManager::instance().currentBook();

        BudgetSetV2 set;
        // The full budget goes in before the category budget, and the expected text below relies
        // on that order.
        QVERIFY(set.addFull(UserBudget::newFullBudget(&filter, 800), 800));
        QVERIFY(set.addCategory(UserBudget::newCategoryBudget(AccountManager::instance().userId(), -1,
                                                               UserBudget::buildTypeByFilter(filter),
                                                               UserBudget::buildTypeInfo(filter), 300, food, 0, 0),
                                300, &filter));
        View view;
        // The presenter is given a pointer to the view, so the view is declared first and outlives
        // it.
        BudgetManagePresenterImpl presenter(&view);
        QCoro::waitFor(presenter.saveBudget(set.budgets(), DateFilter(filter), book));
        QVERIFY(view.saved);
        const QString info = year ? QStringLiteral("2024") : QStringLiteral("2024,5");
        const QString type = year ? QStringLiteral("2") : QStringLiteral("1");
        // The two-argument arg() fills both places of %1 and %2 in one pass and leaves %3 for the
        // category id. With an id of 12, the month row expects "full:800@1/2024,5
        // 12:300@1/2024,5".
        const QString expected = QStringLiteral("full:800@%1/%2 %3:300@%1/%2").arg(type, info).arg(*food.id);
        QCOMPARE(rows(*view.saved), expected);

        // A fresh device table, loaded from the server again.
        QVERIFY(UserBudgetDao().saveBudgetList(AccountManager::instance().userId(), -1, filter, QList<UserBudget>()));
        View again;
        // A second view and presenter, so nothing remembered from the save can pass for loaded
        // data.
        BudgetManagePresenterImpl reload(&again);
        QCoro::waitFor(reload.refreshByUser(DateFilter(filter), book));
        QVERIFY(again.data);
        QCOMPARE(rows(again.data->list), expected);
        // The DAO call takes a Book rather than an optional, so a default one stands in when there
        // is no current book.
        Book local = book.value_or(Book());
        // The reload has to store what it fetched as well as hand it to the view; this reads the
        // table itself.
        QCOMPARE(rows(UserBudgetDao().listByDateFilter(AccountManager::instance().userId(), local, filter).list),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TstE2eBudgets)
#include "tst_e2e_budgets.moc"
