// Where crash logs go: the report file of this device (whole files, the newest 20 kept) and the
// crash-report service's post (its request, what counts as accepted), the server's switch, and
// the platforms that never send.

#include "fake_server.h"
#include "test_env.h"

#include "core/config/api_configs.h"
#include "core/crash/app_center_configs.h"
#include "core/crash/app_center_error_uploader.h"
#include "core/crash/app_center_report_handler.h"
#include "core/crash/app_center_upload_http.h"
#include "core/kv/kv.h"
#include "platform/crash_report_transport.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

namespace {
const QString kRoute = QStringLiteral("v0.1/logs");
const QString kSecret = QStringLiteral("5f0c2e8a-51b3-4c7e-9a0d-2f6b8c1e4d37");
const QString kInstallId = QStringLiteral("9d1f3a52-7e44-4b1c-8f20-6a5e0c9b7d11");

void installDevice(OsKind os)
{
    auto device = std::make_unique<FakeDeviceInfo>();
    device->osKind = os;
    DeviceInfo::setInstance(std::move(device));
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QCoro::Task<bool> report(const QString &message)
{
    return AppCenterErrorUploader::onReport(message, {});
}
} // namespace

class TstCrashReportDelivery : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

    // A phone whose build names the service: the HTTP transport at the fake server.
    void phoneWithService(OsKind os = OsKind::Android)
    {
        installDevice(os);
        auto host = std::make_unique<FakeHostChannel>();
        host->answer(QStringLiteral("appcenterInstallId"), HostCallResult::success(kInstallId));
        HostChannel::setInstance(std::move(host));
        AppCenterConfigs::setApiTokenForTests(kSecret);
        CrashReportTransport::setInstance(
            std::make_unique<CrashReportHttpTransport>(QUrl(server->baseUrl() + QStringLiteral("v0.1"))));
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
    }
    void cleanup()
    {
        CrashReportTransport::setInstance(nullptr);
        server.reset();
        env.reset();
    }

    // The post: its address, headers and body; the credentials beside the log, never in it.
    void requestShape()
    {
        phoneWithService();
        server->reply(kRoute, FakeReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("Success")}}));
        QVERIFY(QCoro::waitFor(AppCenterErrorUploader::onReport(
            QStringLiteral("boom"), AppCenterReportHandler::_parseStackTraceToAppCenterFrames(
                                        QStringLiteral("#0      Home.build (home.dart:9:1)")))));
        QCOMPARE(server->requests().size(), 1);
        const RecordedRequest request = server->last();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.path, QStringLiteral("/v0.1/logs"));
        QCOMPARE(request.query, QStringLiteral("Api-Version=1.0.0"));
        QCOMPARE(request.header("app-secret"), kSecret.toUtf8());
        QCOMPARE(request.header("install-id"), kInstallId.toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArrayLiteral("application/json"));

        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.keys(), QStringList{QStringLiteral("logs")});
        const QJsonArray logs = body.value(QStringLiteral("logs")).toArray();
        QCOMPARE(logs.size(), 1);
        const QJsonObject log = logs.first().toObject();
        QCOMPARE(log.value(QStringLiteral("type")).toString(), QStringLiteral("managedError"));
        QCOMPARE(log.value(QStringLiteral("exception")).toObject(),
                 QJsonObject({{QStringLiteral("type"), QStringLiteral("boom")},
                              {QStringLiteral("frames"),
                               QJsonArray{QJsonObject{{QStringLiteral("className"), QStringLiteral("Home")},
                                                      {QStringLiteral("fileName"), QStringLiteral("(home.dart:9:1)")},
                                                      {QStringLiteral("methodName"), QStringLiteral("build")}}}}}));
        QVERIFY(!request.body.contains(kSecret.toUtf8()));
        QVERIFY(!request.body.contains(kInstallId.toUtf8()));
        // Nothing is kept as a file when the service took it.
        QVERIFY(!QDir(AppCenterUploadHttp::reportFolder()).exists());
    }

    // Accepted only with 200 and "status" "Success"; nothing is retried.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("success") << 200 << QByteArray(R"({"status":"Success"})") << true;
        QTest::newRow("another status") << 200 << QByteArray(R"({"status":"Failed"})") << false;
        QTest::newRow("no status") << 200 << QByteArray(R"({})") << false;
        QTest::newRow("not an object") << 200 << QByteArray(R"(["Success"])") << false;
        QTest::newRow("not JSON") << 200 << QByteArray("Success") << false;
        QTest::newRow("server error") << 500 << QByteArray(R"({"status":"Success"})") << false;
        QTest::newRow("accepted later") << 202 << QByteArray(R"({"status":"Success"})") << false;
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QCOMPARE(CrashReportHttpTransport::parseResponse(status, body), accepted);
        phoneWithService();
        server->reply(kRoute, FakeReply{status, body, "application/json"});
        QCOMPARE(QCoro::waitFor(report(QStringLiteral("boom"))), accepted);
        QCOMPARE(server->count(kRoute), 1);
    }

    void unreachableServiceIsAFailure()
    {
        phoneWithService();
        const QString address = server->baseUrl() + QStringLiteral("v0.1");
        server.reset(); // nobody listens any more
        CrashReportTransport::setInstance(std::make_unique<CrashReportHttpTransport>(QUrl(address)));
        QVERIFY(!QCoro::waitFor(report(QStringLiteral("boom"))));
    }

    // A report still on its way when its transport goes (the program quits, a test ends) ends as
    // not delivered instead of waiting for ever on a reply that went with the transport.
    void aReportInFlightEndsWithItsTransport()
    {
        phoneWithService();
        server->reply(kRoute, FakeReply::never());
        std::optional<bool> delivered;
        auto watch = [](QCoro::Task<bool> task, std::optional<bool> &out) -> QCoro::Task<> {
            out = co_await std::move(task);
        };
        QCoro::Task<> watching = watch(report(QStringLiteral("boom")), delivered);
        QTRY_COMPARE(server->count(kRoute), 1);
        QVERIFY(!delivered);
        CrashReportTransport::setInstance(nullptr);
        QTRY_VERIFY(delivered.has_value());
        QVERIFY(!*delivered);
    }

    // The server's switch stored as 0: nothing sent, nothing kept.
    void switchOffSendsNothing_data()
    {
        QTest::addColumn<bool>("phone");
        QTest::newRow("phone") << true;
        QTest::newRow("desktop") << false;
    }
    void switchOffSendsNothing()
    {
        QFETCH(bool, phone);
        if (phone)
            phoneWithService();
        server->reply(kRoute, FakeReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("Success")}}));
        ApiConfigs::save(QStringLiteral("appcenter_uploader"), 0);
        QVERIFY(QCoro::waitFor(AppCenterReportHandler::handle({QStringLiteral("boom"), QString()})));
        QTest::qWait(50);
        QCOMPARE(server->requests().size(), 0);
        QVERIFY(!QDir(AppCenterUploadHttp::reportFolder()).exists());

        // Switched on again (or never sent): the report goes out.
        ApiConfigs::save(QStringLiteral("appcenter_uploader"), 1);
        QVERIFY(QCoro::waitFor(AppCenterReportHandler::handle({QStringLiteral("boom"), QString()})));
        if (phone)
            QTRY_COMPARE(server->count(kRoute), 1);
        else
            QTRY_COMPARE(QDir(AppCenterUploadHttp::reportFolder()).entryList(QDir::Files).size(), 1);
    }

    // Desktops never send, even to a service they were given; they keep the report instead.
    void desktopsNeverSend_data()
    {
        QTest::addColumn<int>("os");
        QTest::newRow("Linux") << int(OsKind::Linux);
        QTest::newRow("Windows") << int(OsKind::Windows);
        QTest::newRow("macOS") << int(OsKind::MacOS);
    }
    void desktopsNeverSend()
    {
        QFETCH(int, os);
        phoneWithService(OsKind(os));
        server->reply(kRoute, FakeReply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("Success")}}));
        QVERIFY(!QCoro::waitFor(report(QStringLiteral("boom"))));
        QVERIFY(QCoro::waitFor(AppCenterReportHandler::handle({QStringLiteral("boom"), QString()})));
        QTest::qWait(50);
        QCOMPARE(server->requests().size(), 0);

        // The transport of a desktop run keeps reports in the data folder.
        CrashReportTransport::setInstance(nullptr);
        QVERIFY(!AppCenterUploadHttp::transport().leavesDevice());
        QVERIFY(QCoro::waitFor(report(QStringLiteral("boom"))));
        QCOMPARE(server->requests().size(), 0);
        QCOMPARE(QDir(env->dataDir() + QStringLiteral("/crash-reports")).entryList(QDir::Files).size(), 1);
    }

    // A phone whose build names no service keeps its reports too.
    void phoneWithoutServiceKeepsReports()
    {
        installDevice(OsKind::Android);
        CrashReportTransport::setInstance(nullptr);
        QVERIFY(!AppCenterUploadHttp::transport().leavesDevice());
    }

    // One file per report, {"logs":[log]} alone, readable by the user only; the newest 20 stay.
    void reportFiles()
    {
        const QString folder = env->path(QStringLiteral("reports"));
        CrashReportFileTransport files(folder);
        for (int i = 1; i <= 21; ++i) {
            const QByteArray body = QStringLiteral(R"({"logs":[{"n":%1}]})").arg(i).toUtf8();
            QVERIFY(QCoro::waitFor(files.deliver({body, kSecret, kInstallId})));
            if (i == 20)
                QCOMPARE(files.reportFiles().size(), 20);
        }
        const QStringList names = files.reportFiles();
        QCOMPARE(names.size(), 20);
        QCOMPARE(readJson(folder + u'/' + names.first()), QJsonDocument::fromJson(R"({"logs":[{"n":2}]})").object());
        QCOMPARE(readJson(folder + u'/' + names.last()), QJsonDocument::fromJson(R"({"logs":[{"n":21}]})").object());
        QFile newest(folder + u'/' + names.last());
        QCOMPARE(newest.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        QVERIFY(newest.open(QIODevice::ReadOnly));
        const QByteArray text = newest.readAll();
        QVERIFY(!text.contains(kSecret.toUtf8()));
        QVERIFY(!text.contains(kInstallId.toUtf8()));
        // No half-written file is left beside them.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 20);
    }

    // A folder that cannot be made: the report is not kept, and nothing crashes.
    void reportFolderUnusable()
    {
        QFile blocker(env->path(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CrashReportFileTransport files(env->path(QStringLiteral("blocked/reports")));
        QVERIFY(!QCoro::waitFor(files.deliver({QByteArrayLiteral("{}"), QString(), QString()})));
    }
};

QTEST_GUILESS_MAIN(TstCrashReportDelivery)
#include "tst_crash_report_delivery.moc"
