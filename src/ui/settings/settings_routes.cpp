/*
 * Holds the import and the export page factory in two slots that the setters overwrite and the
 * getters copy out, so the latest registration counts.
 */
#include "ui/settings/settings_routes.h"

namespace {
SettingsRoutes::PageFactory &importSlot()
{
    // Made on first use, so registering does not depend on start-up order.
    static SettingsRoutes::PageFactory factory;
    return factory;
}

SettingsRoutes::PageFactory &exportSlot()
{
    static SettingsRoutes::PageFactory factory;
    return factory;
}
} // namespace

void SettingsRoutes::setImportPage(PageFactory factory)
{
    importSlot() = std::move(factory);
}

void SettingsRoutes::setExportPage(PageFactory factory)
{
    exportSlot() = std::move(factory);
}

SettingsRoutes::PageFactory SettingsRoutes::importPage()
{
    return importSlot();
}

SettingsRoutes::PageFactory SettingsRoutes::exportPage()
{
    return exportSlot();
}
