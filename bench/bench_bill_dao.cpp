#include "core/bean/book.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/db_provider.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

// The bill table of a long-time user: 1,000,000 bills in 10 books over ten years, 200
// categories, one bill in ten with extra data. The home page reads one month of one book with
// its categories (compare with the same rows through one plain prepared statement); a refresh
// stores a server list (100,000 bills per iteration: divide to get bills per second).
//
// Set PENNORA_BENCH_DB to a folder to keep the filled database between runs.
class BenchBillDao : public QObject
{
    Q_OBJECT

    static constexpr int kBills = 1000000;
    static constexpr int kBooks = 10;
    static constexpr int kCategories = 200;
    static constexpr int kBatch = 100000;
    static constexpr qint64 kFirstId = 100000000000000000LL;

    QTemporaryDir m_dir;
    qint64 m_start = 0; // first second of the ten years
    qint64 m_span = 0;
    int m_round = 1;

    static Bill makeBill(qint64 id, qint64 book, qint64 time, int i)
    {
        Bill b;
        b.id = id;
        b.userid = QStringLiteral("u1");
        b.bookId = book;
        b.type = i % 7 == 0 ? Bill::INCOME : Bill::SPEND;
        b.remark = QStringLiteral("午饭 %1").arg(i % 1000);
        b.money = 10.5 + i % 300;
        b.status = Bill::STATUS_SYNCED;
        b.cateid = 1 + i % kCategories;
        b.time = time;
        b.createtime = time;
        b.updatetime = time;
        b.assetid = 1 + i % 5;
        if (i % 10 == 0)
            b.setFeeOrCoupon(1.5);
        return b;
    }

    // count bills in time order from the n-th bill of the ten years on.
    QList<Bill> batch(qint64 firstId, int count, int offset) const
    {
        QList<Bill> bills;
        bills.reserve(count);
        for (int i = 0; i < count; ++i) {
            const int n = offset + i;
            const qint64 book = n % kBooks == 0 ? Book::DEFAULT_BOOK_ID : n % kBooks;
            bills << makeBill(firstId + n, book, m_start + qint64(n) * m_span / kBills, n);
        }
        return bills;
    }

    DateFilter middleMonth() const
    {
        DateFilter month;
        const QDate d = Clock::fromSeconds(m_start + m_span / 2).date();
        month.setMonthFilter(d.year(), d.month(), false);
        return month;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString kept = qEnvironmentVariable("PENNORA_BENCH_DB");
        AppPaths::setDataDir(kept.isEmpty() ? m_dir.path() : kept);
        m_start = Clock::toSeconds(QDate(2015, 1, 1));
        m_span = Clock::toSeconds(QDate(2025, 1, 1)) - m_start;
        const BillDao dao;
        if (dao.count() >= kBills)
            return;

        QList<Category> categories;
        for (int i = 1; i <= kCategories; ++i) {
            Category c;
            c.id = i;
            c.name = QStringLiteral("分类%1").arg(i);
            c.type = 0;
            c.userid = QStringLiteral("u1");
            c.bookId = -1;
            categories << c;
        }
        QVERIFY(CategoryDao().saveAll(categories));
        QElapsedTimer timer;
        timer.start();
        for (int offset = 0; offset < kBills; offset += kBatch)
            QVERIFY(dao.saveAll(batch(kFirstId, kBatch, offset)));
        qInfo("stored %d bills in %lld ms", kBills, timer.elapsed());
    }

    // A server list of new bills.
    void saveAllNew()
    {
        const BillDao dao;
        QBENCHMARK
        {
            const QList<Bill> bills = batch(kFirstId + qint64(m_round++) * kBills, kBatch, 0);
            QVERIFY(dao.saveAll(bills));
        }
    }

    // The same list stored again: every row is updated.
    void saveAllStored()
    {
        const BillDao dao;
        const QList<Bill> bills = batch(kFirstId, kBatch, kBills / 2);
        QBENCHMARK
        {
            QVERIFY(dao.saveAll(bills));
        }
    }

    void listByMonthWithCategories()
    {
        const BillDao dao;
        Book book;
        book.bookid = 3;
        const DateFilter month = middleMonth();
        QList<Bill> bills;
        QBENCHMARK
        {
            bills = dao.listByMonth(QStringLiteral("u1"), book, month);
        }
        QVERIFY(!bills.isEmpty());
        QVERIFY(bills.first().category.has_value());

    }

    // The reference: the same rows through one prepared statement, every column read.
    void plainPreparedQuery()
    {
        const TimeRangeInSec range = BookConfig::getTimeRangeByDateFilter(middleMonth(), std::nullopt);
        QSqlQuery query(DBProvider::database());
        query.setForwardOnly(true);
        QVERIFY(query.prepare(QStringLiteral(
            "SELECT * FROM user_bill WHERE bookid=? AND time>=? AND time<? AND status!=? ORDER BY time DESC")));
        int rows = 0;
        QBENCHMARK
        {
            query.bindValue(0, 3);
            query.bindValue(1, range.start);
            query.bindValue(2, range.end + 1);
            query.bindValue(3, Bill::STATUS_DELETED);
            QVERIFY(query.exec());
            const int columns = query.record().count();
            QVariantList values(columns);
            rows = 0;
            while (query.next()) {
                for (int c = 0; c < columns; ++c)
                    values[c] = query.value(c);
                ++rows;
            }
        }
        QVERIFY(rows > 0);
    }
};

QTEST_GUILESS_MAIN(BenchBillDao)
#include "bench_bill_dao.moc"
