#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "test_env.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class TstSharedFunctions : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void generatedIdsAreTimeAndRandomSuffix()
    {
        Clock::setNowMs(1741319130123);
        const qint64 id = generateId();
        const QString text = QString::number(id);
        QCOMPARE(text.size(), 18);
        QVERIFY(text.startsWith(u"1741319130123"_s));
        const int suffix = text.mid(13).toInt();
        QVERIFY(suffix >= 10000 && suffix <= 19999);
    }

    void generatedIdsNeverRepeatAndKeepRising()
    {
        Clock::setNowMs(1741319130123);
        QSet<qint64> seen;
        qint64 last = 0;
        for (int i = 0; i < 3000; ++i) { // far more than the random suffixes of one millisecond
            const qint64 id = generateId();
            QVERIFY(id > last);
            seen.insert(id);
            last = id;
        }
        QCOMPARE(seen.size(), 3000);

        Clock::setNowMs(1741319130124);
        QVERIFY(generateId() > last);
        Clock::setNowMs(1741319130000); // the clock went back
        QVERIFY(generateId() > last);
    }
};

QTEST_GUILESS_MAIN(TstSharedFunctions)
#include "tst_shared_functions.moc"
