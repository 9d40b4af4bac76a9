// The walk over a period in slices that the statistics and the category page read long
// periods with.
#include "core/stat/sliced_read.h"

#include <QCoroTask>
#include <QTest>

#include <functional>

namespace {
constexpr qint64 kDay = 86400;
using Counter = std::function<qsizetype(const TimeRangeInSec &)>;
} // namespace

Q_DECLARE_METATYPE(Counter)

class TstSlicedRead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The slices meet without gap or overlap from the period's last second back to its first;
    // the first is a day long, the next aim at 4,000 bills (or the number asked for) at the
    // density just seen and grow at most fourfold.
    void slices_data()
    {
        QTest::addColumn<qint64>("length"); // seconds in the period
        QTest::addColumn<Counter>("count");
        QTest::addColumn<QList<qint64>>("spans");
        QTest::addColumn<qsizetype>("sliceBills");
        QTest::newRow("sparse: fourfold, the last one cut at the start")
            << 100 * kDay << Counter([](const TimeRangeInSec &) { return 3; })
            << QList<qint64>{kDay, 4 * kDay, 16 * kDay, 64 * kDay, 15 * kDay} << SlicedRead::kSliceBills;
        QTest::newRow("8,000 bills a day: half days")
            << 2 * kDay << Counter([](const TimeRangeInSec &s) { return qsizetype((s.end - s.start + 1) * 8000 / kDay); })
            << QList<qint64>{kDay, kDay / 2, kDay / 2} << SlicedRead::kSliceBills;
        QTest::newRow("8,000 bills a day, 2,000 a slice: quarter days")
            << kDay + kDay / 2 << Counter([](const TimeRangeInSec &s) { return qsizetype((s.end - s.start + 1) * 8000 / kDay); })
            << QList<qint64>{kDay, kDay / 4, kDay / 4} << qsizetype(2000);
        QTest::newRow("1,000 bills a day: four days")
            << 9 * kDay << Counter([](const TimeRangeInSec &s) { return qsizetype((s.end - s.start + 1) * 1000 / kDay); })
            << QList<qint64>{kDay, 4 * kDay, 4 * kDay} << SlicedRead::kSliceBills;
        QTest::newRow("one second") << qint64(1) << Counter([](const TimeRangeInSec &) { return 40; })
                                    << QList<qint64>{1} << SlicedRead::kSliceBills;
    }
    void slices()
    {
        QFETCH(qint64, length);
        QFETCH(Counter, count);
        QFETCH(QList<qint64>, spans);
        QFETCH(qsizetype, sliceBills);
        const TimeRangeInSec period{1'700'000'000, 1'700'000'000 + length - 1};
        QList<TimeRangeInSec> seen;
        int pauses = 0;
        const bool whole = QCoro::waitFor(SlicedRead::newestFirst(
            period,
            [&](const TimeRangeInSec &slice) {
                seen << slice;
                return count(slice);
            },
            [&pauses] {
                ++pauses;
                return false;
            },
            sliceBills));
        QVERIFY(whole);
        QCOMPARE(pauses, seen.size() - 1);
        QList<qint64> lengths;
        qint64 upper = period.end;
        for (const TimeRangeInSec &slice : seen) {
            QCOMPARE(slice.end, upper);
            lengths << slice.end - slice.start + 1;
            upper = slice.start - 1;
        }
        QCOMPARE(upper, period.start - 1);
        QCOMPARE(lengths, spans);
    }

    // A walk its caller no longer wants stops before the next slice.
    void aSupersededWalkStops()
    {
        int reads = 0;
        const bool whole = QCoro::waitFor(SlicedRead::newestFirst(
            TimeRangeInSec{0, 1000 * kDay},
            [&reads](const TimeRangeInSec &) {
                ++reads;
                return 10;
            },
            [&reads] { return reads == 2; }));
        QVERIFY(!whole);
        QCOMPARE(reads, 2);
    }
};

QTEST_GUILESS_MAIN(TstSlicedRead)
#include "tst_sliced_read.moc"

