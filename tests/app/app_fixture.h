#pragma once

#include "test_env.h"

#include "core/config/configs.h"
#include "core/i18n/message_catalogue.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "platform/gui/app_lifecycle.h"
#include "platform/gui/system_appearance.h"

#include <memory>

// One test's world for the application shell: the test environment with the Chinese texts, a
// fixed system look, an application state the test sets, and a server address where nobody
// listens.
struct AppFixture
{
    AppFixture()
    {
        MessageCatalogue::load(QStringLiteral("zh"));
        SystemAppearance::setInstance(std::make_unique<FixedSystemAppearance>());
        auto state = std::make_unique<ManualAppLifecycle>();
        lifecycle = state.get();
        AppLifecycle::setInstance(std::move(state));
        Configs::updateAPIHost(QStringLiteral("http://127.0.0.1:9/"));
    }
    ~AppFixture()
    {
        AppLifecycle::setInstance(nullptr);
        SystemAppearance::setInstance(nullptr);
    }

    // Marks the home page's refreshes of the API host and the client configuration as done
    // just now for the user (nobody: the bare keys), so a test that runs past the first second
    // of the home page sends nothing.
    static void quietStartDuties(const QString &uid = QString())
    {
        const QDate today = Clock::now().date();
        for (const QString &key : {ThrottleKeys::refreshApiHost, ThrottleKeys::refreshClientConfigs,
                                   ThrottleKeys::mainBillRefresh(-1, today.year(), today.month())})
            KV::saveSysInt(uid.isEmpty() ? key : uid + u'_' + key, Clock::nowMs());
    }

    TestEnv env;
    ManualAppLifecycle *lifecycle = nullptr;
};
