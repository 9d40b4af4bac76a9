/*
 * Picks the crash-report secret for the running platform on first request and remembers it. A
 * secret set by a test is looked at first and kept apart from the remembered one, so removing it
 * brings the build's secret back.
 */
#include "core/crash/app_center_configs.h"

#include "core/utils/test_reset.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"

namespace {
struct TokenState
{
    // Optional, so that an empty secret from the build still counts as read.
    std::optional<QString> cached;
    std::optional<QString> forTests;
};

TokenState &state()
{
    static TokenState s;
    return s;
}

QString platformToken()
{
    switch (DeviceInfo::instance().os()) {
    case OsKind::Android:
        return QString::fromUtf8(BuildSettings::crashReportSecretAndroid);
    case OsKind::IOS:
        return QString::fromUtf8(BuildSettings::crashReportSecretIos);
    case OsKind::Windows:
        return QString::fromUtf8(BuildSettings::crashReportSecretWindows);
    case OsKind::MacOS:
        return QString::fromUtf8(BuildSettings::crashReportSecretMacos);
    default:
        // Callers get this text, not an empty one, on a platform without a secret.
        return QStringLiteral("not-support");
    }
}
} // namespace

QString AppCenterConfigs::getApiToken()
{
    if (state().forTests)
        return *state().forTests;
    if (!state().cached)
        state().cached = platformToken();
    return *state().cached;
}

QString AppCenterConfigs::logAddress()
{
    return QString::fromUtf8(BuildSettings::crashReportLogUrl);
}

void AppCenterConfigs::setApiTokenForTests(std::optional<QString> token)
{
    state().forTests = std::move(token);
}

void AppCenterConfigs::resetForTests()
{
    // Drops the test secret and the remembered one together.
    state() = TokenState();
}

PN_REGISTER_TEST_RESET(AppCenterConfigs, [] { AppCenterConfigs::resetForTests(); })
