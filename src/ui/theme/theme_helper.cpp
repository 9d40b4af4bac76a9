/*
 * Maps the stored theme id to a pair of looks and holds the notifier through which the running
 * program learns of a new id. Storing an id does not touch the notifier, so a caller has to update
 * both.
 */
#include "ui/theme/theme_helper.h"

#include "core/kv/kv.h"
#include "core/utils/test_reset.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_builder.h"

#include <memory>

namespace {
// Held by pointer so that the test reset below can destroy it; the next themeProvider() call then
// reads the setting again. References and connections to the old notifier end with it.
std::unique_ptr<StringValueNotifier> &providerInstance()
{
    static std::unique_ptr<StringValueNotifier> provider;
    return provider;
}
} // namespace

QString ThemeHelper::getThemeId()
{
    const QString id = KV::getSysString(QString::fromLatin1(kSettingKey));
    return id.isEmpty() ? QString() : id;
}

void ThemeHelper::setTheme(const QString &id)
{
    KV::saveSysString(QString::fromLatin1(kSettingKey), id.isEmpty() ? QString() : id);
}

Pair<ThemeData, ThemeData> ThemeHelper::getTheme(const QString &id)
{
    if (id == QLatin1String(kDarkId)) {
        const ThemeData dark = AppTheme::build(true);
        // Equal halves make the system's mode irrelevant for a fixed id.
        return {dark, dark};
    }
    if (id == QLatin1String(kLightId)) {
        const ThemeData light = AppTheme::build(false);
        return {light, light};
    }
    return {AppTheme::build(false), AppTheme::build(true)};
}

StringValueNotifier &themeProvider()
{
    auto &provider = providerInstance();
    if (!provider)
        provider = std::make_unique<StringValueNotifier>(ThemeHelper::getThemeId());
    return *provider;
}

PN_REGISTER_TEST_RESET(ThemeProvider, [] { providerInstance().reset(); })
