#include "test_env.h"

#include "core/config/user_api_configs.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/db/read_lane.h"

#include <QFile>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <QCoroTask>

#include <atomic>
#include <memory>

namespace {

// Work that waits until the test lets it go, then answers its number; whether it saw itself
// stopped is told through the flag.
struct Gate
{
    QSemaphore open;
    std::atomic<int> started = 0;
    std::atomic<bool> sawStop = false;

    std::function<int(const ReadStop &)> work(int answer)
    {
        return [this, answer](const ReadStop &stop) {
            ++started;
            open.acquire();
            if (stop.stopped())
                sawStop = true;
            return answer;
        };
    }
};

} // namespace

class TstReadLane : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    // A newer run stops the older one: the older's work is told and its answer dropped; the
    // newer's answer comes; the lane is busy until both have ended.
    void aNewerRunStopsTheOlder()
    {
        Gate gate;
        ReadLane lane;
        auto first = lane.run<int>(gate.work(1));
        QTRY_COMPARE(gate.started.load(), 1);
        auto second = lane.run<int>(gate.work(2));
        QVERIFY(lane.busy());
        gate.open.release(2);
        QVERIFY(!QCoro::waitFor(first));
        const std::optional<int> answer = QCoro::waitFor(second);
        QVERIFY(answer);
        QCOMPARE(*answer, 2);
        QVERIFY(gate.sawStop);
        QVERIFY(!lane.busy());
    }

    // A stopped lane and a lane that goes give none; a run that was stopped before it began
    // does not do its work.
    void stoppedOrGoneGivesNone()
    {
        Gate gate;
        auto lane = std::make_unique<ReadLane>();
        auto stopped = lane->run<int>(gate.work(1));
        QTRY_COMPARE(gate.started.load(), 1);
        lane->stop();
        gate.open.release();
        QVERIFY(!QCoro::waitFor(stopped));
        QVERIFY(gate.sawStop);

        auto orphan = lane->run<int>(gate.work(2));
        QTRY_COMPARE(gate.started.load(), 2);
        lane.reset();
        gate.open.release();
        QVERIFY(!QCoro::waitFor(orphan));
    }

    // The work runs on a reading thread with a read-only connection of its own to the same
    // file: it reads what the window's connection committed, it cannot write, and it gets the
    // base currency the window's thread had when the run began.
    void theWorkReadsOnItsOwnConnection()
    {
        Bill bill;
        bill.id = 7;
        bill.userid = QStringLiteral("u1");
        bill.time = 1000;
        bill.money = 3;
        bill.status = 1;
        QVERIFY(BillDao().insert(bill));
        UserApiConfigs::updateBaseCurrency(QStringLiteral("EUR"));
        struct Seen
        {
            bool otherThread = false;
            bool readOnly = false;
            qint64 count = -1;
            QString base;
        };
        ReadLane lane;
        const std::optional<Seen> seen = QCoro::waitFor(lane.run<Seen>([main = QThread::currentThread()](const ReadStop &) {
            Seen out;
            out.otherThread = QThread::currentThread() != main && DBProvider::isReaderThread();
            QSqlDatabase db = DBProvider::database();
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM user_bill")) && q.next())
                out.count = q.value(0).toLongLong();
            q.finish();
            out.readOnly = !q.exec(QStringLiteral("DELETE FROM user_bill"));
            out.base = UserApiConfigs::getBaseCurrency();
            return out;
        }));
        QVERIFY(seen);
        QVERIFY(seen->otherThread);
        QCOMPARE(seen->count, 1);
        QVERIFY(seen->readOnly);
        QCOMPARE(seen->base, QStringLiteral("EUR"));
        QCOMPARE(BillDao().count(), 1);
    }

    // A reading thread's connection follows the file: after the database is opened anew (in
    // another folder) the next read reads the new file; a reading thread never opens or
    // creates the file itself, a lane's run has the window's thread open it first.
    void theConnectionFollowsTheFile()
    {
        Bill bill;
        bill.id = 1;
        bill.time = 1000;
        bill.money = 1;
        QVERIFY(BillDao().insert(bill));
        ReadLane lane;
        const auto count = [&lane] {
            const std::optional<qint64> n = QCoro::waitFor(lane.run<qint64>([](const ReadStop &) {
                QSqlQuery q(DBProvider::database());
                return q.exec(QStringLiteral("SELECT COUNT(*) FROM user_bill")) && q.next() ? q.value(0).toLongLong()
                                                                                             : qint64(-1);
            }));
            return n.value_or(-2);
        };
        QCOMPARE(count(), qint64(1));
        env.reset();
        env = std::make_unique<TestEnv>();
        bool readerGotOne = true;
        std::unique_ptr<QThread> reader(
            QThread::create([&readerGotOne] { readerGotOne = DBProvider::database().isOpen(); }));
        reader->start();
        QVERIFY(reader->wait(5000));
        QVERIFY(!readerGotOne); // not opened yet on the window's thread
        QVERIFY(!QFile::exists(DBProvider::filePath()));
        // A lane's run has the window's thread open the file first: a first read before any
        // other use of the database sees its empty tables instead of failing.
        QCOMPARE(count(), qint64(0));
        QVERIFY(QFile::exists(DBProvider::filePath()));
        QCOMPARE(BillDao().count(), 0);
    }
};

QTEST_GUILESS_MAIN(TstReadLane)
#include "tst_read_lane.moc"
