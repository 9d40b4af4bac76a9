/*
 * Turns amounts into display text and typed text back into amounts. formatMoney chooses the sign,
 * puts the currency sign after it and leaves the digits to PNMoneyFormatter::format, while
 * formatChartValue scales a value and passes it on to formatMoney. Formatting and parsing share
 * one pair of separators for the whole process, so grouped text can be read back as long as the
 * pair stays the same. The separators should be set before the first amount is written or read.
 */
#include "core/money/money_formatter.h"

#include "core/config/user_api_configs.h"
#include "core/money/currency_signs.h"
#include "core/utils/test_reset.h"

#include <QDebug>
#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>

namespace {

const QString kDefaultDecimalSeparator = QStringLiteral(".");
const QString kDefaultGroupSeparator = QStringLiteral(",");

struct Separators
{
    QString decimal = kDefaultDecimalSeparator;
    QString group = kDefaultGroupSeparator;
};

// Starts with the fallbacks from the member initializers, so formatting works before any
// separators have been set.
Separators &separators()
{
    static Separators s;
    return s;
}

// The whole part of a non-negative finite double as decimal digits (exact, any size).
QString wholeDigits(double whole)
{
    // The largest double has 309 digits before the point, so 400 characters hold any whole part. A
    // cast to a 64-bit integer would overflow above about 9.2e18.
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), whole, std::chars_format::fixed, 0);
    // to_chars writes no terminator, so the length comes from the end pointer.
    return QString::fromLatin1(buf.data(), res.ptr - buf.data());
}

QString groupDigits(const QString &digits, const QString &separator)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3 * separator.size());
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts the digits still to come: in "1234567" a separator goes before index 1 (6 left)
        // and index 4 (3 left), giving "1,234,567". The test i > 0 keeps "123456" from starting
        // with one.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

// QChar::isDigit also accepts digits of other scripts, which std::from_chars cannot read.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// An optional sign, digits with an optional fraction (or a fraction alone), an optional exponent.
bool isPlainDecimalNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(text[i])) {
        ++i;
        ++digits;
    }
    // Digits on both sides of the point share one counter, so "5." and ".5" pass while "." and "-"
    // fail.
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isAsciiDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isAsciiDigit(text[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Anything left over, such as a unit or a second point, rejects the text.
    return i == n;
}

} // namespace

void PNMoneyFormatter::initFromNative()
{
    initFromLocale(QLocale::system());
}

void PNMoneyFormatter::initFromLocale(const QLocale &locale)
{
    setSeparators(locale.groupSeparator(), locale.decimalPoint());
}

void PNMoneyFormatter::setSeparators(const QString &groupSeparator, const QString &decimalSeparator)
{
    separators().group = groupSeparator.isEmpty() ? kDefaultGroupSeparator : groupSeparator;
    separators().decimal = decimalSeparator.isEmpty() ? kDefaultDecimalSeparator : decimalSeparator;
}

QString PNMoneyFormatter::decimalSeparator()
{
    return separators().decimal;
}

QString PNMoneyFormatter::groupSeparator()
{
    return separators().group;
}

QString PNMoneyFormatter::format(double value, bool keepInt, bool withThousands, int decimals)
{
    // Infinity and NaN have no digits to split, so they leave before the arithmetic.
    if (!std::isfinite(value))
        return QStringLiteral("--");
    // With at most 15 digits the scaled fraction stays below 10^15, which a double holds exactly
    // and qint64 can store.
    int digits = qBound(0, decimals, 15);
    // Looks at the value before rounding: with keepInt and 2 decimals, 5.0 gives "5" but 4.999
    // gives "5.00".
    if (keepInt && value == std::trunc(value))
        digits = 0;

    double whole = 0;
    // Only the fraction is scaled and rounded, so a large whole part loses no digits to the
    // multiplication.
    const double frac = std::modf(std::fabs(value), &whole);
    const double scale = std::pow(10.0, digits);
    double fraction = std::round(frac * scale); // halves away from zero
    // Carries a fraction that rounds up to a full unit: 1.999 with 2 decimals gives 100 of 100,
    // which becomes fraction 0 and whole 2, so "2.00".
    if (fraction >= scale) {
        fraction -= scale;
        whole += 1;
    }

    QString text;
    if (value < 0)
        text += u'-';
    const QString wholeText = wholeDigits(whole);
    text += withThousands ? groupDigits(wholeText, groupSeparator()) : wholeText;
    if (digits > 0) {
        text += decimalSeparator();
        // The padding restores leading zeros: 1.05 has fraction 5 and must be written "05", or it
        // would read as 1.5.
        text += QString::number(static_cast<qint64>(fraction)).rightJustified(digits, u'0');
    }
    return text;
}

double PNMoneyFormatter::string2Double(const QString &text, double defValue)
{
    // Empty text gives 0.0 even when the caller passes another defValue; text of blanks alone goes
    // on and ends at defValue.
    if (text.isEmpty())
        return 0.0;
    QString s = text;
    // Group separators must go before the decimal one is replaced. With "." grouping and "," as
    // the decimal mark, "1.234,56" becomes "1234,56" and then "1234.56"; in the reverse order the
    // new point would be removed as well.
    s.remove(groupSeparator());
    const QString dec = decimalSeparator();
    if (dec != QLatin1String(".") && s.contains(dec))
        s.replace(dec, QStringLiteral("."));
    s = s.trimmed();
    if (isPlainDecimalNumber(s)) {
        const QByteArray latin = s.toLatin1();
        const char *begin = latin.constData();
        const char *end = begin + latin.size();
        // std::from_chars accepts a leading minus but not a plus.
        if (*begin == '+')
            ++begin;
        double result = 0;
        const auto res = std::from_chars(begin, end, result);
        // Text of the right form can still be out of range: "1e999" passes the form check, fails
        // here and gives defValue.
        if (res.ec == std::errc() && res.ptr == end && std::isfinite(result))
            return result;
    }
    qDebug().noquote() << "========= string2Double: not a number:" << text;
    return defValue;
}

QString PNMoneyFormatter::getEmptyMoneyHint()
{
    return QStringLiteral("0") + decimalSeparator() + QStringLiteral("00");
}

QString PNMoneyFormatter::getLocalCode(const QLocale &locale)
{
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QString();
    const QString language = QLocale::languageToCode(locale.language());
    // QLocale falls back to another territory when it has no data for the pair, so comparing the
    // territories shows whether the pair is known.
    const QLocale pair(locale.language(), locale.territory());
    if (locale.territory() != QLocale::AnyTerritory && pair.territory() == locale.territory())
        return language + u'_' + QLocale::territoryToCode(locale.territory());
    return language;
}

QString PNMoneyFormatter::getLocalCode()
{
    return getLocalCode(QLocale::system());
}

QString PNMoneyFormatter::debugInfo(const QLocale &locale)
{
    const QString code = getLocalCode(locale);
    return QStringLiteral("DECIMAL_SEP=") + decimalSeparator() + QStringLiteral(" GROUP_SEP=") + groupSeparator() +
           QStringLiteral(" code=") + (code.isNull() ? QStringLiteral("null") : code) + QStringLiteral(" lang=") +
           QLocale::languageToCode(locale.language()) + QStringLiteral(" country=") +
           QLocale::territoryToCode(locale.territory());
}

QString PNMoneyFormatter::debugInfo()
{
    return debugInfo(QLocale::system());
}

void PNMoneyFormatter::resetForTests()
{
    separators() = Separators{};
}

PN_REGISTER_TEST_RESET(PNMoneyFormatter, [] { PNMoneyFormatter::resetForTests(); })

QString formatMoney(std::optional<double> value, const MoneyFormat &options)
{
    double v = value.value_or(0.0);
    const bool withThousands =
        options.withThousands.has_value() ? *options.withThousands : UserApiConfigs::isThousandsEnabled();
    // Bill type 0 would otherwise put a minus before the "--" placeholder.
    if (!std::isfinite(v)) // no amount to sign
        return options.currencySign + PNMoneyFormatter::format(v, options.keepInt, withThousands, options.decimals);
    QString sign;
    // A negative value takes precedence over the bill type: -5 with type 1 is written with "-",
    // not "+".
    if (v < 0) {
        sign = QStringLiteral("-");
    } else {
        switch (options.billType) {
        case 0:
        case 10:
            sign = QStringLiteral("-");
            break;
        case 1:
        case 11:
            sign = QStringLiteral("+");
            break;
        default:
            break;
        }
    }
    // The sign is already chosen, so format must get the absolute value or it would write a second
    // minus after the currency sign.
    v = std::fabs(v); // also turns a negative zero into 0.0
    return sign + options.currencySign + PNMoneyFormatter::format(v, options.keepInt, withThousands, options.decimals);
}

QString formatChartValue(double value, const ChartValueFormat &options)
{
    const double m = std::fabs(value);
    // Rounding comes before the scaling, and the decimals still apply: 1234.6 becomes 1235, then
    // 1.235, and reads "1.2k".
    const double shown = options.forceInt ? std::round(value) : value;
    MoneyFormat money;
    money.currencySign = CurrencySigns::getCommonCurrencySign();
    money.decimals = options.decimals;
    money.keepInt = options.keepInt;
    // NaN fails both comparisons below, so without this test it would be written with "w".
    if (!std::isfinite(value) || m < 1000)
        return formatMoney(shown, money);
    if (m < 10000)
        return formatMoney(shown / 1000, money) + u'k';
    return formatMoney(shown / 10000, money) + u'w';
}

double formatDouble(double x)
{
    if (!std::isfinite(x))
        return 0.0;
    // From 2^52 on every double is a whole number: there is nothing to round, and x * 100
    // could overflow to infinity.
    if (std::fabs(x) >= 4503599627370496.0)
        return x;
    // Halves move away from zero on both sides: 0.125 becomes 12.5, then 13, then 0.13, and -0.125
    // gives -0.13.
    return std::round(x * 100) / 100;
}

double string2Double(const QString &text)
{
    return PNMoneyFormatter::string2Double(text);
}
