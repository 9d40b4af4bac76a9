// The account page as a person uses it against a fake server: the rows each login kind sees,
// the nickname, the avatar saved on closing, the e-mail, phone and WeChat bindings, the logout
// and the way to the deletion and to the login-device list.

#include "account_page_fixture.h"

#include "core/account/login_completion.h"
#include "core/db/bill_dao.h"
#include "core/utils/digest.h"
#include "ui/account/account_info_page.h"
#include "ui/account/avatar/avatar_change_widget.h"
#include "ui/account/delete/delete_accoutn_step1.h"
#include "ui/account/loginrecord/login_record_manage_page.h"
#include "ui/account/register_verify_page.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_labels.h"

#include <QJsonDocument>

using namespace AccountPageTest;
using namespace Qt::StringLiterals;

// Opens the account page for users of different login kinds and works its rows through taps, with
// a fake server answering. The open helper logs a user in and waits until the page is ready; the
// tests then tap rows, answer the dialogs and compare three places: the recorded requests, the
// text shown in the row and the user stored in AccountManager. Replies are set before the action
// that causes the request. Since requests and closing pages run through the event loop, results
// are mostly polled, and a short wait comes before checks that nothing was sent.
class TstAccountInfoPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Records the requests by path; its counts add up over one test and start anew with the next,
    // because init makes another server.
    std::unique_ptr<FakeServer> server;
    // Owned by SocialLogin after useSocialDouble; kept here to read the calls and to emit WeChat's
    // answers.
    FakeSocialLogin *social = nullptr;

    // Logs in first, because the page shows the session's user, and returns only after the rows
    // are built. Failures are recorded with qFail, which does not stop the function.
    AccountInfoPage *open(const TestProfile &profile)
    {
        if (!logInAs(userJson(profile)))
            QTest::qFail("the user could not log in", __FILE__, __LINE__);
        auto *page = new AccountInfoPage;
        ui->navigator()->push(page);
        if (!QTest::qWaitFor([page] { return page->isReady(); }))
            QTest::qFail("the page did not become ready", __FILE__, __LINE__);
        return page;
    }
    static QString trailing(AccountInfoPage *page, const char *row)
    {
        auto *tile = qobject_cast<ListTileWithLongTrailing *>(page->row(row));
        if (!tile || !tile->trailingPart())
            return QStringLiteral("<none>");
        // An ElidedLabel is tried before the plain QLabel and gives its text through its own text
        // method. Other widgets fall through to the texts of their child labels, joined with a
        // bar.
        if (auto *elided = qobject_cast<ElidedLabel *>(tile->trailingPart()))
            return elided->text();
        if (auto *label = qobject_cast<QLabel *>(tile->trailingPart()))
            return label->text();
        return labelTexts(tile->trailingPart()).join(u'|');
    }
    // Each update carries its changed fields as JSON text in the form value v; this parses them
    // back in the order the requests came. Text that is not JSON becomes an empty object.
    QList<QJsonObject> updates() const
    {
        QList<QJsonObject> out;
        for (const RecordedRequest &r : server->requestsTo(kUpdate))
            out << QJsonDocument::fromJson(r.formValue(QStringLiteral("v")).toUtf8()).object();
        return out;
    }
    // Returns once the page is closed. The QPointer is needed because the page may be deleted
    // meanwhile, and isOpen reads a cleared pointer as closed.
    void closePage(AccountInfoPage *page)
    {
        QPointer<AccountInfoPage> guard(page);
        closeRoute(page);
        QTRY_VERIFY(!isOpen(guard));
    }

private Q_SLOTS:
    // The server has to be running before its address goes to Configs, and the double has to be in
    // place before a page registers WeChat with it.
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        social = useSocialDouble();
        // Fixes the numbers that the random avatar button draws, so a test can name the expected
        // address: the first tap gives 3, the second 5.
        pinAvatars({3, 5, 2});
    }
    void cleanup()
    {
        // The pinned source is static and would carry over into later tests, so it is emptied
        // here.
        RandomAvatarGenerator::setNumberSourceForTests({});
        ui.reset();
        server.reset();
        social = nullptr;
    }

    // Only the title until the page is ready; then the rows of the user's login kind.
    void readyStepShowsTheTitleFirst()
    {
        QVERIFY(logInAs(userJson({.platform = 6, .email = QStringLiteral("ann@example.com")})));
        auto *page = new AccountInfoPage;
        ui->navigator()->push(page);
        // Checked straight after the push without running the event loop, since the page becomes
        // ready in a later step.
        QVERIFY(!page->isReady());
        QVERIFY(!page->row("accountNicknameRow"));
        QVERIFY(labelTexts(page).contains(QStringLiteral("资料")));
        QTRY_VERIFY(page->isReady());
        // The row is dereferenced only after isReady has turned true; before that, row returns
        // null, as checked above.
        QTRY_VERIFY(page->row("accountNicknameRow")->isVisible());
        QVERIFY(social->called(QStringLiteral("registerWeChat")));
    }

    // The login's own address or number appears in the account row and its separate row is hidden:
    // a phone user has no phone row, an e-mail user no e-mail row. Only the WeChat user is not
    // listened for, as there is nothing to bind.
    void rowsByLoginKind_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("account"); // the account row's label
        QTest::addColumn<QString>("phoneRow"); // its trailing text, "<none>" when not shown
        QTest::addColumn<QString>("emailRow");
        QTest::addColumn<bool>("listensToWeChat");
        QTest::newRow("phone user") << 2 << QString() << "13800138000"
                                    << "13800138000"
                                    << "<none>"
                                    << "未绑定" << true;
        QTest::newRow("e-mail user with a phone") << 6 << "ann@example.com"
                                                  << "13800138000"
                                                  << "ann@example.com"
                                                  << "13800138000"
                                                  << "<none>" << true;
        QTest::newRow("e-mail user") << 6 << "ann@example.com" << QString() << "ann@example.com"
                                     << "<none>"
                                     << "<none>" << true;
        QTest::newRow("WeChat user") << 7 << "ann@example.com" << QString() << "微信"
                                     << "<none>"
                                     << "ann@example.com" << false;
        QTest::newRow("Weibo user") << 3 << QString() << QString() << "微博"
                                    << "<none>"
                                    << "未绑定" << true;
    }
    void rowsByLoginKind()
    {
        QFETCH(int, platform);
        QFETCH(QString, email);
        QFETCH(QString, phone);
        QFETCH(QString, account);
        QFETCH(QString, phoneRow);
        QFETCH(QString, emailRow);
        QFETCH(bool, listensToWeChat);
        AccountInfoPage *page = open({.platform = platform, .email = email, .phone = phone});
        QCOMPARE(trailing(page, "accountNicknameRow"), QStringLiteral("Ann"));
        // The profile's time is noon local time on that day, so the date shown is the same in
        // whatever zone the test runs.
        QCOMPARE(trailing(page, "accountDateRow"), QStringLiteral("2023-04-05"));
        QCOMPARE(trailing(page, "accountAccountRow"), account);
        QCOMPARE(trailing(page, "accountPhoneRow"), phoneRow);
        QCOMPARE(trailing(page, "accountEmailRow"), emailRow);
        // Linux: WeChat is never offered.
        QVERIFY(!page->row("accountWeChatRow"));
        QVERIFY(page->row("accountLoginRecordRow"));
        QVERIFY(page->row("accountLogoutRow"));
        QCOMPARE(page->isListeningToWeChat(), listensToWeChat);
        // Off iOS the page does not even ask whether WeChat is installed, although it has
        // registered and may be listening.
        QVERIFY(!social->called(QStringLiteral("isWeChatInstalled")));
        QVERIFY(page->avatarView()->isFolded());
    }

    void theEmailRowBindsOrUnbinds()
    {
        // No address: the verification page in its bind mode.
        AccountInfoPage *page = open({.platform = 2, .phone = QStringLiteral("13800138000")});
        tap(page->row("accountEmailRow"));
        QTRY_VERIFY(topPage<RegisterVerifyPage>(ui->navigator()));
        // The same page class has several modes, so its type alone would not show that it was
        // opened to bind an address.
        QCOMPARE(topPage<RegisterVerifyPage>(ui->navigator())->mode(), RegisterVerifyPage::Mode::BindEmail);
        closeRoute(topPage<RegisterVerifyPage>(ui->navigator()));
        // Compares the pointer, so it must be the very page opened at the start and not a new one.
        QTRY_COMPARE(topPage<AccountInfoPage>(ui->navigator()), page);

        // A bound address: the confirmation, then the unbinding and the returned user.
        QJsonObject bound = userJson({.platform = 2, .email = QStringLiteral("ann@example.com"),
                                      .phone = QStringLiteral("13800138000")});
        // Changes the session behind the page's back. The row must follow without the page being
        // opened again.
        QVERIFY(QCoro::waitFor(AccountManager::instance().updateInfo(User::fromJson(bound))));
        QTRY_COMPARE(trailing(page, "accountEmailRow"), QStringLiteral("ann@example.com"));
        // The returned user has no e-mail key, because userJson leaves out empty fields. That is
        // how the session learns that the address is gone.
        server->reply(kUnbind, FakeReply::envelope(QJsonObject{
                                   {QStringLiteral("user"), userJson({.platform = 2, .phone = QStringLiteral("13800138000")})}}));
        tap(page->row("accountEmailRow"));
        QTRY_VERIFY(topModal(ui->navigator()));
        const QStringList dialog = labelTexts(topModal(ui->navigator()));
        QVERIFY(dialog.contains(QStringLiteral("解绑邮箱")));
        QVERIFY(dialog.contains(QStringLiteral("确定要解除绑定邮箱吗？以后将不能通过邮箱登录此账户")));
        confirmDialog(ui->navigator());
        QTRY_COMPARE(server->count(kUnbind), 1);
        QCOMPARE(server->requestsTo(kUnbind).value(0).formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        // The value names the binding to remove, not the login kind: this user has platform 2,
        // while 6 stands for e-mail.
        QCOMPARE(server->requestsTo(kUnbind).value(0).formValue(QStringLiteral("pt")), QStringLiteral("6"));
        QTRY_COMPARE(trailing(page, "accountEmailRow"), QStringLiteral("未绑定"));
        // The stored field must be without a value, which is different from an empty string.
        QCOMPARE(storedUser().email, std::nullopt);
        QTRY_VERIFY(!ui->navigator()->topModal()); // the loading box closed
    }

    void aRefusedUnbindingChangesNothing()
    {
        AccountInfoPage *page =
            open({.platform = 6, .email = QStringLiteral("ann@example.com"), .phone = QStringLiteral("13800138000")});
        server->reply(kUnbind, FakeReply::envelope(QJsonObject(), 400, QStringLiteral("不能解绑")));
        tap(page->row("accountPhoneRow"));
        // While no dialog is open topModal gives null and labelTexts an empty list, so the check
        // can simply be repeated until the dialog appears.
        QTRY_VERIFY(labelTexts(topModal(ui->navigator())).contains(QStringLiteral("解绑手机")));
        confirmDialog(ui->navigator());
        QTRY_COMPARE(server->count(kUnbind), 1);
        QCOMPARE(server->requestsTo(kUnbind).value(0).formValue(QStringLiteral("pt")), QStringLiteral("2"));
        // Seeing the server's message means that the refusal has been handled, so the stored
        // number and the row can be compared without further waiting.
        QTRY_VERIFY(ui->env.toasts().texts().contains(QStringLiteral("不能解绑")));
        QCOMPARE(storedUser().phone, std::optional<QString>(QStringLiteral("13800138000")));
        QCOMPARE(trailing(page, "accountPhoneRow"), QStringLiteral("13800138000"));
        QTRY_VERIFY(!ui->navigator()->topModal());
    }

    void weChatOnIosBindsAndUnbinds()
    {
        // The system must be iOS before the page is opened, as the WeChat row is not built
        // otherwise.
        useOs(OsKind::IOS);
        AccountInfoPage *page = open({.platform = 6, .email = QStringLiteral("ann@example.com")});
        QTRY_VERIFY(page->row("accountWeChatRow"));
        QCOMPARE(trailing(page, "accountWeChatRow"), QStringLiteral("未绑定"));
        tap(page->row("accountWeChatRow"));
        QVERIFY(social->calls.contains(QStringLiteral("requestWeChatAuth(snsapi_userinfo,auth)")));

        // A cancelled authorisation changes nothing; a good one binds.
        Q_EMIT social->weChatAuthResponse({-2, QString()});
        // Gives a wrongly sent binding request time to reach the server before the count is read.
        QTest::qWait(20);
        QCOMPARE(server->count(kBindWx), 0);
        server->reply(kBindWx, FakeReply::envelope(QJsonObject{
                                   {QStringLiteral("user"), userJson({.platform = 6,
                                                                      .email = QStringLiteral("ann@example.com"),
                                                                      .weixinid = QStringLiteral("wx1")})}}));
        // Only the code of the answer is sent on. The server returns the user with a weixinid, and
        // this field turns the row from 未绑定 to 已绑定.
        Q_EMIT social->weChatAuthResponse({0, QStringLiteral("code-1")});
        QTRY_COMPARE(server->count(kBindWx), 1);
        QCOMPARE(server->requestsTo(kBindWx).value(0).formValue(QStringLiteral("wxcode")), QStringLiteral("code-1"));
        QTRY_COMPARE(trailing(page, "accountWeChatRow"), QStringLiteral("已绑定"));
        QCOMPARE(storedUser().weixinid, std::optional<QString>(QStringLiteral("wx1")));

        server->reply(kUnbind, FakeReply::envelope(QJsonObject{
                                   {QStringLiteral("user"),
                                    userJson({.platform = 6, .email = QStringLiteral("ann@example.com")})}}));
        // The loading box of the binding is a modal too. Tapping before it has closed would let
        // the next lines find it in place of the question.
        QTRY_VERIFY(!ui->navigator()->topModal());
        tap(page->row("accountWeChatRow"));
        QTRY_VERIFY(labelTexts(topModal(ui->navigator()))
                        .contains(QStringLiteral("确定要解除绑定微信吗？以后将不能通过微信直接登录此账户")));
        confirmDialog(ui->navigator());
        QTRY_COMPARE(trailing(page, "accountWeChatRow"), QStringLiteral("未绑定"));
        QCOMPARE(server->requestsTo(kUnbind).value(0).formValue(QStringLiteral("pt")), QStringLiteral("7"));

        // Closed: WeChat's answers reach it no more.
        closePage(page);
        // A good answer, which would raise the count to 2 if the closed page were still connected.
        Q_EMIT social->weChatAuthResponse({0, QStringLiteral("code-2")});
        QTest::qWait(20);
        QCOMPARE(server->count(kBindWx), 1);
    }

    // Blanks at both ends are cut before the comparison with the old name, so " Ann " counts as
    // unchanged and sends nothing. In the refused row the new name is sent, but row and session
    // keep Ann.
    void nickname_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("sent");  // the name sent; empty: nothing sent
        QTest::addColumn<QString>("shown"); // the row afterwards
        QTest::addColumn<QString>("stored");
        QTest::newRow("unchanged") << "Ann" << 200 << QString() << "Ann"
                                   << "Ann";
        QTest::newRow("unchanged with blanks") << " Ann " << 200 << QString() << "Ann"
                                               << "Ann";
        QTest::newRow("new name") << " Annie " << 200 << "Annie"
                                  << "Annie"
                                  << "Annie";
        QTest::newRow("refused") << "Annie" << 400 << "Annie"
                                 << "Ann"
                                 << "Ann";
    }
    void nickname()
    {
        QFETCH(QString, typed);
        QFETCH(int, ec);
        QFETCH(QString, sent);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        server->reply(kUpdate, FakeReply::envelope(QJsonObject(), ec, ec == 200 ? QString() : QStringLiteral("昵称不可用")));
        AccountInfoPage *page = open({.platform = 6, .email = QStringLiteral("ann@example.com")});
        // Counts only from here on, so events of the login and of opening the page do not disturb
        // the expected 0 or 1.
        EventCounter refreshes(Events::accountRefresh);
        tap(page->row("accountNicknameRow"));
        PNTextField *field = nullptr;
        // The assignment inside the condition keeps the field found by the last try; the extra
        // parentheses mark it as intended.
        QTRY_VERIFY((field = topModalContent<PNTextField>(ui->navigator())));
        QCOMPARE(field->text(), QStringLiteral("Ann"));
        QVERIFY(labelTexts(topModal(ui->navigator())).contains(QStringLiteral("昵称")));
        field->setFocus();
        // The field opens filled with the old name, so it is emptied first; otherwise the typed
        // text would be added to Ann.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, typed);
        confirmDialog(ui->navigator());
        if (sent.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(server->count(kUpdate), 0);
        } else {
            QTRY_COMPARE(server->count(kUpdate), 1);
            // Compares the whole object, so the update must hold the name alone and no other field
            // of the user.
            QCOMPARE(updates().value(0), (QJsonObject{{QStringLiteral("name"), sent}}));
        }
        QTRY_VERIFY(!ui->navigator()->topModal());
        QTRY_COMPARE(trailing(page, "accountNicknameRow"), shown);
        QCOMPARE(storedUser().name.value_or(QString()), stored);
        // A refresh is announced only when the stored name changed: once for Annie, not at all in
        // the unchanged and refused rows.
        QCOMPARE(refreshes.count(), stored == QStringLiteral("Ann") ? 0 : 1);
    }

    // Two changes, then the page closes: one update with the last address; a refused update
    // gives the session its previous avatar back.
    void avatarSavedOnClosing_data()
    {
        QTest::addColumn<int>("ec");
        QTest::addColumn<bool>("kept");
        QTest::newRow("accepted") << 200 << true;
        QTest::newRow("refused") << 400 << false;
    }
    void avatarSavedOnClosing()
    {
        QFETCH(int, ec);
        QFETCH(bool, kept);
        const QString before = RandomAvatarGenerator::builtInAddress(1);
        server->reply(kUpdate, FakeReply::envelope(QJsonObject(), ec, ec == 200 ? QString() : QStringLiteral("失败")));
        AccountInfoPage *page = open({.platform = 6, .email = QStringLiteral("ann@example.com"), .avatar = before});
        AvatarChangeWidget *avatar = page->avatarView();
        QCOMPARE(avatar->avatar(), before);
        tap(avatar->avatarView()); // unfolds
        QVERIFY(!avatar->isFolded());
        QVERIFY(avatar->deviceButton()->isVisible());
        tap(avatar->randomButton());
        tap(avatar->randomButton());
        // The avatar starts at address 1. The two taps draw 3 and then 5 from the pinned numbers,
        // so 5 is the one to be saved and 3 must never be sent.
        const QString last = RandomAvatarGenerator::builtInAddress(5);
        QCOMPARE(avatar->avatar(), last);
        QCOMPARE(page->changedAvatar(), std::optional<QString>(last));
        QCOMPARE(server->count(kUpdate), 0);
        // Until the page closes, the choice lives in the page alone: no request has gone out and
        // the session still has the old avatar.
        QCOMPARE(storedUser().avatar, std::optional<QString>(before));

        EventCounter refreshes(Events::accountRefresh);
        closePage(page);
        QTRY_COMPARE(server->count(kUpdate), 1);
        QCOMPARE(updates().value(0), (QJsonObject{{QStringLiteral("avatar"), last}}));
        // An accepted update gives one refresh. A refused one gives two, the second when the
        // session goes back to the old avatar, so waiting for 2 also waits for that step.
        QTRY_COMPARE(refreshes.count(), kept ? 1 : 2);
        QCOMPARE(storedUser().avatar, std::optional<QString>(kept ? last : before));
        // Leaves time for a second update, which would show that the two taps were saved
        // separately.
        QTest::qWait(50);
        QCOMPARE(server->count(kUpdate), 1);
    }

    void anUnchangedAvatarSendsNothing()
    {
        AccountInfoPage *page = open({.platform = 6,
                                      .email = QStringLiteral("ann@example.com"),
                                      .avatar = RandomAvatarGenerator::builtInAddress(1)});
        // The page opens with a stored avatar and closes without a tap, so there is no changed
        // address to save.
        closePage(page);
        QTest::qWait(50);
        QCOMPARE(server->count(kUpdate), 0);
    }

    void aLogoutWhoseRequestFailsStillLogsOut()
    {
        AccountInfoPage *page = open({.platform = 6, .email = QStringLiteral("ann@example.com")});
        QPointer<AccountInfoPage> guard(page);
        // A plain text with status 500 is not an envelope at all. The logout must go through on
        // the device whatever the server answers.
        server->reply(kLogout, FakeReply::text("broken", 500));
        EventCounter changes(Events::accountChange);
        tap(page->row("accountLogoutRow"));
        QTRY_VERIFY(labelTexts(topModal(ui->navigator())).contains(QStringLiteral("确定要退出登录吗？")));
        confirmDialog(ui->navigator());
        QTRY_COMPARE(server->count(kLogout), 1);
        QTRY_VERIFY(!AccountManager::instance().isLogin());
        QTRY_VERIFY(!isOpen(guard));
        // Exactly one event with the payload false, so other pages are told of the logout once.
        QCOMPARE(changes.payloads, QList<QVariant>{false});
    }

    // The question tells how many bills are not yet sent and that they stay on the device; the
    // logout keeps them, waiting for upload, for the next login.
    void theLogoutQuestionCountsTheBillsNotSent_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("question");
        QTest::newRow("logout-all-sent-1280x800") << QSize(1280, 800) << 0 << u"确定要退出登录吗？"_s;
        QTest::newRow("logout-unsent-bills-1280x800")
            << QSize(1280, 800) << 3
            << u"确定要退出登录吗？\n\n还有 3 笔账单尚未上传到服务器。它们会留在这台设备上，下次登录时自动上传。"_s;
        QTest::newRow("logout-unsent-bills-760x560")
            << QSize(760, 560) << 1
            << u"确定要退出登录吗？\n\n还有 1 笔账单尚未上传到服务器。它们会留在这台设备上，下次登录时自动上传。"_s;
    }
    void theLogoutQuestionCountsTheBillsNotSent()
    {
        QFETCH(QSize, size);
        QFETCH(int, pending);
        QFETCH(QString, question);
        // Resized before the page opens, so page and dialog are laid out for the size of this row.
        ui->window.resize(size);
        AccountInfoPage *page = open({.platform = 6, .email = QStringLiteral("ann@example.com")});
        // Waiting bills of the user (a change and a deletion) and of nobody; a synced one and
        // another user's waiting one are not counted.
        const auto store = [](qint64 id, const QString &user, int status) {
            Bill b;
            b.id = id;
            b.userid = user;
            b.type = Bill::SPEND;
            b.money = 12.5;
            b.time = 1765000000;
            b.status = status;
            QVERIFY(BillDao().insertOrReplace(b));
        };
        // The bills are stored after the page has opened, so a count taken at opening would not
        // include them. This one and the next must not be counted in any row, even the one
        // expecting 0.
        store(1, u"u1"_s, Bill::STATUS_SYNCED);
        store(2, u"u2"_s, Bill::STATUS_PENDING);
        const QList<int> kinds{Bill::STATUS_PENDING, Bill::STATUS_DELETED};
        // With 3 pending, ids 10 and 11 belong to u1 as a change and a deletion, and id 12 is a
        // change with an empty user. With 1 pending only id 10 is stored.
        for (int i = 0; i < pending; ++i)
            store(10 + i, i == 2 ? QString() : u"u1"_s, kinds.at(i % 2));
        QPointer<AccountInfoPage> guard(page);
        tap(page->row("accountLogoutRow"));
        QTRY_VERIFY(topModal(ui->navigator()));
        QVERIFY2(labelTexts(topModal(ui->navigator())).contains(question),
                 qPrintable(labelTexts(topModal(ui->navigator())).join(u'|')));
        QTest::qWait(300);
        QVERIFY(!saveWindowShot(ui->window).isNull());

        confirmDialog(ui->navigator());
        QTRY_VERIFY(!AccountManager::instance().isLogin());
        QTRY_VERIFY(!isOpen(guard));
        // Nothing waiting was dropped: the bills go up with the sync of the next login.
        QCOMPARE(BillDao().countUnSync(u"u1"_s), pending);
    }

    // The logout starts in the session itself and not from the page's row, so the page has to
    // notice it and close on its own.
    void aLogoutElsewhereClosesThePage()
    {
        AccountInfoPage *page = open({.platform = 2, .phone = QStringLiteral("13800138000")});
        QPointer<AccountInfoPage> guard(page);
        AccountManager::instance().onLogout();
        QTRY_VERIFY(!isOpen(guard));
    }

    // The deletion is asked for twice: cancelling must leave the same page on top, and confirming
    // must lead to the risk page, not to a deletion.
    void deletionAndLoginRecordsAreOpened()
    {
        AccountInfoPage *page = open({.platform = 6, .email = QStringLiteral("ann@example.com")});
        tap(page->deleteAction());
        QTRY_VERIFY(topModal(ui->navigator()));
        QStringList dialog = labelTexts(topModal(ui->navigator()));
        QVERIFY(dialog.contains(QStringLiteral("注销账号")));
        QVERIFY(dialog.contains(QStringLiteral("确定要注销账号吗？注销是极其危险的行为，请务必谨慎操作！")));
        // Found by object name, the same one confirmDialog uses; the cast to a button is needed to
        // read its caption.
        auto *confirm =
            qobject_cast<QAbstractButton *>(topModal(ui->navigator())->findChild<QWidget *>(QStringLiteral("pnDialogConfirm")));
        QCOMPARE(confirm->text(), QStringLiteral("查看风险"));
        cancelDialog(ui->navigator());
        QTRY_VERIFY(!ui->navigator()->topModal());
        QCOMPARE(topPage<AccountInfoPage>(ui->navigator()), page);
        tap(page->deleteAction());
        QTRY_VERIFY(topModal(ui->navigator()));
        confirmDialog(ui->navigator());
        QTRY_VERIFY(topPage<DeleteAccoutnStep1>(ui->navigator()));
        closeRoute(topPage<DeleteAccoutnStep1>(ui->navigator()));
        QTRY_COMPARE(topPage<AccountInfoPage>(ui->navigator()), page);

        // Set before the tap, so that a request sent as the page opens already finds an empty list
        // of records.
        server->reply(kRecords, FakeReply::envelope(QJsonObject{{QStringLiteral("list"), QJsonArray()}}));
        tap(page->row("accountLoginRecordRow"));
        QTRY_VERIFY(topPage<LoginRecordManagePage>(ui->navigator()));
    }
};

// Creates main with the application object for the widgets. The generated moc code is included
// afterwards, as it needs the full class above it.
QTEST_MAIN(TstAccountInfoPage)
#include "tst_account_info_page.moc"
