#include "test_env.h"

#include "checked_build.h"
#include "test_keys.h"

#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/kv/kv.h"
#include "core/network/http_client.h"
#include "core/network/image_cache.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/test_reset.h"
#include "platform/biometrics.h"
#include "platform/credential_store.h"
#include "platform/device_info.h"
#include "platform/haptics.h"
#include "platform/host_channel.h"
#include "platform/social_login.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThreadPool>

QStringList RecordingToastSink::texts() const
{
    QStringList out;
    for (const auto &t : m_toasts)
        out << t.text;
    return out;
}

namespace {
// Drops the network's own posted events while the test's world ends: an error of a
// connection that the test's server closed, posted before the call was aborted, must not reach
// the reply that the abort has finished already.
class NetworkEventsDropped : public QObject
{
public:
    NetworkEventsDropped() { QCoreApplication::instance()->installEventFilter(this); }
    ~NetworkEventsDropped() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // Their deletion is let through, or they would outlive the world.
        if (event->type() == QEvent::DeferredDelete)
            return false;
        if (receiver->inherits("QNetworkReply") || receiver->inherits("QNetworkAccessManager"))
            return true;
        const QLatin1StringView name(receiver->metaObject()->className());
        return name.startsWith(QLatin1StringView("QNetwork")) || name.startsWith(QLatin1StringView("QHttp"));
    }
};

// Ends what still runs for the test's world before the world goes. Work on the reading threads
// and on the global pool (a sync run packing its batch, a statistics or book list read) comes
// back through this thread's posted events, and the run that waits for it goes on from there,
// often to a call of the server: that work is let end and its results delivered, so that the
// calls started from them are among those aborted, and the runs end instead of waiting for ever.
// The calls under way are aborted first and the network's own events are dropped meanwhile.
// A few rounds, for a result that leads to a call whose end leads to another.
void endAllPendingWork()
{
    constexpr int kRounds = 3;
    const int poolWaitMs = CheckedBuild::waitMs(30000);
    HttpClient::abortEvery();
    ImageCache::abortPending();
    for (int round = 0; round < kRounds; ++round) {
        QThreadPool::globalInstance()->waitForDone(poolWaitMs);
        if (QCoreApplication::instance()) {
            DBProvider::readerPool()->waitForDone(poolWaitMs);
            const NetworkEventsDropped dropped;
            QCoreApplication::sendPostedEvents();
        }
        HttpClient::abortEvery();
        ImageCache::abortPending();
    }
}
} // namespace

TestEnv::TestEnv()
{
    QStandardPaths::setTestModeEnabled(true);
    TestReset::resetAll();
    Clock::resetForTests();
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("cache"));
    QDir(m_dir.path()).mkpath(QStringLiteral("export"));
    AppPaths::setDataDir(dataDir());
    AppPaths::setCacheDir(cacheDir());
    AppPaths::setExportDir(exportDir());
    KV::initWithFile(settingsPath());
    TestKeys::installLocalServerKeyFile();
    auto store = std::make_unique<MemoryCredentialStore>();
    m_credentials = store.get();
    CredentialStore::setInstance(std::move(store));
    Toasts::setSink(&m_toasts);
    DeviceInfo::setInstance(nullptr);
    HostChannel::setInstance(nullptr);
    Biometrics::setInstance(nullptr);
    Haptics::setInstance(nullptr);
    SocialLogin::setInstance(nullptr);
}

TestEnv::~TestEnv()
{
    // Reads, packing, calls and image loads still under way end before the world they run in
    // goes, so no coroutine outlives the test.
    endAllPendingWork();
    TestReset::resetAll();
    Toasts::setSink(nullptr);
    CredentialStore::setInstance(nullptr);
    DeviceInfo::setInstance(nullptr);
    HostChannel::setInstance(nullptr);
    Biometrics::setInstance(nullptr);
    Haptics::setInstance(nullptr);
    KV::close();
    AppPaths::resetForTests();
    Clock::resetForTests();
    // The network managers of the shared clients reset above go with deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestEnv::endPendingWork()
{
    endAllPendingWork();
}

QString TestEnv::settingsPath() const
{
    return m_dir.filePath(QStringLiteral("settings.ini"));
}

QString TestEnv::dataDir() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

QString TestEnv::exportDir() const
{
    return m_dir.filePath(QStringLiteral("export"));
}

QString TestEnv::cacheDir() const
{
    return m_dir.filePath(QStringLiteral("cache"));
}

MemoryCredentialStore &TestEnv::credentials()
{
    return *m_credentials;
}

void TestEnv::reopenSettings()
{
    KV::close();
    KV::initWithFile(settingsPath());
    TestKeys::installLocalServerKeyFile();
}
