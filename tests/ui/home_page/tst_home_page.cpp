#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/account/api_host_refresh.h"
#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "platform/credential_store.h"
#include "ui/base/base.h"
#include "ui/home_page/home_page.h"
#include "ui/home_page/token_renewal_view.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

namespace {
const QString kRenewal = QStringLiteral("account/refreshtoken");
const QString kClientInit = QStringLiteral("client/init");
const QString kHostFile = QStringLiteral("/apihost.txt");

QStringList labelTexts(const QWidget *panel)
{
    QStringList texts;
    for (const QLabel *label : panel->findChildren<QLabel *>())
        if (label->isVisibleTo(panel))
            texts << label->text();
    return texts;
}
} // namespace

// A keyring whose removals can be held until release(), as a prompt of its own holds them.
class HeldCredentialStore : public MemoryCredentialStore
{
public:
    bool holdRemovals = false;
    QStringList removed;

    QCoro::Task<bool> remove(QString key) override
    {
        removed << key;
        if (holdRemovals) {
            co_await qCoro(&m_gate, &QTimer::timeout);
        }
        co_return co_await MemoryCredentialStore::remove(key);
    }
    void release()
    {
        m_gate.setSingleShot(true);
        m_gate.start(0);
        QTest::qWait(20);
    }

private:
    QTimer m_gate;
};

class TstHomePage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;

    // A user restored at start without a session token.
    void restoreUserWithoutToken()
    {
        KV::saveSysString(AccountManager::kUserKey, QStringLiteral("{\"id\":\"u1\"}"));
        QVERIFY(QCoro::waitFor(AccountManager::instance().init()));
        QVERIFY(AccountManager::instance().token().isEmpty());
        KV::saveUserInt(ThrottleKeys::refreshApiHost, Clock::nowMs());
    }

    void setApiHostFileUrl() { setApiHostFileUrlForTests(QUrl(server->baseUrl() + kHostFile.mid(1))); }

    int hostFileRequests() const
    {
        return int(std::count_if(server->requests().begin(), server->requests().end(),
                                 [](const RecordedRequest &r) { return r.path == kHostFile; }));
    }

    HomePage *openHome()
    {
        auto *home = new HomePage;
        ui->navigator()->push(home);
        return home;
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        KV::saveUserInt(ThrottleKeys::refreshApiHost, Clock::nowMs()); // no public host file fetched
        server->reply(kClientInit, FakeReply::envelope());
    }
    void cleanup()
    {
        ui.reset();
        server.reset();
    }

    void nobodyLoggedInSeesTheHomeAtOnce()
    {
        HomePage *home = openHome();
        QVERIFY(home->mainView());
        QVERIFY(home->mainView()->isVisible());
        QVERIFY(!home->renewalView());
        QTest::qWait(50);
        QCOMPARE(server->count(kRenewal), 0);
    }

    void aMissingTokenIsRenewedWithAViewOfItsState()
    {
        restoreUserWithoutToken();
        server->reply(kRenewal, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("busy")));
        HomePage *home = openHome();

        // Running: the spinner and its text, nothing else.
        TokenRenewalView *view = home->renewalView();
        QVERIFY(view);
        QVERIFY(!home->mainView());
        QVERIFY(view->runningPanel()->isVisible());
        QVERIFY(!view->failedPanel()->isVisible());
        QCOMPARE(labelTexts(view->runningPanel()), QStringList{"正在升级配置..."});

        // Failed: the picture, the text, retry and log out.
        QTRY_VERIFY(view->isFailed());
        QVERIFY(!view->runningPanel()->isVisible());
        QVERIFY(view->failedPanel()->isVisible());
        QCOMPARE(labelTexts(view->failedPanel()),
                 (QStringList{"升级失败，请重试，或者选择下方 重新登录 即可", "点击重试", "重新登录"}));

        // Retry runs again and shows the spinner until the token is there.
        server->reply(kRenewal, FakeReply::envelope(QJsonObject{{QStringLiteral("v"), QStringLiteral("fresh")}}));
        tap(child<QWidget>(view, "tokenRenewalRetry"));
        QVERIFY(!view->isFailed());
        QVERIFY(view->runningPanel()->isVisible());
        QTRY_VERIFY(home->mainView());
        QVERIFY(!home->renewalView());
        QCOMPARE(AccountManager::instance().token(), QStringLiteral("fresh"));
        QCOMPARE(server->count(kRenewal), 2);
    }

    void loggingOutFromTheFailedViewShowsTheHome()
    {
        restoreUserWithoutToken();
        server->reply(kRenewal, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("busy")));
        HomePage *home = openHome();
        QTRY_VERIFY(home->renewalView() && home->renewalView()->isFailed());

        tap(child<QWidget>(home->renewalView(), "tokenRenewalLogout"));
        QTRY_VERIFY(home->mainView());
        QVERIFY(!AccountManager::instance().isLogin());
        QVERIFY(!home->renewalView());
    }

    // The desktop's keyring did not keep the login (its own password prompt was cancelled): the
    // next start finds the user without a token, the server refuses a renewal by the ids alone
    // and the session ends. The keyring answers the removal of the token only later (it asks the
    // user again, or the service is slow): meanwhile and afterwards the home page shows the
    // ordinary page of nobody logged in, as it does when no keyring answers at all, and never
    // the renewal's failure.
    void aSessionTheServerEndsDuringTheRenewalShowsTheHome_data()
    {
        QTest::addColumn<bool>("keyringAnswers");
        QTest::newRow("the keyring answers at once") << true;
        QTest::newRow("the keyring answers later") << false;
    }
    void aSessionTheServerEndsDuringTheRenewalShowsTheHome()
    {
        QFETCH(bool, keyringAnswers);
        restoreUserWithoutToken();
        auto store = std::make_unique<HeldCredentialStore>();
        HeldCredentialStore *keyring = store.get();
        keyring->holdRemovals = !keyringAnswers;
        CredentialStore::setInstance(std::move(store));
        // The server's answer to a renewal by ids alone: the login is no longer valid.
        const QJsonObject invalid{{QStringLiteral("code"), 40005},
                                  {QStringLiteral("msg"), QStringLiteral("登录已失效，请重新登录")}};
        const QJsonObject envelope{
            {QStringLiteral("ec"), 8888},
            {QStringLiteral("em"), QString::fromUtf8(QJsonDocument(invalid).toJson(QJsonDocument::Compact))}};
        server->reply(kRenewal, FakeReply::text(QJsonDocument(envelope).toJson(QJsonDocument::Compact)));
        HomePage *home = openHome();
        QTRY_COMPARE(server->count(kRenewal), 1);
        QTRY_VERIFY(ui->env.toasts().texts().contains(QStringLiteral("登录已失效，请重新登录")));
        QTest::qWait(100);
        QVERIFY(!home->renewalView());
        QVERIFY(home->mainView() && home->mainView()->isVisible());
        QVERIFY(!labelTexts(home).contains(QStringLiteral("升级失败，请重试，或者选择下方 重新登录 即可")));
        // The token's entry goes when the keyring answers, and the session ends with it.
        QVERIFY(keyring->removed.contains(AccountManager::kTokenKeyPrefix + QStringLiteral("u1")));
        keyring->release();
        QTRY_VERIFY(!AccountManager::instance().isLogin());
        QVERIFY(!home->renewalView());
        QVERIFY(home->mainView()->isVisible());
        QVERIFY(!labelTexts(home).contains(QStringLiteral("升级失败，请重试，或者选择下方 重新登录 即可")));
    }

    void refreshesTheHostAndTheConfigurationOneSecondAfterStart()
    {
        KV::removeUser(ThrottleKeys::refreshApiHost);
        server->serveFile(kHostFile, FakeReply::text(server->baseUrl().toUtf8()));
        setApiHostFileUrl();
        QElapsedTimer clock;
        clock.start();
        openHome();
        QTest::qWait(200);
        QCOMPARE(server->count(kClientInit), 0);
        QCOMPARE(hostFileRequests(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(server->count(kClientInit), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(hostFileRequests(), 1, 5000);
        QVERIFY(clock.elapsed() >= HomePage::kStartDutiesDelayMs);
        QTRY_VERIFY(KV::getUserInt(ThrottleKeys::refreshApiHost).has_value()); // the answer was taken
    }

    void aHomeClosedWithinTheFirstSecondRefreshesNothing()
    {
        KV::removeUser(ThrottleKeys::refreshApiHost);
        server->serveFile(kHostFile, FakeReply::text(server->baseUrl().toUtf8()));
        setApiHostFileUrl();
        HomePage *home = openHome();
        QVERIFY(closeRoute(home));
        QTest::qWait(HomePage::kStartDutiesDelayMs + 300);
        QCOMPARE(server->count(kClientInit), 0);
        QCOMPARE(hostFileRequests(), 0);
    }
};

QTEST_MAIN(TstHomePage)
#include "tst_home_page.moc"
