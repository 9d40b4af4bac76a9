// The program's own folders and files (database, settings, picture cache) are readable by
// their user only, whatever the umask, and ones left loose by an older run are tightened.

#include "core/db/db_provider.h"
#include "core/kv/kv.h"
#include "core/network/image_cache.h"
#include "core/utils/app_paths.h"
#include "core/utils/private_files.h"
#include "permission_bits.h"
#include "test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>

#include <sys/stat.h>

#include <functional>

namespace {
// Makes an empty file or a folder, then gives it the loose mode with chmod, which the umask does
// not filter. A file's parent folder must exist already. A failed check here returns only from
// this helper, not from the test that called it.
void makeLoose(const QString &path, bool folder)
{
    if (folder)
        QDir().mkpath(path);
    else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(::chmod(QFile::encodeName(path).constData(), folder ? 0755 : 0644) == 0);
}

// What the program does that makes the folder or file, given the test's temporary folder.
using Action = std::function<void(const QString &root)>;
} // namespace

// QFETCH carries the column through QVariant, which needs the function type known as a metatype.
Q_DECLARE_METATYPE(Action)

class TstPrivateFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // The umask belongs to the whole process, so the old value is put back at the end.
    mode_t savedUmask = 0;

private Q_SLOTS:
    // With umask 022 a file asked for with 0666 comes out as 0644 and a folder asked for with 0777
    // as 0755, so code that sets no mode of its own fails the comparison with 0600 or 0700.
    void initTestCase()
    {
        // The usual umask, which leaves everything readable by others.
        savedUmask = ::umask(022);
        QCoreApplication::setOrganizationName(QStringLiteral("Pennora"));
        QCoreApplication::setApplicationName(QStringLiteral("Pennora"));
    }
    void cleanupTestCase() { ::umask(savedUmask); }
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    // In each row, paths and modes match by position. The actions are only stored here; they run
    // in madePrivate(), once init() has built that row's TestEnv.
    void madePrivate_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("paths"); // relative to the test's folder
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<bool>("loose"); // the paths exist beforehand with 0755 / 0644

        const Action dataDir = [](const QString &root) {
            AppPaths::setDataDir(root + QStringLiteral("/home/data/Pennora"));
            QVERIFY(!AppPaths::dataDir().isEmpty());
        };
        const Action cacheDir = [](const QString &root) {
            AppPaths::setCacheDir(root + QStringLiteral("/home/cache/Pennora"));
            QVERIFY(!AppPaths::cacheDir().isEmpty());
        };
        // Nothing here closes the database: SQLite removes the -wal file when the last connection
        // closes, and the row checks that file's mode too.
        const Action database = [](const QString &) {
            QSqlQuery query(DBProvider::database());
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS probe (x INTEGER)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO probe VALUES (1)")));
        };
        const Action iniFile = [](const QString &root) {
            KV::initWithFile(root + QStringLiteral("/own.ini"));
            QVERIFY(KV::saveSysString(QStringLiteral("k"), QStringLiteral("v")));
            KV::close();
        };
        const Action systemSettings = [](const QString &root) {
            KV::close();
            // QSettings::setPath does not affect QSettings objects that already exist, so the
            // store is closed before it and opened after it.
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + QStringLiteral("/config"));
            KV::init();
            QVERIFY(KV::saveSysString(QStringLiteral("k"), QStringLiteral("v")));
            KV::close();
        };
        const Action picture = [](const QString &) {
            QVERIFY(ImageCache::instance().store(QStringLiteral("https://example.com/a.png"), "png"));
        };
        // The key comes from the same address that store() gets, so the row looks for the file the
        // action writes.
        const QString entry =
            QStringLiteral("cache/images/") + ImageCache::keyOf(QStringLiteral("https://example.com/a.png"));

        for (const bool loose : {false, true}) {
            const char *state = loose ? "existing, loose" : "new";
            QTest::addRow("data folder, %s", state)
                << dataDir << QStringList{QStringLiteral("home/data/Pennora")} << QList<int>{0700} << loose;
            QTest::addRow("cache folder, %s", state)
                << cacheDir << QStringList{QStringLiteral("home/cache/Pennora")} << QList<int>{0700} << loose;
            // In the loose state both files stand there empty beforehand; SQLite takes a
            // zero-length database file as a new database.
            QTest::addRow("database, %s", state)
                << database << QStringList{QStringLiteral("data/pennoraapp.db"), QStringLiteral("data/pennoraapp.db-wal")}
                << QList<int>{0600, 0600} << loose;
            QTest::addRow("settings file, %s", state)
                << iniFile << QStringList{QStringLiteral("own.ini")} << QList<int>{0600} << loose;
            // The folder is listed before the file inside it, because the loose ones are made in
            // list order.
            QTest::addRow("system settings, %s", state)
                << systemSettings
                << QStringList{QStringLiteral("config/Pennora"), QStringLiteral("config/Pennora/Pennora.conf")}
                << QList<int>{0700, 0600} << loose;
            QTest::addRow("cached picture, %s", state)
                << picture << QStringList{QStringLiteral("cache/images"), entry} << QList<int>{0700, 0600} << loose;
        }
        // Folders made on the way to the data folder are private too.
        QTest::newRow("folders above a new data folder")
            << dataDir << QStringList{QStringLiteral("home"), QStringLiteral("home/data")} << QList<int>{0700, 0700}
            << false;
    }

    void madePrivate()
    {
        QFETCH(Action, action);
        QFETCH(QStringList, paths);
        QFETCH(QList<int>, modes);
        QFETCH(bool, loose);
        const QString root = env->path(QString());
        // The wanted mode tells the kind: 0700 makes a folder, 0600 a file.
        if (loose) {
            for (const QString &path : paths)
                makeLoose(QDir(root).filePath(path), modes.at(paths.indexOf(path)) == 0700);
        }

        action(root);

        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString path = QDir(root).filePath(paths.at(i));
            // The mode must match exactly, so one that is too strict fails as well. The message
            // shows the mode found in octal, as in "own.ini: 644".
            QVERIFY2(permissionBits(path) == modes.at(i), qPrintable(QStringLiteral("%1: %2").arg(paths.at(i)).arg(
                                                      permissionBits(path), 0, 8)));
        }
    }

    // A path that names something else (a folder where a file belongs) is left as it is.
    void folderInPlaceOfAFileIsLeftAlone()
    {
        const QString path = env->path(QStringLiteral("dir.db"));
        // Both calls must report failure and leave 0755 in place; a file's 0600 would take away
        // the execute bit, without which nothing inside the folder can be reached.
        makeLoose(path, true);
        QVERIFY(!PrivateFiles::ensureFile(path));
        QVERIFY(!PrivateFiles::tightenFile(path));
        QCOMPARE(permissionBits(path), 0755);
    }
};

QTEST_GUILESS_MAIN(TstPrivateFiles)
#include "tst_private_files.moc"
