#include "app/app_startup.h"
#include "app/app_window.h"
#include "app/command_line.h"
#include "app/first_frame_probe.h"
#include "app/log_rules.h"
#include "app/main_app.h"
#include "app/pn_application.h"
#include "app/scripted_login.h"
#include "app/single_instance.h"
#include "core/kv/kv.h"
#include "core/utils/app_paths.h"
#include "pennora/build_settings.h"

#include <QCoroTask>
#include <QDebug>
#include <QIcon>

#include <cstdio>
#include <memory>
#include <utility>

namespace {
void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Pennora"));
    QCoreApplication::setApplicationName(QStringLiteral("Pennora"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(BuildSettings::appVersion));
}
} // namespace

// Environment of a run outside the usual folders (benchmarks, portable runs):
//   PENNORA_DATA_DIR       the folder of the database
//   PENNORA_SETTINGS_FILE  an INI file used as the settings store
// The options are those of CommandLine (--help lists them). The program runs once per data
// folder: a second start brings the running one's window forward and quits.
int main(int argc, char *argv[])
{
    CommandLine commandLine;
    if (CommandLine::asksForTextOnly(argc, argv)) {
        // Printed without a window, so also where there is no display.
        QCoreApplication app(argc, argv);
        nameApplication();
        QCoreApplication::setApplicationName(QStringLiteral("pennora"));
        commandLine.process(app); // prints the text and ends the process
        return 0;
    }

    // The password of --login is taken out of the environment at once: nothing this run
    // starts inherits it.
    QString loginPassword = qEnvironmentVariable(CommandLine::kLoginPasswordVariable);
    qunsetenv(CommandLine::kLoginPasswordVariable);

    PNApplication app(argc, argv);
    nameApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("app.pennora.Pennora"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/app/pennora.svg")));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const CommandLineRequest request = commandLine.process(app);
    LogRules::apply(request.verbose);
    if (!request.loginAccount.isEmpty() && loginPassword.isEmpty()) {
        std::fprintf(stderr, "pennora: --login needs the password in the environment variable %s\n",
                     CommandLine::kLoginPasswordVariable);
        return 2;
    }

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
    const auto watchFirstFrame = [&probe] {
        probe = std::make_unique<FirstFrameProbe>([] { QCoreApplication::quit(); });
    };
    // Without a login to wait for, the very first frame counts.
    if (request.quitAfterFirstFrame && request.loginAccount.isEmpty())
        watchFirstFrame();

    std::unique_ptr<MainApp> shell;
    // The start waits for the keyring at one step; the event loop runs meanwhile.
    auto start = [&]() -> QCoro::Task<void> {
        shell = co_await startApp(std::move(options));
        if (request.loginAccount.isEmpty())
            co_return;
        const QString failure = co_await scriptedLogin(request.loginAccount, std::exchange(loginPassword, QString()));
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "pennora: no login as %s: %s\n", qPrintable(request.loginAccount),
                         qPrintable(failure));
            if (request.quitAfterFirstFrame)
                QCoreApplication::exit(1);
            co_return;
        }
        std::printf("pennora: logged in as %s\n", qPrintable(request.loginAccount));
        std::fflush(stdout);
        if (request.quitAfterFirstFrame)
            watchFirstFrame();
    };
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
