// The login page's "服务器" sheet as a person uses it: the address rule told under the field,
// this machine's server used at once, a self-signed server used only after its fingerprint is
// trusted (and pinned), a changed certificate told as a change, and the way back to the build's
// server.

#include "account_fixture.h"

#include "core/config/server_address.h"
#include "core/db/db_provider.h"
#include "core/network/server_trust.h"
#include "self_signed_certificate.h"
#include "ui/account/account_widgets.h"
#include "ui/account/login_page.h"
#include "ui/account/server_address_sheet.h"
#include "ui/base/base.h"
#include "ui/widget/pn_buttons.h"

using namespace AccountTest;

class TstServerAddressSheet : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;

    ServerAddressSheet *openSheet()
    {
        auto *page = new LoginPage;
        ui->navigator()->push(page);
        QTest::qWait(1);
        tap(page->findChild<QWidget *>(QStringLiteral("loginServer")));
        ServerAddressSheet *sheet = nullptr;
        (void)QTest::qWaitFor(
            [&] { return (sheet = ui->window.findChild<ServerAddressSheet *>()) && sheet->isVisible(); }, 5000);
        return sheet;
    }
    bool sheetOpen() const
    {
        const ServerAddressSheet *sheet = ui->window.findChild<ServerAddressSheet *>();
        return sheet && sheet->isVisible();
    }
    void use(ServerAddressSheet *sheet, const QString &address)
    {
        typeInto(sheet->addressField(), address);
        tap(sheet->useButton());
    }

private Q_SLOTS:
    void init() { ui = std::make_unique<UiFixture>(QSize(1280, 800)); }
    void cleanup() { ui.reset(); }

    void addressesTheRuleRefuses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        QTest::newRow("http to another machine") << "http://192.168.1.20:8443" << "其他设备上的服务器须使用 https:// 地址";
        QTest::newRow("not an address") << "books.example.org" << "请输入服务器地址，如 https://books.example.org:8443/";
        QTest::newRow("empty") << "" << "请输入服务器地址，如 https://books.example.org:8443/";
    }
    void addressesTheRuleRefuses()
    {
        QFETCH(QString, address);
        QFETCH(QString, error);
        ServerAddressSheet *sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->addressField()->text(), ServerAddress::builtIn());
        QVERIFY(!sheet->defaultLink()->isVisible());
        use(sheet, address);
        QCOMPARE(sheet->addressField()->errorText(), error);
        QVERIFY(sheetOpen());
        QCOMPARE(ServerAddress::current(), ServerAddress::builtIn());
    }

    // This machine's server proves itself at every call: it is used at once, and its data has
    // a file of its own.
    void aServerOnThisMachineIsUsedAtOnce()
    {
        const QString before = DBProvider::filePath();
        ServerAddressSheet *sheet = openSheet();
        QVERIFY(sheet);
        use(sheet, QStringLiteral("http://127.0.0.2:9000"));
        QTRY_VERIFY(!sheetOpen());
        QCOMPARE(ServerAddress::current(), QStringLiteral("http://127.0.0.2:9000/"));
        QVERIFY(DBProvider::filePath() != before);
        QCOMPARE(ui->env.toasts().texts().last(), QStringLiteral("已使用服务器 http://127.0.0.2:9000/"));

        // Back to the build's server, from the link the sheet now offers.
        sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->addressField()->text(), QStringLiteral("http://127.0.0.2:9000/"));
        QVERIFY(sheet->defaultLink()->isVisible());
        tap(sheet->defaultLink());
        QTRY_VERIFY(!sheetOpen());
        QCOMPARE(ServerAddress::current(), ServerAddress::builtIn());
        QCOMPARE(DBProvider::filePath(), before);
    }

    // A self-signed certificate: its fingerprint is shown and nothing changes until the user
    // trusts it; then it is pinned for the address and the server is used. Keys work as well
    // as the pointer: Enter in the field looks at the server.
    void aSelfSignedServerIsUsedOnlyAfterTrust()
    {
        SelfSignedCertificate files;
        QVERIFY(files.make());
        TinyHttpsServer server(files);
        const QString fingerprint = ServerTrust::fingerprint(files.certificate());
        ServerAddressSheet *sheet = openSheet();
        QVERIFY(sheet);
        typeInto(sheet->addressField(), server.address());
        pressEnter(sheet->addressField());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->trustButton()->isVisible(), 15000);
        QCOMPARE(sheet->fingerprint(), fingerprint);
        QVERIFY2(sheet->message().contains(fingerprint), qPrintable(sheet->message()));
        QVERIFY(sheet->message().contains(QStringLiteral("不由系统信任的机构签发")));
        QCOMPARE(ServerAddress::current(), ServerAddress::builtIn());
        QCOMPARE(ServerAddress::pinnedFingerprint(ServerAddress::pinKey(server.address())), QString());
        QVERIFY(ui->window.grab().save(screenshotDir() + QStringLiteral("/server-sheet-fingerprint-1280x800.png")));

        tap(sheet->trustButton());
        QTRY_VERIFY(!sheetOpen());
        QCOMPARE(ServerAddress::current(), server.address());
        QCOMPARE(ServerAddress::pinnedFingerprint(ServerAddress::pinKey(server.address())), fingerprint);

        // Once trusted, the same certificate is used without asking again.
        QVERIFY(switchBack());
        sheet = openSheet();
        QVERIFY(sheet);
        use(sheet, server.address());
        QTRY_VERIFY_WITH_TIMEOUT(!sheetOpen(), 15000);
        QCOMPARE(ServerAddress::current(), server.address());
    }

    // Another certificate than the one trusted for the address is told as a change.
    void aChangedCertificateIsToldAsAChange()
    {
        SelfSignedCertificate files;
        QVERIFY(files.make());
        TinyHttpsServer server(files);
        ServerAddress::pin(ServerAddress::pinKey(server.address()), QStringLiteral("00:11:22"));
        ui->window.resize(760, 560);
        ServerAddressSheet *sheet = openSheet();
        QVERIFY(sheet);
        use(sheet, server.address());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->trustButton()->isVisible(), 15000);
        QVERIFY2(sheet->message().contains(QStringLiteral("证书已变化")), qPrintable(sheet->message()));
        QVERIFY(sheet->message().contains(ServerTrust::fingerprint(files.certificate())));
        QCOMPARE(ServerAddress::current(), ServerAddress::builtIn());
        QVERIFY(ui->window.grab().save(screenshotDir() + QStringLiteral("/server-sheet-changed-760x560.png")));
    }

    // A server that does not answer is told so; nothing changes.
    void anUnreachableServerIsTold()
    {
        ServerAddressSheet *sheet = openSheet();
        QVERIFY(sheet);
        use(sheet, QStringLiteral("https://127.0.0.2:1/"));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->message().startsWith(QStringLiteral("无法连接服务器")), 15000);
        QVERIFY(!sheet->trustButton()->isVisible());
        QCOMPARE(ServerAddress::current(), ServerAddress::builtIn());
    }

private:
    bool switchBack()
    {
        ServerAddress::choose(QString());
        return ServerAddress::isBuiltIn();
    }
};

QTEST_MAIN(TstServerAddressSheet)
#include "tst_server_address_sheet.moc"
