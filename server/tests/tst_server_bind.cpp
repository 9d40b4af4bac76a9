// account/bindaccount: a logged-in user binds a phone number or an e-mail address with the code
// sent to it, and chooses a password with it when the user has none.

#include "server_fixture.h"

#include "base/verify_codes.h"
#include "controllers/users.h"

#include <QTest>

namespace {
const QString kBind = QStringLiteral("account/bindaccount");
const QString kAnn = QStringLiteral("13800138000");
const QString kAnnMail = QStringLiteral("ann@example.com");
} // namespace

// Each test drives a fresh server in the same order: register a user, ask a code for the account
// to bind, read that code back with lastCode, then send it through bind. Results are checked from
// three sides: the ec and em of the reply, the users row read straight from the database, and a
// login with the accounts involved. The checks on the row and the login matter because a reply
// alone would not show a change that was stored by mistake.
class TstServerBind : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;

    // The request carries no user, so a code belongs to an account and not to the person who asked
    // for it. onlyTheSessionsUserBinds relies on this when Bob uses the code.
    TestReply askBindCode(const QString &account)
    {
        return f->call(QStringLiteral("account/getverifycode"),
                       {{QStringLiteral("v"), account}, {QStringLiteral("t"), QString::number(VerifyCodes::Bind)}});
    }
    // The user serves both as the uid field and as the session, so the two always agree here. pwd
    // goes out exactly as given: callers hash it themselves, which lets one row send undigested
    // text.
    TestReply bind(const TestUser &user, const QString &account, const QString &code, const QString &pwd)
    {
        return f->call(kBind,
                       {{QStringLiteral("uid"), user.id},
                        {QStringLiteral("account"), account},
                        {QStringLiteral("code"), code},
                        {QStringLiteral("pwd"), pwd}},
                       user);
    }
    // Unlike bind, this hashes the password itself, so callers pass the plain text.
    int login(const QString &account, const QString &password)
    {
        return f
            ->call(QStringLiteral("account/login"),
                   {{QStringLiteral("v"), account}, {QStringLiteral("pwd"), ServerFixture::digest(password)}})
            .ec;
    }
    // The name is put into the SQL text because a placeholder can only stand for a value, not for
    // a column. NULL and '' both compare equal to QString(), so the tests for an empty column
    // accept either.
    QString column(const TestUser &user, const QString &name)
    {
        // Column names of this test only.
        return f->db().value(QStringLiteral("SELECT %1 FROM users WHERE id=?").arg(name), {user.id}).toString();
    }
    // A code that is not the one the server sent.
    static QString wrongCode(const QString &code)
    {
        // Two candidates are enough: 111111 is sent unless it happens to be the real code, and
        // then 222222 is. The result is the same on each call for one code.
        return code == u"111111" ? QStringLiteral("222222") : QStringLiteral("111111");
    }

private Q_SLOTS:
    // QtTest runs this before each test and each data row, so no code, user or clock shift carries
    // over.
    void init() { f = std::make_unique<ServerFixture>(); }
    void cleanup() { f.reset(); }

    void aBindingStoresTheAccountAndKeepsThePassword_data()
    {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("bound");
        QTest::addColumn<QString>("boundStored");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("password"); // typed on the set-password page; empty: by code alone
        QTest::newRow("phone user binds an e-mail by code") << kAnn << "Ann@Example.com"
                                                            << "ann@example.com"
                                                            << "email"
                                                            << "";
        // Spaces and hyphens have to go: 139 0013-9000 is stored as 13900139000.
        QTest::newRow("e-mail user binds a phone by code") << kAnnMail << "139 0013-9000"
                                                           << "13900139000"
                                                           << "phone"
                                                           << "";
        // A user who has a password keeps it: a binding never changes a password.
        QTest::newRow("a password sent by a user who has one") << kAnn << kAnnMail << kAnnMail << "email"
                                                               << "newer1";
    }
    void aBindingStoresTheAccountAndKeepsThePassword()
    {
        QFETCH(QString, registered);
        QFETCH(QString, bound);
        QFETCH(QString, boundStored);
        QFETCH(QString, column);
        QFETCH(QString, password);
        const TestUser ann = f->registerUser(registered);
        QCOMPARE(askBindCode(bound).ec, 200);
        // The code is asked for with the typed spelling but looked up with the stored one, so this
        // works only if the server normalises the account before it keeps the code. An empty
        // password still goes out as the digest of the empty text, not as an empty field.
        const TestReply reply = bind(ann, bound, f->lastCode(boundStored), ServerFixture::digest(password));
        QCOMPARE(reply.ec, 200);
        const QJsonObject user = reply.data.value(QStringLiteral("user")).toObject();
        QCOMPARE(user.value(QStringLiteral("id")).toString(), ann.id);
        QCOMPARE(user.value(column).toString(), boundStored);
        // this-> is needed because the fetched variable column hides the method of that name.
        QCOMPARE(this->column(ann, column), boundStored);
        // The user object goes back to the client, so the stored password must not be in it.
        QVERIFY(!user.contains(QStringLiteral("pwd")));
        // The old password logs in with both accounts; the sent one does not.
        QCOMPARE(login(registered, QStringLiteral("secret1")), 200);
        // The typed spelling is used again, so login has to normalise an account the same way as
        // the binding does.
        QCOMPARE(login(bound, QStringLiteral("secret1")), 200);
        if (!password.isEmpty())
            QCOMPARE(login(bound, password), 400);
        // A second binding of the same kind is refused.
        QCOMPARE(bind(ann, bound, f->lastCode(boundStored), ServerFixture::digest(password)).ec, 409);
    }

    void aUserWithoutPasswordChoosesOneWithTheBinding()
    {
        const TestUser ann = f->registerUser(kAnn);
        // Registration leaves the user with a password, so the state without one is made directly
        // in the database.
        f->db().exec(QStringLiteral("UPDATE users SET pwd='' WHERE id=?"), {ann.id});
        QCOMPARE(askBindCode(kAnnMail).ec, 200);
        const QString code = f->lastCode(kAnnMail);

        // The digest of the empty text is no password.
        const TestReply empty = bind(ann, kAnnMail, code, ServerFixture::digest(QString()));
        // This refusal must leave the code usable, as the next binding sends the same code and
        // expects 200.
        QCOMPARE(empty.ec, 400);
        QCOMPARE(empty.em, QStringLiteral("请设置登录密码"));
        QCOMPARE(column(ann, QStringLiteral("email")), QString());
        QCOMPARE(column(ann, QStringLiteral("pwd")), QString());

        const TestReply reply = bind(ann, kAnnMail, code, ServerFixture::digest(QStringLiteral("chosen1")));
        QCOMPARE(reply.ec, 200);
        // The prefix shows that a PBKDF2 hash is stored and not the digest the client sent.
        QVERIFY(column(ann, QStringLiteral("pwd")).startsWith(QStringLiteral("pbkdf2-sha256$")));
        QCOMPARE(login(kAnnMail, QStringLiteral("chosen1")), 200);
        // The password belongs to the user, not to the new address, so the phone number logs in
        // with it too.
        QCOMPARE(login(kAnn, QStringLiteral("chosen1")), 200);
    }

    void refusedBindingsStoreNothing_data()
    {
        QTest::addColumn<QString>("bound"); // asked a bind code for
        QTest::addColumn<QString>("sent");  // the account sent with the binding
        QTest::addColumn<QString>("code");  // "right", "wrong" or a literal
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("em");
        const QString empty = ServerFixture::digest(QString());
        QTest::newRow("wrong code") << kAnnMail << kAnnMail << "wrong" << empty << 400 << "验证码错误";
        QTest::newRow("code of another address") << kAnnMail << "bob@example.com"
                                                 << "right" << empty << 400 << "验证码已失效，请重新获取";
        QTest::newRow("no code") << kAnnMail << kAnnMail << "" << empty << 400 << "缺少参数 code";
        QTest::newRow("not an account") << kAnnMail << "ann@"
                                        << "right" << empty << 400 << "请输入正确的手机号或邮箱";
        // The user already has a password, so this one would not be stored anyway, yet its format
        // is still checked.
        QTest::newRow("plain password") << kAnnMail << kAnnMail << "right"
                                        << "secret1" << 400 << "密码格式错误";
        // Ann registered with a phone number, so a second number is refused even with the right
        // code for it.
        QTest::newRow("kind already bound") << "139 0013 9000"
                                            << "13900139000"
                                            << "right" << empty << 409 << "你已绑定手机号";
    }
    void refusedBindingsStoreNothing()
    {
        QFETCH(QString, bound);
        QFETCH(QString, sent);
        QFETCH(QString, code);
        QFETCH(QString, pwd);
        QFETCH(int, ec);
        QFETCH(QString, em);
        const TestUser ann = f->registerUser(kAnn);
        QCOMPARE(askBindCode(bound).ec, 200);
        // lastCode needs the stored spelling, so 139 0013 9000 becomes 13900139000 first. Each
        // bound value in the table therefore has to parse; only sent may be malformed, as ann@ is.
        const QString right = f->lastCode(Users::parseAccount(bound)->value);
        // Without this check a missing code would be sent as an empty one, and a row could fail
        // for another reason than the one it names.
        QCOMPARE(right.size(), 6);
        // Only the words right and wrong are replaced. Other text is sent as it stands, which is
        // how the empty code reaches the server.
        const QString typed = code == u"right" ? right : code == u"wrong" ? wrongCode(right) : code;
        const TestReply reply = bind(ann, sent, typed, pwd);
        QCOMPARE(reply.ec, ec);
        QCOMPARE(reply.em, em);
        QCOMPARE(column(ann, QStringLiteral("email")), QString());
        QCOMPARE(column(ann, QStringLiteral("phone")), kAnn);
        QCOMPARE(login(kAnn, QStringLiteral("secret1")), 200);
    }

    void anAccountTakenMeanwhileIsRefused()
    {
        const TestUser ann = f->registerUser(kAnn);
        QCOMPARE(askBindCode(kAnnMail).ec, 200);
        const QString code = f->lastCode(kAnnMail);
        f->context().shiftClock(61 * 1000);
        f->registerUser(kAnnMail); // someone registers the address before Ann binds it
        // The code is the one sent to this address and Ann has a password, so neither explains the
        // refusal: the account's new owner does.
        const TestReply reply = bind(ann, kAnnMail, code, ServerFixture::digest(QString()));
        QCOMPARE(reply.ec, 409);
        QCOMPARE(reply.em, QStringLiteral("该账号已被其他用户使用"));
        QCOMPARE(column(ann, QStringLiteral("email")), QString());
    }

    void fiveWrongCodesEndTheCode()
    {
        const TestUser ann = f->registerUser(kAnn);
        QCOMPARE(askBindCode(kAnnMail).ec, 200);
        const QString code = f->lastCode(kAnnMail);
        const QString empty = ServerFixture::digest(QString());
        // Attempts one to four are answered as wrong codes. The fifth already reports the code as
        // gone, and after it even the right code gets that answer.
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(bind(ann, kAnnMail, wrongCode(code), empty).em, QStringLiteral("验证码错误"));
        QCOMPARE(bind(ann, kAnnMail, wrongCode(code), empty).em, QStringLiteral("验证码已失效，请重新获取"));
        QCOMPARE(bind(ann, kAnnMail, code, empty).em, QStringLiteral("验证码已失效，请重新获取"));
        QCOMPARE(column(ann, QStringLiteral("email")), QString());
    }

    void onlyTheSessionsUserBinds()
    {
        const TestUser ann = f->registerUser(kAnn);
        const TestUser bob = f->registerUser(QStringLiteral("13900139000"));
        QCOMPARE(askBindCode(kAnnMail).ec, 200);
        const QString code = f->lastCode(kAnnMail);
        // The fields are built by hand because bind() cannot send one user's uid with another
        // user's session.
        const ServerFixture::Fields fields{{QStringLiteral("uid"), bob.id},
                                           {QStringLiteral("account"), kAnnMail},
                                           {QStringLiteral("code"), code},
                                           {QStringLiteral("pwd"), ServerFixture::digest(QString())}};
        // Ann's session naming Bob is refused; nobody's session is no login.
        QCOMPARE(f->call(kBind, fields, ann).ec, 403);
        const TestReply anonymous = f->call(kBind, fields);
        QCOMPARE(anonymous.ec, 8888);
        QCOMPARE(anonymous.code(), 40005);
        QCOMPARE(column(ann, QStringLiteral("email")), QString());
        QCOMPARE(column(bob, QStringLiteral("email")), QString());
        // The code still works for the right call.
        QCOMPARE(bind(bob, kAnnMail, code, ServerFixture::digest(QString())).ec, 200);
        QCOMPARE(column(bob, QStringLiteral("email")), kAnnMail);
    }
};

QTEST_GUILESS_MAIN(TstServerBind)
#include "tst_server_bind.moc"
