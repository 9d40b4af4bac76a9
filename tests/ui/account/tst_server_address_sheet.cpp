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
        ui->window.activateWindow();
        (void)QTest::qWaitForWindowActive(&ui->window);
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

    // Tab walks the sheet's controls in the order they are shown, top to bottom, and stays in
    // the sheet; Shift+Tab walks back. The trust button and the way back to the build's server
    // join the walk when they show.
    void tabFollowsTheVisualOrder_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QSize>("window");
        const QSize desktop(1280, 800);
        QTest::newRow("the build's server") << "built-in" << QStringList{"address", "use", "close"} << desktop;
        QTest::newRow("the build's server, bottom sheet")
            << "built-in" << QStringList{"address", "use", "close"} << QSize(760, 560);
        QTest::newRow("a chosen server") << "chosen" << QStringList{"address", "use", "default", "close"} << desktop;
        QTest::newRow("a fingerprint to trust")
            << "fingerprint" << QStringList{"address", "use", "trust", "close"} << desktop;
    }
    void tabFollowsTheVisualOrder()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, order);
        QFETCH(QSize, window);
        ui->window.resize(window);
        SelfSignedCertificate files;
        std::unique_ptr<TinyHttpsServer> server;
        if (state == u"chosen")
            ServerAddress::choose(QStringLiteral("http://127.0.0.2:9000/"));
        ServerAddressSheet *sheet = openSheet();
        QVERIFY(sheet);
        if (state == u"fingerprint") {
            QVERIFY(files.make());
            server = std::make_unique<TinyHttpsServer>(files);
            typeInto(sheet->addressField(), server->address());
            pressEnter(sheet->addressField());
            QTRY_VERIFY_WITH_TIMEOUT(sheet->trustButton()->isVisible(), 15000);
        }
        const QHash<QString, QWidget *> controls{
            {QStringLiteral("address"), sheet->addressField()->lineEdit()},
            {QStringLiteral("use"), sheet->useButton()},
            {QStringLiteral("trust"), sheet->trustButton()},
            {QStringLiteral("default"), sheet->defaultLink()},
            {QStringLiteral("close"), sheet->findChild<QWidget *>(QStringLiteral("serverAddressClose"))}};
        const auto focused = [&] {
            QWidget *now = QApplication::focusWidget();
            for (auto it = controls.begin(); it != controls.end(); ++it)
                if (now && (now == it.value() || it.value()->isAncestorOf(now)))
                    return it.key();
            return now ? QStringLiteral("outside: ") + QString::fromLatin1(now->metaObject()->className()) + u' ' +
                             now->objectName()
                       : QStringLiteral("nothing");
        };
        // The sheet opens with the address field ready for typing.
        QTRY_COMPARE(focused(), QStringLiteral("address"));
        const auto walk = [&](Qt::KeyboardModifiers modifiers) {
            QStringList seen{focused()};
            for (int i = 0; i < order.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
                seen << focused();
            }
            return seen;
        };
        QCOMPARE(walk(Qt::NoModifier), order + QStringList{order.first()});
        QStringList back = order;
        std::reverse(back.begin(), back.end());
        QCOMPARE(walk(Qt::ShiftModifier), QStringList{order.first()} + back);
    }

    // Esc closes the sheet from wherever the focus is in it, and nothing it showed is taken: the
    // server stays the one before, no certificate is pinned, the data stays where it was.
    void escapeClosesWithoutChangingTheServer_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("an address typed") << "typed";
        QTest::newRow("a fingerprint shown") << "fingerprint";
        QTest::newRow("focus on the close button") << "close focused";
    }
    void escapeClosesWithoutChangingTheServer()
    {
        QFETCH(QString, state);
        const QString database = DBProvider::filePath();
        SelfSignedCertificate files;
        QVERIFY(files.make());
        TinyHttpsServer server(files);
        ServerAddressSheet *sheet = openSheet();
        QVERIFY(sheet);
        const qsizetype routes = ui->navigator()->routes().size();
        typeInto(sheet->addressField(), state == u"typed" ? QStringLiteral("http://127.0.0.2:9000") : server.address());
        if (state == u"fingerprint") {
            pressEnter(sheet->addressField());
            QTRY_VERIFY_WITH_TIMEOUT(sheet->trustButton()->isVisible(), 15000);
        } else if (state == u"close focused") {
            QWidget *close = sheet->findChild<QWidget *>(QStringLiteral("serverAddressClose"));
            close->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), close);
        }
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && sheet->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_Escape);
        QTRY_VERIFY(!sheetOpen());
        QCOMPARE(ServerAddress::current(), ServerAddress::builtIn());
        QCOMPARE(ServerAddress::pinnedFingerprint(ServerAddress::pinKey(server.address())), QString());
        QCOMPARE(DBProvider::filePath(), database);
        QVERIFY(!ui->env.toasts().texts().join(u'\n').contains(QStringLiteral("已使用服务器")));
        // The login page is back in use, and only the sheet went.
        QCOMPARE(ui->navigator()->routes().size(), routes - 1);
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
