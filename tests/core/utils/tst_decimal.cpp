/*
 * Checks the rounding of the Decimal operations: add, sub and multiple give two places, div gives
 * eight. Halves are judged on the exact value a double holds, not on its decimal spelling, and go
 * away from zero. Rows name an operation as text, apply runs it, and sameDouble compares the
 * result bit for bit in effect, so a result that is merely close fails. Undefined results must
 * come out as positive zero.
 */
#include "core/utils/decimal.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
// Exact comparison, sign of zero included (QCOMPARE on doubles is fuzzy).
bool sameDouble(double a, double b)
{
    // 0.0 == -0.0 is true, so the sign bit is compared separately. A NaN equals nothing, itself
    // included, so it fails here.
    return a == b && std::signbit(a) == std::signbit(b);
}

// Any text other than the three tested here runs div.
double apply(const QString &op, double a, double b)
{
    if (op == QLatin1String("add"))
        return Decimal::add(a, b);
    if (op == QLatin1String("sub"))
        return Decimal::sub(a, b);
    if (op == QLatin1String("multiple"))
        return Decimal::multiple(a, b);
    return Decimal::div(a, b);
}
} // namespace

class TstDecimal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundsTheExactBinaryValue_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("expected");

        // Two places.
        QTest::newRow("0.1 + 0.2 is the double nearest 0.3") << QStringLiteral("add") << 0.1 << 0.2 << 0.3;
        // The double nearest 1.005 is slightly smaller, about 1.00499999999999989, so it rounds
        // down to 1.00.
        QTest::newRow("1.005 lies below the half") << QStringLiteral("multiple") << 1.005 << 1.0 << 1.0;
        // 0.125 is 1/8, which a double holds exactly, so this is a true tie.
        QTest::newRow("exact half 0.125 goes away from zero") << QStringLiteral("multiple") << 0.125 << 1.0 << 0.13;
        QTest::newRow("exact half 0.625 goes up, not to even") << QStringLiteral("add") << 0.5 << 0.125 << 0.63;
        QTest::newRow("negative exact half goes away from zero") << QStringLiteral("sub") << 0.0 << 0.125 << -0.13;
        // The double is just under 0.995, but multiplying it by 100 gives exactly 99.5, and
        // rounding that would wrongly yield 1.00.
        QTest::newRow("0.995 lies below the half, though x * 100 rounds to 99.5")
            << QStringLiteral("add") << 0.995 << 0.0 << 0.99;
        QTest::newRow("2.675 lies below the half") << QStringLiteral("add") << 2.675 << 0.0 << 2.67;
        QTest::newRow("carry into the whole part") << QStringLiteral("add") << 9.995 << 0.004 << 10.0;
        QTest::newRow("negative carry") << QStringLiteral("sub") << -9.996 << 0.0 << -10.0;
        QTest::newRow("price times count") << QStringLiteral("multiple") << 19.99 << 3.0 << 59.97;
        QTest::newRow("large amount with an exact half")
            << QStringLiteral("add") << 123456789.125 << 0.0 << 123456789.13;
        // Scaling by 100 would need 100000000000000200, which no double can hold, so that way of
        // rounding could alter the whole number.
        QTest::newRow("whole numbers stay") << QStringLiteral("add") << 1e15 << 2.0 << 1000000000000002.0;
        // Eight places.
        QTest::newRow("1 / 3") << QStringLiteral("div") << 1.0 << 3.0 << 0.33333333;
        QTest::newRow("2 / 3 rounds up") << QStringLiteral("div") << 2.0 << 3.0 << 0.66666667;
        QTest::newRow("-2 / 3 rounds away from zero") << QStringLiteral("div") << -2.0 << 3.0 << -0.66666667;
        // 1 / 512 is exactly 0.001953125, a tie at the ninth place.
        QTest::newRow("exact half at the ninth place") << QStringLiteral("div") << 1.0 << 512.0 << 0.00195313;
        QTest::newRow("rate of two amounts") << QStringLiteral("div") << 7.1 << 1.0 << 7.1;
    }
    void roundsTheExactBinaryValue()
    {
        QFETCH(QString, op);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, expected);
        const double actual = apply(op, a, b);
        // On failure, prints 17 significant digits, enough to tell any two doubles apart.
        QVERIFY2(sameDouble(actual, expected), qPrintable(QString::number(actual, 'g', 17)));
    }

    void resultRoundingToZeroFromBelowIsNegativeZero()
    {
        // The difference is about -0.0000000001, which is zero at two places but keeps its minus
        // sign.
        const double r = Decimal::sub(0.1, 0.1000000001);
        QVERIFY(r == 0.0);
        QVERIFY(std::signbit(r));
        QVERIFY(!std::signbit(Decimal::sub(0.1000000001, 0.1)));
    }

    void undefinedResultsAreZero_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::newRow("division by zero") << QStringLiteral("div") << 5.0 << 0.0;
        QTest::newRow("zero by zero") << QStringLiteral("div") << 0.0 << 0.0;
        // The product passes the largest double, about 1.8e308, and becomes infinity before it is
        // replaced by zero.
        QTest::newRow("overflow") << QStringLiteral("multiple") << 1e308 << 10.0;
        QTest::newRow("not a number in") << QStringLiteral("add") << std::nan("") << 1.0;
        QTest::newRow("infinity in") << QStringLiteral("sub") << 1.0 << std::numeric_limits<double>::infinity();
    }
    void undefinedResultsAreZero()
    {
        QFETCH(QString, op);
        QFETCH(double, a);
        QFETCH(double, b);
        // The sign counts here too: a negative zero would fail.
        QVERIFY(sameDouble(apply(op, a, b), 0.0));
    }
};

QTEST_GUILESS_MAIN(TstDecimal)
#include "tst_decimal.moc"
