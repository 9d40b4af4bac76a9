// The image cache: entries named by the digest of their address, only http and https
// fetched, a hit served without a request, shared downloads, failures not stored.
#include "core/network/image_cache.h"
#include "fake_server.h"
#include "test_env.h"

#include <QCoroTask>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <memory>

class TstImageCache : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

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

    // The file of an entry is the SHA-256 digest of the address in the cache folder, whatever
    // the address holds ("..", slashes, query).
    void entriesAreNamedByDigest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << QStringLiteral("https://img.example.com/a/b.png");
        QTest::newRow("dots") << QStringLiteral("https://img.example.com/../../etc/passwd");
        QTest::newRow("query") << QStringLiteral("https://img.example.com/x.png?size=32&name=..%2F..%2Fy");
    }
    void entriesAreNamedByDigest()
    {
        QFETCH(QString, address);
        ImageCache &cache = ImageCache::instance();
        const QString path = cache.filePath(address);
        const QString digest = ImageCache::keyOf(address);
        QCOMPARE(digest.size(), 64);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(digest).hasMatch());
        QCOMPARE(QFileInfo(path).fileName(), digest);
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(env->cacheDir() + QStringLiteral("/images")).absolutePath());

        QVERIFY(cache.store(address, QByteArrayLiteral("bytes")));
        QCOMPARE(cache.lookup(address), std::optional<QByteArray>(QByteArrayLiteral("bytes")));
        QCOMPARE(QDir(env->cacheDir() + QStringLiteral("/images")).entryList(QDir::Files), QStringList{digest});
    }

    // Nothing but http and https with a host is fetched; no request leaves for the others.
    void onlyHttpAndHttpsAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fetchable");
        QTest::newRow("http") << QStringLiteral("http://a.example/x.png") << true;
        QTest::newRow("https upper") << QStringLiteral("HTTPS://a.example/x.png") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://a.example/x.png") << false;
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,AAAA") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("no host") << QStringLiteral("http:///x.png") << false;
        QTest::newRow("relative") << QStringLiteral("/x.png") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void onlyHttpAndHttpsAreFetched()
    {
        QFETCH(QString, address);
        QFETCH(bool, fetchable);
        QCOMPARE(ImageCache::isFetchable(address), fetchable);
        if (fetchable)
            return;
        const auto result = QCoro::waitFor(ImageCache::instance().fetch(address));
        QVERIFY(!result);
        QCOMPARE(ImageCache::instance().downloadCount(), 0);
    }

    // A download is stored; the next load of the address is served from the disk.
    void secondLoadIsACacheHit()
    {
        server->serveFile(QStringLiteral("/pic.png"), FakeReply::text(QByteArrayLiteral("PNGDATA")));
        const QString address = server->baseUrl() + QStringLiteral("pic.png");
        ImageCache &cache = ImageCache::instance();
        QCOMPARE(QCoro::waitFor(cache.fetch(address)), std::optional<QByteArray>(QByteArrayLiteral("PNGDATA")));
        QCOMPARE(QCoro::waitFor(cache.fetch(address)), std::optional<QByteArray>(QByteArrayLiteral("PNGDATA")));
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(cache.lookup(address), std::optional<QByteArray>(QByteArrayLiteral("PNGDATA")));
    }

    // An entry stored by the program is shown without any request.
    void storedEntryNeedsNoRequest()
    {
        const QString address = server->baseUrl() + QStringLiteral("uploaded.png");
        QVERIFY(ImageCache::instance().store(address, QByteArrayLiteral("LOCAL")));
        QCOMPARE(QCoro::waitFor(ImageCache::instance().fetch(address)),
                 std::optional<QByteArray>(QByteArrayLiteral("LOCAL")));
        QCOMPARE(server->requests().size(), 0);
    }

    // Loads that overlap share one download, and every one of them gets the bytes.
    void overlappingLoadsShareOneDownload()
    {
        server->serveFile(QStringLiteral("/pic.png"), FakeReply::text(QByteArrayLiteral("PNG")));
        const QString address = server->baseUrl() + QStringLiteral("pic.png");
        auto first = ImageCache::instance().fetch(address);
        auto second = ImageCache::instance().fetch(address);
        auto third = ImageCache::instance().fetch(address);
        QCOMPARE(QCoro::waitFor(std::move(first)), std::optional<QByteArray>(QByteArrayLiteral("PNG")));
        QCOMPARE(QCoro::waitFor(std::move(second)), std::optional<QByteArray>(QByteArrayLiteral("PNG")));
        QCOMPARE(QCoro::waitFor(std::move(third)), std::optional<QByteArray>(QByteArrayLiteral("PNG")));
        QCOMPARE(server->requests().size(), 1);
    }

    // A missing picture gives none and nothing is stored, so the next view asks again.
    void failedDownloadIsNotStored()
    {
        const QString address = server->baseUrl() + QStringLiteral("missing.png");
        QVERIFY(!QCoro::waitFor(ImageCache::instance().fetch(address)));
        QVERIFY(!ImageCache::instance().lookup(address));
        QVERIFY(!QCoro::waitFor(ImageCache::instance().fetch(address)));
        QCOMPARE(server->requests().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstImageCache)
#include "tst_image_cache.moc"
