#include "app/app_window.h"
#include "core/kv/kv.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/toast_overlay.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pennora"));
    QApplication::setApplicationName(QStringLiteral("Pennora"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    KV::init();
    ThemeManager theme;

    AppWindow window;
    Toasts::setSink(window.toastOverlay());
    window.show();
    const int rc = QApplication::exec();
    KV::close();
    return rc;
}
