// The upgrade check without its dialogs: reading the version information, the offer decision,
// the throttle and the systems it runs on, against a fake server's files.

#include "fake_server.h"
#include "test_env.h"

#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"
#include "ui/upgradekit/upgrade_dialogs.h"
#include "ui/upgradekit/upgrade_kit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Runs the upgrade check against a local fake server, with a fake device supplying the system and
// the build number. A typical test installs the device with useSystem(), puts a version file on
// the server with serve(), runs check() and then looks at the offer, the number of requests and
// the stored throttle time. init() and cleanup() rebuild the server and the environment around
// every data row, so request counts and throttle start from nothing. Parsing, download addresses
// and the change log entries are tested by direct calls without a request. The metatype
// declaration lets a FakeReply be a column of a data table.
Q_DECLARE_METATYPE(FakeReply)

namespace {
// Builds a complete version file that differs between tests only in its codes. A bound that is not
// given leaves its key out, which is different from a bound of 0: fileOf(716, 0, 0) writes both
// keys, fileOf(716) neither.
QJsonObject fileOf(qint64 versionCode, std::optional<qint64> min = std::nullopt, std::optional<qint64> max = std::nullopt)
{
    QJsonObject out{{QStringLiteral("versionName"), QStringLiteral("3.1.0")},
                    {QStringLiteral("versionCode"), versionCode},
                    {QStringLiteral("changeLogs"), QJsonArray{QStringLiteral("更快")}},
                    {QStringLiteral("downloadUrl"), QStringLiteral("https://www.example.com/d")}};
    if (min)
        out.insert(QStringLiteral("minVersionCode"), *min);
    if (max)
        out.insert(QStringLiteral("maxVersionCode"), *max);
    return out;
}

// Installs a fake device on which build 716 is running unless told otherwise; the version codes in
// the tables are chosen around that number. DeviceInfo takes the ownership, so the returned
// pointer is good only until the next setInstance(), at the latest the one in cleanup().
FakeDeviceInfo *useSystem(OsKind os, const QString &build = QStringLiteral("716"))
{
    auto info = std::make_unique<FakeDeviceInfo>();
    info->osKind = os;
    info->package.buildNumber = build;
    // Taken before the move, after which info no longer holds the object.
    FakeDeviceInfo *out = info.get();
    DeviceInfo::setInstance(std::move(info));
    return out;
}
} // namespace

// The server is declared after the environment and so would also be destroyed before it, the same
// order cleanup() uses.
class TstUpgradeKit : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

    // Puts the reply at the path the check asks for: "windows" becomes "/upgrade-windows.txt". The
    // "upgrade-" part must match the base address set in init().
    void serve(const QString &system, const FakeReply &reply) { server->serveFile(QStringLiteral("/upgrade-") + system + QStringLiteral(".txt"), reply); }
    // Runs an event loop until the coroutine is done, so the tests can read its result like that
    // of a plain call.
    std::optional<UpgradeVersionInfo> check() { return QCoro::waitFor(UpgradeKit::checkUpgrade()); }
    // Counts from init() on, since every data row has a new server. This is how the tests tell a
    // throttled check from one that asked and found nothing.
    int fetches() const { return int(server->requests().size()); }

private Q_SLOTS:
    // The server is started before its base address is read. The address ends in "upgrade-", and
    // the check adds the system's name and ".txt" to it.
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        UpgradeKit::setCheckBaseUrlForTests(server->baseUrl() + QStringLiteral("upgrade-"));
    }
    // Takes things down in the reverse order of their setup: the fake device, then the server,
    // then the environment.
    void cleanup()
    {
        DeviceInfo::setInstance(nullptr);
        server.reset();
        env.reset();
    }

    // Rows with read = false carry placeholder values in the last four columns, which fromJson()
    // does not fetch for them. The qint64 casts are needed because QTest checks each value against
    // the type of its column.
    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("minCode");
        QTest::addColumn<qint64>("maxCode");
        QTest::addColumn<QStringList>("logs");

        const QStringList one{QStringLiteral("a")};
        QTest::newRow("every key") << QByteArray("{\"title\":\"T\",\"versionName\":\"3.1\",\"versionCode\":720,\"minVersionCode\":700,\"maxVersionCode\":719,\"changeLogs\":[\"a\"],\"downloadUrl\":\"https://x\"}")
                                   << true << QStringLiteral("T") << qint64(700) << qint64(719) << one;
        // An absent title reads as empty and an absent bound as -1, so a bound of 0 in the file
        // can still be told from none.
        QTest::newRow("optional keys absent") << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":720,\"changeLogs\":[\"a\"],\"downloadUrl\":\"https://x\"}")
                                              << true << QString() << qint64(-1) << qint64(-1) << one;
        // Items that are not text are kept in their written form instead of being dropped, and the
        // order stays.
        QTest::newRow("items in their text form") << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":720,\"changeLogs\":[\"a\",2,true,1.5],\"downloadUrl\":\"u\"}")
                                                  << true << QString() << qint64(-1) << qint64(-1)
                                                  << QStringList{QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("true"), QStringLiteral("1.5")};
        // A change log of the wrong type still lets the file be read, with an empty list. The loop
        // below shows that a missing one does not.
        QTest::newRow("change log not a list") << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":720,\"changeLogs\":\"a\",\"downloadUrl\":\"u\"}")
                                               << true << QString() << qint64(-1) << qint64(-1) << QStringList();
        // Each pass takes one key out of an otherwise complete file, so the refusal can only come
        // from that key.
        for (const char *key : {"versionName", "versionCode", "changeLogs", "downloadUrl"}) {
            QJsonObject full = fileOf(720);
            full.remove(QString::fromLatin1(key));
            QTest::addRow("%s missing", key) << QJsonDocument(full).toJson() << false << QString() << qint64(0) << qint64(0) << QStringList();
        }
        // Numbers in quotes are not converted: "720" refuses the whole file.
        QTest::newRow("versionCode as text") << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":\"720\",\"changeLogs\":[],\"downloadUrl\":\"u\"}")
                                             << false << QString() << qint64(0) << qint64(0) << QStringList();
        // 720.5 is refused rather than rounded to a whole build number.
        QTest::newRow("versionCode with a fraction") << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":720.5,\"changeLogs\":[],\"downloadUrl\":\"u\"}")
                                                     << false << QString() << qint64(0) << qint64(0) << QStringList();
        QTest::newRow("versionName as number") << QByteArray("{\"versionName\":3.1,\"versionCode\":720,\"changeLogs\":[],\"downloadUrl\":\"u\"}")
                                               << false << QString() << qint64(0) << qint64(0) << QStringList();
        // Optional means that the key may be absent, not that it may hold anything: a title of the
        // wrong type refuses the file, and so does a bound in the next row.
        QTest::newRow("title as list") << QByteArray("{\"title\":[],\"versionName\":\"3.1\",\"versionCode\":720,\"changeLogs\":[],\"downloadUrl\":\"u\"}")
                                       << false << QString() << qint64(0) << qint64(0) << QStringList();
        QTest::newRow("maxVersionCode as text") << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":720,\"maxVersionCode\":\"9\",\"changeLogs\":[],\"downloadUrl\":\"u\"}")
                                                << false << QString() << qint64(0) << qint64(0) << QStringList();
        QTest::newRow("downloadUrl as object") << QByteArray("{\"versionName\":\"3.1\",\"versionCode\":720,\"changeLogs\":[],\"downloadUrl\":{}}")
                                               << false << QString() << qint64(0) << qint64(0) << QStringList();
    }
    void fromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, read);
        // Text that is not JSON gives an empty object here, which is refused for its missing keys.
        // A new refusing row must therefore be valid JSON, or it does not test what its name says.
        const std::optional<UpgradeVersionInfo> info = UpgradeVersionInfo::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(info.has_value(), read);
        // A refused file leaves the optional empty, so reading through it below would be
        // undefined.
        if (!read)
            return;
        QFETCH(QString, title);
        QFETCH(qint64, minCode);
        QFETCH(qint64, maxCode);
        QFETCH(QStringList, logs);
        QCOMPARE(info->title, title);
        // Name and code are not columns, so every row that can be read must carry "3.1" and 720.
        QCOMPARE(info->versionName, QStringLiteral("3.1"));
        QCOMPARE(info->versionCode, qint64(720));
        QCOMPARE(info->minVersionCode, minCode);
        QCOMPARE(info->maxVersionCode, maxCode);
        QCOMPARE(info->changeLogs, logs);
    }

    // The decision, and the throttle recorded only when something is offered.
    void offerDecision_data()
    {
        QTest::addColumn<QJsonObject>("file");
        QTest::addColumn<bool>("offered");
        // All rows are judged against build 716. Here 720 is higher, so the upgrade is offered
        // without any range.
        QTest::newRow("higher build") << fileOf(720) << true;
        QTest::newRow("same build") << fileOf(716) << false;
        QTest::newRow("lower build") << fileOf(700) << false;
        // The versionCode equals the running build and alone would offer nothing, but 716 lies
        // within 700 to 720, and that is enough.
        QTest::newRow("range wins over versionCode") << fileOf(716, 700, 720) << true;
        // With the range ignored the versionCode decides, and 716 is not higher than 716.
        QTest::newRow("range 0 to 0 ignored") << fileOf(716, 0, 0) << false;
        // A maximum alone makes no range. Were the missing minimum taken as "from the start", 716
        // would lie below 720 and be offered.
        QTest::newRow("range without minimum ignored") << fileOf(716, std::nullopt, 720) << false;
        // 716 is past 710, and the versionCode is no higher than the build, so neither way leads
        // to an offer.
        QTest::newRow("build above the range") << fileOf(716, 700, 710) << false;
        // A range that misses the build does not forbid the offer: 716 is outside 720 to 730, yet
        // 800 is higher than 716.
        QTest::newRow("build below the range, higher versionCode") << fileOf(800, 720, 730) << true;
    }
    void offerDecision()
    {
        QFETCH(QJsonObject, file);
        QFETCH(bool, offered);
        useSystem(OsKind::Windows);
        serve(QStringLiteral("windows"), FakeReply::json(file));
        const std::optional<UpgradeVersionInfo> info = check();
        QCOMPARE(info.has_value(), offered);
        // The file is fetched once whether or not it leads to an offer, since the decision needs
        // its content.
        QCOMPARE(fetches(), 1);
        QCOMPARE(KV::getUserInt(ThrottleKeys::checkUpgrade).has_value(), offered);
        // Offered: the next check within two hours does not fetch; otherwise it fetches again.
        QCOMPARE(check().has_value(), false);
        // The second check returns nothing in both cases, so only the request count shows whether
        // it was held back or asked again.
        QCOMPARE(fetches(), offered ? 1 : 2);
    }

    // Pins the edge of the interval: a check exactly kCheckIntervalMs after the last offer is
    // still held back, and one millisecond later it fetches again.
    void throttleOfTwoHours()
    {
        useSystem(OsKind::Android);
        serve(QStringLiteral("android"), FakeReply::json(fileOf(720)));
        const qint64 start = Clock::nowMs();
        // The clock is frozen at its current value, so the recorded time is exactly start. With a
        // running clock the one-millisecond edge could not be hit.
        Clock::setNowMs(start);
        QVERIFY(check().has_value());
        Clock::setNowMs(start + UpgradeKit::kCheckIntervalMs);
        QVERIFY(!check().has_value());
        QCOMPARE(fetches(), 1);
        Clock::setNowMs(start + UpgradeKit::kCheckIntervalMs + 1);
        QVERIFY(check().has_value());
        QCOMPARE(fetches(), 2);
        // Gives up the fixed time so that later tests do not run with it.
        Clock::setNowMs(std::nullopt);
    }

    // An empty path stands for a system on which no request may be made. The system travels as an
    // int, a type QTest can store without a metatype declaration for the enum.
    void fileOfEachSystem_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("path");
        QTest::newRow("Android") << int(OsKind::Android) << QStringLiteral("/upgrade-android.txt");
        QTest::newRow("iOS") << int(OsKind::IOS) << QStringLiteral("/upgrade-ios.txt");
        QTest::newRow("macOS") << int(OsKind::MacOS) << QStringLiteral("/upgrade-macos.txt");
        QTest::newRow("Windows") << int(OsKind::Windows) << QStringLiteral("/upgrade-windows.txt");
        QTest::newRow("Linux: no request") << int(OsKind::Linux) << QString();
        QTest::newRow("other: no request") << int(OsKind::Fuchsia) << QString();
    }
    void fileOfEachSystem()
    {
        QFETCH(int, os);
        QFETCH(QString, path);
        useSystem(OsKind(os));
        // Files for several systems are served at once, even one for Linux. A check that asks for
        // the wrong file then gets an answer, and the path comparison below exposes it.
        for (const char *system : {"android", "ios", "macos", "windows", "linux"})
            serve(QString::fromLatin1(system), FakeReply::json(fileOf(720)));
        QCOMPARE(check().has_value(), !path.isEmpty());
        if (path.isEmpty()) {
            // An unsupported system has to be turned away before the network is used, not after a
            // failed request.
            QCOMPARE(fetches(), 0);
        } else {
            QCOMPARE(fetches(), 1);
            QCOMPARE(server->requests().first().method, QStringLiteral("GET"));
            QCOMPARE(server->requests().first().path, path);
        }
    }

    // Whatever goes wrong offers nothing and leaves the throttle unrecorded.
    void failuresOfferNothing_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("build");
        // This file would be offered to build 716, so in the rows that use it something other than
        // its content must be the cause of the refusal.
        const QByteArray good = QJsonDocument(fileOf(720)).toJson();
        // The body is a good file, so the status alone has to be enough to reject it.
        QTest::newRow("status 404") << FakeReply::text(good, 404) << QStringLiteral("716");
        QTest::newRow("status 500") << FakeReply::text(good, 500) << QStringLiteral("716");
        // The bytes FF and FE never occur in UTF-8, while the JSON around them is well formed.
        QTest::newRow("not UTF-8") << FakeReply::text(QByteArray("{\"versionName\":\"\xff\xfe\",\"versionCode\":720,\"changeLogs\":[],\"downloadUrl\":\"u\"}")) << QStringLiteral("716");
        QTest::newRow("not JSON") << FakeReply::text("versionCode=720") << QStringLiteral("716");
        // Valid JSON, but the top level is a list and not an object.
        QTest::newRow("a JSON list") << FakeReply::text("[1,2]") << QStringLiteral("716");
        QTest::newRow("wrong type") << FakeReply::text("{\"versionName\":\"3\",\"versionCode\":\"720\",\"changeLogs\":[],\"downloadUrl\":\"u\"}") << QStringLiteral("716");
        // Here the server's file is fine and the device's own build number cannot be read, so
        // there is nothing to compare 720 with.
        QTest::newRow("build not a number") << FakeReply::text(good) << QStringLiteral("7a");
        QByteArray huge = good;
        huge.chop(1);
        huge += ",\"pad\":\"" + QByteArray(UpgradeKit::kMaxFileBytes, 'x') + "\"}";
        QTest::newRow("huge file") << FakeReply::text(huge) << QStringLiteral("716");
    }
    void failuresOfferNothing()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, build);
        // Windows is a system whose file is fetched. On one without a file, nothing would be
        // offered whatever the reply held.
        useSystem(OsKind::Windows, build);
        serve(QStringLiteral("windows"), reply);
        QVERIFY(!check().has_value());
        // With no time recorded, a later check is free to ask again at once, as offerDecision()
        // shows for checks without an offer.
        QVERIFY(!KV::getUserInt(ThrottleKeys::checkUpgrade).has_value());
    }

    // Plain http is accepted only for the machine itself, by number or by name; elsewhere it takes
    // https, and other schemes are refused.
    void downloadAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("handed");
        QTest::newRow("https") << QStringLiteral("https://www.example.com/p.exe") << true;
        QTest::newRow("http elsewhere") << QStringLiteral("http://www.example.com/p.exe") << false;
        QTest::newRow("http loopback") << QStringLiteral("http://127.0.0.1:18725/") << true;
        QTest::newRow("http localhost") << QStringLiteral("http://localhost/") << true;
        QTest::newRow("file") << QStringLiteral("file:///tmp/p.exe") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("market") << QStringLiteral("market://details?id=x") << false;
        QTest::newRow("empty") << QString() << false;
        // The scheme is right, but three slashes leave the host empty, so the scheme alone does
        // not decide.
        QTest::newRow("https without host") << QStringLiteral("https:///x") << false;
    }
    void downloadAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, handed);
        QCOMPARE(UpgradeKit::isDownloadAddress(address), handed);
    }

    // The what-is-new sheet's entries: the description on Windows, four lines of improvements
    // on desktops and three on phones, never the fixes heading in this build.
    void whatIsNewEntries_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<bool>("description");
        QTest::addColumn<int>("optLines");
        QTest::newRow("Windows") << int(OsKind::Windows) << true << 4;
        QTest::newRow("macOS") << int(OsKind::MacOS) << false << 4;
        QTest::newRow("Linux") << int(OsKind::Linux) << false << 4;
        QTest::newRow("Android") << int(OsKind::Android) << false << 3;
        QTest::newRow("iOS") << int(OsKind::IOS) << false << 3;
    }
    void whatIsNewEntries()
    {
        QFETCH(int, os);
        QFETCH(bool, description);
        QFETCH(int, optLines);
        useSystem(OsKind(os));
        // The entries are read from a static function, so no dialog has to be created.
        const QList<ChangeLogEntry> entries = UpgradeInfoDialog::entries();
        // Position of the first heading: 0, or 1 where the description stands before it.
        int at = 0;
        if (description) {
            // The description belongs to no group, which sets it apart from headings and lines.
            QVERIFY(!entries.at(0).group);
            QVERIFY(entries.at(0).text.startsWith(QStringLiteral("目前Pennora的 Windows 端")));
            at = 1;
        }
        // The extra parentheses keep the macro from splitting the braced value at its commas.
        QCOMPARE(entries.at(at), (ChangeLogEntry{ChangeLogGroup::newlog, QStringLiteral("新增"), true}));
        QCOMPARE(entries.at(at + 1), (ChangeLogEntry{ChangeLogGroup::newlog, QStringLiteral("预算支持二级分类"), false}));
        QCOMPARE(entries.at(at + 2), (ChangeLogEntry{ChangeLogGroup::optlog, QStringLiteral("优化"), true}));
        // Three entries come before the improvements: a heading, its one line and the next
        // heading. Windows has 1 + 3 + 4 = 8 entries, macOS 0 + 3 + 4 = 7 and Android 0 + 3 + 3 =
        // 6.
        QCOMPARE(entries.size(), at + 3 + optLines);
        // The count alone would not show which line closes the list, so the last text is compared
        // as well.
        QCOMPARE(entries.last().text, optLines == 4 ? QStringLiteral("未支持的第三方登录增加引导")
                                                   : QStringLiteral("多设备使用时，如果当前账本资料变化，另外一端也需要及时刷新"));
        for (const ChangeLogEntry &entry : entries)
            QVERIFY(entry.group != ChangeLogGroup::fixlog);
    }
};

// Creates only a QCoreApplication, so tests added here must not create widgets.
QTEST_GUILESS_MAIN(TstUpgradeKit)
#include "tst_upgrade_kit.moc"
