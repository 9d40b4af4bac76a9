// What the account page asks of account/*: unbinding a phone number, an e-mail address or
// WeChat, removing another device's login, deleting the user account with the password, and
// the social authorisations this server cannot check.

#include "server_data_helpers.h"
#include "server_fixture.h"

#include <QTest>

namespace {
// Sends account requests to a fresh server fixture and checks both the reply and what is left in
// the database. A typical test registers its users, calls a route with a uid, the route's own
// fields and a session, then reads the tables by SQL or calls a second route to see the effect.
// The fixture in f is the only state the tests share, and it is rebuilt for each data row, so a
// row may delete users freely. Refused calls are checked for unchanged data as well as for their
// error code.
const QString kUnbind = QStringLiteral("account/unbind");
const QString kCancel = QStringLiteral("account/cancelaccount");
const QString kRecords = QStringLiteral("account/loginrecords2");
const QString kRemove = QStringLiteral("account/removelogin");

// A user registered with the e-mail address who also has a phone number and WeChat bound.
TestUser annWithEverything(ServerFixture &f)
{
    const TestUser ann = f.registerUser(QStringLiteral("ann@example.com"));
    // Written straight into the table, so the tests don't depend on the routes that bind a phone
    // or WeChat. Both columns must be filled here: unbind() expects each column to hold a value
    // unless its row names it as cleared.
    f.db().exec(QStringLiteral("UPDATE users SET phone='13800138000', weixinid='wx-ann' WHERE id=?"), {ann.id});
    return ann;
}
} // namespace

// Qt Test runs the private slots as tests, except init, cleanup and the slots ending in _data,
// which supply the rows for the test of the same name.
class TstServerAccountPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;

    // An SQL placeholder can stand for a value but not for a column name, so the name goes into
    // the statement text and only the user id is bound. Pass fixed names only.
    QVariant column(const QString &name, const QString &userId)
    {
        // The column names come from the test's own table.
        return f->db().value(QStringLiteral("SELECT %1 FROM users WHERE id=?").arg(name), {userId});
    }
    // Logs in without a session, as the given device, and sends the password as a digest. The
    // reply is returned unchecked because callers expect success in some cases and refusal in
    // others. A login from a second device id gives the account a second entry in its login
    // records.
    TestReply login(const QString &account, const QString &password, const QByteArray &device)
    {
        ServerFixture::Options options;
        options.deviceId = device;
        return f->call(QStringLiteral("account/login"),
                       {{QStringLiteral("v"), account}, {QStringLiteral("pwd"), ServerFixture::digest(password)}},
                       nullptr, options);
    }
    // Works only for tables with a userid column. The users table is keyed by id, so the tests
    // query it separately.
    int count(const QString &table, const QString &userId)
    {
        return f->db()
            .value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE userid=?").arg(table), {userId})
            .toInt();
    }

private Q_SLOTS:
    // Qt Test calls this before each data row, not once per test function, so the five rows of
    // unbind() get five fixtures.
    void init() { f = std::make_unique<ServerFixture>(); }
    // Without this, the assignment in init would build the next fixture while the old one was
    // still alive. Qt Test calls it after a failed check too.
    void cleanup() { f.reset(); }

    void unbind_data()
    {
        QTest::addColumn<QString>("pt");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("em");
        QTest::addColumn<QString>("cleared"); // the column that is empty afterwards; empty: nothing changed
        QTest::newRow("phone") << "2" << 200 << QString() << "phone";
        QTest::newRow("WeChat") << "7" << 200 << QString() << "weixinid";
        // The user registered with this address, so it is refused although it is bound. Removing
        // it would take away the login of the registration.
        QTest::newRow("the registration's e-mail") << "6" << 400 << "不能解绑注册账号所用的登录方式" << QString();
        QTest::newRow("Weibo") << "3" << 400 << "参数 pt 无效" << QString();
        // An empty em means that the message is not compared, so this row fixes only the code.
        QTest::newRow("not a number") << "x" << 400 << QString() << QString();
    }
    // Starts with phone, e-mail and WeChat all filled, so a row shows both what its pt clears and
    // what it must leave alone.
    void unbind()
    {
        QFETCH(QString, pt);
        QFETCH(int, ec);
        QFETCH(QString, em);
        QFETCH(QString, cleared);
        const TestUser ann = annWithEverything(*f);
        const TestReply reply = f->call(kUnbind, {{QStringLiteral("uid"), ann.id}, {QStringLiteral("pt"), pt}}, ann);
        QCOMPARE(reply.ec, ec);
        if (!em.isEmpty())
            QCOMPARE(reply.em, em);
        for (const QString &name : {QStringLiteral("phone"), QStringLiteral("email"), QStringLiteral("weixinid")}) {
            const bool empty = column(name, ann.id).toString().isEmpty();
            // With cleared = "phone", phone must be empty while email and weixinid still hold
            // values. In the refused rows cleared is empty and matches none of the three names, so
            // all three must still be filled.
            QCOMPARE(empty, name == cleared);
            // A successful reply carries the user, whose fields must agree with the table. A reply
            // without a user would fail here, because its missing email would read as empty while
            // the column is filled.
            if (ec == 200)
                QCOMPARE(reply.data.value(QStringLiteral("user")).toObject().value(name).toString().isEmpty(), empty);
        }
    }

    // Bob registers with a phone number and has no e-mail, so pt 6 gets a different message here
    // from the one for an address used to register.
    void unbindingWhatIsNotBoundIsRefused()
    {
        const TestUser bob = f->registerUser(QStringLiteral("13900139000"));
        const TestReply reply = f->call(kUnbind, {{QStringLiteral("uid"), bob.id}, {QStringLiteral("pt"), "6"}}, bob);
        QCOMPARE(reply.ec, 400);
        QCOMPARE(reply.em, QStringLiteral("你还没有绑定邮箱"));
        QCOMPARE(column(QStringLiteral("phone"), bob.id).toString(), QStringLiteral("13900139000"));
    }

    void nobodyChangesAnotherUsersAccount_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("unbind") << kUnbind << "pt"
                                << "2";
        // This digest is the one that succeeds in deletionByPassword(), so the refusal can't be
        // put down to a wrong password.
        QTest::newRow("delete") << kCancel << "pwd" << ServerFixture::digest(QStringLiteral("secret1"));
    }
    void nobodyChangesAnotherUsersAccount()
    {
        QFETCH(QString, route);
        QFETCH(QString, field);
        QFETCH(QString, value);
        const TestUser ann = annWithEverything(*f);
        const TestUser bob = f->registerUser(QStringLiteral("bob@example.com"));
        // Bob's session with Ann's id: refused, Ann's account unchanged.
        const TestReply reply = f->call(route, {{QStringLiteral("uid"), ann.id}, {field, value}},
                                        TestUser{bob.id, bob.token, bob.account});
        // The two checks below serve one row each: the phone would be gone if the unbinding had
        // worked, and the count would be 1 if the deletion had.
        QCOMPARE(reply.ec, 403);
        QCOMPARE(column(QStringLiteral("phone"), ann.id).toString(), QStringLiteral("13800138000"));
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 2);
    }

    void removingAnotherDevicesLoginEndsOnlyThatSession()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com")); // device-1
        const TestReply second = login(ann.account, QStringLiteral("secret1"), "device-2");
        // Same id and account as ann but with the token of the second login, so the test can speak
        // for either device.
        const TestUser annOnTwo{ann.id, second.data.value(QStringLiteral("token")).toString(), ann.account};
        const TestUser bob = f->registerUser(QStringLiteral("bob@example.com"));

        const QJsonArray list = f->call(kRecords, {{QStringLiteral("uid"), ann.id}}, ann)
                                    .data.value(QStringLiteral("list"))
                                    .toArray();
        QCOMPARE(list.size(), 2);
        qint64 otherId = 0;
        // The login is found by its device id, so the order of the list doesn't matter. If none
        // matches, otherId stays 0 and the check below stops the test.
        for (const QJsonValue &v : list) {
            if (v.toObject().value(QStringLiteral("deviceid")).toString() == QStringLiteral("device-2"))
                otherId = v.toObject().value(QStringLiteral("id")).toInteger();
        }
        QVERIFY(otherId > 0);

        // Bob cannot remove Ann's login.
        const TestReply foreign = f->call(
            kRemove, {{QStringLiteral("uid"), bob.id}, {QStringLiteral("did"), QString::number(otherId)}}, bob);
        // Bob sends his own uid here, so the answer is 404 for a login that isn't his, not the 403
        // for a foreign uid.
        QCOMPARE(foreign.ec, 404);
        // Must come before the real removal: it shows that Bob's attempt left the session on
        // device-2 working.
        QCOMPARE(f->call(kRecords, {{QStringLiteral("uid"), ann.id}}, annOnTwo).ec, 200);

        const TestReply removed = f->call(kRemove,
                                          {{QStringLiteral("uid"), ann.id},
                                           {QStringLiteral("did"), QString::number(otherId)},
                                           {QStringLiteral("v"), QStringLiteral("device-2")}},
                                          ann);
        QCOMPARE(removed.ec, 200);
        const TestReply ended = f->call(kRecords, {{QStringLiteral("uid"), ann.id}}, annOnTwo);
        QCOMPARE(ended.ec, 8888);
        QCOMPARE(ended.code(), 40005);
        // The session that asked for the removal goes on working and now finds only itself in the
        // list.
        QCOMPARE(f->call(kRecords, {{QStringLiteral("uid"), ann.id}}, ann).data.value("list").toArray().size(), 1);
        // The removed device cannot renew its way back in, with its old token or without.
        ServerFixture::Options onTwo;
        onTwo.deviceId = "device-2";
        QCOMPARE(f->call(QStringLiteral("account/refreshtoken"), {{QStringLiteral("uid"), ann.id}}, annOnTwo).ec, 8888);
        // No token this time, only the device id, so a known device alone must not be enough for a
        // new token.
        QCOMPARE(f->call(QStringLiteral("account/refreshtoken"), {{QStringLiteral("uid"), ann.id}}, nullptr, onTwo).ec,
                 8888);
    }

    void deletionByPassword_data()
    {
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("em");
        QTest::newRow("right password") << ServerFixture::digest(QStringLiteral("secret1")) << 200 << QString();
        QTest::newRow("wrong password") << ServerFixture::digest(QStringLiteral("secret2")) << 400 << "密码错误";
        // Text that isn't a digest gets its own message, distinct from the one for a wrong
        // password, even though it is the right password.
        QTest::newRow("password in clear") << "secret1" << 400 << "密码格式错误";
        QTest::newRow("no password") << QString() << 400 << QString();
    }
    // Each user owns a book that the other has joined, so the deletion is tested on Ann's own book
    // and on her traces in Bob's. The refused rows run through the same checks with the opposite
    // result expected.
    void deletionByPassword()
    {
        QFETCH(QString, pwd);
        QFETCH(int, ec);
        QFETCH(QString, em);
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const TestUser bob = f->registerUser(QStringLiteral("bob@example.com"));
        const qint64 shared = TestData::newBook(*f, ann, QStringLiteral("家庭"));
        QVERIFY(TestData::join(*f, ann, shared, bob));
        const qint64 bobsBook = TestData::newBook(*f, bob, QStringLiteral("旅行"));
        QVERIFY(TestData::join(*f, bob, bobsBook, ann));
        // The four bills cover the combinations: 1 is Ann's in her own book, 2 is Bob's in Ann's
        // shared book, 3 is Ann's in Bob's book and 4 is Bob's in his own.
        TestData::insertBill(*f, 1, ann.id, -1, 0, 10, 1000);
        TestData::insertBill(*f, 2, bob.id, shared, 0, 20, 1000);
        TestData::insertBill(*f, 3, ann.id, bobsBook, 0, 30, 1000);
        TestData::insertBill(*f, 4, bob.id, -1, 0, 40, 1000);
        // Gives Ann a row in user_configs. Without it that table would count 0 in the refused rows
        // too, and the comparison below would fail.
        QCOMPARE(f->call(QStringLiteral("user/updateconfig"),
                         {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), QStringLiteral(R"({"basecur":"USD"})")}},
                         ann)
                     .ec,
                 200);

        const TestReply reply = f->call(kCancel, {{QStringLiteral("uid"), ann.id}, {QStringLiteral("pwd"), pwd}}, ann);
        QCOMPARE(reply.ec, ec);
        if (!em.isEmpty())
            QCOMPARE(reply.em, em);
        const bool deleted = ec == 200;
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM users WHERE id=?"), {ann.id}).toInt(),
                 deleted ? 0 : 1);
        // The comparison works both ways: no rows left after a deletion, at least one in each
        // table after a refusal. So the refused rows also prove that the setup filled these
        // tables.
        for (const QString &table : {QStringLiteral("sessions"), QStringLiteral("user_configs"),
                                     QStringLiteral("books"), QStringLiteral("categories"),
                                     QStringLiteral("book_members")})
            QCOMPARE(count(table, ann.id) == 0, deleted);
        // Ann's bills: her own book's are gone, the one in Bob's book is a deletion mark; the
        // bills of Ann's shared book are marks too. Bob's own bill stays.
        QStringList states;
        for (const QJsonObject &row : f->db().rows(QStringLiteral("SELECT id, deleted FROM bills ORDER BY id")))
            states << QStringLiteral("%1:%2").arg(row.value(QStringLiteral("id")).toInteger())
                          .arg(row.value(QStringLiteral("deleted")).toInteger());
        // Each entry is id:deleted. After a deletion bill 1 is missing altogether, 2 and 3 remain
        // with deleted = 1 and 4 is untouched, which gives "2:1 3:1 4:0".
        QCOMPARE(states.join(u' '), deleted ? QStringLiteral("2:1 3:1 4:0") : QStringLiteral("1:0 2:0 3:0 4:0"));
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM books WHERE bookid=?"), {shared}).toInt() == 0,
                 deleted);
        // Bob keeps his book, now without Ann.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM book_members WHERE bookid=?"), {bobsBook}).toInt(),
                 deleted ? 1 : 2);

        // The deleted account can no longer log in, and its session has ended.
        QCOMPARE(login(ann.account, QStringLiteral("secret1"), "device-1").ec, deleted ? 400 : 200);
        // Her old token must get the same code as a login removed from another device.
        if (deleted)
            QCOMPARE(f->call(kRecords, {{QStringLiteral("uid"), ann.id}}, ann).code(), 40005);
        QCOMPARE(login(bob.account, QStringLiteral("secret1"), "device-9").ec, 200);
    }

    // Each row supplies the field its route takes, so that one test body can serve three routes.
    void socialAuthorisationsAreRefused_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("bind WeChat") << "account/bindwx"
                                     << "wxcode"
                                     << "code";
        QTest::newRow("delete by QQ") << "account/cancelthirdaccount"
                                      << "pt"
                                      << "5";
        QTest::newRow("delete by Apple") << "account/cancelappleaccount"
                                         << "v"
                                         << R"({"userIdentifier":"a"})";
    }
    void socialAuthorisationsAreRefused()
    {
        QFETCH(QString, route);
        QFETCH(QString, field);
        QFETCH(QString, value);
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const TestReply reply = f->call(route, {{QStringLiteral("uid"), ann.id}, {field, value}}, ann);
        QCOMPARE(reply.ec, 400);
        QCOMPARE(reply.em, QStringLiteral("本地服务器无法验证第三方授权"));
        // The user still exists and has no WeChat bound, which covers the deleting routes and the
        // binding route in turn.
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
        QVERIFY(column(QStringLiteral("weixinid"), ann.id).toString().isEmpty());
        // Without a session they are not answered at all.
        QCOMPARE(f->call(route, {{QStringLiteral("uid"), QString()}, {field, value}}).ec, 8888);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstServerAccountPage)
#include "tst_server_account_page.moc"
