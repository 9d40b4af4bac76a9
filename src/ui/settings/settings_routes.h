#pragma once

#include <QWidget>

#include <functional>

// The pages the settings page's data rows open that live on higher layers: registered by the
// start of the program. A row whose page is not registered says so in a toast.
namespace SettingsRoutes {
using PageFactory = std::function<QWidget *()>;
void setImportPage(PageFactory factory);
void setExportPage(PageFactory factory);
// The registered factories; empty when none is.
PageFactory importPage();
PageFactory exportPage();
} // namespace SettingsRoutes
