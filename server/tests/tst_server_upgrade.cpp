// The version-information files of the upgrade check: build 0 by default, a file of the data
// folder as it stands, nothing for other names.

#include "server_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Drives the server's dispatch directly with GET requests for upgrade files and checks the status
// and body that come back. A new ServerFixture is made before each test function and data row and
// dropped after it. Tests that need a file on disk put it in the data folder's "upgrade" directory
// through writeFile before they ask with get; the others rely on what the server answers when the
// test has written nothing.
class TstServerUpgrade : public QObject
{
    Q_OBJECT
    std::unique_ptr<ServerFixture> f;

    LocalServer::Answer get(const QString &path) { return f->server().dispatch({"GET", path, {}, QByteArray()}); }

    void writeFile(const QString &name, const QByteArray &content)
    {
        const QString dir = QDir(f->context().options().dataDir).filePath(QStringLiteral("upgrade"));
        QVERIFY(QDir().mkpath(dir));
        // The file is closed, and its buffer flushed, when this local goes out of scope, so the
        // content is on disk before the caller sends its request.
        QFile file(QDir(dir).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private Q_SLOTS:
    void init() { f = std::make_unique<ServerFixture>(); }
    void cleanup() { f.reset(); }

    void offersNothingByDefault_data()
    {
        QTest::addColumn<QString>("system");
        for (const char *system : {"android", "ios", "macos", "windows"})
            QTest::newRow(system) << QString::fromLatin1(system);
    }
    void offersNothingByDefault()
    {
        QFETCH(QString, system);
        const LocalServer::Answer answer = get(QStringLiteral("/static/upgrade/upgrade-%1.txt").arg(system));
        QCOMPARE(answer.status, 200);
        const QJsonObject info = QJsonDocument::fromJson(answer.body).object();
        // The default of -1 keeps a missing or non-numeric key from passing as build 0.
        QCOMPARE(info.value(QStringLiteral("versionCode")).toInt(-1), 0);
        QCOMPARE(info.value(QStringLiteral("versionName")).toString(), QStringLiteral("0"));
        QVERIFY(info.value(QStringLiteral("changeLogs")).isArray());
        QCOMPARE(info.value(QStringLiteral("downloadUrl")).toString(), f->server().baseUrl());
    }

    // The data folder's file is served as it stands, for its own system only.
    void servesTheDataFoldersFile()
    {
        const QByteArray content = "{\"versionName\":\"9.0\",\"versionCode\":900,\"changeLogs\":[\"新\"],\"downloadUrl\":\"https://x\"}";
        writeFile(QStringLiteral("upgrade-windows.txt"), content);
        const LocalServer::Answer windows = get(QStringLiteral("/static/upgrade/upgrade-windows.txt"));
        QCOMPARE(windows.status, 200);
        // Compares raw bytes, not parsed JSON, so reformatting or re-encoding the non-ASCII change
        // log would fail here.
        QCOMPARE(windows.body, content);
        const LocalServer::Answer android = get(QStringLiteral("/static/upgrade/upgrade-android.txt"));
        QCOMPARE(QJsonDocument::fromJson(android.body).object().value(QStringLiteral("versionCode")).toInt(-1), 0);
    }

    void refusesOtherNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("linux") << QStringLiteral("/static/upgrade/upgrade-linux.txt");
        // The path goes straight into dispatch, so no client resolves the ".." first.
        QTest::newRow("path climbing") << QStringLiteral("/static/upgrade/../upgrade-windows.txt");
        QTest::newRow("other file") << QStringLiteral("/static/upgrade/pennora-local.db");
        QTest::newRow("no extension") << QStringLiteral("/static/upgrade/upgrade-windows");
    }
    void refusesOtherNames()
    {
        QFETCH(QString, path);
        QCOMPARE(get(path).status, 404);
    }

    void refusesAHugeFile()
    {
        // 70 * 1024 is 71680 bytes; for a known name the expected answer is then 500, neither 404
        // nor the build 0 default.
        writeFile(QStringLiteral("upgrade-ios.txt"), QByteArray(70 * 1024, 'x'));
        QCOMPARE(get(QStringLiteral("/static/upgrade/upgrade-ios.txt")).status, 500);
    }
};

QTEST_GUILESS_MAIN(TstServerUpgrade)
#include "tst_server_upgrade.moc"
