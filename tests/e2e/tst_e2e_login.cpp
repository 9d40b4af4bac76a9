// The login, registration, verification and set-password pages against the real local server,
// driven as a person uses them: registration with the code from the server's console, login with
// the user's first data, logout; a password reset; wrong codes that the device lets through and
// the server refuses; binding an e-mail address; and a bill saved before the login going up
// with the first sync after it.

#include "../ui/ui_fixture.h"
#include "checked_build.h"
#include "local_server_process.h"

#include "core/account/account_manager.h"
#include "core/account/login_completion.h"
#include "core/bean/bill.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/kv/kv.h"
#include "core/network/api/account_api.h"
#include "core/network/api/bill_api.h"
#include "core/network/image_cache.h"
#include "core/sync/data_syncer.h"
#include "core/utils/digest.h"
#include "pennora/build_settings.h"
#include "ui/account/avatar/random_avatar_generator.h"
#include "ui/account/login_page.h"
#include "ui/account/register_info_page.h"
#include "ui/account/register_verify_page.h"
#include "ui/account/set_pwd_page.h"
#include "ui/base/base.h"
#include "ui/widget/account_input_field.h"
#include "ui/widget/pn_buttons.h"

#include <QBuffer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>

namespace {
constexpr int kAvatar = 42;

void typeInto(AccountInputField *field, const QString &text)
{
    QLineEdit *line = field->lineEdit();
    QTest::mouseClick(line, Qt::LeftButton);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

template <typename T> T *topPage(Navigator *navigator)
{
    const QList<QWidget *> pages = navigator->pages();
    return pages.isEmpty() ? nullptr : qobject_cast<T *>(pages.last());
}

template <typename T> int pageCount(Navigator *navigator)
{
    int n = 0;
    for (QWidget *page : navigator->pages())
        if (qobject_cast<T *>(page))
            ++n;
    return n;
}

// A code that is not the one the server sent.
QString wrongCode(const QString &code)
{
    return code == u"000000" ? QStringLiteral("000001") : QStringLiteral("000000");
}
} // namespace

class TstE2eLogin : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;

    Navigator *nav() const { return ui->navigator(); }

    // The number of codes the server printed for the account so far.
    int codeCount(const QString &account) const
    {
        const QRegularExpression line(QStringLiteral("验证码 ") + QRegularExpression::escape(account) +
                                      QStringLiteral(" \\["));
        return int(server->console().count(line));
    }

    // On the verification page: the account, a code request, and the new code the server printed
    // on its console for it (empty when none came).
    QString requestCode(RegisterVerifyPage *page, const QString &typed)
    {
        const QString account = typed.trimmed(); // as the server writes it
        const int before = codeCount(account);
        typeInto(page->accountField(), typed);
        tap(page->getCodeButton());
        if (!QTest::qWaitFor([&] { return !page->isRequesting(); }, 10000) || !page->hasCheckValue())
            return QString();
        if (!QTest::qWaitFor([&] { return codeCount(account) > before; }, CheckedBuild::waitMs(5000)))
            return QString();
        return server->codeFor(account);
    }

    LoginPage *openLogin()
    {
        auto *page = new LoginPage;
        nav()->push(page);
        QTest::qWait(1);
        return page;
    }

    // Logs in on the login page; whether the page closed with a session.
    bool logInOnThePage(const QString &account, const QString &password)
    {
        QPointer<LoginPage> page = openLogin();
        typeInto(page->accountField(), account);
        typeInto(page->passwordField(), password);
        tap(page->loginButton());
        (void)QTest::qWaitFor([&] { return !page || !page->isLoading(); }, 15000);
        const bool in = !page && AccountManager::instance().isLogin();
        if (page)
            closeRoute(page);
        return in;
    }

    // Registers through the login, verification and profile pages; whether the new user is in.
    // With a wrong code the profile page stays open.
    bool registerOnThePages(const QString &account, const QString &password, bool typeAWrongCode = false)
    {
        tap(openLogin()->findChild<QWidget *>(QStringLiteral("loginRegister")));
        auto *verify = topPage<RegisterVerifyPage>(nav());
        const QString code = requestCode(verify, account);
        if (code.size() != 6)
            return false;
        typeInto(verify->codeField(), typeAWrongCode ? wrongCode(code) : code);
        tap(verify->nextButton());
        QPointer<RegisterInfoPage> profile = topPage<RegisterInfoPage>(nav());
        if (!profile)
            return false;
        typeInto(profile->nicknameField(), QStringLiteral("Ann"));
        typeInto(profile->passwordField(), password);
        tap(profile->doneButton());
        (void)QTest::qWaitFor([&] { return !profile || !profile->isLoading(); }, 15000);
        return AccountManager::instance().isLogin();
    }

    // What the account page's logout does: the server's "account/logout", then the session's own.
    void logOut()
    {
        const QString uid = AccountManager::instance().userId();
        QCOMPARE(QCoro::waitFor(AccountAPI::logout(uid)).ec, 200);
        QSignalSpy finished(&AccountManager::instance(), &AccountManager::logoutFinished);
        QVERIFY(AccountManager::instance().onLogout());
        QVERIFY(finished.size() == 1 || finished.wait(CheckedBuild::waitMs(5000)));
        QVERIFY(!AccountManager::instance().isLogin());
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<LocalServerProcess>();
        // A second code for an address comes at once (the server's default is one a minute).
        QVERIFY(server->start({QStringLiteral("--code-resend-seconds"), QStringLiteral("0")}));
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // The avatar view's random picture, already in the image cache: nothing is downloaded.
        RandomAvatarGenerator::setNumberSourceForTests([] { return kAvatar; });
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        ImageCache::instance().store(RandomAvatarGenerator::builtInAddress(kAvatar), bytes);
    }
    void cleanup()
    {
        RandomAvatarGenerator::setNumberSourceForTests({});
        ui.reset();
        server.reset();
    }

    void registerLogInAndLogOut()
    {
        const QString account = QStringLiteral("ann@example.com");
        QVERIFY(registerOnThePages(QStringLiteral(" ann@example.com "), QStringLiteral(" secret1 ")));
        QTRY_COMPARE(nav()->pages().size(), 1); // the login, verification and profile pages closed
        const std::optional<User> registered = AccountManager::instance().user();
        QCOMPARE(registered->email.value_or(QString()), account);
        QCOMPARE(registered->name.value_or(QString()), QStringLiteral("Ann"));
        // A built-in picture of the local server comes back under the address of the server that
        // keeps it (this test's own port); any other picture as it was sent.
        QString avatar = RandomAvatarGenerator::builtInAddress(kAvatar);
        const QString buildServer = QString::fromUtf8(BuildSettings::defaultApiHost);
        if (avatar.startsWith(buildServer))
            avatar = server->baseUrl() + avatar.mid(buildServer.size());
        QCOMPARE(registered->avatar.value_or(QString()), avatar);
        QCOMPARE(KV::getSysInt(LoginCompletion::kLoginPlatformKey), std::optional<qint64>(6));
        const QString firstToken = AccountManager::instance().token();
        QCOMPARE(firstToken.size(), 64);

        logOut();
        // The server ended that session: its token is refused from now on.
        QVERIFY(AccountManager::instance().onPreLogin(registered, firstToken));
        QCOMPARE(QCoro::waitFor(AccountAPI::getLoginRecords(registered->id.value_or(QString()))).ec, 8888);
        QTRY_VERIFY(!AccountManager::instance().isLogin());

        // The trimmed account and password log in, with the user's first data from the server.
        QVERIFY(logInOnThePage(QStringLiteral(" ann@example.com "), QStringLiteral(" secret1 ")));
        QCOMPARE(AccountManager::instance().userId(), registered->id.value_or(QString()));
        QVERIFY(AccountManager::instance().token() != firstToken);
        QVERIFY(CategoryDao().count() > 0);
        QCOMPARE(KV::getSysString(LoginCompletion::kLoginAccountKey), account);

        // Nothing secret reached the server's log.
        const QString log = server->log();
        QVERIFY(!log.contains(AccountManager::instance().token()));
        QVERIFY(!log.contains(firstToken));
        QVERIFY(!log.contains(md5_encode(QStringLiteral("secret1"))));
    }

    void resetThePasswordOnThePages()
    {
        const QString account = QStringLiteral("13800138000");
        QVERIFY(registerOnThePages(account, QStringLiteral("secret1")));
        logOut();

        LoginPage *login = openLogin();
        typeInto(login->accountField(), account);
        tap(login->findChild<QWidget *>(QStringLiteral("loginForgetPassword")));
        auto *verify = topPage<RegisterVerifyPage>(nav());
        QCOMPARE(verify->accountField()->text(), account);
        const QString code = requestCode(verify, account);
        QCOMPARE(code.size(), 6);
        typeInto(verify->codeField(), code);
        tap(verify->nextButton());
        auto *setPwd = topPage<SetPwdPage>(nav());
        QVERIFY(setPwd);
        typeInto(setPwd->passwordField(), QStringLiteral(" newer1 "));
        tap(setPwd->nextButton());
        QTRY_COMPARE_WITH_TIMEOUT(topPage<LoginPage>(nav()), login, 10000);
        QCOMPARE(pageCount<RegisterVerifyPage>(nav()), 0);
        closeRoute(login);

        ui->env.toasts().clear();
        QVERIFY(!logInOnThePage(account, QStringLiteral("secret1")));
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("账号或密码错误")});
        QVERIFY(logInOnThePage(account, QStringLiteral("newer1")));
    }

    // The device sees a check value and lets any code through; the server refuses a wrong one.
    void wrongCodesPassTheDeviceAndTheServerRefusesThem()
    {
        const QString account = QStringLiteral("ann@example.com");
        QVERIFY(!registerOnThePages(account, QStringLiteral("secret1"), true));
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("验证码错误")});
        auto *profile = topPage<RegisterInfoPage>(nav());
        QVERIFY(profile);
        QVERIFY(!profile->isLoading());
        QVERIFY(!AccountManager::instance().isLogin());
        while (nav()->pages().size() > 1)
            closeRoute(nav()->pages().last());

        // The account was not registered: a right code still registers it.
        QVERIFY(registerOnThePages(account, QStringLiteral("secret1")));
        logOut();

        // A reset with a wrong code leaves the password as it was.
        ui->env.toasts().clear();
        auto *verify = new RegisterVerifyPage(RegisterVerifyPage::Mode::FindPassword, account);
        nav()->push(verify);
        const QString code = requestCode(verify, account);
        QCOMPARE(code.size(), 6);
        typeInto(verify->codeField(), wrongCode(code));
        tap(verify->nextButton());
        auto *setPwd = topPage<SetPwdPage>(nav());
        QVERIFY(setPwd);
        typeInto(setPwd->passwordField(), QStringLiteral("newer1"));
        tap(setPwd->nextButton());
        QTRY_VERIFY(ui->env.toasts().texts().contains(QStringLiteral("验证码错误")));
        QCOMPARE(topPage<SetPwdPage>(nav()), setPwd);
        while (nav()->pages().size() > 1)
            closeRoute(nav()->pages().last());
        QVERIFY(logInOnThePage(account, QStringLiteral("secret1")));
    }

    // A user who signs in with a phone number binds an e-mail address by code alone and then
    // logs in with it and the password they had.
    void bindAnEmailAddress()
    {
        QVERIFY(registerOnThePages(QStringLiteral("13800138000"), QStringLiteral("secret1")));
        const QString address = QStringLiteral("ann@example.com");
        auto *verify = new RegisterVerifyPage(RegisterVerifyPage::Mode::BindEmail);
        nav()->push(verify);
        const QString code = requestCode(verify, address);
        QCOMPARE(code.size(), 6);

        ui->env.toasts().clear();
        typeInto(verify->codeField(), wrongCode(code));
        tap(verify->nextButton());
        QTRY_VERIFY(!verify->nextButton()->isLoading());
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("验证码错误")});
        QCOMPARE(topPage<RegisterVerifyPage>(nav()), verify);

        typeInto(verify->codeField(), code);
        tap(verify->nextButton());
        QTRY_COMPARE(pageCount<RegisterVerifyPage>(nav()), 0);
        QCOMPARE(AccountManager::instance().user()->email.value_or(QString()), address);

        logOut();
        QVERIFY(logInOnThePage(address, QStringLiteral("secret1")));
        QCOMPARE(AccountManager::instance().user()->phone.value_or(QString()), QStringLiteral("13800138000"));
    }

    // The login loads categories and books only; the bill recorded without a login stays pending
    // and goes up with the first sync after it.
    void aBillSavedBeforeTheLoginGoesUpAfterIt()
    {
        QVERIFY(registerOnThePages(QStringLiteral("ann@example.com"), QStringLiteral("secret1")));
        logOut();

        Bill bill = Bill::newInstance(QString(), int(Bill::SPEND), QStringLiteral("豆浆"), 8.0,
                                      QDateTime(QDate(2025, 3, 3), QTime(8, 0)).toSecsSinceEpoch(), std::nullopt);
        bill.bookId = -1;
        bill.cateid = 0;
        QVERIFY(BillDao().insert(bill));
        const qint64 id = bill.id.value_or(0);

        QVERIFY(logInOnThePage(QStringLiteral("ann@example.com"), QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();
        std::optional<Bill> stored = BillDao().findById(id, false);
        QVERIFY(stored);
        QCOMPARE(stored->status.value_or(-1), int(Bill::STATUS_PENDING));
        QCOMPARE(stored->userid.value_or(QString()), QString());

        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        QCOMPARE(BillDao().findById(id, false)->status.value_or(-1), int(Bill::STATUS_SYNCED));
        const APIResult month = QCoro::waitFor(BillAPI::list(uid, -1, 2025, 3, std::nullopt, {}, {}, false));
        const auto *list = month.dataAs<std::shared_ptr<MonthBillList>>();
        QVERIFY(list && *list);
        const QList<Bill> bills = (*list)->dayList.bills();
        QCOMPARE(bills.size(), 1);
        QCOMPARE(bills.first().id.value_or(0), id);
        QCOMPARE(bills.first().userid.value_or(QString()), uid);
        QCOMPARE(bills.first().remark.value_or(QString()), QStringLiteral("豆浆"));
    }
};

QTEST_MAIN(TstE2eLogin)
#include "tst_e2e_login.moc"
