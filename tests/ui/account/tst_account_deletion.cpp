// Deleting the user account as a person does it against a fake server: the risk page leading
// to the password or authorisation page of the login kind, the password check, an accepted
// deletion (remembered account forgotten, lock off, logged out, pages closed), a refused one,
// and the authorisations of each social login through the social-login double.

#include "account_page_fixture.h"

#include "core/account/login_completion.h"
#include "core/auth/local_auth.h"
#include "core/utils/digest.h"
#include "ui/account/account_info_page.h"
#include "ui/account/delete/account_deletion.h"
#include "ui/account/delete/delete_account_by_auth.h"
#include "ui/account/delete/delete_account_by_pwd.h"
#include "ui/account/delete/delete_accoutn_step1.h"
#include "ui/widget/pn_buttons.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

using namespace AccountPageTest;

// Deletes the test user's account through taps and typed keys, then checks what reached the fake
// server and what is left of the session. Each test runs between init, which builds a new window,
// server and social-login double, and cleanup, which takes them down. A typical test logs in with
// a platform number, pushes a page, taps its confirm button and, for a social login, emits the
// provider's answer from the double. The outcome is read from the recorded requests, the toasts
// and AccountManager, which is shared by the whole process.
class TstAccountDeletion : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;
    // Not owned: useSocialDouble hands the object to SocialLogin, and this pointer only serves to
    // read its calls and emit answers.
    FakeSocialLogin *social = nullptr;

    // Platform 2 gets a phone number and the other numbers an e-mail address. A failed QVERIFY
    // leaves only this helper, not the test that called it.
    void logIn(int platform)
    {
        TestProfile profile{.platform = platform};
        if (platform == 2)
            profile.phone = QStringLiteral("13800138000");
        else
            profile.email = QStringLiteral("ann@example.com");
        QVERIFY(logInAs(userJson(profile)));
    }
    // QVERIFY cannot be used in a function that returns a value, so a timeout is recorded with
    // qFail and the page is returned all the same.
    template <typename T> T *push()
    {
        auto *page = new T;
        ui->navigator()->push(page);
        if (!QTest::qWaitFor([page] { return page->isVisible(); }))
            QTest::qFail("the page did not show", __FILE__, __LINE__);
        return page;
    }
    // Keeps the authorisation requests from the double's log, in call order. An entry such as
    // requestWeChatAuth(snsapi_userinfo,auth) is cut at the bracket, while registerWeibo is left
    // out.
    QStringList authCalls() const
    {
        QStringList out;
        for (const QString &call : social->calls)
            if (call.startsWith(QStringLiteral("request")))
                out << call.section(u'(', 0, 0);
        return out;
    }

private Q_SLOTS:
    // The server is started before its base URL goes to Configs, and both come before any login or
    // page, so that requests go to the fake server.
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        social = useSocialDouble();
        installLocalLockSwitchOff();
    }
    // The lock switch is set through a static call and would outlive the test, so it is emptied
    // here. The window goes before the server that its pages talk to.
    void cleanup()
    {
        AccountManager::setLocalLockSwitchOff({});
        ui.reset();
        server.reset();
        social = nullptr;
    }

    // At least four characters must remain once the blanks at both ends are cut: "  abc  " counts
    // three and fails, "ab c" counts four because the inner blank stays.
    void passwordCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sendable");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("three") << "abc" << false;
        QTest::newRow("three in blanks") << "  abc  " << false;
        QTest::newRow("four") << "abcd" << true;
        QTest::newRow("four with a blank inside") << "ab c" << true;
        QTest::newRow("Chinese") << "密码密码" << true;
    }
    void passwordCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, sendable);
        QCOMPARE(AccountDeletion::isPasswordSendable(text), sendable);
    }

    void theRiskPageLeadsToTheProofOfTheLoginKind_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("byPassword");
        QTest::newRow("phone") << 2 << true;
        QTest::newRow("e-mail") << 6 << true;
        QTest::newRow("WeChat") << 7 << false;
        QTest::newRow("QQ") << 5 << false;
        QTest::newRow("Weibo") << 3 << false;
        QTest::newRow("Apple") << 10 << false;
    }
    void theRiskPageLeadsToTheProofOfTheLoginKind()
    {
        QFETCH(int, platform);
        QFETCH(bool, byPassword);
        logIn(platform);
        auto *risk = push<DeleteAccoutnStep1>();
        const QStringList texts = labelTexts(risk);
        for (const char *expected : {"风险告知", "注销账号有以下风险", "操作不可逆", "永久注销，无法登录", "所有数据无法找回",
                                     "账号一旦注销，将无法再登录，所有绑定的其它登录方式也将失效"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        // The page may be deleted as it closes, so a QPointer watches it: isOpen takes the cleared
        // pointer for a closed page.
        QPointer<DeleteAccoutnStep1> guard(risk);
        tap(risk->nextButton());
        QTRY_VERIFY(!isOpen(guard));
        QTRY_VERIFY(byPassword ? bool(topPage<DeleteAccountByPwd>(ui->navigator()))
                               : bool(topPage<DeleteAccountByAuth>(ui->navigator())));
        // Zero shows that the risk page has left the stack and is not merely covered by the proof
        // page.
        QCOMPARE(pageCount<DeleteAccoutnStep1>(ui->navigator()), 0);
    }

    void threeCharactersKeepTheButtonDisabled()
    {
        logIn(6);
        auto *page = push<DeleteAccountByPwd>();
        QVERIFY(!page->confirmButton()->isEnabled());
        QLineEdit *edit = page->passwordField()->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral(" abc "));
        QVERIFY(!page->confirmButton()->isEnabled());
        // Both ways to send are tried, since the Return key could start the deletion without
        // passing through the disabled button.
        tap(page->confirmButton());
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::qWait(30);
        QCOMPARE(server->count(kCancel), 0);
        // Removes the trailing blank, so the d lands right after abc and the trimmed text grows
        // from three characters to exactly four. The next Backspace brings it back to three.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("d"));
        QVERIFY(page->confirmButton()->isEnabled());
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(!page->confirmButton()->isEnabled());
    }

    void anAcceptedDeletionLogsOutAndClosesThePages()
    {
        logIn(6);
        KV::saveSysString(LoginCompletion::kLoginAccountKey, QStringLiteral("ann@example.com"));
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("1234")));
        // Proves that the lock was on; otherwise the final check for -1 would say nothing about
        // the deletion.
        QCOMPARE(getSecurityProtectType(), 2);
        server->reply(kCancel, FakeReply::envelope());
        auto *account = new AccountInfoPage;
        ui->navigator()->push(account);
        QPointer<AccountInfoPage> accountGuard(account);
        auto *page = push<DeleteAccountByPwd>();
        QPointer<DeleteAccountByPwd> guard(page);
        // Created after the login, so the list of payloads must hold nothing but the single false
        // of the logout.
        EventCounter changes(Events::accountChange);
        QTest::mouseClick(page->passwordField()->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(page->passwordField()->lineEdit(), QStringLiteral(" secret1 "));
        tap(page->confirmButton());
        QTRY_COMPARE(server->count(kCancel), 1);
        const RecordedRequest sent = server->requestsTo(kCancel).value(0);
        QCOMPARE(sent.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        const QString pwd = sent.formValue(QStringLiteral("pwd"));
        // The shape is checked apart from the value, so the comparison with md5_encode cannot pass
        // merely because both sides share a wrong format.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(pwd).hasMatch());
        QCOMPARE(pwd, md5_encode(QStringLiteral("secret1")));
        QTRY_VERIFY(!AccountManager::instance().isLogin());
        QTRY_VERIFY(!isOpen(guard));
        QTRY_VERIFY(!isOpen(accountGuard));
        QCOMPARE(changes.payloads, QList<QVariant>{false});
        QCOMPARE(KV::getSysString(LoginCompletion::kLoginAccountKey), QString());
        // The empty string read above could also be a stored empty value; this shows that the key
        // itself is gone.
        QVERIFY(!KV::containsSysKey(LoginCompletion::kLoginAccountKey));
        // The lock of the user who left is off.
        QVERIFY(logInAs(userJson({.platform = 6, .email = QStringLiteral("ann@example.com")})));
        // The same user has logged in again, and the type read is -1 in place of the earlier 2.
        QCOMPARE(getSecurityProtectType(), -1);
    }

    void aRefusedDeletionLeavesThePageUsable()
    {
        logIn(2);
        KV::saveSysString(LoginCompletion::kLoginAccountKey, QStringLiteral("13800138000"));
        server->reply(kCancel, FakeReply::envelope(QJsonObject(), 400, QStringLiteral("密码错误")));
        auto *page = push<DeleteAccountByPwd>();
        QTest::mouseClick(page->passwordField()->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(page->passwordField()->lineEdit(), QStringLiteral("wrong1"));
        tap(page->confirmButton());
        // There is no waiting here: page and button must already be loading when the tap returns.
        QVERIFY(page->isLoading());
        QVERIFY(page->confirmButton()->isLoading());
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(!page->confirmButton()->isLoading());
        QVERIFY(page->confirmButton()->isEnabled());
        QVERIFY(isOpen(page));
        QVERIFY(AccountManager::instance().isLogin());
        QCOMPARE(KV::getSysString(LoginCompletion::kLoginAccountKey), QStringLiteral("13800138000"));
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("密码错误")});
        // A second try goes out again.
        tap(page->confirmButton());
        // The count adds up over the test, so 2 means one new request. Nothing was typed again, so
        // the password must have stayed in the field.
        QTRY_COMPARE(server->count(kCancel), 2);
    }

    void authorisationPageTips()
    {
        logIn(3);
        auto *page = push<DeleteAccountByAuth>();
        QCOMPARE(page->tipsText(),
                 QStringLiteral("你当前账号通过 微博 注册，如果要注销，须先验证 微博 授权，才可以进行注销"));
        QVERIFY(labelTexts(page).contains(page->tipsText()));
        QVERIFY(labelTexts(page).contains(QStringLiteral("开始授权并注销")));
        // Opening the page registers all three providers, not only the Weibo one that this user
        // logged in with.
        for (const char *call : {"registerWeibo", "registerWeChat", "setQQPermissionGranted", "registerQQ"})
            QVERIFY2(social->called(QString::fromLatin1(call)), call);
    }

    // On Linux: what each login kind's authorisation asks of the double, or the toast that ends it.
    void authorisationByKindOnLinux_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("toast");
        QTest::newRow("WeChat") << 7 << QStringList() << "目前仅iOS设备支持 微信 登录";
        QTest::newRow("Apple") << 10 << QStringList() << "目前仅iOS设备支持 AppleID 登录";
        QTest::newRow("Weibo") << 3 << QStringList{QStringLiteral("requestWeiboAuth")} << QString();
        QTest::newRow("QQ") << 5 << QStringList{QStringLiteral("requestQQLogin")} << QString();
    }
    void authorisationByKindOnLinux()
    {
        QFETCH(int, platform);
        QFETCH(QStringList, requests);
        QFETCH(QString, toast);
        logIn(platform);
        auto *page = push<DeleteAccountByAuth>();
        tap(page->confirmButton());
        QCOMPARE(authCalls(), requests);
        QCOMPARE(ui->env.toasts().texts(), toast.isEmpty() ? QStringList() : QStringList{toast});
        QTest::qWait(20);
        // No answer is emitted, so asking for an authorisation alone must not start a deletion. A
        // sum of zero means that none of the three paths was called.
        QCOMPARE(server->count(kCancelThird) + server->count(kCancelApple) + server->count(kCancel), 0);
    }

    // An errCode of 0 grants and -1 has a toast of its own for cancelling; 5 stands for another
    // failure, which gets the general text.
    void weiboAnswers_data()
    {
        QTest::addColumn<int>("errCode");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("sent");
        QTest::newRow("cancelled") << -1 << "微博授权取消" << false;
        QTest::newRow("failed") << 5 << "微博 授权失败，请稍后重试" << false;
        QTest::newRow("granted") << 0 << QString() << true;
    }
    void weiboAnswers()
    {
        QFETCH(int, errCode);
        QFETCH(QString, toast);
        QFETCH(bool, sent);
        logIn(3);
        server->reply(kCancelThird, FakeReply::envelope());
        auto *page = push<DeleteAccountByAuth>();
        QPointer<DeleteAccountByAuth> guard(page);
        tap(page->confirmButton());
        // The test plays Weibo's part here, after the tap, when the page expects an answer.
        Q_EMIT social->weiboAuthResponse({errCode, QStringLiteral("wb-uid"), QStringLiteral("wb-token")});
        if (!sent) {
            QTest::qWait(30);
            QCOMPARE(server->count(kCancelThird), 0);
            QCOMPARE(ui->env.toasts().texts(), QStringList{toast});
            return;
        }
        QTRY_COMPARE(server->count(kCancelThird), 1);
        const RecordedRequest r = server->requestsTo(kCancelThird).value(0);
        QCOMPARE(r.formValue(QStringLiteral("pt")), QStringLiteral("3"));
        QCOMPARE(r.formValue(QStringLiteral("ptuid")), QStringLiteral("wb-uid"));
        QCOMPARE(r.formValue(QStringLiteral("access_token")), QStringLiteral("wb-token"));
        QTRY_VERIFY(!AccountManager::instance().isLogin());
        QTRY_VERIFY(!isOpen(guard));
    }

    // A ret of 0 is not enough: a token older than its lifetime is handled like a failed
    // authorisation, and the server is not asked.
    void qqAnswers_data()
    {
        QTest::addColumn<int>("ret");
        QTest::addColumn<qint64>("ageSec"); // how old the token is
        QTest::addColumn<int>("ec");        // of the deletion
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("granted") << 0 << qint64(10) << 200 << true << false;
        QTest::newRow("expired token") << 0 << qint64(8000) << 200 << false << true;
        QTest::newRow("failed") << 1 << qint64(10) << 200 << false << true;
        QTest::newRow("refused by the server") << 0 << qint64(10) << 400 << true << true;
    }
    void qqAnswers()
    {
        QFETCH(int, ret);
        QFETCH(qint64, ageSec);
        QFETCH(int, ec);
        QFETCH(bool, sent);
        QFETCH(bool, loggedIn);
        logIn(5);
        server->reply(kCancelThird, FakeReply::envelope(QJsonObject(), ec, ec == 200 ? QString() : QStringLiteral("授权无效")));
        QPointer<DeleteAccountByAuth> page = push<DeleteAccountByAuth>();
        tap(page->confirmButton());
        QQLoginResponse response;
        response.ret = ret;
        response.openId = QStringLiteral("qq-open");
        response.accessToken = QStringLiteral("qq-token");
        response.expiresInSec = 7200;
        // Dates the token back. At 8000 seconds of age it ran out 800 seconds ago; at 10 it has
        // 7190 of its 7200 seconds left.
        response.createAtMs = QDateTime::currentMSecsSinceEpoch() - ageSec * 1000;
        Q_EMIT social->qqLoginResponse(response);
        if (sent) {
            QTRY_COMPARE(server->count(kCancelThird), 1);
            const RecordedRequest r = server->requestsTo(kCancelThird).value(0);
            QCOMPARE(r.formValue(QStringLiteral("pt")), QStringLiteral("5"));
            QCOMPARE(r.formValue(QStringLiteral("ptuid")), QStringLiteral("qq-open"));
            QCOMPARE(r.formValue(QStringLiteral("access_token")), QStringLiteral("qq-token"));
        } else {
            QTest::qWait(30);
            QCOMPARE(server->count(kCancelThird), 0);
            QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("QQ 授权失败，请稍后重试")});
        }
        // The user is logged in from the start, so the comparison below could pass before a
        // refusal was handled. Waiting for the loading to end closes that gap.
        if (loggedIn)
            QTRY_VERIFY(page && !page->isLoading());
        QTRY_COMPARE(AccountManager::instance().isLogin(), loggedIn);
    }

    // One session passes through three stages: WeChat refused by the server, WeChat not installed,
    // Apple accepted. The acceptance comes last because it ends the login that the others need.
    void weChatAndAppleOnIos()
    {
        useOs(OsKind::IOS, QStringLiteral("16.1"));
        logIn(7);
        server->reply(kCancelThird, FakeReply::envelope(QJsonObject(), 400, QStringLiteral("授权无效")));
        auto *page = push<DeleteAccountByAuth>();
        // The page asks by itself whether WeChat is installed. The short wait after it lets the
        // answer arrive before the tap, whose result depends on it.
        QTRY_VERIFY(social->called(QStringLiteral("isWeChatInstalled")));
        QTest::qWait(10);
        tap(page->confirmButton());
        QVERIFY(social->calls.contains(QStringLiteral("requestWeChatAuth(snsapi_userinfo,auth)")));
        Q_EMIT social->weChatAuthResponse({0, QStringLiteral("wx-code")});
        QTRY_COMPARE(server->count(kCancelThird), 1);
        const RecordedRequest r = server->requestsTo(kCancelThird).value(0);
        QCOMPARE(r.formValue(QStringLiteral("pt")), QStringLiteral("7"));
        // This answer holds a code and no user id, so ptuid goes out empty and the code is sent as
        // the token.
        QCOMPARE(r.formValue(QStringLiteral("ptuid")), QString(""));
        QCOMPARE(r.formValue(QStringLiteral("access_token")), QStringLiteral("wx-code"));
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(AccountManager::instance().isLogin());
        Q_EMIT social->weChatAuthResponse({-2, QString()});
        QCOMPARE(ui->env.toasts().texts().last(), QStringLiteral("微信 授权失败，请稍后重试"));

        // Not installed.
        closeRoute(page);
        // Changed while no authorisation page is open, so the next page gets the new answer when
        // it asks.
        social->weChatInstalled = false;
        page = push<DeleteAccountByAuth>();
        QTest::qWait(10);
        tap(page->confirmButton());
        QCOMPARE(ui->env.toasts().texts().last(), QStringLiteral("检测到你手机未安装微信，无法登录"));
        closeRoute(page);

        // Apple: the credential goes to the server as it came.
        QVERIFY(QCoro::waitFor(AccountManager::instance().updateInfo(
            User::fromJson(userJson({.platform = 10, .email = QStringLiteral("ann@example.com")})))));
        // The session was just switched from platform 7 to 10 without a new login. The double
        // hands out this credential when asked, so no signal is emitted in this stage.
        social->appleCredential = AppleIdCredential{QStringLiteral("apple-user"), QStringLiteral("apple-code"),
                                                    QStringLiteral("apple-token"), std::nullopt};
        server->reply(kCancelApple, FakeReply::envelope());
        page = push<DeleteAccountByAuth>();
        tap(page->confirmButton());
        QTRY_COMPARE(server->count(kCancelApple), 1);
        // Compared as text, so the order of the keys counts too, and the absent given name is
        // written as null, not left out.
        QCOMPARE(server->requestsTo(kCancelApple).value(0).formValue(QStringLiteral("v")),
                 QStringLiteral(R"({"userIdentifier":"apple-user","authorizationCode":"apple-code",)"
                                R"("identityToken":"apple-token","givenName":null})"));
        QTRY_VERIFY(!AccountManager::instance().isLogin());
    }

    void appleNeedsIos13()
    {
        useOs(OsKind::IOS, QStringLiteral("12.4"));
        logIn(10);
        auto *page = push<DeleteAccountByAuth>();
        tap(page->confirmButton());
        QCOMPARE(ui->env.toasts().texts(), QStringList{QStringLiteral("请升级到 iOS 13 及以上才可以使用 Apple 登录")});
        QVERIFY(!social->called(QStringLiteral("requestAppleIdCredential")));
    }

    void answersAfterThePageClosedAreIgnored()
    {
        logIn(3);
        auto *page = push<DeleteAccountByAuth>();
        closeRoute(page);
        QTRY_COMPARE(pageCount<DeleteAccountByAuth>(ui->navigator()), 0);
        // This is a granted answer, which would delete the account if the closed page were still
        // listening.
        Q_EMIT social->weiboAuthResponse({0, QStringLiteral("wb-uid"), QStringLiteral("wb-token")});
        QTest::qWait(30);
        QCOMPARE(server->count(kCancelThird), 0);
        QVERIFY(AccountManager::instance().isLogin());
    }
};

// Supplies main with the application object that widgets need. The moc include follows because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstAccountDeletion)
#include "tst_account_deletion.moc"
