// The upload queue of bill images without widgets: at most six uploads at a time and each
// image started once, the cached upload token (its hour, its user, the second request), the
// compression into a temporary file that goes with the task, the picture in the image cache
// after success, the phone branch, and what is never logged.
#include "upload_fixture.h"

#include "core/bean/bill.h"
#include "core/network/image_cache.h"
#include "core/network/upload_token_cache.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"

#include "core/kv/kv.h"
#include "platform/credential_store.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QImageReader>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace {
QStringList g_log;
QtMessageHandler g_previous = nullptr;

void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_log << message;
    if (g_previous)
        g_previous(type, context, message);
}

QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

void enableDebug(QLoggingCategory *category)
{
    if (g_previousFilter)
        g_previousFilter(category);
    if (qstrcmp(category->categoryName(), "default") == 0)
        category->setEnabled(QtDebugMsg, true);
}

QList<int> statuses(const QList<FileItemPtr> &items)
{
    QList<int> out;
    for (const FileItemPtr &item : items)
        out << item->status;
    return out;
}

int countStatus(const QList<FileItemPtr> &items, int status)
{
    return int(std::count_if(items.begin(), items.end(), [status](const FileItemPtr &i) { return i->status == status; }));
}

QByteArray format(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).format();
}
} // namespace

class TstFileUploadProcessor : public QObject
{
    Q_OBJECT

    QList<FileItemPtr> pictures(QueueWorld &world, int count)
    {
        QList<FileItemPtr> items;
        for (int i = 0; i < count; ++i)
            items << FileItem::picked(world.picture(QStringLiteral("p%1.png").arg(i)));
        return items;
    }

private Q_SLOTS:
    void initTestCase() { g_previousFilter = QLoggingCategory::installFilter(enableDebug); }
    void init()
    {
        g_log.clear();
        g_previous = qInstallMessageHandler(recordLog);
    }
    void cleanup()
    {
        qInstallMessageHandler(g_previous);
        Clock::resetForTests();
    }

    // Eight images queued at once: six upload, two wait; each upload that ends starts the
    // next, in queue order; one token serves them all.
    void sixAtATime()
    {
        QueueWorld world;
        world.holdUploads = true;
        const QList<FileItemPtr> items = pictures(world, 8);
        QVERIFY(FileUploadProcessor::instance().addUploadFiles(items));
        QTRY_COMPARE(world.gates.size(), 6);
        QTest::qWait(50);
        QCOMPARE(world.gates.size(), 6);
        QCOMPARE(statuses(items), (QList<int>{2, 2, 2, 2, 2, 2, 1, 1}));
        QCOMPARE(world.tokenRequests(), 1);

        world.gates[2]->open();
        QTRY_COMPARE(world.gates.size(), 7);
        QCOMPARE(items[2]->status, int(FileItem::Done));
        QCOMPARE(items[2]->fileKey, world.gates[2]->key);
        QCOMPARE(statuses(items), (QList<int>{2, 2, 4, 2, 2, 2, 2, 1}));

        world.gates[0]->open(true);
        QTRY_COMPARE(world.gates.size(), 8);
        QCOMPARE(statuses(items), (QList<int>{3, 2, 4, 2, 2, 2, 2, 2}));
        for (int i = 1; i < 8; ++i) {
            if (!world.gates[i]->isOpen)
                world.gates[i]->open();
        }
        QTRY_COMPARE(countStatus(items, FileItem::Done), 7);
        QTRY_VERIFY(FileUploadProcessor::instance().queuedItems().isEmpty());
        // The hour-old token was fetched once and cached.
        QCOMPARE(world.tokenRequests(), 1);
        for (const auto &gate : std::as_const(world.gates))
            QCOMPARE(gate->token, UploadWorld::kToken);
    }

    // An image picked while the first is still being compressed gets its own task; the first
    // is never started twice, though the second pick runs a scheduling pass of its own.
    void pickDuringCompression()
    {
        QueueWorld world;
        FakeImageCompressor *compressor = world.fakeCompressor();
        compressor->hold = true;
        const FileItemPtr first = FileItem::picked(world.picture(QStringLiteral("a.png")));
        FileUploadProcessor::instance().addUploadFiles({first});
        QTRY_COMPARE(compressor->waiting(), 1);
        QCOMPARE(first->status, int(FileItem::Uploading));

        const FileItemPtr second = FileItem::picked(world.picture(QStringLiteral("b.png"), QSize(20, 20)));
        FileUploadProcessor::instance().addUploadFiles({second});
        QTRY_COMPARE(compressor->waiting(), 2);
        QTest::qWait(50);
        QCOMPARE(compressor->calls.size(), 2);

        compressor->release();
        QTRY_COMPARE(world.store->calls.size(), 2);
        QTRY_VERIFY(first->status == FileItem::Done && second->status == FileItem::Done);
        QTest::qWait(50);
        QCOMPARE(world.store->calls.size(), 2);
        const auto compressions = std::count_if(compressor->calls.begin(), compressor->calls.end(),
                                                [](const FakeImageCompressor::Call &c) { return c.kind == u"bytes"; });
        QCOMPARE(compressions, 2);
        QVERIFY(first->fileKey != second->fileKey);
        QCOMPARE(QImage::fromData(world.store->calls[0].bytes).size(), QSize(40, 30));
        QCOMPARE(QImage::fromData(world.store->calls[1].bytes).size(), QSize(20, 20));
    }

    // A token fetched up to an hour ago is used without a request; one a second older is
    // requested again and the new one is used.
    void tokenHour_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<int>("requests");
        QTest::newRow("3600 s") << qint64(3600) << 0;
        QTest::newRow("3601 s") << qint64(3601) << 1;
        QTest::newRow("just now") << qint64(0) << 0;
    }
    void tokenHour()
    {
        QFETCH(qint64, age);
        QFETCH(int, requests);
        QueueWorld world;
        const qint64 fetched = 1'750'000'000'000;
        Clock::setNowMs(fetched);
        QVERIFY(QCoro::waitFor(UploadTokenCache::store(QStringLiteral("u1"), QStringLiteral("cached-token"))));
        QCOMPARE(KV::getSysInt(UploadTokenCache::kTimeKey), std::optional<qint64>(fetched / 1000));
        Clock::setNowMs(fetched + age * 1000);
        const FileItemPtr item = FileItem::picked(world.picture(QStringLiteral("a.png")));
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE(item->status, int(FileItem::Done));
        QCOMPARE(world.tokenRequests(), requests);
        QCOMPARE(world.gates[0]->token, requests ? UploadWorld::kToken : QStringLiteral("cached-token"));
        if (requests) {
            const RecordedRequest call = world.server.requestsTo(QStringLiteral("common/uploadtoken")).value(0);
            QCOMPARE(call.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
            QCOMPARE(call.formValue(QStringLiteral("dt")), QStringLiteral("1"));
            // The new token replaces the old one, stamped now.
            QCOMPARE(KV::getSysInt(UploadTokenCache::kTimeKey), std::optional<qint64>(fetched / 1000 + age));
            QCOMPARE(QCoro::waitFor(UploadTokenCache::cached(QStringLiteral("u1"))),
                     std::optional<QString>(UploadWorld::kToken));
        }
    }

    // The store refuses the kept token (it carries so many bytes, or the server forgot it): the
    // upload is tried once more with a new token, which is kept from then on; a new token that
    // is refused too fails the picture without asking again.
    void aRefusedTokenIsReplacedOnce_data()
    {
        QTest::addColumn<bool>("newTokenRefused");
        QTest::newRow("the new token is taken") << false;
        QTest::newRow("the new token is refused too") << true;
    }
    void aRefusedTokenIsReplacedOnce()
    {
        QFETCH(bool, newTokenRefused);
        QueueWorld world;
        QVERIFY(QCoro::waitFor(UploadTokenCache::store(QStringLiteral("u1"), QStringLiteral("used-up-token"))));
        world.store->handler = [&](const FakeObjectStore::Call &call) -> QCoro::Task<ObjectUploadResult> {
            if (call.token == u"used-up-token" || newTokenRefused)
                co_return ObjectUploadResult::refusedToken(QStringLiteral("refused, HTTP 401"));
            co_return ObjectUploadResult::stored(call.key);
        };
        const FileItemPtr item = FileItem::picked(world.picture(QStringLiteral("a.png")));
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE(item->status, int(newTokenRefused ? FileItem::Failed : FileItem::Done));
        QCOMPARE(world.tokenRequests(), 1);
        QCOMPARE(world.store->calls.size(), 2);
        QCOMPARE(world.store->calls[0].token, QStringLiteral("used-up-token"));
        QCOMPARE(world.store->calls[1].token, UploadWorld::kToken);
        QCOMPARE(QCoro::waitFor(UploadTokenCache::cached(QStringLiteral("u1"))),
                 std::optional<QString>(UploadWorld::kToken));
    }

    // A token kept for another user, or none since a logout, is not used: a new one is
    // requested for the logged-in user.
    void tokenOfAnotherUser()
    {
        QueueWorld world;
        QVERIFY(QCoro::waitFor(UploadTokenCache::store(QStringLiteral("u2"), QStringLiteral("token-of-u2"))));
        QCOMPARE(QCoro::waitFor(UploadTokenCache::cached(QStringLiteral("u1"))), std::nullopt);
        const FileItemPtr item = FileItem::picked(world.picture(QStringLiteral("a.png")));
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE(item->status, int(FileItem::Done));
        QCOMPARE(world.tokenRequests(), 1);
        QCOMPARE(world.gates[0]->token, UploadWorld::kToken);
        QCOMPARE(KV::getSysString(UploadTokenCache::kUserKey), QStringLiteral("u1"));
    }

    // Logging out forgets the cached token: the settings keys and the protected entry go.
    void logoutForgetsTheToken()
    {
        QueueWorld world;
        QVERIFY(QCoro::waitFor(UploadTokenCache::store(QStringLiteral("u1"), QStringLiteral("cached-token"))));
        QVERIFY(world.env.credentials().contains(UploadTokenCache::kTokenKey));
        QSignalSpy done(&AccountManager::instance(), &AccountManager::logoutFinished);
        QVERIFY(AccountManager::instance().onLogout());
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(!world.env.credentials().contains(UploadTokenCache::kTokenKey));
        QVERIFY(!KV::containsSysKey(UploadTokenCache::kTimeKey));
        QVERIFY(!KV::containsSysKey(UploadTokenCache::kUserKey));
    }

    // Two refused token replies: exactly two requests, the toast, and the image keeps waiting
    // (nothing is uploaded) until a later pass; the server's refusal never reaches the cache.
    void tokenRefusedTwice()
    {
        QueueWorld world;
        world.serveToken(500);
        const FileItemPtr item = FileItem::picked(world.picture(QStringLiteral("a.png")));
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_VERIFY(world.env.toasts().texts().contains(QStringLiteral("Pennora: upload token error.")));
        QTest::qWait(50);
        QCOMPARE(world.tokenRequests(), 2);
        QCOMPARE(item->status, int(FileItem::Waiting));
        QCOMPARE(world.store->calls.size(), 0);
        QVERIFY(!KV::containsSysKey(UploadTokenCache::kTimeKey));

        // The next pick's pass takes the waiting image along.
        world.serveToken();
        const FileItemPtr next = FileItem::picked(world.picture(QStringLiteral("b.png")));
        FileUploadProcessor::instance().addUploadFiles({next});
        QTRY_VERIFY(item->status == FileItem::Done && next->status == FileItem::Done);
        QCOMPARE(world.tokenRequests(), 3);
    }

    // A first refusal is asked once more; the second answer stands.
    void secondTokenRequestStands()
    {
        QueueWorld world;
        int calls = 0;
        world.server.handle(QStringLiteral("common/uploadtoken"), [&calls](const RecordedRequest &) {
            return ++calls == 1 ? FakeReply::envelope(QJsonObject(), 500, QStringLiteral("忙"))
                                : FakeReply::envelope(QJsonObject{{QStringLiteral("v"), UploadWorld::kToken}});
        });
        const FileItemPtr item = FileItem::picked(world.picture(QStringLiteral("a.png")));
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE(item->status, int(FileItem::Done));
        QCOMPARE(calls, 2);
        QVERIFY(!world.env.toasts().texts().contains(QStringLiteral("Pennora: upload token error.")));
    }

    // The whole road on a desktop against the store's HTTP form: the key of u1, the token, and
    // a JPEG the picked PNG decodes to; the temporary file goes, the path is cleared, and the
    // picture is in the image cache under its full-size address. The token is never logged.
    void uploadsAJpegOfThePng()
    {
        QueueWorld world;
        world.server.handlePost(QStringLiteral("/upload"), [](const RecordedRequest &r) {
            return FakeReply::json(QJsonObject{{QStringLiteral("key"), QString::fromUtf8(r.part(QStringLiteral("key"))->data)}});
        });
        ObjectStore::setInstance(std::make_unique<HttpObjectStore>(QUrl(world.server.baseUrl() + QStringLiteral("upload"))));
        const QString png = world.picture(QStringLiteral("receipt.png"), QSize(64, 48), QColor(200, 40, 40));
        const FileItemPtr item = FileItem::picked(png);
        QSignalSpy cleaned(&FileUploadProcessor::instance(), &FileUploadProcessor::taskCleanedUp);
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE(cleaned.size(), 1);
        QCOMPARE(item->status, int(FileItem::Done));
        QVERIFY(QRegularExpression(QStringLiteral("^u1_[0-9a-f]{32}$")).match(item->fileKey).hasMatch());
        QVERIFY(item->path.isEmpty());
        QVERIFY(QFile::exists(png)); // the picked file itself stays
        QCOMPARE(world.temporaryFiles(), QStringList());

        RecordedRequest upload;
        for (const RecordedRequest &r : world.server.requests()) {
            if (r.path == u"/upload")
                upload = r;
        }
        QVERIFY(upload.part(QStringLiteral("file")));
        QCOMPARE(QString::fromUtf8(upload.part(QStringLiteral("key"))->data), item->fileKey);
        QCOMPARE(upload.part(QStringLiteral("token"))->data, UploadWorld::kToken.toUtf8());
        const QByteArray sent = upload.part(QStringLiteral("file"))->data;
        QCOMPARE(format(sent), QByteArray("jpeg"));
        QVERIFY(upload.part(QStringLiteral("file"))->fileName.endsWith(QStringLiteral("_pntmp.jpg")));
        const QImage decoded = QImage::fromData(sent);
        QCOMPARE(decoded.size(), QSize(64, 48));
        const QColor middle = decoded.pixelColor(32, 24);
        QVERIFY(qAbs(middle.red() - 200) < 8 && qAbs(middle.green() - 40) < 8 && qAbs(middle.blue() - 40) < 8);

        QCOMPARE(ImageCache::instance().lookup(Bill::getImageUrls(item->fileKey, false)), std::optional<QByteArray>(sent));
        // Rows ask for the thumbnail address: a small JPEG is there too.
        const std::optional<QByteArray> thumbnail = ImageCache::instance().lookup(Bill::getImageUrls(item->fileKey, true));
        QVERIFY(thumbnail);
        QCOMPARE(format(*thumbnail), QByteArray("jpeg"));
        for (const QString &line : std::as_const(g_log))
            QVERIFY2(!line.contains(UploadWorld::kToken), qPrintable(line));
        for (const QString &toast : world.env.toasts().texts())
            QVERIFY(!toast.contains(UploadWorld::kToken));
    }

    // The temporary file lies in the program's cache folder, named "…_pntmp.jpg", while its
    // task runs, and goes when the task ends, also after a failed upload; a failed image
    // keeps no path and no key.
    void temporaryFileGoesWithTheTask_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("stored") << false;
        QTest::newRow("refused") << true;
    }
    void temporaryFileGoesWithTheTask()
    {
        QFETCH(bool, fail);
        QueueWorld world;
        world.holdUploads = true;
        const FileItemPtr item = FileItem::picked(world.picture(QStringLiteral("a.png")));
        QSignalSpy cleaned(&FileUploadProcessor::instance(), &FileUploadProcessor::taskCleanedUp);
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE(world.gates.size(), 1);
        const QStringList during = world.temporaryFiles();
        QCOMPARE(during.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\w+_pntmp\\.jpg$")).match(during[0]).hasMatch());
        QCOMPARE(QFileInfo(item->path).absolutePath(), QDir(ImageFileProcess::tempFolder()).absolutePath());
        QVERIFY(QFileInfo(item->path).absolutePath().startsWith(QDir(world.env.cacheDir()).absolutePath()));

        world.gates[0]->open(fail);
        QTRY_COMPARE(cleaned.size(), 1);
        QCOMPARE(item->status, fail ? int(FileItem::Failed) : int(FileItem::Done));
        QCOMPARE(world.temporaryFiles(), QStringList());
        QVERIFY(item->path.isEmpty());
        QCOMPARE(item->fileKey.isEmpty(), fail);
    }

    // An upload that stalls fails after the stall time: status 3, no temporary file.
    void stalledUploadFails()
    {
        QueueWorld world;
        world.server.handlePost(QStringLiteral("/upload"), [](const RecordedRequest &) { return FakeReply::never(); });
        ObjectStore::setInstance(
            std::make_unique<HttpObjectStore>(QUrl(world.server.baseUrl() + QStringLiteral("upload")), 300));
        const FileItemPtr item = FileItem::picked(world.picture(QStringLiteral("a.png")));
        QSignalSpy cleaned(&FileUploadProcessor::instance(), &FileUploadProcessor::taskCleanedUp);
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE_WITH_TIMEOUT(cleaned.size(), 1, 10000);
        QCOMPARE(item->status, int(FileItem::Failed));
        QVERIFY(item->fileKey.isEmpty());
        QCOMPARE(world.temporaryFiles(), QStringList());
    }

    // Listeners hear every report in registration order; one registered twice or removed
    // hears nothing more; a listener that removes itself during a report does not disturb the
    // others.
    void statusListeners()
    {
        QueueWorld world;
        QStringList heard;
        int a = 0, b = 0, c = 0;
        FileUploadProcessor &queue = FileUploadProcessor::instance();
        queue.addCallback(&a, [&](const FileItemPtr &item) { heard << QStringLiteral("a%1").arg(item->status); });
        queue.addCallback(&a, [&](const FileItemPtr &) { heard << QStringLiteral("again"); });
        queue.addCallback(&b, [&](const FileItemPtr &item) {
            heard << QStringLiteral("b%1").arg(item->status);
            queue.removeCallback(&b);
        });
        queue.addCallback(&c, [&](const FileItemPtr &item) { heard << QStringLiteral("c%1").arg(item->status); });
        queue.addCallback(&c, {});
        QCOMPARE(queue.callbackCount(), 3);
        const FileItemPtr item = FileItem::picked(world.picture(QStringLiteral("a.png")));
        queue.addUploadFiles({item});
        QTRY_COMPARE(item->status, int(FileItem::Done));
        // The store's progress report, then the end.
        QCOMPARE(heard, (QStringList{"a2", "b2", "c2", "a4", "c4"}));
        queue.removeCallback(&a);
        queue.removeCallback(&c);
        QCOMPARE(queue.callbackCount(), 0);
        QVERIFY(!queue.addUploadFiles({}));
    }

    // Phones and tablets: the system's compressor at quality 70 with 1080 × 1920 (WebP on
    // Android, JPEG on iOS), and after success a thumbnail (quality 60, 240 × 240) under the
    // thumbnail address beside the full picture.
    void phoneBranch_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<int>("format");
        QTest::newRow("android") << int(OsKind::Android) << int(CompressFormat::WebP);
        QTest::newRow("ios") << int(OsKind::IOS) << int(CompressFormat::Jpeg);
    }
    void phoneBranch()
    {
        QFETCH(int, os);
        QFETCH(int, format);
        QueueWorld world;
        auto device = std::make_unique<FakeDeviceInfo>();
        device->osKind = OsKind(os);
        DeviceInfo::setInstance(std::move(device));
        FakeImageCompressor *compressor = world.fakeCompressor();
        const FileItemPtr item = FileItem::picked(world.picture(QStringLiteral("a.png"), QSize(3000, 2400)));
        QSignalSpy cleaned(&FileUploadProcessor::instance(), &FileUploadProcessor::taskCleanedUp);
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE(cleaned.size(), 1);
        DeviceInfo::setInstance(nullptr);
        QCOMPARE(compressor->calls.size(), 2);
        const FakeImageCompressor::Call first = compressor->calls[0];
        QCOMPARE(first.kind, QStringLiteral("file"));
        QCOMPARE(first.quality, 70);
        QCOMPARE(first.minWidth, 1080);
        QCOMPARE(first.minHeight, 1920);
        QCOMPARE(int(first.format), format);
        const FakeImageCompressor::Call thumb = compressor->calls[1];
        QCOMPARE(thumb.quality, 60);
        QCOMPARE(thumb.minWidth, 240);
        QCOMPARE(thumb.minHeight, 240);
        QVERIFY(thumb.path.endsWith(QStringLiteral("_pntmp.jpg")));
        // 3000 × 2400 scaled by the smaller ratio to 1080 × 1920 (2400 / 1920 = 1.25).
        QCOMPARE(QImage::fromData(world.store->calls[0].bytes).size(), QSize(2400, 1920));
        QVERIFY(ImageCache::instance().lookup(Bill::getImageUrls(item->fileKey, true)));
        QVERIFY(ImageCache::instance().lookup(Bill::getImageUrls(item->fileKey, false)));
    }

    // Compression that gives nothing uploads the picked file itself, which is never deleted.
    void failedCompressionUploadsThePickedFile()
    {
        QueueWorld world;
        FakeImageCompressor *compressor = world.fakeCompressor();
        compressor->failNext = 1;
        const QString png = world.picture(QStringLiteral("a.png"));
        const FileItemPtr item = FileItem::picked(png);
        QSignalSpy cleaned(&FileUploadProcessor::instance(), &FileUploadProcessor::taskCleanedUp);
        FileUploadProcessor::instance().addUploadFiles({item});
        QTRY_COMPARE(cleaned.size(), 1);
        QCOMPARE(world.store->calls[0].filePath, png);
        QCOMPARE(format(world.store->calls[0].bytes), QByteArray("png"));
        QVERIFY(QFile::exists(png));
        QCOMPARE(item->status, int(FileItem::Done));
    }

    // The desktop's re-encoding: PNG and JPEG become JPEG of the same size, transparency on
    // white; bytes that are no picture pass unchanged; no bytes give none. The phone scale keeps
    // both sides at least the minimum.
    void compressor()
    {
        QImage clear(10, 8, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(clear.save(&buffer, "PNG"));
        const std::optional<QByteArray> jpeg = ImageCompressor::reencodeJpeg(png, 80);
        QVERIFY(jpeg);
        QCOMPARE(format(*jpeg), QByteArray("jpeg"));
        const QImage back = QImage::fromData(*jpeg);
        QCOMPARE(back.size(), QSize(10, 8));
        QVERIFY(back.pixelColor(5, 4).lightness() > 240);
        QCOMPARE(ImageCompressor::reencodeJpeg("not a picture", 80), std::optional<QByteArray>("not a picture"));
        QCOMPARE(ImageCompressor::reencodeJpeg(QByteArray(), 80), std::nullopt);
        QCOMPARE(ImageCompressor::scaledSize(QSize(3000, 2400), 1080, 1920), QSize(2400, 1920));
        QCOMPARE(ImageCompressor::scaledSize(QSize(800, 600), 1080, 1920), QSize(800, 600));
        QCOMPARE(ImageCompressor::scaledSize(QSize(4000, 3000), 240, 240), QSize(320, 240));
    }
};

QTEST_MAIN(TstFileUploadProcessor)
#include "tst_file_upload_processor.moc"
