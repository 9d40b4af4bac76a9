// The command lines of pennora and pennora-local-server, run as processes: --help and --version
// print their texts (pennora's without a display), wrong arguments are refused with a message,
// --login wants its password from the environment, and the terminal shows warnings and errors
// unless --verbose asks for more.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
// What one finished process left behind: its exit code and everything it wrote to the two output
// channels.
struct Run
{
    // Stays -1 after a timeout and is set to -1 after a crash, so neither passes for a success or
    // for an orderly refusal.
    int exitCode = -1;
    QString out;
    QString err;
};
} // namespace

// A slot whose name ends in _data fills the table for the test of the same name, which runs once
// per row and reads its columns with QFETCH.
class TstCommandLine : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // A run with the test's own data folder and settings; `extra` is added to the environment,
    // `removed` taken out of it.
    Run run(const QString &program, const QStringList &args, const QStringList &extra = {},
            const QStringList &removed = {})
    {
        // Starts from the environment of the test itself, so the programs still find what they
        // need from the system.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PENNORA_DATA_DIR"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("PENNORA_SETTINGS_FILE"), m_dir.filePath(QStringLiteral("settings.ini")));
        // The order matters: removals come after the defaults and before the extras, so a name in
        // both lists ends up set, and an extra can replace the default data folder.
        for (const QString &name : removed)
            env.remove(name);
        // Splits at the first equals sign only: "QT_LOGGING_RULES=*.debug=true" gives the name
        // QT_LOGGING_RULES and the value "*.debug=true".
        for (const QString &pair : extra)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, args);
        Run result;
        // A program that hangs is killed and waited for, so that no running process is left when
        // the QProcess object goes away; the result keeps its exit code of -1.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            result.err = QStringLiteral("did not end within 30 s");
            return result;
        }
        // The exit code has no meaning after a crash, so it is read only after a normal exit.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // Both paths are macros that the build has to define; the tests start the programs from
    // exactly there.
    static QString pennora() { return QStringLiteral(PENNORA_EXE); }
    static QString server() { return QStringLiteral(PENNORA_LOCAL_SERVER_EXE); }

private Q_SLOTS:
    // A failure here makes Qt Test skip all the other tests, which would have no folder to write
    // to.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void version_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("expected");
        const QString v = QStringLiteral(PENNORA_VERSION);
        // The whole output is compared, so the line break at the end is part of the expected text.
        QTest::newRow("pennora --version") << pennora() << "--version" << "pennora " + v + "\n";
        QTest::newRow("pennora -v") << pennora() << "-v" << "pennora " + v + "\n";
        QTest::newRow("server --version") << server() << "--version" << "pennora-local-server " + v + "\n";
    }
    void version()
    {
        QFETCH(QString, program);
        QFETCH(QString, arg);
        QFETCH(QString, expected);
        const Run r = run(program, {arg});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, expected);
        // Even a single warning on the error channel fails the test.
        QCOMPARE(r.err, QString());
    }

    void help_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QStringList>("lines");
        // Each entry is the start of a line. The space after an option's name keeps a longer name
        // with the same beginning from matching, while the description after it may change freely.
        const QStringList pennoraLines = {
            QStringLiteral("Usage: %1 [options]").arg(pennora()),
            QStringLiteral("  -h, --help "),
            QStringLiteral("  -v, --version "),
            QStringLiteral("  --quit-after-first-frame "),
            QStringLiteral("  --login <account> "),
            QStringLiteral("  --verbose "),
            QStringLiteral("  PENNORA_DATA_DIR "),
            QStringLiteral("  PENNORA_SETTINGS_FILE "),
            QStringLiteral("  PENNORA_LOGIN_PASSWORD "),
        };
        QTest::newRow("pennora --help") << pennora() << "--help" << pennoraLines;
        QTest::newRow("pennora -h") << pennora() << "-h" << pennoraLines;
        QTest::newRow("server --help")
            << server() << "--help"
            << QStringList{QStringLiteral("Usage: %1 [options]").arg(server()),
                           QStringLiteral("  -v, --version "),
                           QStringLiteral("  --port <port> "),
                           QStringLiteral("  --data-dir <folder> "),
                           QStringLiteral("  --demo "),
                           QStringLiteral("  --verbose "),
                           QStringLiteral("  --code-resend-seconds <seconds> ")};
    }
    // The run asks for the xcb platform but takes the display variables away, so a program that
    // set up its windows before answering would fail here instead of printing the help.
    void help()
    {
        QFETCH(QString, program);
        QFETCH(QString, arg);
        QFETCH(QStringList, lines);
        // No display: the help text needs no window.
        const Run r = run(program, {arg}, {QStringLiteral("QT_QPA_PLATFORM=xcb")},
                          {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        const QStringList printed = r.out.split(QLatin1Char('\n'));
        // Each expected start has to occur on some line; their order and any further lines are not
        // checked.
        for (const QString &line : lines) {
            const bool found = std::any_of(printed.begin(), printed.end(),
                                           [&line](const QString &p) { return p.startsWith(line); });
            QVERIFY2(found, qPrintable(QStringLiteral("no line starting '%1' in:\n%2").arg(line, r.out)));
        }
        // The text fits 80 columns (the usage line holds the program's path).
        for (const QString &p : printed)
            QVERIFY2(p.size() <= 80 || p.startsWith(QLatin1String("Usage:")), qPrintable(p));
    }

    void wrongArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("pennora unknown option") << pennora() << QStringList{"--bogus"} << "Unknown option 'bogus'.";
        QTest::newRow("pennora stray word") << pennora() << QStringList{"stray"} << "unknown argument 'stray'";
        QTest::newRow("pennora --login without account")
            << pennora() << QStringList{"--login"} << "Missing value after '--login'.";
        QTest::newRow("server unknown option") << server() << QStringList{"--bogus"} << "Unknown option 'bogus'.";
        // 70000 is a valid number but above 65535, so the row tests the range check and not the
        // parsing.
        QTest::newRow("server port out of range")
            << server() << QStringList{"--port", "70000"} << "--port takes a number from 1 to 65535";
    }
    void wrongArgumentsAreRefused()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = run(program, args, {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
        // Greater than 0 and not merely different from 0, because run() reports a crash or a
        // timeout as -1, which must not count as a refusal.
        QVERIFY2(r.exitCode > 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The message belongs on the error channel alone; the normal output stays empty.
        QCOMPARE(r.out, QString());
    }

    // The program's terminal shows warnings and errors only: no SQL statement, no line of the
    // event bus. --verbose shows them, and so do logging rules of the environment.
    void theProgramIsQuietByDefault_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("rules");
        // Whether the debug lines are expected in the terminal for this row.
        QTest::addColumn<bool>("shown");
        QTest::newRow("default") << QStringList{} << QString() << false;
        QTest::newRow("--verbose") << QStringList{QStringLiteral("--verbose")} << QString() << true;
        QTest::newRow("QT_LOGGING_RULES") << QStringList{} << QStringLiteral("*.debug=true") << true;
    }
    void theProgramIsQuietByDefault()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, rules);
        QFETCH(bool, shown);
        // Each row gets a data folder of its own, so what one start stores there cannot change
        // what the next one prints.
        const QString data = m_dir.filePath(QStringLiteral("quiet-") + QString::fromLatin1(QTest::currentDataTag()));
        // This PENNORA_DATA_DIR replaces the one run() sets, because the extras are put in last.
        QStringList extra{QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("PENNORA_DATA_DIR=") + data};
        if (!rules.isEmpty())
            extra << QStringLiteral("QT_LOGGING_RULES=") + rules;
        // The option makes the program end by itself; without it the run would last until the
        // timeout. Rows without rules also drop any QT_LOGGING_RULES inherited from the caller,
        // which could otherwise switch the debug lines on.
        const Run r = run(pennora(), QStringList{QStringLiteral("--quit-after-first-frame")} + args, extra,
                          rules.isEmpty() ? QStringList{QStringLiteral("QT_LOGGING_RULES")} : QStringList{});
        QCOMPARE(r.exitCode, 0);
        // Comparing with the flag tests both directions: the SQL lines must be there when asked
        // for and missing when not.
        QCOMPARE(r.err.contains(QLatin1String("=======SQL")), shown);
        if (!shown) {
            QVERIFY2(!r.err.contains(QStringLiteral("广播")), qPrintable(r.err));
            // Up to four lines are allowed, which leaves room for a few warnings.
            QVERIFY2(r.err.count(u'\n') < 5, qPrintable(r.err));
        }
    }

    // The server's terminal shows warnings and errors only; its log file keeps every line. The
    // demo's account line is for the terminal and is always shown.
    void theServerIsQuietByDefault_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("default") << false;
        QTest::newRow("--verbose") << true;
    }
    void theServerIsQuietByDefault()
    {
        // The server keeps running until it is told to stop, so the process is driven here
        // directly instead of through run(), which waits for the end before it reads anything.
        QFETCH(bool, verbose);
        quint16 port = 0;
        {
            // Listening without a port number lets the system pick a free one. The block closes
            // the probe again, as the server could not bind the port while it was held.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        const QString data = m_dir.filePath(QStringLiteral("server-") + QString::fromLatin1(QTest::currentDataTag()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Inherited logging rules could bring the debug lines back in the default row.
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        QProcess process;
        process.setProcessEnvironment(env);
        // The key file lies outside the data folder and is shared by both rows, while the data
        // folder is separate for each.
        QStringList args{QStringLiteral("--port"), QString::number(port), QStringLiteral("--data-dir"), data,
                         QStringLiteral("--key-file"), m_dir.filePath(QStringLiteral("server.key")),
                         QStringLiteral("--demo")};
        if (verbose)
            args << QStringLiteral("--verbose");
        process.start(server(), args);
        QVERIFY(process.waitForStarted(10000));
        QByteArray out;
        QDeadlineTimer deadline(60000);
        // The output is collected over the rounds because the awaited words may arrive in pieces.
        // The loop also ends when the server exits early or after 60 seconds, and the check below
        // then fails with the output so far.
        while (!deadline.hasExpired() && process.state() == QProcess::Running && !out.contains("listening on")) {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
        }
        QVERIFY2(out.contains("listening on"), out.constData());
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        // Fetches what was written between the last round of the loop and the end of the process.
        out += process.readAllStandardOutput();
        const QString err = QString::fromUtf8(process.readAllStandardError());
        const QString demoLine = QStringLiteral("demo: the demo users and a year of bills are stored");
        // The terminal shows the line only with --verbose, while the log file must hold it in both
        // rows; together this tells a filtered terminal from a line that was never logged.
        QCOMPARE(err.contains(demoLine), verbose);
        QVERIFY(QString::fromUtf8(out).contains(QStringLiteral("演示账号")));
        // Read only after the process has ended, when nothing more is written to the log.
        QFile log(QDir(data).filePath(QStringLiteral("server.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(demoLine));
    }

    // The password never comes from the command line: without it in the environment the
    // login is refused before any window opens.
    void loginWantsThePasswordFromTheEnvironment()
    {
        // The variable is removed explicitly, since the environment of whoever runs the tests may
        // contain it.
        const Run r = run(pennora(), {QStringLiteral("--login"), QStringLiteral("demo@example.com")},
                          {QStringLiteral("QT_QPA_PLATFORM=offscreen")}, {QStringLiteral("PENNORA_LOGIN_PASSWORD")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QLatin1String("--login needs the password in the environment variable "
                                              "PENNORA_LOGIN_PASSWORD")),
                 qPrintable(r.err));
    }
};

// The test needs no display of its own: the windows, if any, belong to the processes it starts.
QTEST_GUILESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
