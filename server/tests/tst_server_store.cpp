// The server's store: the PostgreSQL URL and its password kept off the command line, the
// schema's version, calls that only read beside a writer, statements kept prepared and rows
// inserted many at a time, on either store (PENNORA_TEST_STORE picks the one the suite runs on).

#include "base/database.h"
#include "base/schema.h"
#include "base/sessions.h"
#include "base/store_target.h"
#include "server_fixture.h"
#include "test_store.h"

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

class TstServerStore : public QObject
{
    Q_OBJECT

    // A file of the text with the permissions.
    static QString writeFile(const QTemporaryDir &dir, const QByteArray &text, QFile::Permissions permissions)
    {
        const QString path = dir.filePath(QStringLiteral("password"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            return QString();
        file.close();
        QFile::setPermissions(path, permissions);
        return path;
    }

private Q_SLOTS:
    void theDatabaseUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("dbname");
        QTest::addColumn<QString>("options");
        QTest::newRow("all parts") << "postgresql://pennora@db.example.org:6543/books" << "db.example.org" << 6543
                                   << "pennora" << "books" << "";
        QTest::newRow("the default port") << "postgresql://pennora@localhost/pennora" << "localhost" << 5432
                                          << "pennora" << "pennora" << "";
        QTest::newRow("the short scheme") << "postgres://ann@127.0.0.1:5433/db" << "127.0.0.1" << 5433 << "ann"
                                          << "db" << "";
        QTest::newRow("a socket folder") << "postgresql://pennora@%2Frun%2Fpostgresql/pennora"
                                         << "/run/postgresql" << 5432 << "pennora" << "pennora" << "";
        QTest::newRow("a socket folder and a port") << "postgresql://pennora@%2Ftmp%2Fpg:5433/pennora" << "/tmp/pg"
                                                    << 5433 << "pennora" << "pennora" << "";
        QTest::newRow("IPv6") << "postgresql://pennora@[::1]:5432/pennora" << "::1" << 5432 << "pennora"
                              << "pennora" << "";
        QTest::newRow("TLS settings") << "postgresql://pennora@db.example.org/books?sslmode=verify-full&sslrootcert="
                                         "/etc/ssl/certs/ca.pem&connect_timeout=10"
                                      << "db.example.org" << 5432 << "pennora" << "books"
                                      << "sslmode=verify-full;sslrootcert=/etc/ssl/certs/ca.pem;connect_timeout=10";
    }
    void theDatabaseUrl()
    {
        QFETCH(QString, url);
        QString error;
        const std::optional<StoreTarget> target = StoreTarget::fromUrl(url, &error);
        QVERIFY2(target, qPrintable(error));
        QVERIFY(target->isPostgres());
        QTEST(target->host, "host");
        QTEST(target->port, "port");
        QTEST(target->user, "user");
        QTEST(target->dbname, "dbname");
        QTEST(target->connectOptions, "options");
        QVERIFY(target->password.isEmpty());
        // Told back the same way, so the log names the database the server uses.
        const std::optional<StoreTarget> again = StoreTarget::fromUrl(target->describe(), &error);
        QVERIFY2(again, qPrintable(target->describe()));
        QCOMPARE(again->host, target->host);
        QCOMPARE(again->port, target->port);
        QCOMPARE(again->dbname, target->dbname);
    }

    void aUrlRefused_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("message");
        QTest::newRow("a password") << "postgresql://pennora:secret@localhost/pennora" << "must not hold a password";
        QTest::newRow("an empty password") << "postgresql://pennora:@localhost/pennora" << "must not hold a password";
        QTest::newRow("a password and a socket")
            << "postgresql://pennora:secret@%2Frun%2Fpostgresql/pennora" << "must not hold a password";
        QTest::newRow("no user") << "postgresql://localhost/pennora" << "needs a user, a host and a database name";
        QTest::newRow("no database") << "postgresql://pennora@localhost/" << "needs a user, a host and a database";
        QTest::newRow("no host") << "postgresql://pennora@/pennora" << "needs a user, a host and a database";
        QTest::newRow("a path") << "postgresql://pennora@localhost/a/b" << "needs a user, a host and a database";
        QTest::newRow("another engine") << "mysql://pennora@localhost/pennora" << "takes a URL such as";
        QTest::newRow("a file") << "/var/lib/pennora/pennora.db" << "takes a URL such as";
        QTest::newRow("an unknown setting") << "postgresql://pennora@localhost/pennora?password=secret"
                                            << "the setting \"password\" is not known";
        QTest::newRow("a setting that adds others")
            << "postgresql://pennora@localhost/pennora?sslmode=disable%20password%3Dx" << "takes a name, a number";
    }
    void aUrlRefused()
    {
        QFETCH(QString, url);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!StoreTarget::fromUrl(url, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(!error.contains(QLatin1String("secret")), qPrintable(error));
    }

    void thePasswordFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("password"); // null: refused
        const int owner = int(QFile::ReadOwner | QFile::WriteOwner);
        QTest::newRow("the owner's, with a line break") << QByteArray("s3cret \"x\"\n") << owner << "s3cret \"x\"";
        QTest::newRow("read-only") << QByteArray("s3cret") << int(QFile::ReadOwner) << "s3cret";
        QTest::newRow("the group may read it") << QByteArray("s3cret") << (owner | int(QFile::ReadGroup)) << QString();
        QTest::newRow("anyone may read it") << QByteArray("s3cret") << (owner | int(QFile::ReadOther)) << QString();
        QTest::newRow("the group may write it") << QByteArray("s3cret") << (owner | int(QFile::WriteGroup))
                                                << QString();
    }
    void thePasswordFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, permissions);
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString file = writeFile(dir, text, QFile::Permissions(permissions));
        QVERIFY(!file.isEmpty());
        QString error;
        const std::optional<QString> read = StorePassword::read(file, &error);
        QCOMPARE(read.has_value(), !password.isNull());
        if (read)
            QCOMPARE(*read, password);
        else
            QVERIFY2(error.contains(QLatin1String("chmod 600")), qPrintable(error));
        QVERIFY(!error.contains(QLatin1String("s3cret")));
    }

    void thePasswordFromElsewhere()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!StorePassword::read(dir.filePath(QStringLiteral("none")), &error));
        QVERIFY2(error.contains(QLatin1String("cannot be read")), qPrintable(error));
        QVERIFY(!StorePassword::read(dir.path(), &error));
        // Without a file: the environment's.
        qputenv("PENNORA_DB_PASSWORD", "from the environment");
        QCOMPARE(StorePassword::read(QString(), &error), std::optional<QString>(QStringLiteral("from the environment")));
        qunsetenv("PENNORA_DB_PASSWORD");
        QCOMPARE(StorePassword::read(QString(), &error), std::optional<QString>(QString()));
    }

    // A second opening finds the schema done; a store of a newer server is left alone.
    void theSchemaVersion()
    {
        TestStore::Database store;
        QTemporaryDir dir;
        const StoreTarget target =
            store.target().isPostgres() ? store.target() : StoreTarget::sqlite(dir.filePath(QStringLiteral("a.db")));
        QString error;
        {
            Database first;
            QVERIFY2(first.open(target, &error), qPrintable(error));
            QCOMPARE(first.value(first.dialect().readVersion()).toInt(), int(Schema::steps().size()));
            QCOMPARE(first.dialect().isPostgres(), TestStore::isPostgres());
            first.exec(QStringLiteral("INSERT INTO users (id, time, platform) VALUES ('u1', 1, 1)"));
        }
        {
            Database second;
            QVERIFY2(second.open(target, &error), qPrintable(error));
            QCOMPARE(second.value(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
            second.exec(second.dialect().writeVersion(int(Schema::steps().size()) + 1));
        }
        Database newer;
        QVERIFY(!newer.open(target, &error));
        QVERIFY2(error.contains(QLatin1String("written by a newer server")), qPrintable(error));
    }

    // A PostgreSQL server that ends the server's sessions (a restart, an administrator) costs
    // no call: the next call opens its connection again.
    void aClosedConnectionIsOpenedAgain()
    {
        if (!TestStore::isPostgres())
            QSKIP("a connection to an SQLite file does not end");
        ServerFixture fixture;
        const TestUser ann = fixture.registerUser(QStringLiteral("ann@example.com"));
        const QString dbname = fixture.context().options().store.dbname;
        QString error;
        QVERIFY2(TestStore::runAsAdmin(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                      "WHERE datname='%1' AND pid<>pg_backend_pid()")
                                           .arg(dbname),
                                       &error),
                 qPrintable(error));
        const TestReply reply =
            fixture.call(QStringLiteral("user/update"),
                         {{QStringLiteral("uid"), ann.id}, {QStringLiteral("v"), QStringLiteral(R"({"name":"Ann"})")}},
                         ann);
        QCOMPARE(reply.ec, 200);
        QCOMPARE(fixture.db().value(QStringLiteral("SELECT name FROM users WHERE id=?"), {ann.id}).toString(),
                 QStringLiteral("Ann"));
    }

    // A call that only reads (a list) is answered while a writer holds the store, from what was
    // committed before the writer began; a writer's change shows in the lists after its commit.
    void aReadingCallDoesNotWaitForAWriter()
    {
        ServerFixture fixture;
        const TestUser ann = fixture.registerUser(QStringLiteral("ann@example.com"));
        const auto bookNames = [&] {
            const TestReply reply = fixture.call(QStringLiteral("book/list"), {{QStringLiteral("uid"), ann.id}}, &ann);
            QStringList names;
            for (const QJsonValue &book : reply.data.value(QStringLiteral("list")).toArray())
                names << book.toObject().value(QStringLiteral("name")).toString();
            return reply.ec == 200 ? names : QStringList{QStringLiteral("ec %1").arg(reply.ec)};
        };
        const QStringList before = bookNames();
        QVERIFY(!before.isEmpty());

        // A long write, on a thread (and a connection) of its own.
        QSemaphore begun;
        QSemaphore release;
        std::unique_ptr<QThread> writer(QThread::create([&] {
            Database &db = fixture.context().db();
            db.begin();
            db.exec(QStringLiteral("UPDATE books SET name=? WHERE userid=?"), {QStringLiteral("改名中"), ann.id});
            begun.release();
            release.acquire();
            db.commit();
        }));
        writer->start();
        QVERIFY(begun.tryAcquire(1, 10000));
        QStringList during;
        std::unique_ptr<QThread> reader(QThread::create([&] { during = bookNames(); }));
        reader->start();
        const bool answered = reader->wait(10000);
        release.release();
        QVERIFY(writer->wait(10000));
        QVERIFY(reader->wait(10000));
        QVERIFY2(answered, "the list waited for the writer");
        QCOMPARE(during, before);
        QCOMPARE(bookNames(), QStringList(before.size(), QStringLiteral("改名中")));
    }

    // A writer that takes its lock later (the calls: their session and due runs are read first)
    // reads beside another writer on PostgreSQL and waits for it at its first write; on SQLite
    // it takes the lock at its start. Either way its write comes after the other's, whole.
    void aWriterReadsBeforeItTakesTheWriteLock()
    {
        ServerFixture fixture;
        fixture.db().exec(QStringLiteral("INSERT INTO users (id, name, time, platform) VALUES ('u1', 'start', 1, 1)"));
        QSemaphore held;
        QSemaphore release;
        std::unique_ptr<QThread> first(QThread::create([&] {
            Database &db = fixture.context().db();
            db.begin();
            db.exec(QStringLiteral("UPDATE users SET name=? WHERE id='u1'"), {QStringLiteral("first")});
            held.release();
            release.acquire();
            db.commit();
        }));
        first->start();
        QVERIFY(held.tryAcquire(1, 10000));
        std::atomic<int> stage = 0; // 1 begun, 2 read, 3 written
        QString read;
        std::unique_ptr<QThread> second(QThread::create([&] {
            Database &db = fixture.context().db();
            db.begin(Database::Mode::Write, Database::Lock::Later);
            stage = 1;
            read = db.value(QStringLiteral("SELECT name FROM users WHERE id='u1'")).toString();
            stage = 2;
            db.exec(QStringLiteral("UPDATE users SET name=name || '+second' WHERE id='u1'"));
            stage = 3;
            db.commit();
        }));
        second->start();
        QTest::qWait(300);
        const int reached = stage;
        release.release();
        QVERIFY(first->wait(10000));
        QVERIFY(second->wait(10000));
        if (TestStore::isPostgres()) {
            QCOMPARE(reached, 2);
            QCOMPARE(read, QStringLiteral("start")); // what was committed when it read
        } else {
            QCOMPARE(reached, 0);
            QCOMPARE(read, QStringLiteral("first"));
        }
        QCOMPARE(fixture.db().value(QStringLiteral("SELECT name FROM users WHERE id='u1'")).toString(),
                 QStringLiteral("first+second"));
    }

    // A call that only reads writes nothing; when it must write after all (here the session's
    // last use, which moves once a minute) it runs again, whole, as a writer.
    void aReadingCallThatMustWriteRunsAgainAsAWriter()
    {
        ServerFixture fixture;
        fixture.context().freezeClock();
        const TestUser ann = fixture.registerUser(QStringLiteral("ann@example.com"));
        Database &db = fixture.db(); // the connection calls made from this thread use
        const auto lastUse = [&] {
            return db.value(QStringLiteral("SELECT lastused FROM sessions WHERE userid=?"), {ann.id}).toLongLong();
        };
        const qint64 started = lastUse();
        const auto list = [&] {
            return fixture.call(QStringLiteral("book/list"), {{QStringLiteral("uid"), ann.id}}, &ann).ec;
        };
        QCOMPARE(list(), 200); // the first makes the user's default book
        const qint64 changes = db.changes();
        QCOMPARE(list(), 200);
        QCOMPARE(db.changes(), changes);
        fixture.context().shiftClock((Sessions::kTouchIntervalSec - 1) * 1000);
        QCOMPARE(list(), 200);
        QCOMPARE(db.changes(), changes);
        QCOMPARE(lastUse(), started);
        fixture.context().shiftClock(1000);
        QCOMPARE(list(), 200);
        QCOMPARE(db.changes(), changes + 1);
        QCOMPARE(lastUse(), started + Sessions::kTouchIntervalSec);
        QCOMPARE(db.mode(), Database::Mode::Write);
        // A statement that writes is not run in a transaction that reads.
        db.begin(Database::Mode::Read);
        bool refused = false;
        try {
            db.exec(QStringLiteral("DELETE FROM sessions"));
        } catch (const Database::NeedsWrite &) {
            refused = true;
        }
        db.rollback();
        QVERIFY(refused);
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM sessions")).toInt(), 1);
    }

    // Statements with values are prepared once per connection and kept, the most used of them:
    // many runs of one, and more texts than are kept, all answer right, and PostgreSQL holds no
    // more prepared statements for the connection than are kept.
    void statementsArePreparedOnceAndKept()
    {
        ServerFixture fixture;
        Database &db = fixture.db();
        db.exec(QStringLiteral("INSERT INTO users (id, time, platform) VALUES ('u1', 1, 1)"));
        const auto held = [&] {
            return db.dialect().isPostgres()
                       ? db.value(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")).toInt()
                       : 0;
        };
        const int before = held();
        for (int i = 0; i < 50; ++i)
            QCOMPARE(db.value(QStringLiteral("SELECT platform + ? FROM users WHERE id=?"), {i, QStringLiteral("u1")})
                         .toInt(),
                     1 + i);
        QVERIFY2(held() <= before + 1, qPrintable(QString::number(held())));
        for (int i = 0; i < Database::kMaxPrepared + 40; ++i)
            QCOMPARE(db.value(QStringLiteral("SELECT platform + %1 + ? FROM users WHERE id=?").arg(i),
                              {1, QStringLiteral("u1")})
                         .toInt(),
                     2 + i);
        QVERIFY2(held() <= Database::kMaxPrepared, qPrintable(QString::number(held())));
        QCOMPARE(
            db.value(QStringLiteral("SELECT platform + ? FROM users WHERE id=?"), {7, QStringLiteral("u1")}).toInt(),
            8);
    }

    // Rows go in many at a time, beyond what one statement takes, each with its values.
    void rowsAreInsertedManyAtATime()
    {
        ServerFixture fixture;
        Database &db = fixture.db();
        db.exec(QStringLiteral("INSERT INTO users (id, time, platform) VALUES ('u1', 1, 1)"));
        QList<QVariantList> rows;
        for (int i = 0; i < 5000; ++i)
            rows.append({Q_INT64_C(800000000000000000) + i, QStringLiteral("u1"), -1, i % 2, i * 0.01,
                         Q_INT64_C(1734000000) + i, i % 3 ? QVariant(QStringLiteral("备注 %1").arg(i)) : QVariant(),
                         1});
        const qint64 changes = db.changes();
        db.begin();
        db.insertRows(QStringLiteral("bills"),
                      {QStringLiteral("id"), QStringLiteral("userid"), QStringLiteral("bookid"), QStringLiteral("type"),
                       QStringLiteral("money"), QStringLiteral("time"), QStringLiteral("remark"),
                       QStringLiteral("changed_ms")},
                      rows);
        db.commit();
        QCOMPARE(db.changes(), changes + 5000);
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM bills")).toInt(), 5000);
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE remark IS NULL")).toInt(), 1667);
        const QJsonObject last = *db.row(QStringLiteral("SELECT type, money, remark FROM bills WHERE id=?"),
                                         {Q_INT64_C(800000000000000000) + 4999});
        QCOMPARE(last.value(QStringLiteral("type")).toInt(), 1);
        QCOMPARE(last.value(QStringLiteral("money")).toDouble(), 49.99);
        QCOMPARE(last.value(QStringLiteral("remark")).toString(), QStringLiteral("备注 4999"));
    }

    // Values keep their kind through either store: 18-digit ids, amounts, texts, bytes, NULL.
    void valuesKeepTheirKind()
    {
        ServerFixture fixture;
        Database &db = fixture.db();
        QCOMPARE(db.dialect().isPostgres(), TestStore::isPostgres());
        const QByteArray bytes("\x00\x01\xff'\\x", 6);
        db.exec(QStringLiteral("INSERT INTO users (id, time, platform) VALUES ('u1', 1, 1)"));
        db.exec(QStringLiteral("INSERT INTO objects (key, userid, kind, content_type, data, created_ms) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("k'1"), QStringLiteral("u1"), 1, QStringLiteral("image/png"), bytes,
                 Q_INT64_C(1734000000123)});
        db.exec(QStringLiteral("INSERT INTO bills (id, userid, bookid, type, money, time, remark, descinfo, "
                               "changed_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {Q_INT64_C(912345678901234567), QStringLiteral("u1"), Q_INT64_C(-1), 0, 12.34, Q_INT64_C(1734000000),
                 QStringLiteral("午饭 'x' \\ %"), QVariant(), true});
        QCOMPARE(db.value(QStringLiteral("SELECT data FROM objects WHERE key=?"), {QStringLiteral("k'1")})
                     .toByteArray(),
                 bytes);
        const QJsonObject bill = db.row(QStringLiteral("SELECT id, money, remark, descinfo, changed_ms, "
                                                       "COUNT(*) OVER () AS n, SUM(time) OVER () AS total "
                                                       "FROM bills"))
                                     .value_or(QJsonObject());
        QCOMPARE(bill.value(QStringLiteral("id")).toInteger(), Q_INT64_C(912345678901234567));
        QCOMPARE(bill.value(QStringLiteral("money")).toDouble(), 12.34);
        QCOMPARE(bill.value(QStringLiteral("remark")).toString(), QStringLiteral("午饭 'x' \\ %"));
        QVERIFY(bill.value(QStringLiteral("descinfo")).isNull());
        QCOMPARE(bill.value(QStringLiteral("changed_ms")).toInteger(), 1);
        QCOMPARE(bill.value(QStringLiteral("n")).toInteger(), 1);
        QCOMPARE(bill.value(QStringLiteral("total")).toInteger(), Q_INT64_C(1734000000));
    }
};

QTEST_GUILESS_MAIN(TstServerStore)
#include "tst_server_store.moc"
