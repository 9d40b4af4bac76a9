#include "app/app_startup.h"
#include "app/app_window.h"
#include "app/first_frame_probe.h"
#include "app/main_app.h"
#include "app/pn_application.h"
#include "app/single_instance.h"
#include "core/kv/kv.h"
#include "core/utils/app_paths.h"

#include <QCoroTask>
#include <QDebug>

#include <memory>

// Environment of a run outside the usual folders (benchmarks, portable runs):
//   PENNORA_DATA_DIR       the folder of the database
//   PENNORA_SETTINGS_FILE  an INI file used as the settings store
// Option --quit-after-first-frame ends the program once the home page has first been painted.
// The program runs once per data folder: a second start brings the running one's window
// forward and quits.
int main(int argc, char *argv[])
{
    PNApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pennora"));
    QApplication::setApplicationName(QStringLiteral("Pennora"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    StartupOptions options;
    if (const QString dataDir = qEnvironmentVariable("PENNORA_DATA_DIR"); !dataDir.isEmpty())
        AppPaths::setDataDir(dataDir);
    if (const QString settings = qEnvironmentVariable("PENNORA_SETTINGS_FILE"); !settings.isEmpty())
        options.openSettings = [settings] { KV::initWithFile(settings); };

    SingleInstance instance(AppPaths::dataDir());
    if (!instance.claim()) {
        qInfo().noquote() << "=========another run holds" << AppPaths::dataDir() << "- bringing it forward";
        instance.handOver();
        return 0;
    }
    std::unique_ptr<FirstFrameProbe> probe;
    if (QCoreApplication::arguments().contains(QStringLiteral("--quit-after-first-frame")))
        probe = std::make_unique<FirstFrameProbe>([] { QCoreApplication::quit(); });

    std::unique_ptr<MainApp> shell;
    // The start waits for the keyring at one step; the event loop runs meanwhile.
    auto start = [&shell, &options]() -> QCoro::Task<void> { shell = co_await startApp(std::move(options)); };
    start();
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&shell] {
        qInfo().noquote() << "=========a later start asked for this window";
        if (shell)
            bringToFront(shell->window());
    });

    const int rc = QApplication::exec();
    probe.reset();
    shell.reset();
    KV::close();
    return rc;
}
