/*
 * Tests the two steps of completing a login. _onPreLogin fetches categories, client configs and
 * books as the new user, and stores the session and announces the account change when it succeeds;
 * _onLoginSuccess then records how the user logged in. Before each test, init sets up a good reply
 * for all three routes, and a test that needs a failure replaces one of them before it starts the
 * login. Account change events are collected in a list, so tests can check both that one was sent
 * and that none was.
 */
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/account/login_completion.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/db/book_dao.h"
#include "core/db/book_member_dao.h"
#include "core/db/category_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "platform/credential_store.h"

#include <QJsonArray>
#include <QTest>

namespace {
// Written as controller/action, the form in which the first test rebuilds the routes from the
// recorded requests.
const QString kCategories = QStringLiteral("category/listv2");
const QString kClientInit = QStringLiteral("client/init");
const QString kBooks = QStringLiteral("book/list");

User newUser()
{
    User user;
    user.id = QStringLiteral("u1");
    user.name = QStringLiteral("Ann");
    return user;
}

// Holds three categories in two top-level entries: 11 (type 0) with child 13 in its "sublist", and
// 12 (type 1).
QJsonObject categoryList()
{
    // Builds a top-level entry: level 1 and parent -1. The child below overrides both.
    const auto category = [](qint64 id, int type) {
        return QJsonObject{{QStringLiteral("id"), id},      {QStringLiteral("name"), QStringLiteral("c")},
                           {QStringLiteral("type"), type},  {QStringLiteral("userid"), QStringLiteral("u1")},
                           {QStringLiteral("bookid"), -1},  {QStringLiteral("level"), 1},
                           {QStringLiteral("parentid"), -1}};
    };
    // A parent with a child: the child must be stored under it, as the category lists read it.
    QJsonObject parent = category(11, 0);
    QJsonObject child = category(13, 0);
    child.insert(QStringLiteral("level"), 2);
    child.insert(QStringLiteral("parentid"), 11);
    // QJsonObject has value semantics, so the child must be complete before it is inserted; later
    // changes to the variable would not reach the parent.
    parent.insert(QStringLiteral("sublist"), QJsonArray{child});
    return QJsonObject{{QStringLiteral("list"), QJsonArray{parent, category(12, 1)}}};
}

// The user id is that of newUser(). The single member is someone else, and one member row is
// expected for the book afterwards.
QJsonObject bookList()
{
    const QJsonObject member{{QStringLiteral("id"), QStringLiteral("u2")},
                             {QStringLiteral("name"), QStringLiteral("Bo")}};
    return QJsonObject{
        {QStringLiteral("list"), QJsonArray{QJsonObject{{QStringLiteral("bookid"), 501},
                                                        {QStringLiteral("userid"), QStringLiteral("u1")},
                                                        {QStringLiteral("name"), QStringLiteral("Trip")},
                                                        {QStringLiteral("members"), QJsonArray{member}}}}}};
}
} // namespace

class TstLoginCompletion : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;
    // Payloads of the account change events, in order of arrival; a login sends true.
    QList<QVariant> accountChanges;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        server->reply(kCategories, FakeReply::envelope(categoryList()));
        server->reply(kClientInit, FakeReply::envelope(
                                       QJsonObject{{QStringLiteral("userconfigs"),
                                                    QJsonObject{{QStringLiteral("basecur"), QStringLiteral("JPY")}}}}));
        server->reply(kBooks, FakeReply::envelope(bookList()));
        // Qt Test uses one object for all test functions, so events of the previous test would
        // still be in the list.
        accountChanges.clear();
        eventBus().addListener(QString::fromLatin1(Events::accountChange),
                               [this](const QVariant &payload) { accountChanges << payload; });
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void aLoginLoadsTheFirstDataThenStoresTheSession()
    {
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(newUser(), QStringLiteral("tok"))));

        // The first data is asked for as the new user, in this order.
        QStringList routes;
        for (const RecordedRequest &r : server->requests())
            routes << r.controller + u'/' + r.action;
        // Categories come first, and their failure ends the login before anything else is
        // requested; see the failure rows below.
        QCOMPARE(routes, (QStringList{kCategories, kClientInit, kBooks}));
        const RecordedRequest categories = server->requestsTo(kCategories).first();
        QCOMPARE(categories.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        QCOMPARE(categories.formValue(QStringLiteral("bookid")), QStringLiteral("-1"));
        QVERIFY(!categories.hasForm(QStringLiteral("t")));
        // The token already travels with the first request, although the session is stored only
        // after the data has been loaded.
        QCOMPARE(categories.header("utoken"), QByteArray("tok"));
        QCOMPARE(server->requestsTo(kBooks).first().formValue(QStringLiteral("t")), QStringLiteral("1"));

        // The child counts as a row of its own: 11, 12 and 13.
        QCOMPARE(CategoryDao().count(), 3);
        const QList<Category> spending = CategoryDao().getListByType(QStringLiteral("u1"), -1, 0);
        // Of the two categories of type 0, only parent 11 is listed at the top; 13 must appear in
        // its sub-list and not beside it.
        QCOMPARE(spending.size(), 1);
        QCOMPARE(spending.first().getSubListCount(), 1);
        QCOMPARE(spending.first().subList->first().id, std::optional<qint64>(13));
        // A single request covers both types, so both stamps must be fresh, or the category lists
        // would be loaded again.
        QVERIFY(!isExpired(KVKeys::getCategoryRefreshTime(-1, 0), ThrottleIntervals::categories));
        QVERIFY(!isExpired(KVKeys::getCategoryRefreshTime(-1, 1), ThrottleIntervals::categories));
        QVERIFY(BookDao().findById(qint64(501)).has_value());
        QCOMPARE(BookMemberDao().listByBook(qint64(501)).size(), 1);
        QCOMPARE(UserApiConfigs::getBaseCurrency(), QStringLiteral("JPY"));

        QVERIFY(AccountManager::instance().isLogin());
        QVERIFY(KV::getSysString(AccountManager::kUserKey).contains(QStringLiteral("\"u1\"")));
        // Compares the whole list, so a second event would fail the test as well as a missing one.
        QCOMPARE(accountChanges, QList<QVariant>{true});
    }

    void aFailedLoginLeavesNothing_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("categoriesEc");
        // How many requests may reach the server: none without a token, as the login is refused
        // before any network access, and one when the categories fail, as the remaining routes are
        // then skipped.
        QTest::addColumn<int>("requests");

        QTest::newRow("no token") << QString() << 200 << 0;
        QTest::newRow("categories refused") << QStringLiteral("tok") << 500 << 1;
    }
    void aFailedLoginLeavesNothing()
    {
        QFETCH(QString, token);
        QFETCH(int, categoriesEc);
        QFETCH(int, requests);
        // Replaces the good reply from init. In the row without a token the code is 200, so the
        // missing token is the one cause of failure.
        server->reply(kCategories, FakeReply::envelope(categoryList(), categoriesEc, QStringLiteral("no")));

        QVERIFY(!QCoro::waitFor(LoginCompletion::_onPreLogin(newUser(), token)));
        QCOMPARE(server->requests().size(), requests);
        QVERIFY(!AccountManager::instance().isLogin());
        QVERIFY(!KV::containsSysKey(AccountManager::kUserKey));
        // The token must not stay behind in the credential store either.
        QCOMPARE(env->credentials().size(), 0);
        QVERIFY(accountChanges.isEmpty());
    }

    void aFailedBookListStillLogsIn()
    {
        // Books are optional for a login, unlike categories: the same error code there makes
        // _onPreLogin return false.
        server->reply(kBooks, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("no")));
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(newUser(), QStringLiteral("tok"))));
        QCOMPARE(accountChanges, QList<QVariant>{true});
    }

    void recordingALogin_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("withConfigs");

        QTest::newRow("e-mail") << 6 << QStringLiteral("ann@example.com") << true;
        QTest::newRow("phone") << 2 << QStringLiteral("13800000000") << false;
        QTest::newRow("social: the remembered account goes") << 7 << QString() << true;
    }
    void recordingALogin()
    {
        QFETCH(int, kind);
        QFETCH(QString, account);
        QFETCH(bool, withConfigs);
        // An account left by an earlier login, so each row shows whether it is replaced or
        // removed.
        KV::saveSysString(LoginCompletion::kLoginAccountKey, QStringLiteral("old@example.com"));
        // Needs a session first, since user settings are stored under the id of the logged-in
        // user.
        QVERIFY(AccountManager::instance().onPreLogin(newUser(), QStringLiteral("tok")));
        QJsonObject data{{QStringLiteral("token"), QStringLiteral("tok")}};
        // The phone row leaves this section out, and the setting is then expected to stay off.
        if (withConfigs)
            data[QStringLiteral("userconfigs")] = QJsonObject{{QStringLiteral("billtimeon"), 1}};

        QCoro::waitFor(LoginCompletion::_onLoginSuccess(kind, data, account));

        QCOMPARE(KV::getSysString(LoginCompletion::kLoginAccountKey), account);
        // A missing key also reads as an empty string, so this check is what tells a removed
        // account from one stored empty.
        QCOMPARE(KV::containsSysKey(LoginCompletion::kLoginAccountKey), !account.isEmpty());
        // The login kind is written in every row, even where the account is removed.
        QCOMPARE(KV::getSysInt(LoginCompletion::kLoginPlatformKey), std::optional<qint64>(kind));
        QCOMPARE(UserApiConfigs::isBillTimeOpen(), withConfigs);
    }
};

QTEST_GUILESS_MAIN(TstLoginCompletion)
#include "tst_login_completion.moc"
