// The settings switches and the upgrade check against the real local server: a switch changed
// on the settings page of one device reaches another device at its login, and the check as
// Windows offers nothing until the server's file names a higher build.

#include "../ui/account/account_fixture.h"
#include "e2e_helpers.h"

#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/kv/kv.h"
#include "core/network/api/client_api.h"
#include "platform/device_info.h"
#include "ui/account/login_page.h"
#include "ui/base/base.h"
#include "ui/settings/settings_page.h"
#include "ui/upgradekit/upgrade_kit.h"
#include "ui/widget/pn_switch.h"

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs each test against a local server process and a UI fixture of its own, both built by init()
// and dropped by cleanup(). The switch test taps a row on the settings page, reads the value back
// through ClientAPI::init, then replaces the UI fixture while the same server keeps running, so
// the second login can only learn the value from there. The upgrade test opens no page: it
// installs a fake Windows device, points the check at the server and writes the version file into
// the server's data folder between two checks.
class TstE2eSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;

    // Gives null when the page has not loaded within 3 seconds, so callers verify the pointer
    // before they use it.
    SettingsPage *openSettings()
    {
        auto *page = new SettingsPage;
        gotoPage(ui->context(), page);
        if (!QTest::qWaitFor([page] { return page->isLoaded(); }, 3000))
            return nullptr;
        return page;
    }

    // The user's switches as the server keeps them.
    QJsonObject serverConfigs(const QString &uid)
    {
        // A failed request or a reply without "userconfigs" ends as an empty object, in which a
        // switch reads as 0; the polling caller then just asks again.
        const APIResult init = QCoro::waitFor(ClientAPI::init(uid, -1, false));
        return init.json.value_or(QJsonObject()).value(u"userconfigs"_s).toObject();
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        // Runs after a failed test too, so the fake Windows device does not leak into the next
        // one.
        DeviceInfo::setInstance(nullptr);
        server.reset();
        ui.reset();
    }

    void aSwitchReachesTheOtherDeviceAtItsLogin()
    {
        const E2eUser ann = E2e::registerUser(*server, u"ann@example.com"_s);
        QVERIFY(E2e::actAs(ann));
        SettingsPage *page = openSettings();
        QVERIFY(page);
        // The switch has to start off, or the 1 awaited below would prove nothing about the tap.
        QVERIFY(!page->switchOf(u"billtimeon"_s)->value());
        page->list()->ensureWidgetVisible(page->row(u"billtimeon"_s));
        tap(page->row(u"billtimeon"_s), QPoint(40, 20));
        // Each try sends a new init request. The wait also makes sure the server has the value
        // before the first device is torn down.
        QTRY_COMPARE_WITH_TIMEOUT(serverConfigs(ann.id()).value(u"billtimeon"_s).toInt(), 1, 10000);

        // Another device: its own settings, the same user logging in on the login page.
        ui.reset();
        ui = std::make_unique<UiFixture>();
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // Off on the fresh device, so the true after the login must have come with it.
        QVERIFY(!UserApiConfigs::isBillTimeOpen());
        auto *login = new LoginPage;
        ui->navigator()->push(login);
        // Turns null when the login page is destroyed, which is how the test sees that the login
        // went through.
        QPointer<LoginPage> guard(login);
        AccountTest::typeInto(login->accountField(), u"ann@example.com"_s);
        AccountTest::typeInto(login->passwordField(), u"secret1"_s);
        tap(login->loginButton());
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 15000);
        QVERIFY(AccountManager::instance().isLogin());
        QVERIFY(UserApiConfigs::isBillTimeOpen());
        page = openSettings();
        QVERIFY(page);
        QVERIFY(page->switchOf(u"billtimeon"_s)->value());
    }

    void theUpgradeCheckAsWindows()
    {
        auto device = std::make_unique<FakeDeviceInfo>();
        device->osKind = OsKind::Windows;
        device->package.buildNumber = u"716"_s;
        // Ownership moves here, so the fields are filled in before.
        DeviceInfo::setInstance(std::move(device));
        UpgradeKit::setCheckBaseUrlForTests(server->baseUrl() + u"static/upgrade/upgrade-"_s);
        // No version file has been written yet, so there is nothing to offer.
        QVERIFY(!QCoro::waitFor(UpgradeKit::checkUpgrade()));

        const QString dir = QDir(server->dataDir()).filePath(u"upgrade"_s);
        QVERIFY(QDir().mkpath(dir));
        QFile file(QDir(dir).filePath(u"upgrade-windows.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"versionName\":\"3.1.0\",\"versionCode\":720,\"changeLogs\":[\"预算支持二级分类\"],"
                   "\"downloadUrl\":\"https://www.example.com/pennora.exe\"}");
        // Closing flushes the text to disk before the server is asked for it.
        file.close();
        const std::optional<UpgradeVersionInfo> info = QCoro::waitFor(UpgradeKit::checkUpgrade());
        QVERIFY(info);
        // 720 is above the device's build 716, hence the offer.
        QCOMPARE(info->versionCode, qint64(720));
        QCOMPARE(info->changeLogs, QStringList{u"预算支持二级分类"_s});
        // Offered: not again within two hours.
        QVERIFY(!QCoro::waitFor(UpgradeKit::checkUpgrade()));
    }
};

QTEST_MAIN(TstE2eSettings)
#include "tst_e2e_settings.moc"
