#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/account/api_host_refresh.h"
#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/home_page/home_page.h"
#include "ui/home_page/token_renewal_view.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>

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
