// The crash log as the report handler builds it: frames from stack-trace lines, the keys of
// the log and of its device block in the service's order, the time form, the ignored errors,
// the install id and the app secret.

#include "test_env.h"

#include "core/config/api_configs.h"
#include "core/config/configs.h"
#include "core/crash/app_center_configs.h"
#include "core/crash/app_center_error_uploader.h"
#include "core/crash/app_center_log.h"
#include "core/crash/app_center_report_handler.h"
#include "core/crash/app_error_white_list.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/network/abs_request.h"
#include "core/utils/clock.h"
#include "pennora/build_settings.h"
#include "platform/crash_report_transport.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

using Frame = AppCenterExceptionFrame;
// Lets an optional frame sit in a QVariant, which the "expected" column of parseFrame_data() and
// its QFETCH need. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<AppCenterExceptionFrame>)

namespace {
// The arguments follow the field order of the aggregate: class, file, method. A std::nullopt
// stands for a field the parser did not find, and bodyText() shows that such a field is left out
// of the JSON instead of being written as null.
Frame frame(std::optional<QString> className, std::optional<QString> fileName, std::optional<QString> methodName)
{
    return Frame{std::move(className), std::move(fileName), std::move(methodName)};
}

// Ownership goes to DeviceInfo. The raw pointer is taken before the move, since the unique_ptr is
// null afterwards, and is of use only while this instance stays installed. Tests change the fake
// through it after installing.
FakeDeviceInfo *installDevice(OsKind os)
{
    auto device = std::make_unique<FakeDeviceInfo>();
    device->osKind = os;
    FakeDeviceInfo *raw = device.get();
    DeviceInfo::setInstance(std::move(device));
    return raw;
}

// Hands over ownership in the same way as installDevice(). The test uses the returned pointer to
// register answers first and to read the recorded calls later.
FakeHostChannel *installHost()
{
    auto host = std::make_unique<FakeHostChannel>();
    FakeHostChannel *raw = host.get();
    HostChannel::setInstance(std::move(host));
    return raw;
}

// QUuid also parses the form in braces, which has 38 characters, so the length check of 36 admits
// the plain hyphenated form only. Text that does not parse gives a null UUID and fails.
bool isUuid4(const QString &text)
{
    const QUuid uuid(text);
    return text.size() == 36 && !uuid.isNull() && uuid.version() == QUuid::Random;
}
} // namespace

// The tests call the static functions of the handler and the uploader directly and put fakes in
// the place of the device, the host channel and the transport. A slot ending in _data fills the
// rows for the slot of the same name. What the code under test reads is process-wide, so a test
// must install its fakes before it calls into that code.
class TstCrashLog : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // QTest calls this before every data row, not just once per test function, so each row begins
    // with a new environment.
    void init() { env = std::make_unique<TestEnv>(); }
    // Runs after every row, also after a failed one. The transport and the user provider are set
    // by single tests, and without these resets they would carry over into the next row.
    void cleanup()
    {
        CrashReportTransport::setInstance(nullptr);
        CurrentUser::setProvider(nullptr);
        env.reset();
    }

    // The rows fix the parsing rule. A line starting with '#' loses its first eight characters;
    // the rest must be two pieces parted by one blank, the first with exactly one dot, to give
    // class, file and method. Anything else goes whole into the file name, so no text of the trace
    // is lost.
    void parseFrame_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<std::optional<Frame>>("expected");
        // No frame at all, which differs from the last row, where a frame exists with an empty
        // file name.
        QTest::newRow("empty") << QString() << std::optional<Frame>();
        QTest::newRow("class and method")
            << QStringLiteral("#0      BillDao.save (package:pennora/bill_dao.dart:42:7)")
            << std::optional(frame(QStringLiteral("BillDao"), QStringLiteral("(package:pennora/bill_dao.dart:42:7)"),
                                   QStringLiteral("save")));
        // "#12" and five blanks fill the same eight characters as "#0" and six blanks, so the
        // function name starts at the same place for both.
        QTest::newRow("two-digit frame number")
            << QStringLiteral("#12     Home.build (home.dart:9:1)")
            << std::optional(frame(QStringLiteral("Home"), QStringLiteral("(home.dart:9:1)"), QStringLiteral("build")));
        // The blank in "<anonymous closure>" makes three pieces instead of two, so class and
        // method stay absent although the function has a single dot.
        QTest::newRow("blank inside the function")
            << QStringLiteral("#1      Home.<anonymous closure> (home.dart:3:4)")
            << std::optional(
                   frame(std::nullopt, QStringLiteral("Home.<anonymous closure> (home.dart:3:4)"), std::nullopt));
        QTest::newRow("no dot") << QStringLiteral("#2      main (main.dart:5:6)")
                                << std::optional(
                                       frame(std::nullopt, QStringLiteral("main (main.dart:5:6)"), std::nullopt));
        // With two dots it is not clear where the class ends, so "a.b.c" is not split.
        QTest::newRow("two dots") << QStringLiteral("#3      a.b.c (x.dart:1:1)")
                                  << std::optional(
                                         frame(std::nullopt, QStringLiteral("a.b.c (x.dart:1:1)"), std::nullopt));
        // The line has seven characters, one fewer than the prefix to cut, so it is kept whole,
        // with its hash.
        QTest::newRow("hash shorter than 8")
            << QStringLiteral("#1 ab.c") << std::optional(frame(std::nullopt, QStringLiteral("#1 ab.c"), std::nullopt));
        // Without the hash nothing is cut off the front, and the pieces are not examined for a
        // class even though "Foo.bar" has one dot.
        QTest::newRow("no hash") << QStringLiteral("at Foo.bar (x:1)")
                                 << std::optional(
                                        frame(std::nullopt, QStringLiteral("at Foo.bar (x:1)"), std::nullopt));
        // Exactly eight characters: cutting the prefix leaves nothing, yet the line was not empty,
        // so it still counts as a frame.
        QTest::newRow("hash and blanks only")
            << QStringLiteral("#0      ") << std::optional(frame(std::nullopt, QString(), std::nullopt));
    }
    void parseFrame()
    {
        QFETCH(QString, line);
        QFETCH(std::optional<Frame>, expected);
        QCOMPARE(AppCenterReportHandler::_parseFrame(line), expected);
    }

    // At most the first 20 lines count; an empty line among them gives no frame.
    void thirtyLinesGiveTwentyFrames()
    {
        QStringList lines;
        for (int i = 0; i < 30; ++i)
            lines << QStringLiteral("#%1").arg(i).leftJustified(8, QLatin1Char(' ')) +
                         QStringLiteral("Page.step%1 (p.dart:%1)").arg(i);
        QList<Frame> frames = AppCenterReportHandler::_parseStackTraceToAppCenterFrames(lines.join(u'\n'));
        QCOMPARE(frames.size(), 20);
        QCOMPARE(frames.first(), frame(QStringLiteral("Page"), QStringLiteral("(p.dart:0)"), QStringLiteral("step0")));
        QCOMPARE(frames.last(), frame(QStringLiteral("Page"), QStringLiteral("(p.dart:19)"), QStringLiteral("step19")));

        lines[3].clear();
        frames = AppCenterReportHandler::_parseStackTraceToAppCenterFrames(lines.join(u'\n'));
        QCOMPARE(frames.size(), 19);
        QCOMPARE(AppCenterReportHandler::_parseStackTraceToAppCenterFrames(QString()).size(), 0);
    }

    // The whole body of one post, with every key in its place and the absent values as null.
    void bodyText()
    {
        AppCenterLog log;
        log.timestamp = QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8, 9), QTimeZone::utc());
        log.appLaunchTimestamp = QDateTime(QDate(2024, 3, 5), QTime(6, 0, 0), QTimeZone::utc());
        log.id = QStringLiteral("0b0a7a8e-3b55-4d1c-9d6c-6f1f8a9e2b10");
        log.processId = QStringLiteral("4242");
        log.processName = QStringLiteral("com.example.pennora");
        log.userId = QStringLiteral("u77");
        // The system fields, the model and the device id are left unset on purpose, so that the
        // expected text shows them as null. The SDK name and version are not set here either but
        // do appear there, so they come with the type itself.
        AppCenterLogDevice device;
        device.appVersion = QStringLiteral("1.2.3");
        device.appBuild = QStringLiteral("123");
        device.appNamespace = QStringLiteral("com.example.pennora");
        device.locale = QStringLiteral("zh_CN");
        device.timeZoneOffset = QStringLiteral("480");
        device.timeZone = QStringLiteral("Asia/Shanghai");
        device.screenSize = QStringLiteral("2400x1400");
        log.device = device;
        // The quotes in the message check the JSON escaping. The second frame has a file name only
        // and must come out as {"fileName":"raw"}: absent frame fields vanish, while absent device
        // fields stay as null.
        log.exception = AppCenterLogException{QStringLiteral("boom \"x\""),
                                              {frame(QStringLiteral("A"), QStringLiteral("(a:1)"), QStringLiteral("b")),
                                               frame(std::nullopt, QStringLiteral("raw"), std::nullopt)}};
        // The comparison is made on the text because key order is part of what is tested; parsing
        // into a QJsonObject would sort the keys and hide a wrong order. A change to any key, its
        // place or its null form has to be repeated here.
        const char *expected =
            "{\"logs\":[{\"type\":\"managedError\",\"timestamp\":\"2024-03-05 06:07:08.009Z\","
            "\"appLaunchTimestamp\":\"2024-03-05 06:00:00.000Z\",\"id\":\"0b0a7a8e-3b55-4d1c-9d6c-6f1f8a9e2b10\","
            "\"processId\":\"4242\",\"processName\":\"com.example.pennora\",\"userId\":\"u77\",\"fatal\":true,"
            "\"device\":{\"appVersion\":\"1.2.3\",\"appBuild\":\"123\",\"sdkName\":\"appcenter.custom\",\"sdkVersion\":"
            "\"1.0.1\","
            "\"appNamespace\":\"com.example.pennora\",\"osName\":null,\"osVersion\":null,\"osApiLevel\":null,\"model\":"
            "null,"
            "\"locale\":\"zh_CN\",\"timeZoneOffset\":\"480\",\"timeZone\":\"Asia/"
            "Shanghai\",\"screenSize\":\"2400x1400\","
            "\"deviceId\":null},\"exception\":{\"type\":\"boom "
            "\\\"x\\\"\",\"frames\":[{\"className\":\"A\",\"fileName\":\"(a:1)\","
            "\"methodName\":\"b\"},{\"fileName\":\"raw\"}]}}]}";
        QCOMPARE(QString::fromUtf8(log.toRequestBody()), QString::fromUtf8(expected));

        // Without frames the exception holds its type only; without a device the key is null.
        log.device.reset();
        log.exception = AppCenterLogException{QStringLiteral("boom"), {}};
        const QString text = QString::fromUtf8(log.toRequestBody());
        const char *noDevice = "\"fatal\":true,\"device\":null,\"exception\":{\"type\":\"boom\"}}]}";
        QVERIFY(text.contains(QString::fromUtf8(noDevice)));
        // A missing exception removes its key, unlike a missing device, whose key stays with null.
        log.exception.reset();
        QVERIFY(!log.toJson().contains(QStringLiteral("exception")));
    }

    // A log made on the device: its values, by system.
    void newLog_data()
    {
        // The system travels as an int, so OsKind needs no metatype declaration; the test casts it
        // back.
        QTest::addColumn<int>("os");
        QTest::newRow("Linux") << int(OsKind::Linux);
        QTest::newRow("Windows") << int(OsKind::Windows);
        QTest::newRow("macOS") << int(OsKind::MacOS);
        QTest::newRow("Android") << int(OsKind::Android);
        QTest::newRow("iOS") << int(OsKind::IOS);
    }
    void newLog()
    {
        QFETCH(int, os);
        const OsKind kind = OsKind(os);
        FakeDeviceInfo *device = installDevice(kind);
        // What a phone's or a Mac's system gives; the log takes only what its system offers.
        device->details = {QStringLiteral("Tiramisu"), QStringLiteral("13"), 33, QStringLiteral("Pixel 7"),
                           QStringLiteral("A1B2-VENDOR")};
        Clock::setZone(QTimeZone(QByteArrayLiteral("Asia/Shanghai")));
        // The order of the next lines matters. Configs::init() takes the launch time from the
        // clock, so the clock must be set before it and moved on after it. The 90,000 ms then part
        // the launch at 08:00:00 from the log at 08:01:30.
        Clock::setNowMs(QDateTime(QDate(2024, 3, 5), QTime(8, 0), QTimeZone::utc()).toMSecsSinceEpoch());
        Configs::init();
        Clock::advanceMs(90'000);
        CurrentUser::setProvider([] { return QStringLiteral("u77"); });
        AbsRequest::setWindowSizeProvider([] { return QSize(2400, 1400); });

        const AppCenterLog log = AppCenterErrorUploader::newLog();
        // Compares the order of the keys as well as their presence. "exception" is missing because
        // newLog() leaves it unset.
        QCOMPARE(log.toJson().keys(), QStringList({"type", "timestamp", "appLaunchTimestamp", "id", "processId",
                                                   "processName", "userId", "fatal", "device"}));
        // Written in UTC although the zone is Asia/Shanghai; local time would read 16:01:30.
        QCOMPARE(log.toJson().value(QStringLiteral("timestamp")).toString(),
                 QStringLiteral("2024-03-05 08:01:30.000Z"));
        QCOMPARE(log.toJson().value(QStringLiteral("appLaunchTimestamp")).toString(),
                 QStringLiteral("2024-03-05 08:00:00.000Z"));
        QVERIFY(isUuid4(log.id));
        QCOMPARE(log.processId, QString::number(QCoreApplication::applicationPid()));
        // This test sets no package name; it comes from the fake device. newLogWithout() covers
        // the case where it is empty.
        QCOMPARE(log.processName, QStringLiteral("com.example.pennora"));
        QCOMPARE(log.userId, QStringLiteral("u77"));
        QVERIFY(log.fatal);

        const JsonMap json = log.device->toJson();
        QCOMPARE(json.keys(), QStringList({"appVersion", "appBuild", "sdkName", "sdkVersion", "appNamespace", "osName",
                                           "osVersion", "osApiLevel", "model", "locale", "timeZoneOffset", "timeZone",
                                           "screenSize", "deviceId"}));
        QCOMPARE(json.value(QStringLiteral("appVersion")).toString(), QStringLiteral("1.2.3"));
        QCOMPARE(json.value(QStringLiteral("appBuild")).toString(), QStringLiteral("123"));
        // The locale is that of the machine running the test, not of the fake, so it can't be
        // compared with a fixed text.
        QCOMPARE(json.value(QStringLiteral("locale")).toString(), QLocale::system().name());
        // The offset is in minutes and sent as text: 8 hours east of UTC give 8 * 60 = 480.
        QCOMPARE(json.value(QStringLiteral("timeZoneOffset")).toString(), QStringLiteral("480"));
        QCOMPARE(json.value(QStringLiteral("timeZone")).toString(), QStringLiteral("Asia/Shanghai"));
        QCOMPARE(json.value(QStringLiteral("screenSize")).toString(), QStringLiteral("2400x1400"));

        // The fake offers every detail on every system, so a null below proves that the log picks
        // by system. Android, for example, gets the API level 33 but a null device id, although a
        // vendor id was on offer.
        const bool hasSystem = kind == OsKind::Android || kind == OsKind::IOS || kind == OsKind::MacOS;
        QCOMPARE(json.value(QStringLiteral("osName")), hasSystem ? QVariant(QStringLiteral("Tiramisu")) : QVariant());
        QCOMPARE(json.value(QStringLiteral("osVersion")), hasSystem ? QVariant(QStringLiteral("13")) : QVariant());
        QCOMPARE(json.value(QStringLiteral("model")), hasSystem ? QVariant(QStringLiteral("Pixel 7")) : QVariant());
        QCOMPARE(json.value(QStringLiteral("osApiLevel")), kind == OsKind::Android ? QVariant(33) : QVariant());
        QCOMPARE(json.value(QStringLiteral("deviceId")),
                 kind == OsKind::IOS ? QVariant(QStringLiteral("A1B2-VENDOR")) : QVariant());
        // Nothing of them reaches the text as anything but null on Linux.
        if (kind == OsKind::Linux) {
            const QString text = QString::fromUtf8(log.toRequestBody());
            const char *system = "\"osName\":null,\"osVersion\":null,\"osApiLevel\":null,\"model\":null,";
            // The closing brace in the pattern also pins deviceId as the last key of the device
            // block.
            const char *deviceId = "\"deviceId\":null}";
            QVERIFY(text.contains(QString::fromUtf8(system)));
            QVERIFY(text.contains(QString::fromUtf8(deviceId)));
        }
    }

    // Nobody logged in, no window, no package id: empty user, no screen size, the process id as name.
    void newLogWithout()
    {
        FakeDeviceInfo *device = installDevice(OsKind::Linux);
        // The log is built after this change, so newLog() sees the empty name and falls back to
        // the process id.
        device->package.packageName.clear();
        const AppCenterLog log = AppCenterErrorUploader::newLog();
        QCOMPARE(log.userId, QString());
        QCOMPARE(log.processName, log.processId);
        QCOMPARE(log.device->toJson().value(QStringLiteral("screenSize")), QVariant());
    }

    void timeForm_data()
    {
        // QDateTime goes no finer than milliseconds, so the microseconds within the millisecond
        // are passed as a separate number.
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("micro");
        QTest::addColumn<QString>("text");
        const QDateTime utc(QDate(2024, 3, 5), QTime(6, 7, 8, 9), QTimeZone::utc());
        // With zero microseconds the fraction has three digits; any of the non-zero rows below
        // gives six.
        QTest::newRow("milliseconds") << utc << 0 << QStringLiteral("2024-03-05 06:07:08.009Z");
        QTest::newRow("microseconds") << utc << 120 << QStringLiteral("2024-03-05 06:07:08.009120Z");
        // Both parts are padded to three digits: 9 ms and 1 µs give ".009001". Without the padding
        // the fraction would name another time.
        QTest::newRow("one microsecond") << utc << 1 << QStringLiteral("2024-03-05 06:07:08.009001Z");
        // 07:30 in Shanghai is eight hours ahead of UTC, so the text falls on the evening before
        // and in the previous year.
        QTest::newRow("local time in UTC")
            << QDateTime(QDate(2024, 1, 1), QTime(7, 30, 0, 500), QTimeZone(QByteArrayLiteral("Asia/Shanghai"))) << 0
            << QStringLiteral("2023-12-31 23:30:00.500Z");
    }
    void timeForm()
    {
        QFETCH(QDateTime, time);
        QFETCH(int, micro);
        QFETCH(QString, text);
        QCOMPARE(appCenterTime(time, micro), text);
    }

    void whiteList_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("layout added twice")
            << QStringLiteral("QLayout: Attempting to add QLayout \"\" to QWidget \"\", which already has a layout")
            << true;
        // Only the start of the message has to match, whatever index follows; the next row shows
        // that the same words later in the text do not count.
        QTest::newRow("box layout") << QStringLiteral("QBoxLayout::insert: index 7 out of range") << true;
        QTest::newRow("box layout words later") << QStringLiteral("error in QBoxLayout::insert") << false;
        // Another message of the same class is still reported, so the list goes by the message and
        // not by the class name alone.
        QTest::newRow("other layout text")
            << QStringLiteral("QLayout::addChildLayout: layout already has a parent") << false;
        QTest::newRow("an error of the program") << QStringLiteral("std::bad_alloc") << false;
        // An error without text is not ignored and is delivered like any other.
        QTest::newRow("empty") << QString() << false;
    }
    void whiteList()
    {
        QFETCH(QString, message);
        QFETCH(bool, ignored);
        QCOMPARE(AppErrorWhiteList::shouldIgnore(message), ignored);

        // An ignored error is handled (true) and delivers nothing.
        auto transport = std::make_unique<RecordingCrashReportTransport>(false);
        // Taken before the move, because the transport belongs to CrashReportTransport from then
        // on, until cleanup() replaces it.
        RecordingCrashReportTransport *recorder = transport.get();
        CrashReportTransport::setInstance(std::move(transport));
        // handle() gives true for ignored and reported errors alike, so only the number of
        // deliveries tells them apart. waitFor() runs an event loop until the coroutine ends.
        QVERIFY(QCoro::waitFor(AppCenterReportHandler::handle({message, QString()})));
        // QTRY_COMPARE keeps the event loop running until the count fits or its time is up, so a
        // delivery that ends after handle() has returned is still counted.
        QTRY_COMPARE(recorder->delivered().size(), ignored ? 0 : 1);
    }

    // The install id: the host's, then the stored one, then a new one for the run.
    void installIdOrder_data()
    {
        // Rows in the same process expect different ids, so an id kept for the run must not
        // outlive its row.
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("host");     // "id", "empty", "platform error", "missing"
        QTest::addColumn<QString>("stored");   // the stored "appcenter_install_id"
        QTest::addColumn<QString>("expected"); // "uuid" for a new one, "none" for no upload
        QTest::addColumn<bool>("hostAsked");
        const int android = int(OsKind::Android);
        const int linux = int(OsKind::Linux);
        // Both sources hold an id here, which shows that the host wins over the stored one.
        QTest::newRow("host") << android << "id"
                              << "stored-1"
                              << "host-1" << true;
        QTest::newRow("host empty") << android << "empty"
                                    << "stored-1"
                                    << "stored-1" << true;
        // A failure reported by the host is treated like an empty answer: the stored id takes
        // over.
        QTest::newRow("host platform error") << android << "platform error"
                                             << "stored-1"
                                             << "stored-1" << true;
        // Having no handler is not the same as a failing one: the stored id is not used, and the
        // result is an empty optional.
        QTest::newRow("host without handler") << android << "missing"
                                              << "stored-1"
                                              << "none" << true;
        QTest::newRow("host empty, none stored") << android << "empty"
                                                 << ""
                                                 << "uuid" << true;
        QTest::newRow("iOS host") << int(OsKind::IOS) << "id"
                                  << ""
                                  << "host-1" << true;
        // The host has "host-1" ready, so a desktop system that asked it by mistake would show
        // that id instead of the stored one.
        QTest::newRow("desktop stored") << linux << "id"
                                        << "stored-1"
                                        << "stored-1" << false;
        QTest::newRow("desktop none stored") << linux << "id"
                                             << ""
                                             << "uuid" << false;
    }
    void installIdOrder()
    {
        QFETCH(int, os);
        QFETCH(QString, host);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(bool, hostAsked);
        installDevice(OsKind(os));
        FakeHostChannel *channel = installHost();
        const QString method = QStringLiteral("appcenterInstallId");
        // "missing" matches none of the branches, so the channel gets no answer for this method.
        if (host == u"id")
            channel->answer(method, HostCallResult::success(QStringLiteral("host-1")));
        else if (host == u"empty")
            channel->answer(method, HostCallResult::success(QString()));
        else if (host == u"platform error")
            channel->answer(method, HostCallResult::failure(QStringLiteral("PlatformException")));
        // An empty column means that nothing is written, so the key is absent and not present with
        // an empty value.
        if (!stored.isEmpty())
            KV::saveSysString(QStringLiteral("appcenter_install_id"), stored);

        const std::optional<QString> id = QCoro::waitFor(AppCenterErrorUploader::_getInstallID());
        // Stands before the early return, so that the row without a handler is also checked for
        // having asked the host.
        QCOMPARE(channel->calls().contains(method), hostAsked);
        if (expected == u"none") {
            QVERIFY(!id);
            return;
        }
        // QVERIFY leaves the test when it fails, so the id is not dereferenced below when the
        // optional is empty.
        QVERIFY(id);
        if (expected == u"uuid")
            QVERIFY2(isUuid4(*id), qPrintable(*id));
        else
            QCOMPARE(*id, expected);
        // Kept for the run: asked once, the same id again; a new UUID is stored nowhere.
        QCOMPARE(QCoro::waitFor(AppCenterErrorUploader::_getInstallID()), id);
        QCOMPARE(channel->calls().count(method), hostAsked ? 1 : 0);
        // Holds for host ids too: in the "host" row the store still has "stored-1" after "host-1"
        // was used.
        QCOMPARE(KV::getSysString(QStringLiteral("appcenter_install_id")), stored);
    }

    void apiToken_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("token");
        // The expected values are the build constants themselves, so the rows check which constant
        // belongs to which system and hold for whatever secrets a build carries.
        QTest::newRow("Android") << int(OsKind::Android) << QString::fromUtf8(BuildSettings::crashReportSecretAndroid);
        QTest::newRow("iOS") << int(OsKind::IOS) << QString::fromUtf8(BuildSettings::crashReportSecretIos);
        QTest::newRow("Windows") << int(OsKind::Windows) << QString::fromUtf8(BuildSettings::crashReportSecretWindows);
        QTest::newRow("macOS") << int(OsKind::MacOS) << QString::fromUtf8(BuildSettings::crashReportSecretMacos);
        // Linux has no secret of its own and gets the same fixed text as an unknown system.
        QTest::newRow("Linux") << int(OsKind::Linux) << QStringLiteral("not-support");
        QTest::newRow("other") << int(OsKind::Other) << QStringLiteral("not-support");
    }
    void apiToken()
    {
        QFETCH(int, os);
        QFETCH(QString, token);
        installDevice(OsKind(os));
        QCOMPARE(AppCenterConfigs::getApiToken(), token);
    }
};

// Creates a QCoreApplication without a GUI, enough for the event loops that waitFor() and
// QTRY_COMPARE run. No real window exists, so the window size has to come from the provider.
QTEST_GUILESS_MAIN(TstCrashLog)
#include "tst_crash_log.moc"
