#include "app/app_window.h"
#include "core/kv/kv.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pennora"));
    QApplication::setApplicationName(QStringLiteral("Pennora"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    KV::init();

    AppWindow window;
    window.show();
    const int rc = QApplication::exec();
    KV::close();
    return rc;
}
