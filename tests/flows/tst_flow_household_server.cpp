// A household's server on another address than the program's own: the local server listens with
// TLS on 127.0.0.2 and a self-signed certificate made for that address. Two devices, each with
// its own data folder, settings and credential store, choose it on the login page's "服务器"
// sheet and trust its fingerprint; Ann registers, makes a book and shows its invitation code,
// Bob registers and joins it, and each sees the other's bill after a refresh. The server then
// comes back with another certificate on the same address: Ann's next start sends it nothing
// and tells her the certificate changed; her session and bills stay.

#include "flow_fixture.h"

#include "core/book/book_manager.h"
#include "core/config/server_address.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/db/db_provider.h"
#include "core/network/server_trust.h"
#include "self_signed_certificate.h"
#include "ui/account/server_address_sheet.h"
#include "ui/book/book_detail_page.h"
#include "ui/book/book_list_page.h"
#include "ui/book/book_submit_page.h"
#include "ui/book/join_book_page.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"

#include <QRegularExpression>

namespace {
const QString kAnn = QStringLiteral("ann@example.com");
const QString kBob = QStringLiteral("bob@example.com");
const QString kPassword = QStringLiteral("secret1");
const QString kBookName = QStringLiteral("家庭开销");
const QString kChangedText = QStringLiteral(
    "服务器证书已变化，与您信任的证书不同，未发送任何内容。如服务器确已更换证书，请在登录页「服务器」中重新确认");

// The API calls the server carried out, as its log tells them.
int servedCalls(const LocalServerProcess &server)
{
    static const QRegularExpression call(QStringLiteral("POST [A-Za-z0-9_]+/[A-Za-z0-9_]+ ->"));
    return int(server.log().count(call));
}
} // namespace

class TstFlowHouseholdServer : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;
    std::unique_ptr<SelfSignedCertificate> certificate;

    // From the home page: the login page, its "服务器" sheet, the server's address typed and
    // Enter; the fingerprint shown is the certificate's, and "信任此证书并使用" takes the
    // server. The login page stays open. Unless it is negative, the number of calls the server
    // has carried out is checked to stay as it was until the user trusts it.
    void chooseServerInWindow(const QString &shotName, int callsBefore = -1)
    {
        const QString fingerprint = ServerTrust::fingerprint(certificate->certificate());
        QCOMPARE(ServerAddress::current(), ServerAddress::builtIn());
        f->tapSideHeader();
        QTRY_VERIFY(f->top<LoginPage>());
        tap(f->top<LoginPage>()->findChild<QWidget *>(QStringLiteral("loginServer")));
        ServerAddressSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = Flow::visibleChild<ServerAddressSheet>(f->window(), QString())));
        Flow::retype(sheet->addressField(), f->server.baseUrl());
        QTest::keyClick(sheet->addressField()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->trustButton()->isVisible(), Flow::kNetMs);
        QCOMPARE(sheet->fingerprint(), fingerprint);
        QVERIFY2(sheet->message().contains(fingerprint), qPrintable(sheet->message()));
        // The server printed the same fingerprint at its start, for the user to compare.
        QVERIFY2(f->server.console().contains(QStringLiteral("certificate SHA-256 fingerprint: ") + fingerprint),
                 qPrintable(f->server.console()));
        // Nothing is chosen, pinned or sent before the user trusts it.
        QCOMPARE(ServerAddress::current(), ServerAddress::builtIn());
        QCOMPARE(ServerAddress::pinnedFingerprint(ServerAddress::pinKey(f->server.baseUrl())), QString());
        if (callsBefore >= 0)
            QCOMPARE(servedCalls(f->server), callsBefore);
        f->shot(shotName);
        QPointer<ServerAddressSheet> open = sheet;
        tap(sheet->trustButton());
        QTRY_VERIFY(!open);
        QCOMPARE(ServerAddress::current(), f->server.baseUrl());
        QCOMPARE(ServerAddress::pinnedFingerprint(ServerAddress::pinKey(f->server.baseUrl())), fingerprint);
        QVERIFY(f->toasts().contains(QStringLiteral("已使用服务器 ") + f->server.baseUrl()));
        QVERIFY(f->top<LoginPage>());
        // The login page tells which server the login goes to now.
        QTRY_VERIFY(f->top<LoginPage>()->serverInUse()->isVisible());
        QCOMPARE(f->top<LoginPage>()->serverInUse()->text(), QStringLiteral("当前服务器：") + f->server.baseUrl());
    }

    // The book list's add button and the option of the index (0 new, 2 join).
    void chooseNewOption(BookListPage *list, int index) { QVERIFY(f->chooseNewBookOption(list, index)); }
    bool switchTo(BookListPage *list, const QString &name) { return FlowFixture::switchToBook(list, name); }
    // Records a spending in the current book; waits until the server has it.
    void recordSpending(const QString &amount, const QString &remark)
    {
        QVERIFY(f->recordSpendingSynced(amount, remark));
    }
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<FlowFixture>(QSize(1280, 800));
        f->serverChosenInWindow = true;
        certificate = std::make_unique<SelfSignedCertificate>();
        QVERIFY(certificate->make(QStringLiteral("127.0.0.2"), {QStringLiteral("127.0.0.2")}));
        QVERIFY(f->server.startTls(QStringLiteral("127.0.0.2"), certificate->cert(), certificate->key(),
                                   {QStringLiteral("--code-resend-seconds"), QStringLiteral("0")}));
        QVERIFY(f->server.baseUrl().startsWith(QStringLiteral("https://127.0.0.2:")));
        QVERIFY(f->startApp());
    }
    void cleanup()
    {
        f.reset();
        certificate.reset();
    }

    void twoDevicesShareABookOverTlsAndAChangedCertificateIsRefused()
    {
        // Ann's device: the household's server chosen on the login page; a database of its own.
        const QString builtInDatabase = DBProvider::filePath();
        chooseServerInWindow(QStringLiteral("household-ann-fingerprint"), 0);
        QVERIFY(DBProvider::filePath() != builtInDatabase);
        QVERIFY(f->registerInWindow(kAnn, QStringLiteral("Ann"), kPassword));
        const QString ann = AccountManager::instance().userId();
        Flow::ServerDb serverDb(f->server);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT email FROM users WHERE id=?"), {ann}).toString(), kAnn);

        // A new book, made current, a spending in it and its invitation code.
        BookListPage *list = f->openBookList();
        QVERIFY(list);
        chooseNewOption(list, 0);
        QPointer<BookSubmitPage> form;
        QTRY_VERIFY((form = f->top<BookSubmitPage>()));
        Flow::retype(form->nameField(), kBookName);
        tap(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!form, Flow::kNetMs);
        QVERIFY(switchTo(list, kBookName));
        const qint64 bookId = BookManager::instance().currentBookId();
        QVERIFY(bookId > 0);
        recordSpending(QStringLiteral("88"), QStringLiteral("超市采购"));
        QTRY_COMPARE(f->shownRemarks(), QStringList{QStringLiteral("超市采购")});

        QVERIFY((list = f->openBookList()));
        BookItemWidget *item = FlowFixture::bookCard(list, kBookName);
        QVERIFY(item && item->moreButton());
        tap(item->moreButton());
        BookDetailPage *settings = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((settings = f->top<BookDetailPage>()) && settings->memberRows().size() == 1,
                                 Flow::kNetMs);
        tap(settings->inviteRow());
        QLabel *codeText = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (codeText = Flow::visibleChild<QLabel>(f->window(), QStringLiteral("bookInviteCodeText"))), Flow::kNetMs);
        const QString code = codeText->text();
        QVERIFY(code.size() >= JoinBookPage::kMinCodeLength);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT bookid FROM invite_codes WHERE code=?"), {code}).toLongLong(),
                 bookId);

        // Bob's device: the build's server at first, with no pin; he trusts the same certificate
        // for himself, registers and joins the book with the code.
        QVERIFY(f->startSecondDevice());
        QVERIFY(!AccountManager::instance().isLogin());
        chooseServerInWindow(QStringLiteral("household-bob-fingerprint"));
        QVERIFY(f->registerInWindow(kBob, QStringLiteral("Bob"), kPassword));
        const QString bob = AccountManager::instance().userId();
        QVERIFY(bob != ann);
        QVERIFY((list = f->openBookList()));
        chooseNewOption(list, 2);
        QPointer<JoinBookPage> join;
        QTRY_VERIFY((join = f->top<JoinBookPage>()));
        Flow::retype(join->codeField(), code);
        tap(join->confirmButton());
        QTRY_VERIFY_WITH_TIMEOUT(join->joinButton(), Flow::kNetMs);
        QCOMPARE(join->foundBook()->name, std::optional<QString>(kBookName));
        tap(join->joinButton());
        QTRY_VERIFY_WITH_TIMEOUT(!join, Flow::kNetMs);
        QVERIFY(switchTo(list, kBookName));
        QCOMPARE(BookManager::instance().currentBookId(), bookId);

        // Bob sees Ann's bill after a refresh and adds his own.
        QVERIFY(f->refreshAgain());
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks(), QStringList{QStringLiteral("超市采购")}, Flow::kNetMs);
        recordSpending(QStringLiteral("30"), QStringLiteral("水果"));
        QTRY_COMPARE(sorted(f->shownRemarks()), (QStringList{QStringLiteral("水果"), QStringLiteral("超市采购")}));
        QCOMPARE(serverDb.rows(QStringLiteral("SELECT remark, userid FROM bills WHERE bookid=? AND deleted=0 "
                                              "ORDER BY remark"),
                               {bookId}),
                 (QList<QVariantList>{{QStringLiteral("水果"), bob}, {QStringLiteral("超市采购"), ann}}));
        f->shot(QStringLiteral("household-bob-home"));

        // Ann's device again: still on the household's server and logged in; Bob's bill after a refresh.
        QVERIFY(f->startDevice(QString()));
        QTRY_VERIFY(AccountManager::instance().isLogin());
        QCOMPARE(AccountManager::instance().userId(), ann);
        QCOMPARE(ServerAddress::current(), f->server.baseUrl());
        QCOMPARE(BookManager::instance().currentBookId(), bookId);
        QVERIFY(f->refreshAgain());
        QTRY_COMPARE_WITH_TIMEOUT(sorted(f->shownRemarks()),
                                  (QStringList{QStringLiteral("水果"), QStringLiteral("超市采购")}), Flow::kNetMs);
        f->shot(QStringLiteral("household-ann-home"));

        // The server comes back on the same address with another certificate. Ann's start
        // and her refresh send it nothing, and she is told why; her session and bills stay.
        SelfSignedCertificate other;
        QVERIFY(other.make(QStringLiteral("127.0.0.2"), {QStringLiteral("127.0.0.2")}));
        QVERIFY(ServerTrust::fingerprint(other.certificate()) != ServerTrust::fingerprint(certificate->certificate()));
        f->stopApp();
        QVERIFY(f->server.restartTls(other.cert(), other.key()));
        const int callsBefore = servedCalls(f->server);
        QVERIFY(callsBefore > 0);
        QVERIFY(f->startDevice(QString()));
        QTRY_VERIFY(AccountManager::instance().isLogin());
        QVERIFY(f->refreshAgain());
        QTRY_VERIFY_WITH_TIMEOUT(f->toasts().contains(kChangedText), Flow::kNetMs);
        f->shot(QStringLiteral("household-ann-changed-certificate"));
        QCOMPARE(servedCalls(f->server), callsBefore);
        QVERIFY(AccountManager::instance().isLogin());
        QCOMPARE(AccountManager::instance().userId(), ann);
        QCOMPARE(ServerAddress::pinnedFingerprint(ServerAddress::pinKey(f->server.baseUrl())),
                 ServerTrust::fingerprint(certificate->certificate()));
        QTRY_COMPARE(sorted(f->shownRemarks()), (QStringList{QStringLiteral("水果"), QStringLiteral("超市采购")}));
    }
};

FLOW_MAIN(TstFlowHouseholdServer)
#include "tst_flow_household_server.moc"
