// pennora-local-server: the Pennora API on this machine, for trials and end-to-end tests.

#include "base/local_key.h"
#include "base/server_log.h"
#include "base/store_target.h"
#include "core/utils/private_files.h"
#include "demo/demo_seed.h"
#include "http/listen_setup.h"
#include "http/local_server.h"
#include "pennora/build_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Both ends stay -1 until quitOnSignals makes the pair: the handler writes to the first end and
// the event loop watches the second. It is a global because a signal handler is given nothing but
// the signal's number.
int signalPipe[2] = {-1, -1};

// Runs at whatever point the signal interrupts, so it may call only async-signal-safe functions.
// write() is one and QCoreApplication::quit() is not, so the handler sends a byte and leaves the
// quitting to the notifier in the event loop.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

// Every connection takes a file descriptor: the process may open as many as the system lets
// it (the server keeps its connections below that, so accepting never fails for want of one).
void raiseDescriptorLimit()
{
    rlimit files{};
    // Nothing to do when the limit can't be read or the soft limit has already reached the hard
    // one. A process without privileges may raise its soft limit up to the hard one but not past
    // it: with 1024 and 4096, the soft limit becomes 4096.
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max)
        return;
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
}

// SIGINT and SIGTERM end the event loop, so the database and the log close in order.
void quitOnSignals(QCoreApplication &app)
{
    // Without the pair no handler is installed, so both signals keep their default action and end
    // the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    // The handlers come last, because the pair and its notifier must exist before a signal writes
    // to them.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pennora-local-server"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(BuildSettings::appVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Pennora API, on this machine or over TLS for a household."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default %1).").arg(PENNORA_SERVER_DEFAULT_PORT),
        QStringLiteral("port"), QString::number(PENNORA_SERVER_DEFAULT_PORT));
    // GenericDataLocation doesn't include the application's name, so the server's own folder is
    // added by hand.
    const QString defaultDataDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/pennora-local-server");
    const QCommandLineOption dataDirOption(
        QStringLiteral("data-dir"),
        QStringLiteral("Folder of the database and the log (default %1).").arg(defaultDataDir),
        QStringLiteral("folder"), defaultDataDir);
    const QCommandLineOption demoOption(
        QStringLiteral("demo"),
        QStringLiteral("Store a demo user with a year of bills, once, and print how to log in."));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"),
        QStringLiteral("Also print each request and the other information lines (always in the log file); by "
                       "default only warnings and errors are printed."));
    const QCommandLineOption resendOption(
        QStringLiteral("code-resend-seconds"),
        QStringLiteral("Seconds an address waits for its next verification code (default 60)."),
        QStringLiteral("seconds"), QStringLiteral("60"));
    const QCommandLineOption keyFileOption(
        QStringLiteral("key-file"),
        QStringLiteral("File of the secret that proves to the program that this server runs as its user, made at "
                       "the first start (default %1).")
            .arg(LocalKey::defaultFile()),
        QStringLiteral("file"), LocalKey::defaultFile());
    const QCommandLineOption timeoutOption(
        QStringLiteral("request-timeout"),
        QStringLiteral("Seconds a request may take to arrive whole; slower connections are closed (default 30)."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Address and port to listen on, such as [::]:8443 (every address, IPv4 and IPv6), "
                       "0.0.0.0:8443 (every IPv4 address) or 192.168.1.20:8443 (default 127.0.0.1:%1). Any "
                       "address other than loopback needs --tls-cert and --tls-key, or --behind-proxy.")
            .arg(PENNORA_SERVER_DEFAULT_PORT),
        QStringLiteral("address:port"));
    const QCommandLineOption certOption(
        QStringLiteral("tls-cert"), QStringLiteral("PEM file of the server's certificate (and its chain): serve HTTPS."),
        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("tls-key"),
                                       QStringLiteral("PEM file of the certificate's private key (unencrypted)."),
                                       QStringLiteral("file"));
    const QCommandLineOption proxyOption(
        QStringLiteral("behind-proxy"),
        QStringLiteral("Plain HTTP behind a reverse proxy that ends TLS: requests from loopback name their client "
                       "in X-Forwarded-For."));
    const QCommandLineOption publicUrlOption(
        QStringLiteral("public-url"),
        QStringLiteral("The address clients reach this server at, such as https://books.example.org/ (default: "
                       "the address listened on)."),
        QStringLiteral("url"));
    // This text must not go through arg(): the "%2" in "%2Frun%2Fpostgresql" would be taken for a
    // place marker and replaced.
    const QCommandLineOption databaseOption(
        QStringLiteral("database"),
        QStringLiteral("A PostgreSQL database instead of the SQLite file in the data folder: "
                       "postgresql://user@host:port/dbname (a socket folder as the host: %2Frun%2Fpostgresql). Its "
                       "password comes from PENNORA_DB_PASSWORD or --database-password-file, never the URL."),
        QStringLiteral("url"));
    const QCommandLineOption passwordFileOption(
        QStringLiteral("database-password-file"),
        QStringLiteral("File holding the PostgreSQL password, readable by its owner only (chmod 600)."),
        QStringLiteral("file"));
    parser.addOption(portOption);
    parser.addOption(listenOption);
    parser.addOption(certOption);
    parser.addOption(keyOption);
    parser.addOption(proxyOption);
    parser.addOption(publicUrlOption);
    parser.addOption(dataDirOption);
    parser.addOption(demoOption);
    parser.addOption(verboseOption);
    parser.addOption(resendOption);
    parser.addOption(keyFileOption);
    parser.addOption(timeoutOption);
    parser.addOption(databaseOption);
    parser.addOption(passwordFileOption);
    // Ends the process itself for --help, --version and unknown options, so each option must be
    // added before this call. Further down, unusable option values end with code 2 and failures to
    // start with code 1.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // toUInt clears the flag for text that isn't a number in range, -1 included. The upper bound
    // keeps the cast to quint16 below exact: 65536 would turn into 0. With --listen, the default
    // port passes here and is replaced by the address's port.
    if (!portOk || port == 0 || port > 65535) {
        std::fprintf(stderr, "pennora-local-server: --port takes a number from 1 to 65535\n");
        return 2;
    }
    bool resendOk = false;
    const int resendSeconds = parser.value(resendOption).toInt(&resendOk);
    if (!resendOk || resendSeconds < 0 || resendSeconds > 3600) {
        std::fprintf(stderr, "pennora-local-server: --code-resend-seconds takes a number from 0 to 3600\n");
        return 2;
    }
    bool timeoutOk = false;
    const int timeoutSeconds = parser.value(timeoutOption).toInt(&timeoutOk);
    // Unlike the resend wait, this can't be 0. The upper bound also keeps the product with 1000
    // well inside an int: 3600 gives 3600000.
    if (!timeoutOk || timeoutSeconds < 1 || timeoutSeconds > 3600) {
        std::fprintf(stderr, "pennora-local-server: --request-timeout takes a number from 1 to 3600\n");
        return 2;
    }
    ServerOptions options;
    options.port = quint16(port);
    if (parser.isSet(listenOption)) {
        // value() returns the default port even when --port wasn't given, so only isSet can tell
        // that both options were used.
        if (parser.isSet(portOption)) {
            std::fprintf(stderr, "pennora-local-server: give either --port or --listen\n");
            return 2;
        }
        QString listenError;
        const std::optional<ListenSetup::Address> address =
            ListenSetup::parseAddress(parser.value(listenOption), &listenError);
        if (!address) {
            std::fprintf(stderr, "pennora-local-server: --listen %s\n", qPrintable(listenError));
            return 2;
        }
        options.listenAddress = address->host;
        options.port = address->port;
    }
    // True when exactly one of the two is given; past this check, testing for the certificate
    // alone is enough.
    if (parser.isSet(certOption) != parser.isSet(keyOption)) {
        std::fprintf(stderr, "pennora-local-server: --tls-cert and --tls-key go together\n");
        return 2;
    }
    if (parser.isSet(certOption)) {
        QString tlsError;
        const std::optional<QSslConfiguration> tls =
            ListenSetup::loadTls(parser.value(certOption), parser.value(keyOption), &tlsError);
        if (!tls) {
            std::fprintf(stderr, "pennora-local-server: %s\n", qPrintable(tlsError));
            return 2;
        }
        options.tls = *tls;
    }
    if (parser.isSet(databaseOption)) {
        QString storeError;
        std::optional<StoreTarget> store = StoreTarget::fromUrl(parser.value(databaseOption), &storeError);
        // The password is read only once the URL has been understood, so storeError still holds
        // the URL's error when that was the cause. Either failure leaves password empty and ends
        // in the check below.
        const std::optional<QString> password =
            store ? StorePassword::read(parser.value(passwordFileOption), &storeError) : std::nullopt;
        if (!store || !password) {
            std::fprintf(stderr, "pennora-local-server: %s\n", qPrintable(storeError));
            return 2;
        }
        store->password = *password;
        options.store = *store;
    } else if (parser.isSet(passwordFileOption)) {
        std::fprintf(stderr, "pennora-local-server: --database-password-file goes with --database\n");
        return 2;
    }
    // The check below gets the options as a whole, so the proxy setting and the public address
    // must be filled in before it, like the address, port and TLS configuration above.
    options.behindProxy = parser.isSet(proxyOption);
    options.publicUrl = parser.value(publicUrlOption);
    QString setupError;
    if (!ListenSetup::check(options, &setupError)) {
        std::fprintf(stderr, "pennora-local-server: %s\n", qPrintable(setupError));
        return 2;
    }
    options.connections.requestTimeoutMs = timeoutSeconds * 1000;
    // Made absolute at once, so a relative path is taken from the folder the server was started
    // in, even if the working directory changes later. The data folder is treated the same way.
    options.keyFile = QFileInfo(parser.value(keyFileOption)).absoluteFilePath();
    options.codeResendMs = qint64(resendSeconds) * 1000;
    options.dataDir = QDir(parser.value(dataDirOption)).absolutePath();
    // The folder holds password hashes, sessions, bills and receipts: only this user enters it.
    if (!PrivateFiles::ensureDir(options.dataDir) ||
        !ServerLog::open(QDir(options.dataDir).filePath(QStringLiteral("server.log")))) {
        // Reached when either step fails. The folder comes first because the log lies inside it.
        // The message goes straight to stderr, as no log is open yet.
        std::fprintf(stderr, "pennora-local-server: the data folder %s cannot be used\n", qPrintable(options.dataDir));
        return 1;
    }
    // A QT_LOGGING_RULES that is set and not empty has the same effect as --verbose.
    ServerLog::setTerminalVerbose(parser.isSet(verboseOption) || !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"));

    // Comes before the server is built, so that its bound on connections can rest on the raised
    // limit.
    raiseDescriptorLimit();
    // The constructor takes the options by value, so the ones here can still be read for the
    // messages below. Declared after app, the server is also destroyed before it.
    LocalServer server(options);
    QString error;
    if (!server.start(&error)) {
        qCritical().noquote() << "pennora-local-server:" << error;
        ServerLog::close();
        return 1;
    }
    // The seed needs a started server, since start() opens the database behind the context.
    // Without --demo the left side is false and the seed isn't called.
    if (parser.isSet(demoOption) && !DemoSeed::run(server.context(), &error)) {
        qCritical().noquote() << "pennora-local-server: the demo data could not be stored:" << error;
        ServerLog::close();
        return 1;
    }
    // Up to here both signals end the process by their default action. One that arrives between
    // this call and exec() isn't lost: its byte waits in the socket until the event loop runs.
    quitOnSignals(app);
    // The three values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a "%3" in the folder's name would be taken for a marker.
    ServerLog::console(QStringLiteral("pennora-local-server listening on %1 (data: %2%3)")
                           .arg(server.baseUrl(), options.dataDir,
                                options.store.isPostgres() ? QStringLiteral(", database: ") + options.store.describe()
                                                           : QString()));
    // The program asks whoever trusts a certificate no authority vouches for to compare its
    // fingerprint with the one the server shows: here it is.
    if (parser.isSet(certOption))
        ServerLog::console(QStringLiteral("pennora-local-server certificate SHA-256 fingerprint: %1")
                               .arg(ListenSetup::certificateFingerprint(options.tls)));
    // Blocks until quit() is called, which makes it return 0. The log closes only after the last
    // line has been written to it.
    const int code = app.exec();
    qInfo().noquote() << "pennora-local-server stopped";
    ServerLog::close();
    return code;
}
