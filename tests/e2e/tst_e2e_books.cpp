// Books, categories, budgets and currencies: the client's calls, parsers and first-data load
// against the real local server, with two users sharing a book.

#include "e2e_helpers.h"
#include "test_env.h"

#include "core/account/login_completion.h"
#include "core/bean/budget/budget_stat.h"
#include "core/bean/currency.h"
#include "core/bean/filter/date_filter.h"
#include "core/config/configs.h"
#include "core/db/book_dao.h"
#include "core/db/category_dao.h"
#include "core/network/api/book_api.h"
#include "core/network/api/budget_api.h"
#include "core/network/api/category_api.h"
#include "core/network/api/currency_api.h"

#include <QTest>

// Checks the API calls and their parsed results without any pages. Each test has its own
// environment and server; users are switched with actAs before a call is made in their name, and
// the login test reads back from the local database.
class TstE2eBooks : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

    // Keeps the list's order and gives an empty string for a missing name, so positions still
    // match the categories.
    static QStringList names(const QList<Category> &list)
    {
        QStringList out;
        for (const Category &c : list)
            out << c.name.value_or(QString());
        return out;
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        // Must follow a successful start, as the calls below go to this address.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        // Server first, then the environment, the reverse of init.
        server.reset();
        env.reset();
    }

    // No user is registered or signed in here, yet the call must succeed and show no toast.
    void aDeviceWithoutLoginReadsTheCategoryTree()
    {
        const APIResult result = QCoro::waitFor(CategoryAPI::list(QString(), -1, 0));
        QCOMPARE(result.ec, 200);
        const auto *list = result.dataAs<QList<Category>>();
        QVERIFY(list);
        // Only the top level is counted: the 12 entries are parents, and the five children of the
        // first sit in its sub list. The numbers follow the server's catalogue and have to change
        // with it.
        QCOMPARE(list->size(), 12);
        const Category &food = list->first();
        QCOMPARE(food.name.value_or(QString()), QStringLiteral("餐饮"));
        QVERIFY(food.isParent());
        QCOMPARE(food.getSubListCount(), 5);
        // The icon must be a complete address on this server, ready to be loaded as it is.
        QVERIFY(food.icon.value_or(QString()).startsWith(server->baseUrl() + QStringLiteral("static/category/")));
        QVERIFY(env->toasts().texts().isEmpty());
    }

    void theFirstDataOfALoginIsStored()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        // Runs the login step itself with the user and token from registration, instead of actAs,
        // because the data it loads and stores is what is tested.
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(ann.user, ann.token)));
        QVERIFY(AccountManager::instance().isLogin());
        // Read from the database, not the server, so these counts show what the login saved: 12
        // categories of type 0 and 6 of type 1.
        const QList<Category> spending = CategoryDao().getListByType(ann.id(), -1, 0);
        QCOMPARE(spending.size(), 12);
        QCOMPARE(names(spending).first(), QStringLiteral("餐饮"));
        // The login stores each parent with its children, as the category pages read them.
        QCOMPARE(spending.first().getSubListCount(), 5);
        QCOMPARE(CategoryDao().getListByType(ann.id(), -1, 1).size(), 6);
        // The default book is found under the id -1 together with the user's id.
        const std::optional<Book> book = BookDao().findByUserAndId(-1, ann.id());
        QVERIFY(book);
        QCOMPARE(book->name.value_or(QString()), QStringLiteral("默认账本"));
    }

    void twoUsersShareABook()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        const E2eUser bob = E2e::registerUser(*server, QStringLiteral("bob@example.com"));
        QVERIFY(E2e::actAs(ann));
        BookForm form;
        form.name = QStringLiteral("家庭");
        form.cover = QStringLiteral("-");
        form.type = 1;
        // Comes back from the server as the range "m10", compared below.
        form.startDay = 10;
        const APIResult created = QCoro::waitFor(BookAPI::submit(ann.id(), form));
        QCOMPARE(created.ec, 200);
        const auto *book = created.dataAs<std::optional<Book>>();
        // Both levels are checked: that the result holds data of this type, and that a book is in
        // it.
        QVERIFY(book && *book);
        const qint64 bookId = (*book)->bookid.value_or(0);
        // A missing config turns into an empty string, so the comparison fails cleanly instead of
        // dereferencing nothing.
        QCOMPARE((*book)->config ? (*book)->config->range() : QString(), QStringLiteral("m10"));
        const APIResult code = QCoro::waitFor(BookAPI::getInviteCode(ann.id(), bookId));
        const auto *text = code.dataAs<std::optional<QString>>();
        QVERIFY(text && *text);

        // The account changes before the call, so that the join is made as Bob with the code Ann
        // was given.
        QVERIFY(E2e::actAs(bob));
        const APIResult joined = QCoro::waitFor(BookAPI::joinBookByCode(bob.id(), **text));
        QCOMPARE(joined.ec, 200);
        const APIResult list = QCoro::waitFor(BookAPI::list(bob.id(), 1));
        const auto *books = list.dataAs<QList<Book>>();
        QVERIFY(books);
        // Bob now has two books, his own and, in second place, the shared one.
        QCOMPARE(books->size(), 2);
        QCOMPARE(books->at(1).bookid, bookId);
        // The entry carries Bob's id as member, not Ann's, and the count of 2 includes them both.
        QCOMPARE(books->at(1).memberId.value_or(QString()), bob.id());
        QCOMPARE(books->at(1).membercount, 2);
        QVERIFY(books->at(1).canUser(bob.id()));

        // Bob adds a category to the shared book; Ann sees it.
        const APIResult added =
            QCoro::waitFor(CategoryAPI::submit(bob.id(), bookId, -1, 0, QStringLiteral("水果"), QString(), 0));
        QCOMPARE(added.ec, 200);
        // Back to Ann, so that the list shows what another member sees of Bob's category.
        QVERIFY(E2e::actAs(ann));
        const APIResult annsView = QCoro::waitFor(CategoryAPI::list(ann.id(), bookId, 0));
        QVERIFY(names(*annsView.dataAs<QList<Category>>()).contains(QStringLiteral("水果")));
        const APIResult members = QCoro::waitFor(BookAPI::members(ann.id(), bookId));
        QCOMPARE(members.dataAs<QList<BookMember>>()->size(), 2);
    }

    void budgetsAndCurrencies()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(E2e::actAs(ann));
        DateFilter march;
        // The filter and the "2025,3" in the budget name the same month and have to be changed
        // together.
        march.setMonthFilter(2025, 3);
        QList<UserBudget> budgets{UserBudget(-1, 1, 500.0, 1, QStringLiteral("2025,3"), ann.id())};
        const APIResult saved = QCoro::waitFor(BudgetAPI::submit(ann.id(), -1, march, std::nullopt, budgets));
        QCOMPARE(saved.ec, 200);
        const auto *stat = saved.dataAs<BudgetStat>();
        QVERIFY(stat);
        QCOMPARE(stat->list.size(), 1);
        QCOMPARE(stat->list.first().money.value_or(0), 500.0);
        // A missing id reads as 0 and fails too, so the saved budget must have come back with a
        // real one.
        QVERIFY(stat->list.first().budgetId.value_or(0) > 0);

        const APIResult currencies = QCoro::waitFor(CurrencyAPI::list(ann.id()));
        QCOMPARE(currencies.ec, 200);
        const auto *list = currencies.dataAs<QList<Currency>>();
        // A lower bound, so currencies can be added without breaking the test. Only the first
        // entry is fixed: CNY with a price of 1.0.
        QVERIFY(list && list->size() >= 20);
        QCOMPARE(list->first().symbol.value_or(QString()), QStringLiteral("CNY"));
        QCOMPARE(list->first().baseprice, 1.0);
        QVERIFY(env->toasts().texts().isEmpty());
    }
};

// Only a core application is created here, so no widgets can be used in these tests.
QTEST_GUILESS_MAIN(TstE2eBooks)
#include "tst_e2e_books.moc"
