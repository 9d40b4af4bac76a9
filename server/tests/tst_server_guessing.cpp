// Guessing secrets: wrong passwords and invitation codes are counted per account and per client
// address, lookups that find registered addresses per client address; past the free tries
// every further try waits longer, and a refused try is answered at once (no hash).

#include "checked_build.h"
#include "server_data_helpers.h"

#include "base/guess_limits.h"

#include <QJsonArray>
#include <QTest>
#include <QThreadPool>

#include <latch>

namespace {
const QString kTooMany = QStringLiteral("操作太频繁，请稍后重试");

QHostAddress address(int n)
{
    return QHostAddress(QStringLiteral("192.0.2.%1").arg(n));
}
} // namespace

class TstServerGuessing : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;

    TestReply login(const QString &account, const QString &password, int from = 1)
    {
        ServerFixture::Options options;
        options.peer = address(from);
        return f->call(QStringLiteral("account/login"),
                       {{QStringLiteral("v"), account}, {QStringLiteral("pwd"), ServerFixture::digest(password)}},
                       nullptr, options);
    }
    TestReply lookup(const QString &account, int from = 1)
    {
        ServerFixture::Options options;
        options.peer = address(from);
        return f->call(QStringLiteral("account/getverifycode"),
                       {{QStringLiteral("v"), account}, {QStringLiteral("t"), QStringLiteral("1")}}, nullptr, options);
    }
    TestReply byCode(const QString &route, const TestUser &user, const QString &code, int from = 1)
    {
        ServerFixture::Options options;
        options.peer = address(from);
        options.headers.append({"utoken", user.token.toUtf8()});
        return f->call(route, {{QStringLiteral("uid"), user.id}, {QStringLiteral("v"), code}, {"fr", user.id}},
                       nullptr, options);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ServerFixture>();
        f->context().freezeClock(); // the waits are counted in the server's time
    }
    void cleanup() { f.reset(); }

    void passwordGuessesWaitLongerAndLonger()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(login(ann.account, QStringLiteral("guess%1").arg(i)).em, QStringLiteral("账号或密码错误"));
        // The sixth try waits a second, even with the right password; waiting costs nothing.
        TestReply refused = login(ann.account, QStringLiteral("secret1"));
        QCOMPARE(refused.ec, 429);
        QCOMPARE(refused.em, kTooMany);
        QCOMPARE(f->context().guessLimits().failures(QStringLiteral("password:ann@example.com")), 5);
        f->context().shiftClock(999);
        QCOMPARE(login(ann.account, QStringLiteral("secret1")).ec, 429);
        f->context().shiftClock(1);
        QCOMPARE(login(ann.account, QStringLiteral("guess5")).ec, 400);
        // Then two seconds, four …
        f->context().shiftClock(1999);
        QCOMPARE(login(ann.account, QStringLiteral("secret1")).ec, 429);
        f->context().shiftClock(1);
        QCOMPARE(login(ann.account, QStringLiteral("guess6")).ec, 400);
        f->context().shiftClock(3999);
        QCOMPARE(login(ann.account, QStringLiteral("secret1")).ec, 429);
        f->context().shiftClock(1);
        // The right password ends the count that held it back (the address's own at the account,
        // which failed nowhere else): the owner has the free tries again. The account's count,
        // kept against guesses from many addresses, stays until its quiet hour.
        QCOMPARE(login(ann.account, QStringLiteral("secret1")).ec, 200);
        QCOMPARE(f->context().guessLimits().failures(QStringLiteral("password:ann@example.com\naddress:192.0.2.1")), 0);
        QCOMPARE(f->context().guessLimits().failures(QStringLiteral("password:ann@example.com")), 7);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(login(ann.account, QStringLiteral("typo%1").arg(i)).ec, 400);
        // A quiet hour forgets the failures: the next one counts as the first.
        f->context().shiftClock(61 * 60 * 1000);
        QCOMPARE(login(ann.account, QStringLiteral("typo5")).ec, 400);
        QCOMPARE(f->context().guessLimits().failures(QStringLiteral("password:ann@example.com")), 1);
    }

    // Each row: who guessed (how many accounts, from how many addresses, wrong each), then a
    // try at Ann's account from an address: refused or heard.
    void guessesCountPerAccountAndPerAddress_data()
    {
        QTest::addColumn<int>("accounts"); // 1: Ann's own; more: Ann's and unknown ones
        QTest::addColumn<int>("addresses");
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("probeFrom");
        QTest::addColumn<int>("ec");
        QTest::newRow("one account, one address: refused there") << 1 << 1 << 5 << 1 << 429;
        // An address that failed nowhere keeps its own count: one who knows the account's name
        // cannot keep its owner out (see aStrangerDoesNotKeepTheOwnerOut).
        QTest::newRow("one account, one address: heard elsewhere") << 1 << 1 << 5 << 9 << 200;
        QTest::newRow("one account, five addresses: heard elsewhere") << 1 << 5 << 5 << 9 << 200;
        QTest::newRow("one account, five addresses: refused at one of them") << 1 << 5 << 25 << 1 << 429;
        QTest::newRow("one account, four failures") << 1 << 1 << 4 << 1 << 200;
        QTest::newRow("twenty accounts, one address: the address waits") << 20 << 1 << 20 << 1 << 429;
        QTest::newRow("twenty accounts, one address: others are heard") << 20 << 1 << 20 << 9 << 200;
        QTest::newRow("twenty accounts, twenty addresses") << 20 << 20 << 20 << 1 << 200;
        QTest::newRow("nineteen accounts, one address") << 19 << 1 << 19 << 1 << 200;
    }
    void guessesCountPerAccountAndPerAddress()
    {
        QFETCH(int, accounts);
        QFETCH(int, addresses);
        QFETCH(int, failures);
        QFETCH(int, probeFrom);
        QFETCH(int, ec);
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        for (int i = 0; i < failures; ++i) {
            // Ann's account first, unknown ones for the rest when several are tried: an unknown
            // account costs and counts like a known one.
            const QString account =
                accounts == 1 || i == 0 ? ann.account : QStringLiteral("nobody%1@example.com").arg(i);
            QCOMPARE(login(account, QStringLiteral("guess%1").arg(i), 1 + i % addresses).ec, 400);
        }
        QCOMPARE(login(ann.account, QStringLiteral("secret1"), probeFrom).ec, ec);
    }

    // A stranger who knows Ann's e-mail guesses at her account until the account waits. Ann still
    // gets in from her device (its id and the key it got at an earlier login), from any address,
    // and from an address that failed at no other account; the stranger's own tries keep
    // waiting, a key that is not that device's counts for nothing, and guesses from many
    // addresses leave only her devices their own count.
    void aStrangerDoesNotKeepTheOwnerOut_data()
    {
        QTest::addColumn<int>("strangerAddresses"); // the guesses at Ann's account come from these
        QTest::addColumn<int>("failures");          // wrong passwords at Ann's account
        QTest::addColumn<bool>("probeSprayed");     // the probe's address failed at other accounts
        QTest::addColumn<int>("probeFrom");         // 1: the stranger's (first) address
        QTest::addColumn<QString>("key");           // what the probe shows: hers, none, made-up, other device
        QTest::addColumn<int>("ec");
        QTest::newRow("her device at the stranger's address") << 1 << 8 << false << 1 << "hers" << 200;
        QTest::newRow("her device elsewhere") << 1 << 8 << false << 9 << "hers" << 200;
        QTest::newRow("an address that failed nowhere") << 1 << 8 << false << 9 << "none" << 200;
        QTest::newRow("the stranger's address, no key") << 1 << 8 << false << 1 << "none" << 429;
        QTest::newRow("the stranger's address, a made-up key") << 1 << 8 << false << 1 << "made-up" << 429;
        QTest::newRow("the stranger's address, her key with another device id")
            << 1 << 8 << false << 1 << "other device" << 429;
        QTest::newRow("an address that guessed at other accounts") << 1 << 8 << true << 9 << "none" << 429;
        QTest::newRow("her device at an address that guessed at other accounts")
            << 1 << 8 << true << 9 << "hers" << 200;
        QTest::newRow("guesses from sixty addresses, a new address") << 60 << 60 << false << 99 << "none" << 429;
        QTest::newRow("guesses from sixty addresses, her device") << 60 << 60 << false << 99 << "hers" << 200;
    }
    void aStrangerDoesNotKeepTheOwnerOut()
    {
        QFETCH(int, strangerAddresses);
        QFETCH(int, failures);
        QFETCH(bool, probeSprayed);
        QFETCH(int, probeFrom);
        QFETCH(QString, key);
        QFETCH(int, ec);
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const auto loginAs = [&](const QString &password, int from, const QByteArray &device,
                                 const QByteArray &deviceKey) {
            ServerFixture::Options options;
            options.peer = address(from);
            options.deviceId = device;
            if (!deviceKey.isEmpty())
                options.headers.append({"Devkey", deviceKey});
            return f->call(
                QStringLiteral("account/login"),
                {{QStringLiteral("v"), ann.account}, {QStringLiteral("pwd"), ServerFixture::digest(password)}}, nullptr,
                options);
        };
        // Her phone logged in before, and keeps the key it got.
        const TestReply earlier = loginAs(QStringLiteral("secret1"), 7, "ann-phone", QByteArray());
        QCOMPARE(earlier.ec, 200);
        const QByteArray herKey = earlier.data.value(QStringLiteral("devkey")).toString().toLatin1();
        QCOMPARE(herKey.size(), 64);

        for (int i = 0; i < failures; ++i) {
            const int result =
                loginAs(QStringLiteral("guess%1").arg(i), 1 + i % strangerAddresses, "stranger", QByteArray()).ec;
            QVERIFY2(result == 400 || result == 429, qPrintable(QString::number(result)));
        }
        if (probeSprayed) {
            for (int i = 0; i < 2; ++i)
                QCOMPARE(login(QStringLiteral("nobody%1@example.com").arg(i), QStringLiteral("guess"), probeFrom).ec,
                         400);
        }
        QByteArray device = "ann-phone";
        QByteArray shown;
        if (key == u"hers") {
            shown = herKey;
        } else if (key == u"made-up") {
            shown = QByteArray(64, 'a');
        } else if (key == u"other device") {
            shown = herKey;
            device = "stranger";
        }
        QCOMPARE(loginAs(QStringLiteral("secret1"), probeFrom, device, shown).ec, ec);
        // The stranger still waits at the first address.
        QCOMPARE(loginAs(QStringLiteral("secret1"), 1, "stranger", QByteArray()).ec, 429);
    }

    // Her device's own count holds too: guesses with its key wait like any.
    void aDevicesOwnCountHolds()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const auto loginAs = [&](const QString &password, const QByteArray &deviceKey, int from = 7) {
            ServerFixture::Options options;
            options.peer = address(from);
            options.deviceId = "ann-phone";
            if (!deviceKey.isEmpty())
                options.headers.append({"Devkey", deviceKey});
            return f->call(
                QStringLiteral("account/login"),
                {{QStringLiteral("v"), ann.account}, {QStringLiteral("pwd"), ServerFixture::digest(password)}}, nullptr,
                options);
        };
        const QByteArray key =
            loginAs(QStringLiteral("secret1"), QByteArray()).data.value(QStringLiteral("devkey")).toString().toLatin1();
        QVERIFY(!key.isEmpty());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(loginAs(QStringLiteral("guess%1").arg(i), key).ec, 400);
        QCOMPARE(loginAs(QStringLiteral("secret1"), key).ec, 429);
        f->context().shiftClock(1000);
        QCOMPARE(loginAs(QStringLiteral("secret1"), key).ec, 200);
    }

    void invitationCodeGuessesAreLimited()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const TestUser bob = f->registerUser(QStringLiteral("bob@example.com"));
        const qint64 book = TestData::newBook(*f, ann, QStringLiteral("家庭"));
        const QString code = f->call(QStringLiteral("book/invitecode"),
                                     {{QStringLiteral("uid"), ann.id}, {QStringLiteral("bookid"), QString::number(book)}},
                                     ann)
                                 .data.value(QStringLiteral("v"))
                                 .toString();
        QCOMPARE(code.size(), 16);
        for (int i = 0; i < 5; ++i) {
            const TestReply wrong = byCode(QStringLiteral("book/infobycode"), bob, QStringLiteral("1234567890123456"));
            QCOMPARE(wrong.ec, 404);
            QCOMPARE(wrong.em, QStringLiteral("邀请码无效或已过期"));
        }
        // Joining by the right code must wait too, and shows nothing of the book.
        const TestReply refused = byCode(QStringLiteral("book/addbycode"), bob, code);
        QCOMPARE(refused.ec, 429);
        QCOMPARE(refused.em, kTooMany);
        QVERIFY(refused.data.isEmpty());
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM book_members WHERE userid=?"), {bob.id}).toInt(), 0);
        f->context().shiftClock(1000);
        QCOMPARE(byCode(QStringLiteral("book/addbycode"), bob, code).ec, 200);
        QCOMPARE(f->db().value(QStringLiteral("SELECT COUNT(*) FROM book_members WHERE userid=?"), {bob.id}).toInt(), 1);
    }

    void lookupsThatFindRegisteredAddressesAreLimited()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        // Addresses nobody registered get their codes: a household signing up is not slowed.
        for (int i = 0; i < 15; ++i)
            QCOMPARE(lookup(QStringLiteral("new%1@example.com").arg(i)).ec, 200);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(lookup(ann.account).em, QStringLiteral("该账号已注册，请直接登录"));
        // Past ten finds from the address, every lookup from it waits, whatever it asks for.
        const TestReply refused = lookup(QStringLiteral("other@example.com"));
        QCOMPARE(refused.ec, 429);
        QCOMPARE(refused.em, kTooMany);
        QCOMPARE(lookup(ann.account).ec, 429);
        QCOMPARE(lookup(ann.account, 2).ec, 409);
        f->context().shiftClock(1000);
        QCOMPARE(lookup(QStringLiteral("other@example.com")).ec, 200);
    }

    // Logins to Ann's account sent all at once (each on its own thread, released together): the
    // right password always gets in, however many devices sign in side by side; guesses get no
    // more than the account's free tries between them; while the delay earned by failures lasts
    // the right password waits too.
    void aBurstOfLogins_data()
    {
        QTest::addColumn<int>("failuresBefore");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<bool>("fromManyAddresses");
        QTest::addColumn<int>("answered");  // 200
        QTest::addColumn<int>("rejected");  // 400, wrong password
        QTest::addColumn<int>("refused");   // 429
        QTest::newRow("right passwords at once") << 0 << 32 << 0 << false << 32 << 0 << 0;
        QTest::newRow("right passwords from many addresses") << 0 << 32 << 0 << true << 32 << 0 << 0;
        QTest::newRow("right passwords after four failures") << 4 << 32 << 0 << false << 32 << 0 << 0;
        QTest::newRow("guesses at once") << 0 << 0 << 32 << false << 0 << 5 << 27;
        // Addresses that failed nowhere keep their own count, up to the account's ceiling of fifty.
        QTest::newRow("guesses from many addresses") << 0 << 0 << 32 << true << 0 << 32 << 0;
        QTest::newRow("guesses from more addresses than the ceiling") << 0 << 0 << 60 << true << 0 << 50 << 10;
        QTest::newRow("guesses after four failures") << 4 << 0 << 32 << false << 0 << 1 << 31;
        QTest::newRow("right passwords while the delay lasts") << 5 << 32 << 0 << false << 0 << 0 << 32;
    }
    void aBurstOfLogins()
    {
        QFETCH(int, failuresBefore);
        QFETCH(int, right);
        QFETCH(int, wrong);
        QFETCH(bool, fromManyAddresses);
        QFETCH(int, answered);
        QFETCH(int, rejected);
        QFETCH(int, refused);
        // Each login hashes long enough for the burst to overlap, and short enough for the last
        // of it to end within the time a login waits for the tries under way (the checked build
        // hashes several times slower).
        f = std::make_unique<ServerFixture>(
            [](ServerOptions &options) { options.passwordIterations = 20000 / CheckedBuild::kSlowdown; });
        f->context().freezeClock();
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        for (int i = 0; i < failuresBefore; ++i)
            QCOMPARE(login(ann.account, QStringLiteral("typo%1").arg(i)).ec, 400);

        QList<LocalServer::Request> requests;
        for (int i = 0; i < right + wrong; ++i) {
            ServerFixture::Options options;
            options.peer = address(fromManyAddresses ? 1 + i : 1);
            const QString password = i < right ? QStringLiteral("secret1") : QStringLiteral("guess%1").arg(i);
            requests << f->request(QStringLiteral("account/login"),
                                   {{QStringLiteral("v"), ann.account},
                                    {QStringLiteral("pwd"), ServerFixture::digest(password)}},
                                   nullptr, options);
        }
        QList<int> codes(requests.size(), -1);
        QThreadPool pool;
        pool.setMaxThreadCount(int(requests.size()));
        std::latch start(requests.size());
        for (qsizetype i = 0; i < requests.size(); ++i) {
            pool.start([&, i] {
                start.arrive_and_wait();
                codes[i] = ServerFixture::reply(f->server().dispatch(requests.at(i))).ec;
            });
        }
        QVERIFY(pool.waitForDone(120 * 1000));
        QCOMPARE(codes.count(200), answered);
        QCOMPARE(codes.count(400), rejected);
        QCOMPARE(codes.count(429), refused);
    }

    // Guesses sent side by side: tries under way count for an account, so a burst gets no more
    // than the free tries; for an address they do not (a household signs in at once).
    void triesUnderWayCountForAnAccountOnly()
    {
        GuessLimits limits;
        const GuessLimits::Key account{QStringLiteral("password:ann"), &GuessLimits::kAccount};
        const GuessLimits::Key from{QStringLiteral("address:a"), &GuessLimits::kAddress};
        std::vector<GuessLimits::Try> underWay;
        for (int i = 0; i < 5; ++i) {
            std::optional<GuessLimits::Try> attempt = limits.begin({account, from}, 0);
            QVERIFY(attempt);
            underWay.push_back(std::move(*attempt));
        }
        qint64 wait = 0;
        QVERIFY(!limits.begin({account, from}, 0, &wait));
        QCOMPARE(wait, 1000);
        for (int i = 0; i < 30; ++i) {
            std::optional<GuessLimits::Try> other =
                limits.begin({{QStringLiteral("password:u%1").arg(i), &GuessLimits::kAccount}, from}, 0);
            QVERIFY(other);
            underWay.push_back(std::move(*other));
        }
        underWay.clear(); // all wrong
        QCOMPARE(limits.failures(QStringLiteral("password:ann")), 5);
        QCOMPARE(limits.failures(QStringLiteral("address:a")), 35);
        // 35 failures: 15 past the free ones, so the address waits 2^14 s, capped at 15 minutes.
        QVERIFY(!limits.begin({from}, 15 * 60 * 1000 - 1, &wait));
        QCOMPARE(wait, 1);
        QVERIFY(limits.begin({from}, 15 * 60 * 1000));
    }
};

QTEST_GUILESS_MAIN(TstServerGuessing)
#include "tst_server_guessing.moc"
