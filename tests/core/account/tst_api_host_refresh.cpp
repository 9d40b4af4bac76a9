/*
 * Runs refresh_api_host against a fake server on loopback and judges each call by three things:
 * the API host Configs returns afterwards, whether the throttle stamp was written, and which
 * requests reached the server. Before each test, init builds a new environment and starts a
 * server, because a refused answer, a stamp or a stored host would otherwise leak into the next
 * case. A test first sets up the served file or the proof, then waits for the refresh coroutine,
 * and then reads the state. Table rows use placeholders where the port matters, since it is known
 * only at run time.
 */
#include "fake_server.h"
#include "test_env.h"

#include "core/account/api_host_refresh.h"
#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/network/local_server_proof.h"
#include "core/utils/clock.h"
#include "pennora/build_settings.h"

#include <QTest>

namespace {
// The expected host whenever a refresh installs nothing.
const QString kDefaultHost = QString::fromUtf8(BuildSettings::defaultApiHost);
const QString kFile = QStringLiteral("/apihost.txt");
} // namespace

class TstApiHostRefresh : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Declared after env, so even without cleanup it would be destroyed first, which is the order
    // cleanup uses.
    std::unique_ptr<FakeServer> server;

    // Relies on baseUrl() ending in a slash; without it the file name would run into the port
    // number.
    QUrl fileUrl() const { return QUrl(server->baseUrl() + QStringLiteral("apihost.txt")); }
    // Looks at the presence of the stamp, not at its time.
    bool stamped() const { return KV::getUserInt(ThrottleKeys::refreshApiHost).has_value(); }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        // If this fails, Qt Test skips the test function, so no test runs without a listening
        // server.
        QVERIFY(server->start());
    }

    void cleanup()
    {
        server.reset();
        env.reset();
    }

    // The host file here comes from a server on this machine (the local build's server): it may
    // name only itself. "<self>" stands for "http://127.0.0.1:<its port>".
    void installsAValidAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("host"); // the API host afterwards; empty: unchanged
        // Stamping is separate from installing: a readable 200 answer that names a refused host
        // still stamps, so it is not asked for again at once. Blank or undecodable answers and
        // HTTP errors leave no stamp.
        QTest::addColumn<bool>("stamped");

        QTest::newRow("itself") << QByteArray("<self>/") << 200 << "<self>/" << true;
        // Surrounding whitespace is trimmed and the missing final slash is added, so the result
        // equals that of the row above.
        QTest::newRow("itself, blanks around") << QByteArray(" <self>\r\n") << 200 << "<self>/" << true;
        QTest::newRow("https elsewhere") << QByteArray("https://api2.example.com") << 200 << "" << true;
        QTest::newRow("another port on loopback") << QByteArray("http://127.0.0.1:9/") << 200 << "" << true;
        QTest::newRow("http elsewhere") << QByteArray("http://api2.example.com") << 200 << "" << true;
        QTest::newRow("another scheme") << QByteArray("ftp://api2.example.com") << 200 << "" << true;
        QTest::newRow("a word") << QByteArray("maintenance") << 200 << "" << true;
        QTest::newRow("empty") << QByteArray() << 200 << "" << false;
        QTest::newRow("blanks only") << QByteArray(" \n") << 200 << "" << false;
        // The byte 0xff cannot occur in UTF-8; the dot after it ends the hex escape.
        QTest::newRow("not UTF-8") << QByteArray("https://api\xff.example.com") << 200 << "" << false;
        QTest::newRow("404") << QByteArray("https://api2.example.com") << 404 << "" << false;
        QTest::newRow("500") << QByteArray("https://api2.example.com") << 500 << "" << false;
    }

    void installsAValidAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, host);
        // This local hides the member function of the same name, hence this->stamped() below.
        QFETCH(bool, stamped);
        const QString self = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
        answer.replace("<self>", self.toLatin1());
        host.replace(QStringLiteral("<self>"), self);
        server->serveFile(kFile, FakeReply::text(answer, status));
        QCoro::waitFor(refresh_api_host(fileUrl()));
        // One request for the error rows too: a failure is not retried within the call.
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->last().method, QStringLiteral("GET"));
        QCOMPARE(Configs::getAPIHost(), host.isEmpty() ? kDefaultHost : host);
        QCOMPARE(this->stamped(), stamped);
        // Tells "nothing was stored" apart from "the default was stored", which getAPIHost() alone
        // cannot show.
        QCOMPARE(KV::containsSysKey(QStringLiteral("record_api_host")), !host.isEmpty());
    }

    void asksAtMostEveryTwelveHours()
    {
        Clock::setNowMs(1700000000000);
        // This host is refused, as in the table above, but the answer still stamps, and the stamp
        // is what the throttle needs.
        server->serveFile(kFile, FakeReply::text("https://api2.example.com"));
        QCoro::waitFor(refresh_api_host(fileUrl()));
        QCOMPARE(server->requests().size(), 1);

        Clock::advanceMs(43200000); // exactly 12 hours: still fresh
        QCoro::waitFor(refresh_api_host(fileUrl()));
        QCOMPARE(server->requests().size(), 1);

        // Now 43200001 ms since the stamp, the first moment at which it counts as expired.
        Clock::advanceMs(1);
        QCoro::waitFor(refresh_api_host(fileUrl()));
        QCOMPARE(server->requests().size(), 2);
    }

    // A server on this machine that cannot prove the user's key (another account took the port
    // while the user's server was down) is not even asked for the file: nothing of it is kept,
    // and the program asks again at its next start.
    void aServerThatCannotProveTheKeyIsNotAsked_data()
    {
        QTest::addColumn<int>("proof");
        QTest::addColumn<bool>("keyFile"); // whether the user's key file is there
        QTest::newRow("no proof") << int(FakeServer::Proof::None) << true;
        QTest::newRow("the proof of another key") << int(FakeServer::Proof::OtherKey) << true;
        QTest::newRow("a proof given for another port") << int(FakeServer::Proof::OtherPort) << true;
        // The server's proof is right here, so the refusal can come only from the missing key.
        QTest::newRow("no key file of the user") << int(FakeServer::Proof::Right) << false;
    }
    void aServerThatCannotProveTheKeyIsNotAsked()
    {
        QFETCH(int, proof);
        QFETCH(bool, keyFile);
        server->setProof(FakeServer::Proof(proof));
        if (!keyFile)
            LocalServerProof::setKeyFileForTests(env->dataDir() + QStringLiteral("/missing.key"));
        // An answer that would be installed if it were read, so an unchanged host really means it
        // was not used.
        server->serveFile(kFile, FakeReply::text("http://127.0.0.1:" + QByteArray::number(server->port()) + '/'));
        QCoro::waitFor(refresh_api_host(fileUrl()));
        // Without a key there is nothing to check a proof against, so the challenge is not sent
        // either. Challenges are counted apart from requests(), which stays empty in both cases.
        QCOMPARE(server->challenges(), keyFile ? 1 : 0);
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(Configs::getAPIHost(), kDefaultHost);
        QVERIFY(!stamped());
    }

    void followsRedirectsWithinTheScheme_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("followed");
        QTest::newRow("same scheme") << "http" << true;
        QTest::newRow("to https") << "https" << false;
    }

    void followsRedirectsWithinTheScheme()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, followed);
        const QByteArray target =
            scheme.toLatin1() + "://127.0.0.1:" + QByteArray::number(server->port()) + "/moved.txt";
        server->serveFile(kFile, FakeReply::redirect(target));
        const QString self = QStringLiteral("http://127.0.0.1:%1/").arg(server->port());
        server->serveFile(QStringLiteral("/moved.txt"), FakeReply::text(self.toLatin1()));
        // The expected warning must be registered before the call; Qt Test fails the test if it
        // never appears.
        if (!followed) // refused by the client, not by a failing TLS handshake
            QTest::ignoreMessage(QtWarningMsg, "=========API host file: redirect to another scheme refused");
        QCoro::waitFor(refresh_api_host(fileUrl()));
        QCOMPARE(Configs::getAPIHost(), followed ? self : kDefaultHost);
        // A refused redirect leaves no stamp, so the throttle does not hold back the next call.
        QCOMPARE(stamped(), followed);
        const bool movedAsked = std::any_of(server->requests().begin(), server->requests().end(),
                                            [](const RecordedRequest &r) { return r.path == u"/moved.txt"; });
        QCOMPARE(movedAsked, followed);
    }
};

QTEST_GUILESS_MAIN(TstApiHostRefresh)
#include "tst_api_host_refresh.moc"
