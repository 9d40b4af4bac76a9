/*
 * Checks how amounts become text and text becomes amounts: plain formatting, money with signs and
 * currency, short chart labels, and rounding to cents. The separators are state shared by the
 * calls of PNMoneyFormatter, so a test that depends on a convention sets it before it formats or
 * parses. Grouping and the currency mark can also come from user settings, which some tests save
 * first. Most tests are tables in which a row holds one input and its exact text or number.
 */
#include "core/config/user_api_configs.h"
#include "core/money/money_formatter.h"
#include "test_env.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

namespace {
const QString kDot = QStringLiteral(".");
const QString kComma = QStringLiteral(",");

// The first argument of setSeparators is the group mark, the second the decimal mark. Both are set
// on each call, so nothing of the row before remains; a name other than "comma" selects the point
// convention.
void useSeparators(const QString &convention)
{
    if (convention == QLatin1String("comma"))
        PNMoneyFormatter::setSeparators(kDot, kComma); // group ".", decimal ","
    else
        PNMoneyFormatter::setSeparators(kComma, kDot);
}
} // namespace

class TstMoneyFormatter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void format_data()
    {
        QTest::addColumn<QString>("convention"); // "point": 1,234.5  "comma": 1.234,5
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("keepInt");
        QTest::addColumn<bool>("withThousands");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");

        QTest::newRow("point, thousands")
            << QStringLiteral("point") << 1234567.891 << false << true << 2 << QStringLiteral("1,234,567.89");
        QTest::newRow("point, no thousands")
            << QStringLiteral("point") << 1234567.891 << false << false << 2 << QStringLiteral("1234567.89");
        QTest::newRow("comma, thousands")
            << QStringLiteral("comma") << 1234567.891 << false << true << 2 << QStringLiteral("1.234.567,89");
        QTest::newRow("comma, no thousands")
            << QStringLiteral("comma") << 1234567.891 << false << false << 2 << QStringLiteral("1234567,89");
        QTest::newRow("padded fraction") << QStringLiteral("point") << 1234.5 << false << true << 2
                                         << QStringLiteral("1,234.50");
        QTest::newRow("three digits, no group")
            << QStringLiteral("point") << 999.0 << false << true << 2 << QStringLiteral("999.00");
        QTest::newRow("negative with groups")
            << QStringLiteral("comma") << -1234.5 << false << true << 2 << QStringLiteral("-1.234,50");
        // The whole part is 0 and has no sign of its own, so the minus must come from the value.
        QTest::newRow("negative below one")
            << QStringLiteral("point") << -0.5 << false << false << 2 << QStringLiteral("-0.50");
        QTest::newRow("keepInt, whole") << QStringLiteral("point") << 7.0 << true << false << 2 << QStringLiteral("7");
        QTest::newRow("keepInt, whole with groups")
            << QStringLiteral("point") << 12000.0 << true << true << 2 << QStringLiteral("12,000");
        // keepInt drops the decimals of whole amounts alone; a fraction still gets its full two
        // places.
        QTest::newRow("keepInt, fraction")
            << QStringLiteral("point") << 12.5 << true << false << 2 << QStringLiteral("12.50");
        // Rounding has to come before the split into whole part and groups: 999.999 becomes
        // 1000.00, and the new fourth digit needs a group mark.
        QTest::newRow("carry into the whole part")
            << QStringLiteral("point") << 999.999 << false << true << 2 << QStringLiteral("1,000.00");
        // 2.25 is exact in binary, so this is a true half. Rounding to even would give 2.2.
        QTest::newRow("one decimal") << QStringLiteral("point") << 2.25 << false << false << 1 << QStringLiteral("2.3");
        // With no decimals the separator goes too. Rounding to even would give 2.
        QTest::newRow("no decimals, half away")
            << QStringLiteral("point") << 2.5 << false << false << 0 << QStringLiteral("3");
        QTest::newRow("eight decimals") << QStringLiteral("point") << 0.33333333 << false << false << 8
                                        << QStringLiteral("0.33333333");
        // 1e20 is above the qint64 limit of about 9.22e18, so the whole part cannot pass through a
        // 64-bit integer.
        QTest::newRow("beyond 64-bit integers") << QStringLiteral("point") << 1e20 << false << true << 2
                                                << QStringLiteral("100,000,000,000,000,000,000.00");
        // A value that is no number gives a placeholder, whatever the other options say.
        QTest::newRow("not a number") << QStringLiteral("point") << std::numeric_limits<double>::quiet_NaN() << true
                                      << false << 2 << QStringLiteral("--");
    }
    void format()
    {
        QFETCH(QString, convention);
        QFETCH(double, value);
        QFETCH(bool, keepInt);
        QFETCH(bool, withThousands);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        useSeparators(convention);
        QCOMPARE(PNMoneyFormatter::format(value, keepInt, withThousands, decimals), expected);
    }

    void separatorsComeFromTheLocale()
    {
        PNMoneyFormatter::initFromLocale(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(PNMoneyFormatter::decimalSeparator(), kComma);
        QCOMPARE(PNMoneyFormatter::groupSeparator(), kDot);
        // The hint follows the decimal separator in force, so it changes with the locale.
        QCOMPARE(PNMoneyFormatter::getEmptyMoneyHint(), QStringLiteral("0,00"));
        PNMoneyFormatter::initFromLocale(QLocale::c());
        QCOMPARE(PNMoneyFormatter::getEmptyMoneyHint(), QStringLiteral("0.00"));
        // Null separators do not make the marks empty, which would join whole part and decimals;
        // point and comma take their place.
        PNMoneyFormatter::setSeparators(QString(), QString()); // missing marks fall back
        QCOMPARE(PNMoneyFormatter::decimalSeparator(), kDot);
        QCOMPARE(PNMoneyFormatter::groupSeparator(), kComma);
    }

    void localeCodeAndDebugLine_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("code"); // null: none
        QTest::addColumn<QString>("line");
        QTest::newRow("German in Germany") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("de_DE")
                                           << QStringLiteral("DECIMAL_SEP=, GROUP_SEP=. code=de_DE lang=de country=DE");
        QTest::newRow("Chinese in Taiwan") << QLocale(QLocale::Chinese, QLocale::Taiwan) << QStringLiteral("zh_TW")
                                           << QStringLiteral("DECIMAL_SEP=. GROUP_SEP=, code=zh_TW lang=zh country=TW");
        // The C locale has no code: getLocalCode() returns a null string, the debug line prints it
        // as "null", and the country stays empty.
        QTest::newRow("no language") << QLocale::c() << QString()
                                     << QStringLiteral("DECIMAL_SEP=. GROUP_SEP=, code=null lang=C country=");
    }
    void localeCodeAndDebugLine()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, code);
        QFETCH(QString, line);
        PNMoneyFormatter::initFromLocale(locale);
        QCOMPARE(PNMoneyFormatter::getLocalCode(locale), code);
        // QCOMPARE takes a null and an empty QString as equal, so the difference needs its own
        // check.
        QCOMPARE(PNMoneyFormatter::getLocalCode(locale).isNull(), code.isNull());
        QCOMPARE(PNMoneyFormatter::debugInfo(locale), line);
    }

    // Two kinds of unusable input are kept apart: null or empty text is 0 and ignores the default,
    // while text that cannot be read as a finite number gives the default 7.
    void string2Double_data()
    {
        QTest::addColumn<QString>("convention");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected"); // defValue is 7
        QTest::newRow("null") << QStringLiteral("point") << QString() << 0.0;
        QTest::newRow("empty ignores the default") << QStringLiteral("point") << QStringLiteral("") << 0.0;
        // Group marks are removed before parsing, so 1,234.5 is read as 1234.5.
        QTest::newRow("groups dropped") << QStringLiteral("point") << QStringLiteral("1,234.5") << 1234.5;
        QTest::newRow("blanks trimmed") << QStringLiteral("point") << QStringLiteral(" 12.5 ") << 12.5;
        QTest::newRow("signs") << QStringLiteral("point") << QStringLiteral("-3") << -3.0;
        QTest::newRow("plus sign") << QStringLiteral("point") << QStringLiteral("+2.5") << 2.5;
        QTest::newRow("exponent") << QStringLiteral("point") << QStringLiteral("1e3") << 1000.0;
        QTest::newRow("fraction alone") << QStringLiteral("point") << QStringLiteral(".5") << 0.5;
        QTest::newRow("trailing point") << QStringLiteral("point") << QStringLiteral("12.") << 12.0;
        QTest::newRow("not a number") << QStringLiteral("point") << QStringLiteral("abc") << 7.0;
        QTest::newRow("two points") << QStringLiteral("point") << QStringLiteral("1.2.3") << 7.0;
        // A number parser may accept these words, but the result has to be finite to count as an
        // amount.
        QTest::newRow("NaN is not an amount") << QStringLiteral("point") << QStringLiteral("NaN") << 7.0;
        QTest::newRow("infinity is not an amount") << QStringLiteral("point") << QStringLiteral("Infinity") << 7.0;
        // Well formed, but too large for a double, whose limit is about 1.8e308.
        QTest::newRow("overflow is not an amount") << QStringLiteral("point") << QStringLiteral("1e999") << 7.0;
        QTest::newRow("comma locale") << QStringLiteral("comma") << QStringLiteral("1.234,5") << 1234.5;
        // The point is the group mark here and is dropped, so 12.5 turns into 125. The same text
        // is 12.5 under the point convention.
        QTest::newRow("comma locale, point is a group mark")
            << QStringLiteral("comma") << QStringLiteral("12.5") << 125.0;
        QTest::newRow("comma locale, plain") << QStringLiteral("comma") << QStringLiteral("12,5") << 12.5;
    }
    void string2Double()
    {
        QFETCH(QString, convention);
        QFETCH(QString, text);
        QFETCH(double, expected);
        useSeparators(convention);
        const double actual = PNMoneyFormatter::string2Double(text, 7.0);
        // Compared exactly, since QCOMPARE on doubles allows a small relative difference.
        // Seventeen digits in the message are enough to tell any two doubles apart.
        QVERIFY2(actual == expected, qPrintable(QString::number(actual, 'g', 17)));
        // The free function is called without a default, so rows that expect the default 7 are
        // left out. The leading :: is needed because the slot of the same name hides it.
        if (expected != 7.0)
            QVERIFY(::string2Double(text) == expected);
    }

    // The sign comes from the bill type for amounts that are not negative, and it stands before
    // the currency sign. Type -1 means no type.
    void formatMoneySigns_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("billType");
        QTest::addColumn<QString>("currencySign");
        QTest::addColumn<QString>("expected");
        // The type would give a plus, but a negative amount keeps its minus; the two are not
        // combined.
        QTest::newRow("negative income keeps the minus")
            << -12.5 << 1 << QStringLiteral("¥") << QStringLiteral("-¥12.50");
        QTest::newRow("spending") << 12.5 << 0 << QStringLiteral("") << QStringLiteral("-12.50");
        // The type alone decides here, so even a zero is shown as spent.
        QTest::newRow("spending zero") << 0.0 << 0 << QStringLiteral("") << QStringLiteral("-0.00");
        QTest::newRow("income") << 12.5 << 1 << QStringLiteral("$") << QStringLiteral("+$12.50");
        QTest::newRow("interest paid") << 5.0 << 10 << QStringLiteral("") << QStringLiteral("-5.00");
        QTest::newRow("interest received") << 5.0 << 11 << QStringLiteral("") << QStringLiteral("+5.00");
        QTest::newRow("negative interest received") << -5.0 << 11 << QStringLiteral("") << QStringLiteral("-5.00");
        QTest::newRow("transfer has no sign") << 3.0 << 2 << QStringLiteral("") << QStringLiteral("3.00");
        QTest::newRow("no type") << 3.0 << -1 << QStringLiteral("") << QStringLiteral("3.00");
        QTest::newRow("negative without type") << -3.0 << -1 << QStringLiteral("") << QStringLiteral("-3.00");
        // Negative zero is not less than zero, so a test on the value finds no minus, and the sign
        // bit must not leak into the text.
        QTest::newRow("negative zero has no sign") << -0.0 << -1 << QStringLiteral("") << QStringLiteral("0.00");
        // An infinite amount gets the currency sign and the placeholder, but not the minus of its
        // type.
        QTest::newRow("undefined amount")
            << std::numeric_limits<double>::infinity() << 0 << QStringLiteral("¥") << QStringLiteral("¥--");
    }
    void formatMoneySigns()
    {
        QFETCH(double, value);
        QFETCH(int, billType);
        QFETCH(QString, currencySign);
        QFETCH(QString, expected);
        // Designated initializers must follow the order in which the fields are declared; fields
        // not named keep their defaults.
        QCOMPARE(formatMoney(value, {.billType = billType, .currencySign = currencySign}), expected);
    }

    void formatMoneyOptions()
    {
        // A missing amount reads as zero with the usual two decimals.
        QCOMPARE(formatMoney(std::nullopt), QStringLiteral("0.00"));
        QCOMPARE(formatMoney(-0.00000001), QStringLiteral("-0.00")); // negative before rounding
        QCOMPARE(formatMoney(7.0, {.keepInt = true}), QStringLiteral("7"));
        QCOMPARE(formatMoney(1.23456, {.decimals = 4}), QStringLiteral("1.2346"));

        // Without an explicit choice the user's thousands setting applies.
        QCOMPARE(formatMoney(1234.5), QStringLiteral("1234.50"));
        // The check before this line sees the setting unsaved, the one after sees it on, so the
        // order of these lines matters.
        UserApiConfigs::_save(QStringLiteral("thousands"), 1);
        QCOMPARE(formatMoney(1234.5), QStringLiteral("1,234.50"));
        // An explicit false wins over the saved setting, which is still on here.
        QCOMPARE(formatMoney(1234.5, {.withThousands = false}), QStringLiteral("1234.50"));
    }

    // Labels have one decimal and a unit: k from 1000, w from 10000. The unit is chosen by the
    // size of the unrounded value, without its sign.
    void formatChartValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("forceInt");
        QTest::addColumn<bool>("keepInt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("below 1000") << 999.0 << false << false << QStringLiteral("999.0");
        // 999.96 is below the threshold, so it stays without a unit although it rounds to 1000.0.
        QTest::newRow("just below 1000 rounds up but stays plain")
            << 999.96 << false << false << QStringLiteral("1000.0");
        QTest::newRow("1000") << 1000.0 << false << false << QStringLiteral("1.0k");
        QTest::newRow("thousands") << 1500.0 << false << false << QStringLiteral("1.5k");
        // 9999 is still below 10000, so it is divided by 1000: 9.999 rounds to 10.0k and does not
        // turn into 1.0w.
        QTest::newRow("rounded after the threshold") << 9999.0 << false << false << QStringLiteral("10.0k");
        QTest::newRow("10000") << 10000.0 << false << false << QStringLiteral("1.0w");
        QTest::newRow("ten thousands") << 25000.0 << false << false << QStringLiteral("2.5w");
        // The size 12000 picks the unit, and the minus is kept: -1.2w.
        QTest::newRow("negative") << -12000.0 << false << false << QStringLiteral("-1.2w");
        QTest::newRow("negative small") << -5.0 << false << false << QStringLiteral("-5.0");
        QTest::newRow("forceInt keeps the unrounded threshold") << 999.6 << true << false << QStringLiteral("1000.0");
        // 1449.5 first becomes 1450, then 1.45 and so 1.5k. Without the first rounding, 1.4495
        // would give 1.4k.
        QTest::newRow("forceInt rounds halves away") << 1449.5 << true << false << QStringLiteral("1.5k");
        // keepInt drops the decimal of a whole quotient: 2000 / 1000 is 2, so 2k and not 2.0k.
        QTest::newRow("keepInt") << 2000.0 << false << true << QStringLiteral("2k");
        QTest::newRow("zero") << 0.0 << false << false << QStringLiteral("0.0");
    }
    void formatChartValue()
    {
        QFETCH(double, value);
        QFETCH(bool, forceInt);
        QFETCH(bool, keepInt);
        QFETCH(QString, expected);
        // The :: reaches the free function, which the slot of the same name would otherwise hide.
        QCOMPARE(::formatChartValue(value, {.forceInt = forceInt, .keepInt = keepInt}), expected);
    }

    void formatChartValueCarriesTheCommonSign()
    {
        // With this setting saved, chart labels carry the currency mark, and a minus goes before
        // it.
        UserApiConfigs::_save(QStringLiteral("mcurrency"), 1);
        QCOMPARE(::formatChartValue(1500.0), QStringLiteral("¥1.5k"));
        QCOMPARE(::formatChartValue(-20.0), QStringLiteral("-¥20.0"));
    }

    void formatDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // 0.125 is exact in binary, so it is a true half: away from zero gives 0.13, to even would
        // give 0.12. The negative row mirrors it.
        QTest::newRow("half away from zero") << 0.125 << 0.13;
        QTest::newRow("negative half") << -0.125 << -0.13;
        QTest::newRow("plain") << 3.14159 << 3.14;
        // Here a value that is no number becomes 0, unlike in the text functions, which show a
        // placeholder.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        // Large values are whole numbers already; multiplying them by 100 would overflow.
        QTest::newRow("the largest double") << std::numeric_limits<double>::max() << std::numeric_limits<double>::max();
        QTest::newRow("the smallest double")
            << -std::numeric_limits<double>::max() << -std::numeric_limits<double>::max();
        // DBL_MAX / 100 is about 1.7977e306, so 1.8e306 times 100 would already be infinite.
        QTest::newRow("just above DBL_MAX / 100") << 1.8e306 << 1.8e306;
        // From 2^52 on a double has no bits left for a fraction, so the value must come back
        // unchanged.
        QTest::newRow("2^52") << 4503599627370496.0 << 4503599627370496.0;
    }
    void formatDouble()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        // Exact comparison again: the tolerance of QCOMPARE could hide a large value that came
        // back slightly changed.
        QVERIFY(::formatDouble(value) == expected);
    }
};

QTEST_GUILESS_MAIN(TstMoneyFormatter)
#include "tst_money_formatter.moc"
