// The server's front over its socket: the host names it answers for, the proof of its key,
// signed requests carried out once, request ids anywhere in the window of their arrival (and
// what a flood of bad ones costs), and calls answered side by side on the workers.

#include "raw_client.h"
#include "server_data_helpers.h"
#include "server_fixture.h"

#include "base/passwords.h"
#include "base/request_ids.h"
#include "base/signature.h"
#include "pennora/build_settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

namespace {
// The mode bits of a file as the system keeps them (owner, group, others).
QFile::Permissions modeOf(const QString &file)
{
    return QFileInfo(file).permissions() &
           (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
            QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

QByteArray keyOf(const QString &file)
{
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    return QByteArray::fromHex(in.readAll().trimmed());
}
} // namespace

class TstServerFront : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;

    QByteArray hostWithPort(const char *name) const
    {
        return QByteArray(name) + ':' + QByteArray::number(f->server().port());
    }

    // The signing headers of a call made at atMs, as the test fixture signs them.
    static SignedHeaders headersOf(const QByteArray &ctrl, const QByteArray &act, qint64 atMs,
                                   const QByteArray &package = QByteArray())
    {
        SignedHeaders out;
        for (const auto &[name, value] :
             ServerFixture::signingHeaders(QString::fromUtf8(ctrl), QString::fromUtf8(act), atMs)) {
            if (name == "Pkg")
                out.packageId = value;
            else if (name == "VS")
                out.versionCode = value;
            else if (name == "Ctrl")
                out.ctrl = value;
            else if (name == "Act")
                out.act = value;
            else if (name == "Reqidv2")
                out.requestId = value;
            else if (name == "Tok")
                out.token = value;
        }
        if (!package.isEmpty()) {
            const SigningKeys keys = SigningKeys::fromBuildSettings();
            out.packageId = package;
            out.requestId = Signature::requestId(package, out.versionCode, ctrl, act, atMs, keys);
            out.token = Signature::requestToken(out.requestId, ctrl, act, keys);
        }
        return out;
    }

private Q_SLOTS:
    void init() { f = std::make_unique<ServerFixture>(); }
    void cleanup() { f.reset(); }

    // A web page whose own name was pointed at 127.0.0.1 (DNS rebinding) sends its name as the
    // host: the server answers only for its own names.
    void onlyTheServersOwnHostNamesAreAnswered_data()
    {
        QTest::addColumn<QByteArray>("host"); // "<port>" stands for the server's port
        QTest::addColumn<int>("status");
        QTest::newRow("address and port") << QByteArray("127.0.0.1:<port>") << 200;
        QTest::newRow("localhost and port") << QByteArray("localhost:<port>") << 200;
        QTest::newRow("name in capitals") << QByteArray("LocalHost:<port>") << 200;
        QTest::newRow("address without port") << QByteArray("127.0.0.1") << 200;
        QTest::newRow("another site's name") << QByteArray("rebind.example:<port>") << 421;
        QTest::newRow("another site's name, no port") << QByteArray("rebind.example") << 421;
        QTest::newRow("a name that starts like the address") << QByteArray("127.0.0.1.rebind.example:<port>") << 421;
        QTest::newRow("another port (a relay in front)") << QByteArray("127.0.0.1:1") << 200;
        QTest::newRow("a port that is no number") << QByteArray("127.0.0.1:http") << 421;
        QTest::newRow("a port out of range") << QByteArray("127.0.0.1:65536") << 421;
        QTest::newRow("an address it does not listen on") << QByteArray("[::1]:<port>") << 421;
        QTest::newRow("no name") << QByteArray() << 421;
    }
    void onlyTheServersOwnHostNamesAreAnswered()
    {
        QFETCH(QByteArray, host);
        QFETCH(int, status);
        host.replace("<port>", QByteArray::number(f->server().port()));
        RawClient client(f->server().port());
        client.send(host.isEmpty() ? QByteArray("GET / HTTP/1.1\r\n\r\n") : getRoot(host));
        QVERIFY(client.waitForAnswer());
        QCOMPARE(client.status(), status);
        // Calls are refused the same way, before anything is read or written.
        RawClient call(f->server().port());
        QByteArray post = signedPost(QStringLiteral("account/getverifycode"),
                                     {{QStringLiteral("v"), QStringLiteral("ann@example.com")}, {"t", "1"}},
                                     f->context().nowMs(), f->server().port());
        post.replace(QByteArray("Host: 127.0.0.1:" + QByteArray::number(f->server().port())),
                     QByteArray("Host: " + host));
        call.send(post);
        QVERIFY(call.waitForAnswer());
        QCOMPARE(call.status(), status);
        QCOMPARE(f->console().size(), status == 200 ? 1 : 0);
    }

    void moreHostNamesCanBeNamed()
    {
        f.reset();
        f = std::make_unique<ServerFixture>(
            [](ServerOptions &options) { options.hostNames.append(QStringLiteral("ledger.home.example")); });
        for (const char *name : {"ledger.home.example", "127.0.0.1"}) {
            RawClient client(f->server().port());
            client.send(getRoot(hostWithPort(name)));
            QVERIFY(client.waitForAnswer());
            QCOMPARE(client.status(), 200);
        }
    }

    // The proof of the key file for the address the server was reached at, over the challenge.
    void aChallengeIsAnsweredWithTheProofOfTheKey_data()
    {
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<bool>("proven");
        QTest::newRow("a challenge") << QByteArray("0123456789abcdef0123456789abcdef") << true;
        QTest::newRow("another challenge") << QByteArray("fedcba9876543210fedcba9876543210") << true;
        QTest::newRow("too short") << QByteArray("0123456789abcdef") << false;
        QTest::newRow("not hexadecimal") << QByteArray("0123456789abcdef0123456789abcdeg") << false;
        QTest::newRow("none") << QByteArray() << false;
    }
    void aChallengeIsAnsweredWithTheProofOfTheKey()
    {
        QFETCH(QByteArray, challenge);
        QFETCH(bool, proven);
        const QString keyFile = QDir(f->dir()).filePath(QStringLiteral("local-server.key"));
        QCOMPARE(int(modeOf(keyFile)), int(QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray key = keyOf(keyFile);
        QCOMPARE(key.size(), 32);

        RawClient client(f->server().port());
        client.send(getRoot(hostWithPort("127.0.0.1"),
                            challenge.isEmpty() ? QByteArray() : "Pennora-Challenge: " + challenge + "\r\n"));
        QVERIFY(client.waitForAnswer());
        QCOMPARE(client.status(), 200);
        const QByteArray expected =
            QMessageAuthenticationCode::hash(
                "pennora-local-server\n127.0.0.1:" + QByteArray::number(f->server().port()) + '\n' + challenge, key,
                QCryptographicHash::Sha256)
                .toHex();
        QCOMPARE(client.header("Pennora-Proof"), proven ? expected : QByteArray());
    }

    // The key survives a restart; a key file others could read is worth nothing and is replaced.
    void theKeyFileIsKeptOrReplaced()
    {
        const QString keyFile = QDir(f->dir()).filePath(QStringLiteral("local-server.key"));
        const QByteArray first = keyOf(keyFile);
        const auto restartWith = [&](const QString &file) {
            ServerOptions options;
            options.dataDir = QDir(f->dir()).filePath(QStringLiteral("second"));
            options.keyFile = file;
            LocalServer again(options);
            QString error;
            return again.start(&error) ? QString() : error;
        };
        QCOMPARE(restartWith(keyFile), QString());
        QCOMPARE(keyOf(keyFile), first);
        QVERIFY(QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QCOMPARE(restartWith(keyFile), QString());
        QVERIFY(keyOf(keyFile) != first);
        QCOMPARE(int(modeOf(keyFile)), int(QFile::ReadOwner | QFile::WriteOwner));
        // A folder in the way of the file: the server does not start.
        const QString folder = QDir(f->dir()).filePath(QStringLiteral("taken.key"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!restartWith(folder).isEmpty());
    }

    // A key file in folders that do not exist yet: each folder made for it is this user's alone,
    // whatever the umask; a folder that exists keeps its mode.
    void theKeyFilesNewFoldersArePrivate()
    {
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const mode_t before = ::umask(022);
        const QString existing = QDir(f->dir()).filePath(QStringLiteral("shared"));
        QVERIFY(
            QDir().mkdir(existing, owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        const QString file = existing + QStringLiteral("/new/keys/local-server.key");
        ServerOptions options;
        options.dataDir = QDir(f->dir()).filePath(QStringLiteral("second"));
        options.keyFile = file;
        LocalServer again(options);
        QString error;
        const bool started = again.start(&error);
        ::umask(before);
        QVERIFY2(started, qPrintable(error));
        QCOMPARE(int(modeOf(file)), int(QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(int(modeOf(existing + QStringLiteral("/new/keys"))), int(owner));
        QCOMPARE(int(modeOf(existing + QStringLiteral("/new"))), int(owner));
        QCOMPARE(int(modeOf(existing)),
                 int(owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    }

    // A request caught on its way comes again, byte for byte (a replay, or the client's HTTP
    // stack sending it again after a connection closed before the answer): it gets the first
    // answer, and what it did is done once. Two sessions may make the same id in the same
    // millisecond.
    void aSignedRequestIsCarriedOutOnce_data()
    {
        QTest::addColumn<QByteArray>("secondDevice");
        QTest::addColumn<bool>("secondOtherToken");
        QTest::addColumn<bool>("sameAnswer");
        QTest::addColumn<int>("books");
        QTest::newRow("the same request again") << QByteArray("device-1") << false << true << 1;
        QTest::newRow("the same id with another session") << QByteArray("device-2") << true << false << 2;
    }
    void aSignedRequestIsCarriedOutOnce()
    {
        QFETCH(QByteArray, secondDevice);
        QFETCH(bool, secondOtherToken);
        QFETCH(bool, sameAnswer);
        QFETCH(int, books);
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        ServerFixture::Options other;
        other.deviceId = "device-2";
        const QString secondToken =
            f->call(QStringLiteral("account/login"),
                    {{QStringLiteral("v"), ann.account}, {QStringLiteral("pwd"), ServerFixture::digest("secret1")}},
                    nullptr, other)
                .data.value(QStringLiteral("token"))
                .toString();
        const qint64 at = f->context().nowMs();
        const auto submit = [&](const QByteArray &device, const QString &token) {
            QList<QPair<QByteArray, QByteArray>> headers{
                {"devid", device}, {"utoken", token.toUtf8()}, {"Content-Type", "application/x-www-form-urlencoded"}};
            headers += ServerFixture::signingHeaders(QStringLiteral("book"), QStringLiteral("submit"), at);
            const QByteArray body = ServerFixture::encodeForm(
                {{QStringLiteral("uid"), ann.id},
                 {QStringLiteral("fr"), ann.id},
                 {QStringLiteral("v"), QStringLiteral("{\"name\":\"家庭\",\"cover\":\"-\",\"type\":1}")}});
            return f->server().dispatch({"POST", QStringLiteral("/book/submit"), headers, body}).body;
        };
        const auto ec = [](const QByteArray &answer) {
            return QJsonDocument::fromJson(answer).object().value(QStringLiteral("ec")).toInt();
        };
        const QByteArray first = submit("device-1", ann.token);
        QCOMPARE(ec(first), 200);
        const QByteArray second = submit(secondDevice, secondOtherToken ? secondToken : ann.token);
        QCOMPARE(ec(second), 200);
        QCOMPARE(second == first, sameAnswer);
        QCOMPARE(
            f->db().value(QStringLiteral("SELECT COUNT(*) FROM books WHERE userid=? AND bookid<>-1"), {ann.id}).toInt(),
            books);
        // Two minutes on, the id is out of the window anyway, and out of memory.
        f->context().shiftClock(131 * 1000);
        QCOMPARE(ec(submit("device-1", ann.token)), 401);
    }

    // A caught signed request sent again over the socket with what the signature does not cover
    // changed (the device id, the body, the session token of a call that looks at none) is no new
    // request: it is refused and nothing is carried out again; only the same bytes get the first
    // answer.
    void aCaughtRequestChangedWhereItIsNotSignedIsRefused_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QString>("token"); // "ann": her session; "other": her second session
        QTest::addColumn<QString>("name");  // of the book, or "-" for the login
        QTest::addColumn<int>("ec");
        QTest::addColumn<int>("carriedOut"); // books made, or sessions started, in all
        QTest::newRow("the same bytes") << "book/submit" << QByteArray("device-1") << "ann"
                                        << "家庭" << 200 << 1;
        QTest::newRow("another device id") << "book/submit" << QByteArray("device-9") << "ann"
                                           << "家庭" << 401 << 1;
        QTest::newRow("no device id") << "book/submit" << QByteArray() << "ann"
                                      << "家庭" << 401 << 1;
        QTest::newRow("another body") << "book/submit" << QByteArray("device-1") << "ann"
                                      << "旅行" << 401 << 1;
        QTest::newRow("another session: another request") << "book/submit" << QByteArray("device-1") << "other"
                                                          << "家庭" << 200 << 2;
        QTest::newRow("a login with a made-up token") << "account/login" << QByteArray("device-1") << "made-up"
                                                      << "-" << 401 << 1;
        QTest::newRow("a login from another device") << "account/login" << QByteArray("device-9") << ""
                                                     << "-" << 401 << 1;
    }
    void aCaughtRequestChangedWhereItIsNotSignedIsRefused()
    {
        QFETCH(QString, route);
        QFETCH(QByteArray, device);
        QFETCH(QString, token);
        QFETCH(QString, name);
        QFETCH(int, ec);
        QFETCH(int, carriedOut);
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        ServerFixture::Options second;
        second.deviceId = "device-2";
        const QString otherToken =
            f->call(QStringLiteral("account/login"),
                    {{QStringLiteral("v"), ann.account}, {QStringLiteral("pwd"), ServerFixture::digest("secret1")}},
                    nullptr, second)
                .data.value(QStringLiteral("token"))
                .toString();
        const bool login = route == u"account/login";
        const auto sessions = [&] {
            return f->db().value(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE userid=?"), {ann.id}).toInt() - 2;
        };
        const auto books = [&] {
            return f->db()
                .value(QStringLiteral("SELECT COUNT(*) FROM books WHERE userid=? AND bookid<>-1"), {ann.id})
                .toInt();
        };
        const auto fields = [&](const QString &bookName) -> ServerFixture::Fields {
            if (login)
                return {{QStringLiteral("v"), ann.account}, {QStringLiteral("pwd"), ServerFixture::digest("secret1")}};
            return {
                {QStringLiteral("uid"), ann.id},
                {QStringLiteral("fr"), ann.id},
                {QStringLiteral("v"), QStringLiteral("{\"name\":\"%1\",\"cover\":\"-\",\"type\":1}").arg(bookName)}};
        };
        // A millisecond after the second session's login: the same account's login signed in the
        // same millisecond is the same request (the id names only the action and the time).
        const qint64 at = f->context().nowMs() + 1;
        const QByteArray first = signedPost(route, fields(QStringLiteral("家庭")), at, f->server().port(), "device-1",
                                            login ? QByteArray() : ann.token.toUtf8());
        RawClient original(f->server().port());
        original.send(first);
        QVERIFY(original.waitForAnswer());
        QCOMPARE(original.ec(), 200);

        const QByteArray sentToken = token == u"ann"     ? ann.token.toUtf8()
                                     : token == u"other" ? otherToken.toUtf8()
                                                         : token.toUtf8();
        QByteArray again = signedPost(route, fields(name == u"-" ? QStringLiteral("家庭") : name), at,
                                      f->server().port(), device.isEmpty() ? "device-1" : device, sentToken);
        if (device.isEmpty())
            again.replace("devid: device-1\r\n", "");
        RawClient repeat(f->server().port());
        repeat.send(again);
        QVERIFY(repeat.waitForAnswer());
        QCOMPARE(repeat.ec(), ec);
        if (ec == 200 && token == u"ann")
            QCOMPARE(repeat.body(), original.body());
        QCOMPARE(login ? sessions() : books(), carriedOut);
    }

    // Two programs that log in in the same millisecond sign the same request id (it names the
    // action and the time only): each login is its own request, while the same login sent again
    // from another device is still refused.
    void loginsOfTwoAccountsInTheSameMillisecondAreBothAnswered()
    {
        const TestUser ann = f->registerUser(QStringLiteral("ann@example.com"));
        const TestUser bob = f->registerUser(QStringLiteral("bob@example.com"));
        const auto login = [&](const TestUser &user, const QByteArray &device, qint64 at) {
            RawClient client(f->server().port());
            client.send(signedPost(QStringLiteral("account/login"),
                                   {{QStringLiteral("v"), user.account},
                                    {QStringLiteral("pwd"), ServerFixture::digest("secret1")}},
                                   at, f->server().port(), device));
            return client.waitForAnswer() ? client.ec() : -1;
        };
        const qint64 at = f->context().nowMs();
        QCOMPARE(login(ann, "device-1", at), 200);
        QCOMPARE(login(bob, "device-2", at), 200);
        QCOMPARE(login(bob, "device-3", at), 401);
    }

    // A repeat that comes while the first is carried out waits for its answer (a few at a time);
    // one after an answer too large to keep is refused; kept answers stay within their total.
    void repeatsWithoutAKeptAnswerAreRefused()
    {
        RequestIds ids;
        const QByteArray a = RequestIds::key("id-a", "token");
        QCOMPARE(ids.claim(a, 1000, 0).seen, RequestIds::Seen::New);
        QCOMPARE(ids.claim(a, 1000, 1).seen, RequestIds::Seen::UnderWay);
        QCOMPARE(ids.awaitAnswer(a, 50).seen, RequestIds::Seen::UnderWay); // no answer in time
        std::unique_ptr<QThread> answering(QThread::create([&] {
            QThread::msleep(100);
            ids.answered(a, "answer of a");
        }));
        answering->start();
        const RequestIds::Claim waited = ids.awaitAnswer(a, 10000);
        answering->wait();
        QCOMPARE(waited.seen, RequestIds::Seen::Answered);
        QCOMPARE(waited.answer, QByteArray("answer of a"));
        const RequestIds::Claim again = ids.claim(a, 1000, 2);
        QCOMPARE(again.seen, RequestIds::Seen::Answered);
        QCOMPARE(again.answer, QByteArray("answer of a"));

        const QByteArray large = RequestIds::key("id-b", "token");
        QCOMPARE(ids.claim(large, 1000, 0).seen, RequestIds::Seen::New);
        ids.answered(large, QByteArray(RequestIds::kKeptAnswerBytes + 1, 'x'));
        QCOMPARE(ids.claim(large, 1000, 1).seen, RequestIds::Seen::Answered);
        QVERIFY(ids.claim(large, 1000, 1).answer.isEmpty());

        // Past the total, answers are no longer kept (the oldest go with their window).
        const int fit = int(RequestIds::kKeptAnswersTotalBytes / RequestIds::kKeptAnswerBytes);
        for (int i = 0; i <= fit; ++i) {
            const QByteArray key = RequestIds::key("id-" + QByteArray::number(i), "token-2");
            QCOMPARE(ids.claim(key, 2000, 10).seen, RequestIds::Seen::New);
            ids.answered(key, QByteArray(RequestIds::kKeptAnswerBytes, 'y'));
        }
        QVERIFY(ids.claim(RequestIds::key("id-" + QByteArray::number(fit), "token-2"), 2000, 11).answer.isEmpty());
        QVERIFY(!ids.claim(RequestIds::key("id-0", "token-2"), 2000, 11).answer.isEmpty());
        // Keys are forgotten at the time they were claimed until, whatever order they came in.
        QCOMPARE(ids.claim(a, 3000, 1000).seen, RequestIds::Seen::New);
        QCOMPARE(ids.size(), 1 + fit + 1);
        QCOMPARE(ids.claim(RequestIds::key("id-c", "token"), 5000, 2000).seen, RequestIds::Seen::New);
        QCOMPARE(ids.size(), 2);
    }

    // A request's age counts from its arrival, not from when a worker took it up: an id made
    // anywhere in the window before the request arrived is found, however long it waited in the
    // server (within the time a repeat is remembered), and many such ids are found at once.
    void requestIdsAnywhereInTheWindowOfTheArrivalAreFound_data()
    {
        QTest::addColumn<qint64>("madeMs");   // the id's time against the arrival
        QTest::addColumn<qint64>("waitedMs"); // from the arrival to the dispatch
        QTest::addColumn<int>("ec");
        QTest::newRow("now") << qint64(0) << qint64(0) << 200;
        QTest::newRow("a client clock a second behind") << qint64(-1500) << qint64(0) << 200;
        QTest::newRow("a client clock a second ahead") << qint64(1500) << qint64(0) << 200;
        QTest::newRow("made before a 3 s stall of the server") << qint64(-3000) << qint64(0) << 200;
        QTest::newRow("a clock a minute behind") << qint64(-60000) << qint64(0) << 200;
        QTest::newRow("at the window's old end") << qint64(-119000) << qint64(0) << 200;
        QTest::newRow("at the window's new end") << qint64(9000) << qint64(0) << 200;
        QTest::newRow("waited 5 s in the server") << qint64(-2000) << qint64(5000) << 200;
        QTest::newRow("at the old end, waited 5 s") << qint64(-119000) << qint64(5000) << 200;
        QTest::newRow("older than the window") << qint64(-121000) << qint64(0) << 401;
        QTest::newRow("too far ahead") << qint64(11000) << qint64(0) << 401;
        QTest::newRow("waited longer than a repeat is remembered") << qint64(0) << qint64(121000) << 401;
    }
    void requestIdsAnywhereInTheWindowOfTheArrivalAreFound()
    {
        QFETCH(qint64, madeMs);
        QFETCH(qint64, waitedMs);
        QFETCH(int, ec);
        f->context().freezeClock();
        const qint64 arrived = f->context().nowMs();
        f->context().shiftClock(waitedMs);
        ServerFixture::Options options;
        options.signShiftMs = madeMs - waitedMs; // against the dispatch's clock
        LocalServer::Request request =
            f->request(QStringLiteral("client/init"), {{QStringLiteral("v"), QStringLiteral("-1")}}, nullptr, options);
        request.arrivedMs = arrived;
        QCOMPARE(ServerFixture::reply(f->server().dispatch(request)).ec, ec);
    }

    // Ids far from the arrival (a stall of the server, a client's clock) do not take turns:
    // sixteen checked at once are all found.
    void farRequestIdsAreFoundSideBySide()
    {
        SignatureCheck check(SigningKeys::fromBuildSettings());
        const qint64 now = f->context().nowMs();
        // One request near its arrival makes the sender known.
        QVERIFY(check.timeOf(headersOf("client", "init", now), "client", "init", now));
        std::atomic<int> found = 0;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < 16; ++i) {
            const QByteArray act = i % 2 ? "init" : "list";
            const QByteArray ctrl = i % 2 ? "client" : "book";
            threads.emplace_back(QThread::create([&, i, ctrl, act] {
                const qint64 madeAt = now - 5000 - i * 7000;
                if (check.timeOf(headersOf(ctrl, act, madeAt), ctrl, act, now) == madeAt)
                    ++found;
            }));
            threads.back()->start();
        }
        for (const auto &thread : threads)
            thread->wait();
        QCOMPARE(found.load(), 16);
        // The ids of an unknown sender are searched through the whole window too.
        SignedHeaders other = headersOf("client", "init", now - 30000, "org.example.other");
        QCOMPARE(check.timeOf(other, "client", "init", now), std::optional<qint64>(now - 30000));
    }

    // What a flood of invalid ids, or of replays older than the window, costs the server: the
    // first costs the call's fingerprints (the whole window once), each further one a scan and a
    // few digests, against a whole window's worth each when every one was searched.
    void aFloodOfInvalidOrReplayedIdsCostsLittle()
    {
        SignatureCheck check(SigningKeys::fromBuildSettings());
        const qint64 now = f->context().nowMs();
        QVERIFY(check.timeOf(headersOf("bill", "list", now), "bill", "list", now));
        const qint64 window = Signature::kPastWindowMs + Signature::kFutureWindowMs;
        constexpr int kFlood = 2000;
        const SignatureCheck::Counts before = check.counts();
        for (int i = 0; i < kFlood; ++i) {
            // Ids of no time with their right tokens, and replays of ids from before the window.
            SignedHeaders headers =
                i % 2 ? headersOf("bill", "list", now - 200000 - i) : headersOf("bill", "list", now);
            if (i % 2 == 0) {
                headers.requestId = QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Md5).toHex();
                headers.token = Signature::requestToken(headers.requestId, "bill", "list", check.keys());
            }
            QVERIFY(!check.timeOf(headers, "bill", "list", now + i));
        }
        const SignatureCheck::Counts after = check.counts();
        QCOMPARE(after.tablesBuilt - before.tablesBuilt, 1);
        QCOMPARE(after.wholeSearches, before.wholeSearches);
        const qint64 spent = after.digests - before.digests;
        // The table (the window and a little) and its first near search, then some ten digests a
        // request at most (the token's two, the milliseconds that passed, a fingerprint's twin).
        qInfo().noquote() << "digests for" << kFlood << "invalid ids:" << spent
                          << "(a whole search each:" << kFlood * window << ")";
        QVERIFY2(spent < 140000 + 2000 + kFlood * 10, qPrintable(QString::number(spent)));
        // A valid id among them is still found, far or near.
        QCOMPARE(check.timeOf(headersOf("bill", "list", now - 90000), "bill", "list", now + kFlood),
                 std::optional<qint64>(now - 90000));
    }
    // Password hashes take their workers, not the others: a cheap call sent after four logins is
    // answered before any of them.
    void aSlowCallHoldsOnlyItsOwnWorker()
    {
        f.reset();
        f = std::make_unique<ServerFixture>([](ServerOptions &options) { options.workers = 8; });
        // Four users whose password takes a long hash to check.
        const QString slowHash = Passwords::hash(ServerFixture::digest(QStringLiteral("secret1")), 400000);
        QStringList accounts;
        for (int i = 0; i < 4; ++i) {
            accounts << f->registerUser(QStringLiteral("user%1@example.com").arg(i)).account;
            f->db().exec(QStringLiteral("UPDATE users SET pwd=? WHERE email=?"), {slowHash, accounts.last()});
        }
        const quint16 port = f->server().port();
        const qint64 now = f->context().nowMs();
        std::vector<std::unique_ptr<RawClient>> logins;
        for (int i = 0; i < 4; ++i) {
            logins.push_back(std::make_unique<RawClient>(port));
            logins.back()->send(signedPost(QStringLiteral("account/login"),
                                           {{QStringLiteral("v"), accounts.at(i)},
                                            {QStringLiteral("pwd"), ServerFixture::digest(QStringLiteral("secret1"))}},
                                           now - i, port, "device-" + QByteArray::number(i)));
        }
        QTest::qWait(20); // the logins are under way
        RawClient cheap(port);
        cheap.send(signedPost(QStringLiteral("client/init"), {{QStringLiteral("v"), QStringLiteral("-1")}}, now, port));
        QVERIFY(cheap.waitForAnswer());
        QCOMPARE(cheap.ec(), 200);
        for (const auto &login : logins)
            QVERIFY(!login->complete());
        for (const auto &login : logins) {
            QVERIFY(login->waitForAnswer(30000));
            QCOMPARE(login->ec(), 200);
        }
    }
};

QTEST_GUILESS_MAIN(TstServerFront)
#include "tst_server_front.moc"
