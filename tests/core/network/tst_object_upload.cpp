// Uploads to the object store: the HTTP store's multipart form and how it reads the store's
// answer, and the whole upload of a file (token, key, upload) with what it logs.
#include "core/config/configs.h"
#include "core/identity/current_user.h"
#include "core/network/object_upload.h"
#include "fake_server.h"
#include "test_env.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {
// Holds the messages of the current test only: init() empties it and recordLog fills it.
QStringList g_log;
// The handler found when init() installs recordLog; cleanup() puts it back, so the two must stay
// paired.
QtMessageHandler g_previous = nullptr;

void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only the bare text is kept, without type or category, so a test can compare a whole message
    // with contains().
    g_log << message;
    // Passing the message on keeps the handler that was there before working, so the normal test
    // output still shows it.
    if (g_previous)
        g_previous(type, context, message);
}

QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

void enableDebug(QLoggingCategory *category)
{
    // The earlier filter goes first and the override second; in the other order it could switch
    // the debug lines off again. The pointer is still null while installFilter() runs this
    // function over the categories that already exist, because its return value is assigned only
    // afterwards.
    if (g_previousFilter)
        g_previousFilter(category);
    // "default" is the category of plain qDebug() calls; qstrcmp gives 0 for equal names. Other
    // categories keep what the earlier filter decided.
    if (qstrcmp(category->categoryName(), "default") == 0)
        category->setEnabled(QtDebugMsg, true);
}

// The store's success answer in the shape the tests use: a JSON object with the key and a dummy
// hash.
FakeReply keyAnswer(const QString &key)
{
    return FakeReply::json(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("hash"), QStringLiteral("h")}});
}
} // namespace

// Each test row works in its own environment against its own local server, made in init() and
// dropped in cleanup(). The log handler, the object store, the API host and the user provider are
// global to the process, so the set-up has to point them at this row's objects.
class TstObjectUpload : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;

    // Gives the path of the written file, or a null string if it can't be opened or takes fewer
    // bytes than given. The QFile closes as the function returns, which flushes its buffer before
    // the caller reads the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = env->path(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    // The base address already ends in a slash, so the result matches the "/upload" path the
    // handlers are registered under.
    QUrl uploadUrl() const { return QUrl(server->baseUrl() + QStringLiteral("upload")); }

private Q_SLOTS:
    void initTestCase()
    {
        // What is logged is checked here, debug lines included (the suite switches them off).
        g_previousFilter = QLoggingCategory::installFilter(enableDebug);
    }
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        // The host can be set only once the server has started, since the address comes from the
        // running server.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        CurrentUser::setProvider([] { return QStringLiteral("u1"); });
        // Emptied before the handler goes in, so messages of the set-up above don't count as
        // messages of the test.
        g_log.clear();
        g_previous = qInstallMessageHandler(recordLog);
    }
    // Qt Test runs this after a failed row too, so global state doesn't leak into the next one.
    // The log handler is taken out first, which keeps teardown messages out of g_log, and the
    // server goes before the environment.
    void cleanup()
    {
        qInstallMessageHandler(g_previous);
        ObjectStore::setInstance(nullptr);
        CurrentUser::setProvider(nullptr);
        server.reset();
        env.reset();
    }

    // The form: "key", "token" and "file" (the file's bytes under a plain file name) posted to
    // the upload address; the store's key comes back.
    void postsTheMultipartForm()
    {
        // Bytes that break a careless form writer: values that aren't valid UTF-8, line ends, and
        // a line that looks like a form boundary. The size is taken with sizeof less 1, which
        // leaves out the closing zero byte.
        static const char raw[] = "\xFF\xD8\xFF\xE0 picture bytes \r\n--not-a-boundary\r\n";
        const QByteArray bytes(raw, sizeof raw - 1);
        const QString path = writeFile(QStringLiteral("crop 1 (copy).jpg"), bytes);
        // The answer changes the key, from "u1_abc" to "stored-u1_abc", so the check below proves
        // that the result comes from the store's answer and not from the argument.
        server->handlePost(QStringLiteral("/upload"), [](const RecordedRequest &r) {
            return keyAnswer(QStringLiteral("stored-") + QString::fromUtf8(r.part(QStringLiteral("key"))->data));
        });
        QList<qint64> progress;
        HttpObjectStore store(uploadUrl());
        // waitFor runs the event loop until the upload ends, so the callback may write to the
        // local list by reference. An unknown total is recorded as -1 instead of dividing by zero.
        const ObjectUploadResult result = QCoro::waitFor(
            store.upload(path, QStringLiteral("u1_abc"), QStringLiteral("tok-1"),
                         [&](qint64 sent, qint64 total) { progress << (total > 0 ? sent * 100 / total : -1); }));
        QCOMPARE(result.key, std::optional<QString>(QStringLiteral("stored-u1_abc")));
        QVERIFY(result.error.isEmpty());
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 100);

        const RecordedRequest request = server->last();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.path, QStringLiteral("/upload"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        // The order of the parts is checked as well: key, then token, then file.
        QCOMPARE(request.parts.size(), 3);
        QCOMPARE(request.parts[0].name, QStringLiteral("key"));
        QCOMPARE(request.parts[0].data, QByteArray("u1_abc"));
        // A null file name shows that the key went out as an ordinary form field and not as a
        // file.
        QVERIFY(request.parts[0].fileName.isNull());
        QCOMPARE(request.parts[1].name, QStringLiteral("token"));
        QCOMPARE(request.parts[1].data, QByteArray("tok-1"));
        QCOMPARE(request.parts[2].name, QStringLiteral("file"));
        // The space and the brackets each become one underscore, hence two in a row where " ("
        // stood.
        QCOMPARE(request.parts[2].fileName, QStringLiteral("crop_1__copy_.jpg"));
        QCOMPARE(request.parts[2].contentType, QByteArray("application/octet-stream"));
        QCOMPARE(request.parts[2].data, bytes);
        QVERIFY(!request.hasHeader("utoken"));
    }

    // Anything but a 200 answer naming a key is a failure without a key; a redirect is not
    // followed (the token would go elsewhere).
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // The body repeats the token on purpose: the error text may name the status but must not
        // quote the answer.
        QTest::newRow("refused token") << 401 << QByteArray(R"({"error":"bad token tok-1"})") << "refused, HTTP 401";
        QTest::newRow("server error") << 500 << QByteArray("oops") << "refused, HTTP 500";
        // Even with a usable key in the body, 201 is refused; only 200 counts as success.
        QTest::newRow("created, not 200") << 201 << QByteArray(R"({"key":"u1_abc"})") << "refused, HTTP 201";
        QTest::newRow("no content") << 204 << QByteArray() << "refused, HTTP 204";
        QTest::newRow("no key") << 200 << QByteArray(R"({"hash":"h"})") << "the answer names no key";
        QTest::newRow("empty key") << 200 << QByteArray(R"({"key":""})") << "the answer names no key";
        // A number is not turned into text, so the key 5 counts as no key.
        QTest::newRow("key of another type") << 200 << QByteArray(R"({"key":5})") << "the answer names no key";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "the answer names no key";
        QTest::newRow("redirect") << 307 << QByteArray() << "refused, HTTP 307";
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const QString path = writeFile(QStringLiteral("a.jpg"), "bytes");
        server->handlePost(QStringLiteral("/upload"), [&](const RecordedRequest &) {
            FakeReply reply{status, body, "application/json", false};
            // The target lies on the same server, so a followed redirect would show as a second
            // request in the count below.
            if (status == 307)
                reply.location = (server->baseUrl() + QStringLiteral("elsewhere")).toUtf8();
            return reply;
        });
        HttpObjectStore store(uploadUrl());
        const ObjectUploadResult result =
            QCoro::waitFor(store.upload(path, QStringLiteral("u1_abc"), QStringLiteral("tok-1")));
        QVERIFY(!result.isSuccess());
        QCOMPARE(result.error, error);
        QCOMPARE(result.tokenRefused, status == 401); // the program asks for another token then
        QCOMPARE(server->requests().size(), 1);
        QVERIFY(!result.error.contains(QStringLiteral("tok-1")));
    }

    // A store that takes the form and never answers is given up after the stall time: a failure,
    // not a wait without end.
    void stalledUploadFails()
    {
        const QString path = writeFile(QStringLiteral("a.jpg"), "bytes");
        server->handlePost(QStringLiteral("/upload"), [](const RecordedRequest &) { return FakeReply::never(); });
        // The short stall time lets the test end far inside the 10000 ms limit checked at the end.
        HttpObjectStore store(uploadUrl(), 300);
        QElapsedTimer clock;
        clock.start();
        const ObjectUploadResult result =
            QCoro::waitFor(store.upload(path, QStringLiteral("u1_abc"), QStringLiteral("tok-1")));
        QVERIFY(!result.isSuccess());
        QVERIFY2(result.error.startsWith(QStringLiteral("no answer")), qPrintable(result.error));
        QVERIFY(clock.elapsed() < 10000);
    }

    // What never leaves the device: a missing or oversized file, an upload address that is not
    // http, a call without key or token.
    void refusedBeforeSending_data()
    {
        // Size -1 means the file is not written at all, and an empty address stands for the
        // working upload address. Each row therefore breaks one condition only.
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("missing file") << "missing.jpg" << qint64(-1) << "" << "u1_abc";
        // One byte above the limit, the smallest size that must be refused.
        QTest::newRow("over 10 MB") << "big.jpg" << HttpObjectStore::kMaxFileBytes + 1 << "" << "u1_abc";
        QTest::newRow("file address") << "a.jpg" << qint64(5) << "file:///tmp/upload" << "u1_abc";
        QTest::newRow("no key") << "a.jpg" << qint64(5) << "" << "";
    }
    void refusedBeforeSending()
    {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(QString, address);
        QFETCH(QString, key);
        const QString path = size < 0 ? env->path(file) : writeFile(file, QByteArray(size, 'x'));
        // The server would accept the upload, so a failure can only come from the checks made
        // before sending.
        server->handlePost(QStringLiteral("/upload"), [](const RecordedRequest &) { return keyAnswer("k"); });
        HttpObjectStore store(address.isEmpty() ? uploadUrl() : QUrl(address));
        const ObjectUploadResult result = QCoro::waitFor(store.upload(path, key, QStringLiteral("tok-1")));
        QVERIFY(!result.isSuccess());
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(server->requests().size(), 0);
    }

    // The whole upload: a token of the kind, a key of the user, the file to the store; the
    // token and the answers are never logged.
    void uploadsWithATokenOfTheKind()
    {
        const QString token = QStringLiteral("secret-upload-token-42");
        // The token travels in the member "v" of the reply envelope.
        server->reply(QStringLiteral("common/uploadtoken"),
                      FakeReply::envelope(QJsonObject{{QStringLiteral("v"), token}}));
        server->handlePost(QStringLiteral("/upload"), [](const RecordedRequest &r) {
            return keyAnswer(QString::fromUtf8(r.part(QStringLiteral("key"))->data));
        });
        // uploadFile takes no store as argument; it uses the one installed here, so this has to
        // come before the call.
        ObjectStore::setInstance(std::make_unique<HttpObjectStore>(uploadUrl()));
        const QString path = writeFile(QStringLiteral("cover.jpg"), QByteArray(4000, 'c'));
        const std::optional<QString> key =
            QCoro::waitFor(ObjectUpload::uploadFile(QStringLiteral("u1"), UploadFileKind::AvatarOrCover, path));
        QVERIFY(key);
        // A generated key is the user id, an underscore and 32 lower-case hex digits. The server
        // echoes the key it received, so the result can be compared with the form below.
        QVERIFY(QRegularExpression(QStringLiteral("^u1_[0-9a-f]{32}$")).match(*key).hasMatch());
        // value(0) gives an empty request if no token call was made, so the comparisons fail
        // instead of reading past the end of the list.
        const RecordedRequest tokenCall = server->requestsTo(QStringLiteral("common/uploadtoken")).value(0);
        QCOMPARE(tokenCall.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        QCOMPARE(tokenCall.formValue(QStringLiteral("dt")), QStringLiteral("2"));
        const RecordedRequest upload = server->last();
        QCOMPARE(upload.part(QStringLiteral("token"))->data, token.toUtf8());
        QCOMPARE(QString::fromUtf8(upload.part(QStringLiteral("key"))->data), *key);
        // Without this check the loop below would pass on an empty log and prove nothing.
        QVERIFY(!g_log.isEmpty());
        for (const QString &line : std::as_const(g_log))
            QVERIFY2(!line.contains(token), qPrintable(line));
        QVERIFY(g_log.contains(QStringLiteral("========= upload progress: 100 %")));
    }

    // A refused token ends the upload before the store is asked; a failed upload gives no key.
    void noKeyWithoutTokenOrStore_data()
    {
        QTest::addColumn<int>("tokenCode");
        QTest::addColumn<int>("storeStatus");
        QTest::addColumn<int>("uploads");
        // The store is set to answer 200 here, yet the expected count of 0 shows that it must not
        // be reached.
        QTest::newRow("token refused") << 500 << 200 << 0;
        QTest::newRow("upload refused") << 200 << 401 << 1;
    }
    void noKeyWithoutTokenOrStore()
    {
        QFETCH(int, tokenCode);
        QFETCH(int, storeStatus);
        QFETCH(int, uploads);
        // The envelope carries a token even when its code is a refusal, so the code has to decide
        // and not the presence of "v".
        server->reply(QStringLiteral("common/uploadtoken"),
                      FakeReply::envelope(QJsonObject{{QStringLiteral("v"), QStringLiteral("secret-t")}}, tokenCode,
                                          QStringLiteral("不行")));
        int posted = 0;
        server->handlePost(QStringLiteral("/upload"), [&](const RecordedRequest &) {
            ++posted;
            // The refusal repeats the token, so logging the store's answer would be caught by the
            // loop below.
            return FakeReply{storeStatus, QByteArray(R"({"error":"no: secret-t"})"), "application/json", false};
        });
        ObjectStore::setInstance(std::make_unique<HttpObjectStore>(uploadUrl()));
        const QString path = writeFile(QStringLiteral("cover.jpg"), "bytes");
        QVERIFY(!QCoro::waitFor(ObjectUpload::uploadFile(QStringLiteral("u1"), UploadFileKind::AvatarOrCover, path)));
        QCOMPARE(posted, uploads);
        for (const QString &line : std::as_const(g_log))
            QVERIFY2(!line.contains(QStringLiteral("secret-t")), qPrintable(line));
    }

    // Progress is logged at 0, 25, 50, 75 and 100 per cent, each step once.
    void progressSteps_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("step"); // -1: none
        QTest::newRow("start") << qint64(0) << qint64(100) << -1 << 0;
        // 10 per cent falls in step 0, which was already logged, so nothing is due.
        QTest::newRow("start again") << qint64(10) << qint64(100) << 0 << -1;
        QTest::newRow("a quarter") << qint64(26) << qint64(100) << 0 << 25;
        // 80 per cent after step 25 gives 75 at once; the skipped step 50 is not made up for.
        QTest::newRow("jump to three quarters") << qint64(80) << qint64(100) << 25 << 75;
        QTest::newRow("done") << qint64(100) << qint64(100) << 75 << 100;
        // With a total of 0 no percentage can be worked out, so there is no step.
        QTest::newRow("unknown total") << qint64(100) << qint64(0) << -1 << -1;
    }
    void progressSteps()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, total);
        QFETCH(int, last);
        QFETCH(int, step);
        const std::optional<int> got = ObjectUpload::progressStep(sent, total, last);
        QCOMPARE(got.value_or(-1), step);
    }
};

QTEST_GUILESS_MAIN(TstObjectUpload)
#include "tst_object_upload.moc"
