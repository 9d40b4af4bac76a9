// account/* and user/*: registration, login, verification codes, renewal, logout, profile.

#include "server_fixture.h"

#include "base/passwords.h"
#include "base/verify_codes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPasswordDigestor>
#include <QTest>

namespace {
// Qt's message handler is a plain function and carries no state, so its lines are kept here. They
// outlive a single test; whoever installs the handler clears them first.
QStringList &captured()
{
    static QStringList lines;
    return lines;
}

// Lines are kept whatever their severity, and are not printed while this handler is installed.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured() << message;
}

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A complete, valid registration form. Tests that need a bad one replace a single field, so a
// refusal can be put down to that field.
QJsonObject profile(const QString &account, const QString &code, const QString &password = QStringLiteral("secret1"),
                    const QString &name = QStringLiteral("Ann"))
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("gender"), QStringLiteral("1")},
            {QStringLiteral("pwd"), ServerFixture::digest(password)},
            {QStringLiteral("code"), code},
            {QStringLiteral("account"), account},
            {QStringLiteral("avatar"), QString()}};
}
} // namespace

// Checks the account calls from request to database row. Each test, and each row of a data-driven
// test, gets a fresh server with empty tables, so counts such as "one user" or "one session" hold
// without clean-up. Waiting times are passed by shifting the server's clock, not by sleeping. Most
// tests compare the envelope's ec and message first, then look at the tables or make a second call
// to see what really changed.
class TstServerAccount : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;

    // The purpose goes out as a bare number, so a test can also send one the server does not know.
    TestReply askCode(const QString &account, int purpose = VerifyCodes::Register)
    {
        return f->call(QStringLiteral("account/getverifycode"),
                       {{QStringLiteral("v"), account}, {QStringLiteral("t"), QString::number(purpose)}});
    }
    TestReply registerWith(const QJsonObject &form)
    {
        return f->call(QStringLiteral("account/register"), {{QStringLiteral("v"), json(form)}});
    }
    // Logs in without a user, so neither "fr" nor "utoken" is sent. A second device name gives a
    // session that can be told apart in the login records.
    TestReply login(const QString &account, const QString &password, const QByteArray &device = "device-1")
    {
        ServerFixture::Options options;
        options.deviceId = device;
        return f->call(QStringLiteral("account/login"),
                       {{QStringLiteral("v"), account}, {QStringLiteral("pwd"), ServerFixture::digest(password)}},
                       nullptr, options);
    }
    // Reads the table directly, so a refusal is checked by what was stored and not only by the
    // reply.
    int userCount() { return f->db().value(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row.
    void init() { f = std::make_unique<ServerFixture>(); }
    // Runs after a failed test too, so the old server and its folder are gone before the next one
    // starts.
    void cleanup() { f.reset(); }

    // Password hashes are PBKDF2-HMAC-SHA256: the published test values, and what Qt's own
    // derivation (with which hashes were stored before) gives for keys and salts of every length;
    // a hash stored that way is verified.
    void passwordHashesAreStandardPbkdf2_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("expected"); // hex; empty: Qt's derivation
        // 64 bytes of output take two SHA-256 blocks of 32, so the block counter is checked as
        // well as the first block.
        QTest::newRow("published, one iteration")
            << QByteArray("passwd") << QByteArray("salt") << 1 << 64
            << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        QTest::newRow("published, 80000 iterations")
            << QByteArray("Password") << QByteArray("NaCl") << 80000 << 64
            << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
        // The shape used for accounts: a digest of 32 hex characters as the key, a salt of 16
        // bytes, 1000 rounds and 32 bytes out.
        QTest::newRow("the server's form") << QByteArray("0123456789abcdef0123456789abcdef")
                                           << QByteArray::fromHex("00112233445566778899aabbccddeeff") << 1000 << 32
                                           << QByteArray();
        // HMAC-SHA256 works on blocks of 64 bytes, so a key of 100 bytes is hashed down first.
        QTest::newRow("a key longer than a block") << QByteArray(100, 'k') << QByteArray("pepper") << 3 << 32 << QByteArray();
        // 64 bytes is the longest key that HMAC uses unhashed, so this row sits right at the
        // limit. It also covers an empty salt.
        QTest::newRow("a key of a block") << QByteArray(64, 'k') << QByteArray() << 2 << 32 << QByteArray();
        // 70 bytes of output need three blocks, the last cut to 6 bytes. The salt of 150 bytes
        // runs over more than two input blocks.
        QTest::newRow("a long salt, several blocks out") << QByteArray("x") << QByteArray(150, 's') << 5 << 70
                                                         << QByteArray();
    }
    void passwordHashesAreStandardPbkdf2()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(int, length);
        QFETCH(QByteArray, expected);
        const QByteArray made = Passwords::pbkdf2Sha256(password, salt, iterations, length);
        // QFETCH makes a local copy, so the missing value can be filled in here without touching
        // the row.
        if (expected.isEmpty())
            expected = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, iterations, length)
                           .toHex();
        QCOMPARE(made.toHex(), expected);
        // A hash stored by the earlier server checks out.
        const QString digest = ServerFixture::digest(QStringLiteral("secret1"));
        // The stored text is put together by hand with Qt's derivation: scheme, rounds, salt in
        // hex and key in hex, split by "$". It owes nothing to the code under test, so it checks
        // the format as well as the arithmetic.
        const QByteArray storedSalt = QByteArray::fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
        const QString stored =
            QStringLiteral("pbkdf2-sha256$1000$") + QString::fromLatin1(storedSalt.toHex()) + u'$' +
            QString::fromLatin1(
                QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, digest.toUtf8(), storedSalt, 1000, 32)
                    .toHex());
        QVERIFY(Passwords::verify(digest, stored));
        // Without this check a verify() that accepts everything would pass.
        QVERIFY(!Passwords::verify(ServerFixture::digest(QStringLiteral("secret2")), stored));
    }

    void registrationWithTheCodeFromTheConsoleLogsIn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("platform");
        // The "column" value is used as a field of the returned user, which must hold the account
        // in its stored form, here in lower case.
        QTest::newRow("e-mail") << "Ann@Example.com"
                                << "ann@example.com"
                                << "email" << 6;
        // Spaces and hyphens are dropped: "138 0013-8000" is stored as "13800138000".
        QTest::newRow("phone") << "138 0013-8000"
                               << "13800138000"
                               << "phone" << 2;
    }
    void registrationWithTheCodeFromTheConsoleLogsIn()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, column);
        QFETCH(int, platform);

        const TestReply code = askCode(typed);
        QCOMPARE(code.ec, 200);
        // The console shows the stored form, so the code is looked up by that and not by what was
        // typed. A wrong form would find nothing and fail the length check below.
        const QString printed = f->lastCode(stored);
        QCOMPARE(printed.size(), 6);
        // The check value is random: it holds nothing of the code and differs every time.
        const QString check = code.data.value(QStringLiteral("v")).toString();
        QCOMPARE(check.size(), 32);
        QVERIFY(!check.contains(printed));

        // Registers with the account as typed, while the code was printed for the stored form;
        // both must lead to the same entry.
        const TestReply reply = registerWith(profile(typed, printed));
        QCOMPARE(reply.ec, 200);
        const QJsonObject user = reply.data.value(QStringLiteral("user")).toObject();
        QVERIFY(user.value(QStringLiteral("id")).toString().startsWith(u'u'));
        QCOMPARE(user.value(QStringLiteral("name")).toString(), QStringLiteral("Ann"));
        QCOMPARE(user.value(QStringLiteral("platform")).toInt(), platform);
        QCOMPARE(user.value(column).toString(), stored);
        QCOMPARE(reply.data.value(QStringLiteral("token")).toString().size(), 64);
        QVERIFY(reply.data.value(QStringLiteral("userconfigs")).isObject());

        // The password is kept only as a salted slow hash of the client's digest.
        const QString hash = f->db()
                                 .value(QStringLiteral("SELECT pwd FROM users WHERE id=?"),
                                        {user.value(QStringLiteral("id")).toString()})
                                 .toString();
        // The count comes from the fixture's passwordIterations; changing it there breaks this
        // check.
        QVERIFY(hash.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
        QVERIFY(!hash.contains(ServerFixture::digest(QStringLiteral("secret1"))));

        // Logs in with the typed spelling again, so login has to normalise it as registration did.
        const TestReply in = login(typed, QStringLiteral("secret1"));
        QCOMPARE(in.ec, 200);
        // Login and registration must describe the user identically, field for field.
        QCOMPARE(in.data.value(QStringLiteral("user")).toObject(), user);
        // Each of the two calls opens a session with a token of its own.
        QVERIFY(in.data.value(QStringLiteral("token")).toString() !=
                reply.data.value(QStringLiteral("token")).toString());
    }

    void loginRefusals_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("em");
        // A wrong password and an unknown account give the same code and message, so the reply
        // does not tell whether an account exists.
        QTest::newRow("wrong password") << "ann@example.com"
                                        << "secret2" << 400 << "账号或密码错误";
        QTest::newRow("unknown account") << "bob@example.com"
                                         << "secret1" << 400 << "账号或密码错误";
        // "ann" is neither a phone number nor an address, so it is refused for its form, with a
        // different message.
        QTest::newRow("not an account") << "ann"
                                        << "secret1" << 400 << "请输入正确的手机号或邮箱";
    }
    void loginRefusals()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(int, ec);
        QFETCH(QString, em);
        // Makes the account known, so that the wrong password row fails on the password alone.
        f->registerUser(QStringLiteral("ann@example.com"));
        const TestReply reply = login(account, password);
        QCOMPARE(reply.ec, ec);
        QCOMPARE(reply.em, em);
        QVERIFY(reply.data.isEmpty());
        // The one session is the one registration opened; a refused login must not add another.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM sessions")).toInt(), 1);
    }

    void registrationRefusalsStoreNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("em");
        QTest::newRow("wrong code") << "code"
                                    << "000000" << 400 << "验证码错误";
        QTest::newRow("no code") << "code"
                                 << "" << 400 << "请输入验证码";
        // The digest of an empty password has the right form, so the server has to recognise it as
        // such to give this message.
        QTest::newRow("empty password") << "pwd" << ServerFixture::digest(QString()) << 400 << "密码不能为空";
        // The text itself in place of its digest: it is refused for its format, before it could be
        // stored.
        QTest::newRow("plain password") << "pwd"
                                        << "secret1" << 400 << "密码格式错误";
        QTest::newRow("bad account") << "account"
                                     << "ann@" << 400 << "请输入正确的手机号或邮箱";
        // The one row that succeeds. It stands here because a blank name is replaced rather than
        // refused.
        QTest::newRow("blank name") << "name"
                                    << "   " << 200 << "";
    }
    void registrationRefusalsStoreNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, ec);
        QFETCH(QString, em);
        const QString account = QStringLiteral("ann@example.com");
        QCOMPARE(askCode(account).ec, 200);
        QString code = f->lastCode(account);
        if (code == u"000000")
            code = QStringLiteral("000001");
        QJsonObject form = profile(account, code);
        // insert() overwrites the existing key, so the form differs from a valid one in this field
        // only.
        form.insert(field, value);
        const TestReply reply = registerWith(form);
        QCOMPARE(reply.ec, ec);
        QCOMPARE(reply.em, em);
        // Each refused row must leave the table empty; the blank name row creates its one user.
        QCOMPARE(userCount(), ec == 200 ? 1 : 0);
        if (ec == 200) // a blank name falls back to the address's local part
            QCOMPARE(reply.data.value(QStringLiteral("user")).toObject().value(QStringLiteral("name")).toString(),
                     QStringLiteral("ann"));
    }

    void anAccountRegistersOnce()
    {
        f->registerUser(QStringLiteral("ann@example.com"));
        // The second attempt is stopped when it asks for a code, not at registration. The capitals
        // show that the spelling does not make a new account. The clock has not moved since the
        // first code, yet the answer is 409 and not the 429 of a request made too soon.
        const TestReply again = askCode(QStringLiteral("ANN@example.com"));
        QCOMPARE(again.ec, 409);
        QCOMPARE(again.em, QStringLiteral("该账号已注册，请直接登录"));
        QCOMPARE(userCount(), 1);
    }

    void codesComeOncePerMinuteAndLiveTenMinutes()
    {
        const QString account = QStringLiteral("ann@example.com");
        QCOMPARE(askCode(account).ec, 200);
        const QString first = f->lastCode(account);
        // Asked with no clock shift in between, so it falls within the minute.
        const TestReply soon = askCode(account);
        QCOMPARE(soon.ec, 429);
        QCOMPARE(soon.em, QStringLiteral("验证码发送过于频繁，请一分钟后再试"));
        // The refused request printed no code; the only line is the first one.
        QCOMPARE(f->console().size(), 1);

        // One second more than the minute, so the next request is not refused as too frequent.
        f->context().shiftClock(61 * 1000);
        QCOMPARE(askCode(account).ec, 200);
        const QString second = f->lastCode(account);
        // A new code ends the earlier one.
        if (first != second) {
            // Codes are random and may happen to be equal; then the first would still be valid,
            // and this step is left out. The failed try counts against the second code, but one is
            // far from the five that end it.
            const TestReply old = registerWith(profile(account, first));
            QCOMPARE(old.ec, 400);
        }
        // Counts from the moment the second code was issued and goes one second past its lifetime.
        // The message below can then only come from its age, as at most one wrong try was made.
        f->context().shiftClock(VerifyCodes::kLifetimeMs + 1000);
        const TestReply late = registerWith(profile(account, second));
        QCOMPARE(late.ec, 400);
        QCOMPARE(late.em, QStringLiteral("验证码已失效，请重新获取"));
        QCOMPARE(userCount(), 0);
    }

    void fiveWrongTriesEndACode()
    {
        const QString account = QStringLiteral("ann@example.com");
        QCOMPARE(askCode(account).ec, 200);
        const QString code = f->lastCode(account);
        // Picks a code that is sure to differ from the real one: "222222" when that is "111111",
        // otherwise "111111".
        const QString wrong = code == u"111111" ? QStringLiteral("222222") : QStringLiteral("111111");
        // Tries one to four only report a wrong code, so the entry is still alive after them.
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(registerWith(profile(account, wrong)).em, QStringLiteral("验证码错误"));
        // The fifth wrong try already gets the message for an ended code, not the one for a wrong
        // code.
        QCOMPARE(registerWith(profile(account, wrong)).em, QStringLiteral("验证码已失效，请重新获取"));
        // Even the right code is refused now, which shows that the entry itself has ended. A new
        // code would be needed.
        const TestReply right = registerWith(profile(account, code));
        QCOMPARE(right.em, QStringLiteral("验证码已失效，请重新获取"));
        QCOMPARE(userCount(), 0);
    }

    void codePurposesFollowTheAccount_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("ec");
        // Registering and binding need an account that is still free, and a reset needs one that
        // exists. The numbers are written out as the client sends them, so a change to the
        // constants would show here.
        QTest::newRow("register, new") << false << 1 << 200;
        QTest::newRow("register, taken") << true << 1 << 409;
        QTest::newRow("reset, known") << true << 2 << 200;
        QTest::newRow("reset, unknown") << false << 2 << 404;
        QTest::newRow("bind, free") << false << 3 << 200;
        QTest::newRow("bind, taken") << true << 3 << 409;
        // The account is free here, so the 400 comes from the purpose alone.
        QTest::newRow("unknown purpose") << false << 7 << 400;
    }
    void codePurposesFollowTheAccount()
    {
        QFETCH(bool, registered);
        QFETCH(int, purpose);
        QFETCH(int, ec);
        if (registered) {
            f->registerUser(QStringLiteral("ann@example.com"));
            // registerUser() has just asked for a code for this account. Without the shift the
            // reset row would get 429 in place of 200.
            f->context().shiftClock(61 * 1000);
        }
        QCOMPARE(askCode(QStringLiteral("ann@example.com"), purpose).ec, ec);
    }

    void passwordResetChangesThePasswordAndEndsTheSessions()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        // Moves past the minute since the code for the registration, or the reset code below would
        // be refused.
        f->context().shiftClock(61 * 1000);
        QCOMPARE(askCode(ann.account, VerifyCodes::ResetPassword).ec, 200);
        const ServerFixture::Fields fields{{QStringLiteral("account"), ann.account},
                                           {QStringLiteral("code"), f->lastCode(ann.account)},
                                           {QStringLiteral("pwd"), ServerFixture::digest(QStringLiteral("newer1"))}};
        // Called without a user: the code alone proves the right to set the password, as for
        // someone who cannot log in.
        QCOMPARE(f->call(QStringLiteral("account/setpwd"), fields).ec, 200);
        // Both passwords are tried, as a reset that merely added the new one would pass the second
        // check alone.
        QCOMPARE(login(ann.account, QStringLiteral("secret1")).ec, 400);
        QCOMPARE(login(ann.account, QStringLiteral("newer1")).ec, 200);
        // Uses the token from before the reset on a call that needs a login. Its session must have
        // ended with the old password, so the answer is 8888 with 40005 inside the message.
        const TestReply old = f->call(QStringLiteral("account/loginrecords2"), {}, ann);
        QCOMPARE(old.ec, 8888);
        QCOMPARE(old.code(), 40005);
    }

    // What a renewal must prove: the session's own token, live or ended within the grace
    // period. The user id and the device id stand in the program's plain settings file.
    void tokenRenewal_data()
    {
        QTest::addColumn<QString>("token"); // "own", "none", "bogus", "logged out"
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("idleDays"); // days without a call before the renewal
        QTest::addColumn<int>("ec");
        // The device differs from the one used at registration and the renewal still works: the
        // token decides, not the device.
        QTest::newRow("with its token") << "own" << QByteArray("other") << 0 << 200;
        // Knowing the user id and the device is not enough without the token.
        QTest::newRow("token lost, same device") << "none" << QByteArray("device-1") << 0 << 8888;
        QTest::newRow("token lost, other device") << "none" << QByteArray("device-2") << 0 << 8888;
        QTest::newRow("made-up token, same device") << "bogus" << QByteArray("device-1") << 0 << 8888;
        // Logging out ends the right to renew at once; the grace period is only for sessions that
        // ended by idleness.
        QTest::newRow("token of a logged-out session") << "logged out" << QByteArray("device-1") << 0 << 8888;
        // The last four rows step through a session's life: still live after 179 days, ended but
        // renewable after 200, and beyond renewal after 211. At 200 days the token still makes the
        // difference, as the row without it is refused.
        QTest::newRow("idle session, its token") << "own" << QByteArray("device-1") << 179 << 200;
        QTest::newRow("ended by idleness, in the grace") << "own" << QByteArray("device-1") << 200 << 200;
        QTest::newRow("ended by idleness, past the grace") << "own" << QByteArray("device-1") << 211 << 8888;
        QTest::newRow("ended by idleness, no token") << "none" << QByteArray("device-1") << 200 << 8888;
    }
    void tokenRenewal()
    {
        QFETCH(QString, token);
        QFETCH(QByteArray, device);
        QFETCH(int, idleDays);
        QFETCH(int, ec);
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        if (token == u"logged out")
            QCOMPARE(f->call(QStringLiteral("account/logout"), {{QStringLiteral("uid"), ann.id}}, ann).ec, 200);
        // The cast comes first because the product outgrows 32 bits: 211 days are 18,230,400,000
        // ms, and an int ends at 2,147,483,647.
        f->context().shiftClock(qint64(idleDays) * 24 * 3600 * 1000);
        ServerFixture::Options options;
        options.deviceId = device;
        // Both rows send the same real token; they differ only in whether its session was logged
        // out above.
        if (token == u"own" || token == u"logged out")
            options.headers.append({"utoken", ann.token.toUtf8()});
        else if (token == u"bogus")
            options.headers.append({"utoken", QByteArray(64, 'a')});
        // No user is passed, since call() would then add the token by itself. The header is set
        // only through the options, and the "none" rows send no "utoken" at all.
        const TestReply reply =
            f->call(QStringLiteral("account/refreshtoken"), {{QStringLiteral("uid"), ann.id}}, nullptr, options);
        QCOMPARE(reply.ec, ec);
        if (ec != 200) {
            // The refusals share one code, whatever the reason, and carry no data.
            QCOMPARE(reply.code(), 40005);
            QVERIFY(reply.data.isEmpty());
            return;
        }
        const QString renewed = reply.data.value(QStringLiteral("v")).toString();
        QCOMPARE(renewed.size(), 64);
        // The new token works, the old one does not.
        QCOMPARE(f->call(QStringLiteral("account/loginrecords2"), {}, TestUser{ann.id, renewed, ann.account}).ec, 200);
        // Renewal replaces the token and does not add a second one, so a client has to store the
        // new value at once.
        QCOMPARE(f->call(QStringLiteral("account/loginrecords2"), {}, ann).ec, 8888);
    }

    void renewalForAnotherUsersIdIsRefused()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const TestUser bob = f->registerUser(QStringLiteral("bob@example.com"));
        ServerFixture::Options options;
        options.headers.append({"utoken", ann.token.toUtf8()});
        // The token is valid but belongs to ann, while the uid names bob. That gives 403 and not
        // the 8888 of a missing or ended session.
        const TestReply reply =
            f->call(QStringLiteral("account/refreshtoken"), {{QStringLiteral("uid"), bob.id}}, nullptr, options);
        QCOMPARE(reply.ec, 403);
    }

    void logoutEndsOnlyThatSession()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        // Logs in from a second device, so the same user has two live sessions with different
        // tokens.
        const TestReply second = login(ann.account, QStringLiteral("secret1"), "device-2");
        const TestUser annElsewhere{ann.id, second.data.value(QStringLiteral("token")).toString(), ann.account};

        const TestReply records = f->call(QStringLiteral("account/loginrecords2"), {}, ann);
        // Both sessions are listed before the logout, so the single entry found afterwards shows
        // that one was removed.
        QCOMPARE(records.data.value(QStringLiteral("list")).toArray().size(), 2);

        QCOMPARE(f->call(QStringLiteral("account/logout"), {{QStringLiteral("uid"), ann.id}}, ann).ec, 200);
        QCOMPARE(f->call(QStringLiteral("account/loginrecords2"), {}, ann).code(), 40005);
        const TestReply left = f->call(QStringLiteral("account/loginrecords2"), {}, annElsewhere);
        QCOMPARE(left.ec, 200);
        const QJsonArray list = left.data.value(QStringLiteral("list")).toArray();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toObject().value(QStringLiteral("deviceid")).toString(), QStringLiteral("device-2"));
        // The mark belongs to the session that makes the call, so the remaining entry carries it
        // when asked with its own token.
        QCOMPARE(list.at(0).toObject().value(QStringLiteral("iscurrent")).toInt(), 1);
        // The fixture sends the name as "Test%20Device", so the server has to decode it before
        // storing or showing it.
        QCOMPARE(list.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Test Device"));
    }

    void profileAndSettingsChangesComeBackWithTheClientConfiguration()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        // The blanks around the name are there on purpose: "Annie" has to come back without them.
        QCOMPARE(
            f->call(QStringLiteral("user/update"),
                    {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), QStringLiteral(R"({"name":" Annie "})")}},
                    ann)
                .ec,
            200);
        QCOMPARE(f->call(QStringLiteral("user/updateconfig"),
                         {{QStringLiteral("uid"), ann.id},
                          {QStringLiteral("v"), QStringLiteral(R"({"basecur":"USD","billflag":3})")}},
                         ann)
                     .ec,
                 200);
        const TestReply init =
            f->call(QStringLiteral("client/init"),
                    {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), QStringLiteral("-1")}}, ann);
        QCOMPARE(init.ec, 200);
        QCOMPARE(init.data.value(QStringLiteral("configs")).toObject().value(QStringLiteral("version")).toInt(), 1);
        QCOMPARE(init.data.value(QStringLiteral("userinfo")).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Annie"));
        // Compares the whole object, so the settings must return with nothing added and with their
        // JSON types: "USD" as text, 3 as a number.
        QCOMPARE(init.data.value(QStringLiteral("userconfigs")).toObject(),
                 (QJsonObject{{QStringLiteral("basecur"), QStringLiteral("USD")}, {QStringLiteral("billflag"), 3}}));

        // Anonymous devices get the device configuration only.
        const TestReply anonymous = f->call(QStringLiteral("client/init"), {{QStringLiteral("uid"), QString()}});
        QCOMPARE(anonymous.ec, 200);
        // Comparing the list of keys shows that neither user data nor user settings are present,
        // not even as empty objects.
        QCOMPARE(anonymous.data.keys(), QStringList{QStringLiteral("configs")});
    }

    void badProfileChangesStoreNothing_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("v");
        // The avatar is valid but shares the request with a blank name, so it must not be stored
        // either. Registration replaces a blank name; an update refuses it.
        QTest::newRow("empty name") << "user/update"
                                    << R"({"name":"  ","avatar":"x"})";
        QTest::newRow("not JSON") << "user/update"
                                  << "{name";
        // Valid JSON, but a list where an object is needed.
        QTest::newRow("list") << "user/updateconfig"
                              << "[1]";
        // A valid setting comes before the bad one here and in the next row, so storing keys one
        // by one until an error would leave a row behind.
        QTest::newRow("bad key") << "user/updateconfig"
                                 << R"({"basecur":"USD","a b":1})";
        QTest::newRow("nested value") << "user/updateconfig"
                                      << R"({"basecur":"USD","x":{"y":1}})";
    }
    void badProfileChangesStoreNothing()
    {
        QFETCH(QString, route);
        QFETCH(QString, v);
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const TestReply reply = f->call(route, {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), v}}, ann);
        QCOMPARE(reply.ec, 400);
        // "ann" is the name registerUser() took from the address. There is only one user, so the
        // query needs no condition.
        QCOMPARE(f->db().value(QStringLiteral("SELECT name FROM users")).toString(), QStringLiteral("ann"));
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM user_configs")).toInt(), 0);
        QCOMPARE(f->db().value(QStringLiteral("SELECT avatar FROM users")).toString(), QString());
    }

    void noSecretReachesTheLog()
    {
        captured().clear();
        // Installed after init() has started the server, so only lines logged by the calls below
        // are captured.
        qInstallMessageHandler(capture);
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const TestReply in = login(ann.account, QStringLiteral("secret1"));
        const TestReply wrong = login(ann.account, QStringLiteral("secret2"));
        const TestReply renewed =
            f->call(QStringLiteral("account/refreshtoken"), {{QStringLiteral("uid"), ann.id}}, ann);
        // Removed before the first check: a failing check leaves the function at once and would
        // otherwise leave the handler in place for the tests that follow.
        qInstallMessageHandler(nullptr);
        QCOMPARE(wrong.ec, 400);
        // With no lines captured the loop below would pass without checking anything.
        QVERIFY(!captured().isEmpty());
        const QString hash = f->db().value(QStringLiteral("SELECT pwd FROM users")).toString();
        // The list has the three tokens, both password digests, the key part of the stored hash
        // and the code. Section 3 of "scheme$rounds$salt$key" is the key alone, so a line with
        // only that part is caught too. The code is read from the console, which is collected
        // apart from the log.
        const QStringList secrets{ann.token,
                                  in.data.value(QStringLiteral("token")).toString(),
                                  renewed.data.value(QStringLiteral("v")).toString(),
                                  ServerFixture::digest(QStringLiteral("secret1")),
                                  ServerFixture::digest(QStringLiteral("secret2")),
                                  hash.section(u'$', 3),
                                  f->lastCode(ann.account)};
        for (const QString &line : captured()) {
            for (const QString &secret : secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    void uploadTokensNeedALogin()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const TestReply token =
            f->call(QStringLiteral("common/uploadtoken"),
                    {{QStringLiteral("uid"), ann.id}, {QStringLiteral("dt"), QStringLiteral("1")}}, ann);
        QCOMPARE(token.ec, 200);
        QVERIFY(!token.data.value(QStringLiteral("v")).toString().isEmpty());
        // The same call without a user is refused for the missing login.
        QCOMPARE(f->call(QStringLiteral("common/uploadtoken"), {{QStringLiteral("dt"), QStringLiteral("1")}}).code(),
                 40005);
        // Here the login is valid, so the 400 comes from the value of "dt".
        QCOMPARE(f->call(QStringLiteral("common/uploadtoken"), {{QStringLiteral("dt"), QStringLiteral("9")}}, ann).ec,
                 400);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below must stay, because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstServerAccount)
#include "tst_server_account.moc"
