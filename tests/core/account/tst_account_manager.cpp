/*
 * Follows a session through AccountManager: restored at the start, taken over from a login,
 * changed by a new profile or token, and ended by a logout. After each step the tests compare the
 * places that have to agree, namely the manager, CurrentUser, the settings and the credential
 * store, along with the events sent. The user record belongs in the settings, the token in the
 * credential store only. Most calls are awaited with QCoro::waitFor; onLogout() returns at once
 * and reports its end through logoutFinished. The manager is one instance for the whole process,
 * so each test starts from a new TestEnv.
 */
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/network/common_request.h"
#include "platform/credential_store.h"

#include <QCoroTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// A text that occurs nowhere else, so that a search through the bytes of the settings file can
// tell whether the token got there.
const QString kToken = QStringLiteral("SECRET-TOKEN-7f3a");

User makeUser(const QString &id, std::optional<qint64> time = std::nullopt)
{
    User u;
    u.id = id;
    u.name = QStringLiteral("小明");
    u.time = time;
    return u;
}

// A keyring that answers a little later, as a real one does.
class SlowCredentialStore : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The wait comes before the access, so a caller that does not await the result finds the
        // store still unchanged.
        co_await later();
        co_return co_await m_values.read(key);
    }
    QCoro::Task<bool> write(QString key, QString secret) override
    {
        co_await later();
        co_return co_await m_values.write(key, secret);
    }
    QCoro::Task<bool> remove(QString key) override
    {
        co_await later();
        co_return co_await m_values.remove(key);
    }
    // Open to the tests, which look at the stored values directly and without the delay.
    MemoryCredentialStore m_values;

private:
    static QCoro::Task<void> later()
    {
        // The timer lives in the coroutine's frame and so lasts across the wait. The wait needs a
        // running event loop.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(10);
        co_await timer;
    }
};

struct EventLog
{
    QStringList entries; // "account.change=false" ...
    // Declared after the entries, so it is destroyed before them, while the list its listeners
    // write to still exists.
    EventScope scope;
    EventLog()
    {
        for (const char *name : {Events::accountChange, Events::accountRefresh}) {
            const QString n = QString::fromLatin1(name);
            // The listener holds the address of this log, so the log must stay where it is; the
            // name is copied because the loop variable ends with each round.
            scope.add(n, [this, n](const QVariant &v) {
                entries << n + u'=' + (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            });
        }
    }
};

// Asks the store itself and not the manager, whose copy in memory could hide a token that was
// never written. No entry gives an empty optional.
std::optional<QString> keyringToken(MemoryCredentialStore &store, const QString &uid)
{
    return QCoro::waitFor(store.read(AccountManager::kTokenKeyPrefix + uid));
}
} // namespace

class TstAccountManager : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

    AccountManager &account() { return AccountManager::instance(); }

    QByteArray settingsFileText()
    {
        KV::close(); // flush
        QFile file(env->settingsPath());
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // The settings are shared by the whole process, so they are opened again before the test
        // goes on.
        KV::initWithFile(env->settingsPath());
        return text;
    }

    // Without a loader there is no first data to fetch, and the login is complete once user and
    // token are taken over.
    void logIn(const QString &uid) { QVERIFY(QCoro::waitFor(account().takeOverLogin(makeUser(uid), kToken, nullptr))); }

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void restoresTheSessionAtStart_data()
    {
        QTest::addColumn<QString>("storedUser");
        QTest::addColumn<QString>("keyring");     // null: no entry
        QTest::addColumn<QString>("legacyToken"); // null: no settings key
        QTest::addColumn<QString>("user");        // "none": nobody logged in
        QTest::addColumn<QString>("token");

        // The time comes back below as the registration time, in the same unit.
        const QString u1 = QStringLiteral("{\"id\":\"u1\",\"name\":\"A\",\"time\":1600000000}");
        QTest::newRow("nothing stored") << QString() << QString() << QString() << "none"
                                        << "";
        QTest::newRow("user without token") << u1 << QString() << QString() << "u1"
                                            << "";
        QTest::newRow("token in the keyring") << u1 << "k1" << QString() << "u1"
                                              << "k1";
        // A token found only in the settings is moved: afterwards the keyring has it and the
        // settings key is gone.
        QTest::newRow("token moved out of the settings") << u1 << QString() << "legacy"
                                                         << "u1"
                                                         << "legacy";
        // With a token in both places the keyring's "k1" is kept, and "legacy" is dropped without
        // being copied over it.
        QTest::newRow("keyring wins over the settings") << u1 << "k1"
                                                        << "legacy"
                                                        << "u1"
                                                        << "k1";
        // Empty is not the same as null in this column: the key exists but holds nothing. It is
        // removed, and no empty entry is made in the keyring.
        QTest::newRow("empty legacy token dropped") << u1 << QString() << ""
                                                    << "u1"
                                                    << "";
        // From here on the stored text names no user: it has to be a JSON object whose id is a
        // text. A token in the keyring does not make up for that.
        QTest::newRow("stored text not JSON") << "{oops"
                                              << "k1" << QString() << "none"
                                              << "";
        QTest::newRow("stored JSON a list") << "[1]" << QString() << QString() << "none"
                                            << "";
        QTest::newRow("user without id") << "{\"name\":\"A\"}" << QString() << QString() << "none"
                                         << "";
        QTest::newRow("id of another type") << "{\"id\":7}" << QString() << QString() << "none"
                                            << "";
    }

    void restoresTheSessionAtStart()
    {
        QFETCH(QString, storedUser);
        QFETCH(QString, keyring);
        QFETCH(QString, legacyToken);
        QFETCH(QString, user);
        QFETCH(QString, token);
        // The same key serves both stores. It is written out here, while keyringToken() builds it
        // from the prefix, so the two have to agree.
        const QString tokenKey = QStringLiteral("u_actok_u1");
        if (!storedUser.isNull())
            KV::saveSysString(AccountManager::kUserKey, storedUser);
        if (!keyring.isNull())
            QCoro::waitFor(env->credentials().write(tokenKey, keyring));
        if (!legacyToken.isNull())
            KV::saveSysString(tokenKey, legacyToken);
        // Makes the manager read what reached the file, as at a real start.
        env->reopenSettings();

        const std::optional<User> restored = QCoro::waitFor(account().init());
        QCOMPARE(restored ? restored->id.value_or(QString()) : QStringLiteral("none"), user);
        QCOMPARE(account().isLogin(), user != u"none");
        QCOMPARE(CurrentUser::id(), user == u"none" ? QString() : user);
        QCOMPARE(account().token(), token);

        if (user != u"none") {
            // The settings store never keeps a token once the session is restored.
            QVERIFY(!KV::containsSysKey(tokenKey));
            QCOMPARE(keyringToken(env->credentials(), QStringLiteral("u1")),
                     token.isEmpty() ? std::nullopt : std::optional<QString>(token));
            QCOMPARE(CurrentUser::registrationTime(), std::optional<qint64>(1600000000));
        } else if (!storedUser.isEmpty()) {
            QCOMPARE(KV::getSysString(AccountManager::kUserKey), storedUser); // left in place
        }
    }

    void takesOverALogin()
    {
        FakeServer server;
        QVERIFY(server.start());
        // Sends the loader's request to the local server, which records its fields and headers.
        QVERIFY(Configs::updateAPIHost(server.baseUrl()));
        server.reply(QStringLiteral("category/listv2"), FakeReply::envelope());
        EventLog events;
        // Noted inside the listener, because only there can it be seen which book was current at
        // the moment of the event.
        std::optional<QString> bookOwner;
        eventBus().addListener(QString::fromLatin1(Events::accountChange),
                               [&](const QVariant &) { bookOwner = BookManager::instance().currentBook()->userid; });

        bool loaderRan = false;
        const bool in =
            QCoro::waitFor(account().takeOverLogin(makeUser(QStringLiteral("u1")), kToken, [&]() -> QCoro::Task<bool> {
                loaderRan = true;
                // The first data is loaded with the new session, which is not stored yet.
                [&] {
                    // The checks leave their function with a plain return, which a coroutine may
                    // not contain; the inner lambda gives them an ordinary function to leave.
                    QCOMPARE(CurrentUser::id(), QStringLiteral("u1"));
                    QVERIFY(!KV::containsSysKey(AccountManager::kUserKey));
                    QVERIFY(events.entries.isEmpty());
                }();
                const APIResult r =
                    co_await CommonRequest().path(QStringLiteral("category"), QStringLiteral("listv2")).post();
                co_return r.isSuccess();
            }));
        QVERIFY(in);
        QVERIFY(loaderRan);
        const RecordedRequest r = server.last();
        // The request was made before anything had been stored, so its user id and token can only
        // come from the session in memory.
        QCOMPARE(r.formValue(QStringLiteral("fr")), QStringLiteral("u1"));
        QCOMPARE(r.header("utoken"), kToken.toUtf8());

        // One entry and no more: the loader found the list empty, so the event followed the
        // successful load.
        QCOMPARE(events.entries, QStringList{QStringLiteral("account.change=true")});
        QCOMPARE(bookOwner, std::optional<QString>(QStringLiteral("u1"))); // the new user's book came first
        QCOMPARE(
            User::fromJson(QJsonDocument::fromJson(KV::getSysString(AccountManager::kUserKey).toUtf8()).object())->id,
            std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(keyringToken(env->credentials(), QStringLiteral("u1")), std::optional<QString>(kToken));
        QVERIFY(!settingsFileText().contains(kToken.toUtf8()));
    }

    void aRefusedLoginKeepsNothing_data()
    {
        QTest::addColumn<bool>("withUser");
        QTest::addColumn<QString>("token");
        // A null and an empty token are refused alike, as is a token without a user. The refusal
        // comes before the loader runs, so there is nothing to undo.
        QTest::newRow("no token") << true << QString();
        QTest::newRow("empty token") << true << QStringLiteral("");
        QTest::newRow("no user") << false << kToken;
    }

    void aRefusedLoginKeepsNothing()
    {
        QFETCH(bool, withUser);
        QFETCH(QString, token);
        EventLog events;
        bool loaderRan = false;
        const std::optional<User> user = withUser ? std::optional<User>(makeUser(QStringLiteral("u1"))) : std::nullopt;
        QVERIFY(!QCoro::waitFor(account().takeOverLogin(user, token, [&]() -> QCoro::Task<bool> {
            loaderRan = true;
            co_return true;
        })));
        QVERIFY(!loaderRan);
        QVERIFY(!account().isLogin());
        QVERIFY(account().token().isEmpty());
        QVERIFY(CurrentUser::id().isEmpty());
        QVERIFY(!KV::containsSysKey(AccountManager::kUserKey));
        QCOMPARE(env->credentials().size(), 0);
        QVERIFY(events.entries.isEmpty());
    }

    void aFailedFirstLoadEndsTheHalfSession()
    {
        EventLog events;
        const bool in =
            QCoro::waitFor(account().takeOverLogin(makeUser(QStringLiteral("u1")), kToken, [&]() -> QCoro::Task<bool> {
                // The client configuration may have stored the profile and the user's caches.
                co_await account().updateInfo(makeUser(QStringLiteral("u1")), false);
                // Stored under the half user's id; ending the session has to remove this as well
                // as the profile.
                UserApiConfigs::_save(QStringLiteral("thousands"), 1);
                QTimer timer;
                // Makes the loader really wait, so that its failure arrives from the event loop
                // and not within the call itself.
                timer.start(1);
                co_await timer;
                co_return false;
            }));
        QVERIFY(!in);
        QVERIFY(!account().isLogin());
        QVERIFY(account().token().isEmpty());
        QVERIFY(CurrentUser::id().isEmpty());
        QVERIFY(!KV::containsSysKey(AccountManager::kUserKey));
        QVERIFY(!UserApiConfigs::isThousandsEnabled()); // the half user's cache is gone
        // Gives work still queued for the credential store a turn before its entries are counted.
        QTest::qWait(0);
        QCOMPARE(env->credentials().size(), 0);
        QVERIFY(events.entries.isEmpty());

        // Nothing brings the user back at the next start.
        AccountManager::resetForTests();
        QVERIFY(!QCoro::waitFor(account().init()));
    }

    void logsOutInItsOrder()
    {
        // With this store the logout takes several turns of the event loop, which makes the state
        // between its beginning and its end visible to the checks below.
        auto slow = std::make_unique<SlowCredentialStore>();
        SlowCredentialStore *store = slow.get();
        CredentialStore::setInstance(std::move(slow));
        logIn(QStringLiteral("u1"));
        // The write lands only after the store's delay, so the token is awaited before the logout
        // may begin.
        QTRY_VERIFY(store->m_values.contains(QStringLiteral("u_actok_u1")));
        UserApiConfigs::_save(QStringLiteral("thousands"), 1);
        QVERIFY(UserApiConfigs::isThousandsEnabled());

        QStringList order;
        AccountManager::setLocalLockSwitchOff([&] {
            order << QStringLiteral("lock off for ") + CurrentUser::id();
            // Runs while u1 is still the current user, so the value goes to "u1_securityProtect",
            // which is read below. After the session's end it would land under the key without an
            // id.
            KV::saveUserInt(QStringLiteral("securityProtect"), -1);
        });
        EventLog events;
        // The checks run during the event itself: whoever listens must already find the user, the
        // stored profile, the token and the book gone.
        eventBus().addListener(QString::fromLatin1(Events::accountChange), [&](const QVariant &) {
            order << QStringLiteral("account.change");
            QVERIFY(!account().isLogin());
            QVERIFY(!KV::containsSysKey(AccountManager::kUserKey));
            QVERIFY(!store->m_values.contains(QStringLiteral("u_actok_u1")));
            QCOMPARE(BookManager::instance().currentBookId(), -1);
            QVERIFY(!BookManager::instance().currentBook()->userid); // the bare book
        });

        // Set up before the logout starts, so that no signal can be missed.
        QSignalSpy finished(&account(), &AccountManager::logoutFinished);
        QVERIFY(account().onLogout());
        // Logging out: requests still carry the user, no longer the token.
        QVERIFY(account().isLogin());
        QVERIFY(account().isLoggingOut());
        QVERIFY(account().token().isEmpty());
        // The repeated call is accepted but joins the logout under way; the single signal and the
        // single event below show that no second one starts.
        QVERIFY(account().onLogout()); // a second 40005 while the first logout runs

        QTRY_COMPARE(finished.count(), 1);
        // Three times the store's delay, enough for a second logout to show itself if there were
        // one.
        QTest::qWait(30);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(order, (QStringList{QStringLiteral("lock off for u1"), QStringLiteral("account.change")}));
        QCOMPARE(events.entries, QStringList{QStringLiteral("account.change=false")});
        QCOMPARE(KV::getSysString(QStringLiteral("u1_securityProtect")), QStringLiteral("-1"));
        QVERIFY(CurrentUser::id().isEmpty());
        QVERIFY(!UserApiConfigs::isThousandsEnabled()); // the cache is read again, now under the bare key

        QVERIFY(account().onLogout()); // nobody left: nothing is sent
        QCOMPARE(events.entries.size(), 1);

        // Each refused check shows one toast, with the general text or with the one passed in.
        QVERIFY(!account().checkLogin());
        QVERIFY(!account().checkLogin(QStringLiteral("登录后才能同步")));
        QCOMPARE(env->toasts().texts(), (QStringList{QStringLiteral("请先登录"), QStringLiteral("登录后才能同步")}));
    }

    void updatesTheProfileOfTheUserInOnly_data()
    {
        QTest::addColumn<QString>("id"); // "none": no user given
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("notify") << "u1" << true << true << QStringList{"account.refresh=true"};
        QTest::newRow("quietly") << "u1" << false << true << QStringList();
        // Refused although an event was asked for, so no event may come either.
        QTest::newRow("no user") << "none" << true << false << QStringList();
        QTest::newRow("another user") << "u2" << true << false << QStringList();
    }

    void updatesTheProfileOfTheUserInOnly()
    {
        QFETCH(QString, id);
        QFETCH(bool, notify);
        QFETCH(bool, accepted);
        QFETCH(QStringList, events);
        logIn(QStringLiteral("u1"));
        EventLog log;
        std::optional<User> changed;
        if (id != u"none") {
            changed = makeUser(id);
            changed->name = QStringLiteral("新名字");
        }
        // Only the user who is logged in can be updated. A missing user or the id "u2" is refused,
        // and then both the settings and the manager keep the old name.
        QCOMPARE(QCoro::waitFor(account().updateInfo(changed, notify)), accepted);
        QCOMPARE(log.entries, events);
        QCOMPARE(account().userId(), QStringLiteral("u1"));
        const QString stored = KV::getSysString(AccountManager::kUserKey);
        QCOMPARE(stored.contains(QStringLiteral("新名字")), accepted);
        QCOMPARE(account().user()->name, accepted ? changed->name : std::optional<QString>(QStringLiteral("小明")));
    }

    void keepsARenewedTokenOfTheUserIn()
    {
        // With nobody logged in there is no one the token could belong to, so it is refused and
        // not stored.
        QVERIFY(!QCoro::waitFor(account().refreshToken(QStringLiteral("t2"))));
        QVERIFY(account().token().isEmpty());
        QCOMPARE(env->credentials().size(), 0);

        // A user stored without a token is still restored as logged in, with an empty token that
        // the renewal then fills.
        KV::saveSysString(AccountManager::kUserKey, QStringLiteral("{\"id\":\"u1\"}"));
        QCoro::waitFor(account().init());
        QVERIFY(account().token().isEmpty());
        QVERIFY(QCoro::waitFor(account().refreshToken(QStringLiteral("t2"))));
        QCOMPARE(account().token(), QStringLiteral("t2"));
        QCOMPARE(keyringToken(env->credentials(), QStringLiteral("u1")), std::optional<QString>(QStringLiteral("t2")));
        QVERIFY(!settingsFileText().contains("t2"));
    }

    void userKeysFollowTheSession()
    {
        // Without a user the key is stored as plain "k", with u1 as "u1_k". The two values exist
        // side by side, so the first one is found again after the logout.
        KV::saveUserString(QStringLiteral("k"), QStringLiteral("logged out"));
        logIn(QStringLiteral("u1"));
        KV::saveUserString(QStringLiteral("k"), QStringLiteral("u1's"));
        QCOMPARE(KV::getSysString(QStringLiteral("u1_k")), QStringLiteral("u1's"));
        account().onLogout();
        // onLogout() only begins the logout; until it has finished, user keys still belong to u1.
        QTRY_VERIFY(!account().isLogin());
        QCOMPARE(KV::getUserString(QStringLiteral("k")), QStringLiteral("logged out"));
    }
};

// Nothing here needs a window: a core application provides the event loop for the coroutines and
// timers.
QTEST_GUILESS_MAIN(TstAccountManager)
#include "tst_account_manager.moc"
