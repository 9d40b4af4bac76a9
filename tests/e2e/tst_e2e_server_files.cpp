// The local server's data folder against the other accounts of the machine: the folder, the
// database with its journal files and the log are readable by the server's user only, also
// when an older run left them readable by all; verification codes reach the person at the
// console and never the log.

#include "e2e_helpers.h"
#include "local_server_process.h"
#include "permission_bits.h"
#include "test_env.h"

#include "core/config/configs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

class TstE2eServerFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;
    mode_t savedUmask = 0;

    QString inData(const QString &name) const { return QDir(server->dataDir()).filePath(name); }

private Q_SLOTS:
    void initTestCase() { savedUmask = ::umask(022); } // the server inherits the usual umask
    void cleanupTestCase() { ::umask(savedUmask); }
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void dataFolderIsPrivate_data()
    {
        QTest::addColumn<bool>("leftLoose");
        QTest::newRow("a new data folder") << false;
        QTest::newRow("a folder an older run left readable by all") << true;
    }
    void dataFolderIsPrivate()
    {
        QFETCH(bool, leftLoose);
        const QStringList files{QStringLiteral("pennora-local.db"), QStringLiteral("pennora-local.db-wal"),
                                QStringLiteral("pennora-local.db-shm"), QStringLiteral("server.log")};
        if (leftLoose) {
            QVERIFY(QDir().mkpath(server->dataDir()));
            QVERIFY(::chmod(QFile::encodeName(server->dataDir()).constData(), 0755) == 0);
            for (const QString &name : files) {
                QFile file(inData(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.close();
                QVERIFY(::chmod(QFile::encodeName(inData(name)).constData(), 0644) == 0);
            }
        }
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        // A registration writes to the database, and so to its journal.
        QVERIFY(!E2e::registerUser(*server, QStringLiteral("ann@example.com")).id().isEmpty());

        QCOMPARE(permissionBits(server->dataDir()), 0700);
        for (const QString &name : files)
            QVERIFY2(permissionBits(inData(name)) == 0600, qPrintable(QStringLiteral("%1: %2").arg(name).arg(
                                                        permissionBits(inData(name)), 0, 8)));
    }

    void verificationCodesOnlyOnTheConsole()
    {
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        const QString account = QStringLiteral("ann@example.com");
        QCOMPARE(QCoro::waitFor(AccountAPI::getVerifyCode(account, AccountAPI::CODE_REGISTER)).ec, 200);
        const QString code = server->codeFor(account);
        QCOMPARE(code.size(), 6);

        // The person who started the server sees it on a line of its own that stands out.
        const QString console = server->console();
        QVERIFY(console.contains(QStringLiteral(">>>>>>>> 验证码 ann@example.com [注册]: %1 (10 分钟内有效) <<<<<<<<")
                                     .arg(code)));
        // The log, which outlives the code, only says one was issued.
        QTRY_VERIFY(server->log().contains(QStringLiteral("verification code [注册] issued")));
        QVERIFY(!server->log().contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(code))));
        QVERIFY(!server->log().contains(QStringLiteral("验证码 ann@example.com")));
    }
};

QTEST_MAIN(TstE2eServerFiles)
#include "tst_e2e_server_files.moc"
