#pragma once

#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/config/configs.h"
#include "core/mvp/notifier.h"
#include "platform/gui/image_compressor.h"
#include "platform/object_store.h"
#include "ui/common/upload/file_upload_processor.h"

#include <QCoroSignal>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QTest>

#include <memory>

// A held upload of the fake store: it ends when the test opens it, as stored or as failed.
struct UploadGate
{
    QString key;
    QString token;
    QByteArray bytes;
    bool isOpen = false;
    bool fail = false;
    ChangeNotifier opened;
    void open(bool failed = false)
    {
        fail = failed;
        isOpen = true;
        opened.notifyListeners();
    }
};

// The upload world, in a test's environment: a fake server as the API host answering common/uploadtoken, the user "u1"
// logged in, a fake object store whose uploads the test holds and opens one by one (or lets
// through at once), and the desktop's compressor (or a fake one).
struct UploadWorld
{
    static inline const QString kToken = QStringLiteral("upload-secret-7f3a");

    explicit UploadWorld(TestEnv &testEnv, bool login = true) : env(testEnv)
    {
        QVERIFY(server.start());
        QVERIFY(Configs::updateAPIHost(server.baseUrl()));
        serveToken();
        if (login) {
            User user;
            user.id = QStringLiteral("u1");
            user.name = QStringLiteral("Ann");
            QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        }
        auto fake = std::make_unique<FakeObjectStore>();
        store = fake.get();
        store->handler = [this](const FakeObjectStore::Call &call) -> QCoro::Task<ObjectUploadResult> {
            auto gate = std::make_shared<UploadGate>();
            gate->key = call.key;
            gate->token = call.token;
            gate->bytes = call.bytes;
            gates.append(gate);
            if (!holdUploads)
                gate->isOpen = true;
            if (!gate->isOpen)
                co_await qCoro(&gate->opened, &ChangeNotifier::changed);
            if (gate->fail)
                co_return ObjectUploadResult::failed(QStringLiteral("refused"));
            co_return ObjectUploadResult::stored(gate->key);
        };
        ObjectStore::setInstance(std::move(fake));
    }
    ~UploadWorld()
    {
        // Let every held upload end, so no task outlives the test's world.
        holdUploads = false;
        for (const auto &gate : std::as_const(gates)) {
            if (!gate->isOpen)
                gate->open(true);
        }
        QTest::qWait(0);
        FileUploadProcessor::resetForTests();
        ObjectStore::setInstance(nullptr);
        ImageCompressor::setInstance(nullptr);
    }

    void serveToken(int ec = 200, const QString &token = kToken)
    {
        server.reply(QStringLiteral("common/uploadtoken"),
                     FakeReply::envelope(QJsonObject{{QStringLiteral("v"), token}}, ec,
                                         ec == 200 ? QString() : QStringLiteral("暂不能上传")));
    }
    int tokenRequests() const { return server.count(QStringLiteral("common/uploadtoken")); }
    FakeImageCompressor *fakeCompressor()
    {
        auto fake = std::make_unique<FakeImageCompressor>();
        FakeImageCompressor *raw = fake.get();
        ImageCompressor::setInstance(std::move(fake));
        return raw;
    }
    // A PNG picture of the size in one colour.
    QString picture(const QString &name, QSize size = QSize(40, 30), QColor color = QColor(30, 120, 200))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = env.path(name);
        return image.save(path, "PNG") ? path : QString();
    }
    // The temporary files of uploads left in the cache folder.
    QStringList temporaryFiles() const
    {
        return QDir(ImageFileProcess::tempFolder()).entryList(QDir::Files);
    }

    TestEnv &env;
    FakeServer server;
    FakeObjectStore *store = nullptr;
    QList<std::shared_ptr<UploadGate>> gates;
    bool holdUploads = false;
};

// The upload world with an environment of its own, for tests without a window.
struct UploadEnv
{
    TestEnv ownEnv;
};
struct QueueWorld : UploadEnv, UploadWorld
{
    explicit QueueWorld(bool login = true) : UploadWorld(ownEnv, login) {}
};
