#include "test_env.h"

#include "test_keys.h"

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

QStringList RecordingToastSink::texts() const
{
    QStringList out;
    for (const auto &t : m_toasts)
        out << t.text;
    return out;
}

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
    // Calls and image loads still waiting for the network end before the world they run in
    // goes, so no coroutine outlives the test.
    HttpClient::abortShared();
    ImageCache::abortPending();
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
