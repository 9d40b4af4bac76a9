// One run of the program per data folder: a second start hands over to the first and quits.
#include "app_fixture.h"

#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// Checks that a data folder belongs to one running instance at a time, first with SingleInstance
// objects inside the test process and at the end with two real processes. Before each test init()
// makes a new folder and points TMPDIR into it, so the sockets of one test never meet those of
// another; cleanup() puts the variable back. A test claims the folder, lets a second object, a
// foreign socket or a second process approach it, and then looks at activationRequested or at the
// first process's output.
class TstSingleInstance : public QObject
{
    Q_OBJECT
    std::unique_ptr<AppFixture> f;
    QByteArray m_tmpdir;

    QString lockFile() const { return QDir(f->env.dataDir()).filePath(QLatin1String(SingleInstance::LOCK_FILE_NAME)); }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<AppFixture>();
        // The local sockets (and any a killed run leaves) go with the test's folder.
        const QString temp = f->env.path(QStringLiteral("tmp"));
        // The folder has to exist before a socket can be created in it.
        QDir().mkpath(temp);
        m_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.toUtf8());
    }
    void cleanup()
    {
        qputenv("TMPDIR", m_tmpdir);
        f.reset();
    }

    void aSecondRunOfTheFolderHandsOverToTheFirst()
    {
        SingleInstance first(f->env.dataDir());
        QVERIFY(first.claim());
        QVERIFY(QFile::exists(lockFile()));
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        SingleInstance second(f->env.dataDir());
        QVERIFY(!second.claim());
        QVERIFY(second.handOver());
        // Both objects live in this thread, so the signal can come only while the event loop runs,
        // which QTRY_COMPARE does between its attempts.
        QTRY_COMPARE(asked.size(), 1);

        // Another folder is another program's.
        SingleInstance elsewhere(f->env.path(QStringLiteral("other")));
        QVERIFY(elsewhere.claim());
        QCOMPARE(SingleInstance::serverName(f->env.dataDir()) == SingleInstance::serverName(f->env.path("other")),
                 false);
        QTest::qWait(50);
        QCOMPARE(asked.size(), 1);
    }

    // Whatever else reaches the socket does nothing.
    void onlyTheHandOverBringsTheWindowForward()
    {
        SingleInstance first(f->env.dataDir());
        QVERIFY(first.claim());
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QLocalSocket stranger;
        stranger.connectToServer(SingleInstance::serverName(f->env.dataDir()));
        QVERIFY(stranger.waitForConnected(3000));
        stranger.write("raise everything\n");
        QVERIFY(stranger.waitForBytesWritten(3000));
        // A signal that must not come cannot be awaited, so the event loop gets a fixed time to
        // deliver it.
        QTest::qWait(100);
        QCOMPARE(asked.size(), 0);
    }

    // The folder is free again once its run has ended, also when it ended without cleaning up.
    void theFolderIsFreeOnceItsRunHasEnded_data()
    {
        QTest::addColumn<bool>("crashed");
        QTest::newRow("ended") << false;
        QTest::newRow("ended without removing its lock") << true;
    }
    void theFolderIsFreeOnceItsRunHasEnded()
    {
        QFETCH(bool, crashed);
        if (crashed) {
            // The lock of a run whose process is gone.
            QProcess gone;
            gone.start(QStringLiteral("true"));
            QVERIFY(gone.waitForStarted());
            // Read while the process is still known to QProcess: processId() gives 0 once it has
            // finished.
            const qint64 pid = gone.processId();
            QVERIFY(gone.waitForFinished());
            QFile lock(lockFile());
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // QLockFile writes process id, program name and host name on a line each. It can check
            // the process only on its own machine, hence the real host name.
            lock.write(QByteArray::number(pid) + "\npennora\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        } else {
            // Destroyed at the end of this block, so its claim is over before the next instance
            // tries.
            SingleInstance earlier(f->env.dataDir());
            QVERIFY(earlier.claim());
        }
        SingleInstance next(f->env.dataDir());
        QVERIFY(next.claim());
    }

    void aMinimisedWindowIsBroughtForward()
    {
        QWidget window;
        window.resize(400, 300);
        window.showMinimized();
        QVERIFY(window.isMinimized());
        bringToFront(&window);
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
    }

    // The program itself: a second start on the same folder quits at once, and the first one
    // hears of it and keeps running.
    void theProgramRunsOncePerFolder()
    {
        AppFixture::quietStartDuties();
        KV::close();
        // Takes over the TMPDIR set by init(), so the started programs and the probe below look
        // for the socket in the same folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
        environment.insert(QStringLiteral("PENNORA_DATA_DIR"), f->env.dataDir());
        environment.insert(QStringLiteral("PENNORA_SETTINGS_FILE"), f->env.settingsPath());
        const QString runtime = f->env.path(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // Qt expects the runtime folder to be accessible to its owner alone.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(PENNORA_EXE), QStringList());
        QVERIFY(first.waitForStarted());
        // Up once it answers on its socket.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The condition is evaluated anew at every attempt, each with its own socket. The
                // probe connects but sends nothing, so it asks for no window.
                QLocalSocket probe;
                probe.connectToServer(SingleInstance::serverName(f->env.dataDir()));
                return probe.waitForConnected(100);
            }(),
            30000);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(PENNORA_EXE), QStringList());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QByteArray said;
        // readAll() empties the buffer, so the output is collected over the attempts; the sentence
        // may arrive in pieces.
        QTRY_VERIFY_WITH_TIMEOUT((said += first.readAll()).contains("a later start asked for this window"), 10000);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
