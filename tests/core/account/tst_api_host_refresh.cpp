#include "fake_server.h"
#include "test_env.h"

#include "core/account/api_host_refresh.h"
#include "core/config/configs.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "pennora/build_settings.h"

#include <QTest>

namespace {
const QString kDefaultHost = QString::fromUtf8(BuildSettings::defaultApiHost);
const QString kFile = QStringLiteral("/apihost.txt");
} // namespace

class TstApiHostRefresh : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

    QUrl fileUrl() const { return QUrl(server->baseUrl() + QStringLiteral("apihost.txt")); }
    bool stamped() const { return KV::getUserInt(ThrottleKeys::refreshApiHost).has_value(); }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
    }

    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void installsAValidAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("host"); // the API host afterwards; empty: unchanged
        QTest::addColumn<bool>("stamped");

        QTest::newRow("https") << QByteArray("https://api2.example.com") << 200 << "https://api2.example.com/" << true;
        QTest::newRow("blanks around") << QByteArray(" https://api2.example.com/\r\n") << 200
                                       << "https://api2.example.com/" << true;
        QTest::newRow("http on loopback") << QByteArray("http://127.0.0.1:9/") << 200 << "http://127.0.0.1:9/" << true;
        QTest::newRow("http elsewhere") << QByteArray("http://api2.example.com") << 200 << "" << true;
        QTest::newRow("another scheme") << QByteArray("ftp://api2.example.com") << 200 << "" << true;
        QTest::newRow("a word") << QByteArray("maintenance") << 200 << "" << true;
        QTest::newRow("empty") << QByteArray() << 200 << "" << false;
        QTest::newRow("blanks only") << QByteArray(" \n") << 200 << "" << false;
        QTest::newRow("not UTF-8") << QByteArray("https://api\xff.example.com") << 200 << "" << false;
        QTest::newRow("404") << QByteArray("https://api2.example.com") << 404 << "" << false;
        QTest::newRow("500") << QByteArray("https://api2.example.com") << 500 << "" << false;
    }

    void installsAValidAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, host);
        QFETCH(bool, stamped);
        server->serveFile(kFile, FakeReply::text(answer, status));
        QCoro::waitFor(refresh_api_host(fileUrl()));
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->last().method, QStringLiteral("GET"));
        QCOMPARE(Configs::getAPIHost(), host.isEmpty() ? kDefaultHost : host);
        QCOMPARE(this->stamped(), stamped);
        QCOMPARE(KV::containsSysKey(QStringLiteral("record_api_host")), !host.isEmpty());
    }

    void asksAtMostEveryTwelveHours()
    {
        Clock::setNowMs(1700000000000);
        server->serveFile(kFile, FakeReply::text("https://api2.example.com"));
        QCoro::waitFor(refresh_api_host(fileUrl()));
        QCOMPARE(server->requests().size(), 1);

        Clock::advanceMs(43200000); // exactly 12 hours: still fresh
        QCoro::waitFor(refresh_api_host(fileUrl()));
        QCOMPARE(server->requests().size(), 1);

        Clock::advanceMs(1);
        QCoro::waitFor(refresh_api_host(fileUrl()));
        QCOMPARE(server->requests().size(), 2);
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
        server->serveFile(QStringLiteral("/moved.txt"), FakeReply::text("https://api3.example.com"));
        if (!followed) // refused by the client, not by a failing TLS handshake
            QTest::ignoreMessage(QtWarningMsg, "=========API host file: redirect to another scheme refused");
        QCoro::waitFor(refresh_api_host(fileUrl()));
        QCOMPARE(Configs::getAPIHost(), followed ? QStringLiteral("https://api3.example.com/") : kDefaultHost);
        QCOMPARE(stamped(), followed);
        const bool movedAsked = std::any_of(server->requests().begin(), server->requests().end(),
                                            [](const RecordedRequest &r) { return r.path == u"/moved.txt"; });
        QCOMPARE(movedAsked, followed);
    }
};

QTEST_GUILESS_MAIN(TstApiHostRefresh)
#include "tst_api_host_refresh.moc"
