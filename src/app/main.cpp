#include "app/app_startup.h"
#include "app/main_app.h"
#include "app/pn_application.h"
#include "core/kv/kv.h"

#include <QCoroTask>

int main(int argc, char *argv[])
{
    PNApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pennora"));
    QApplication::setApplicationName(QStringLiteral("Pennora"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    std::unique_ptr<MainApp> shell;
    // The start waits for the keyring at one step; the event loop runs meanwhile.
    auto start = [&shell]() -> QCoro::Task<void> { shell = co_await startApp(); };
    start();

    const int rc = QApplication::exec();
    shell.reset();
    KV::close();
    return rc;
}
