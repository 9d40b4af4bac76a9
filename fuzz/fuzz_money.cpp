// Money text and arithmetic on any input: reading typed amounts, the formatters, Decimal and
// the amount fields' input rules, under several pairs of number separators. Properties:
//   - no amount is infinite or not a number: string2Double, formatDouble and Decimal give
//     finite values for finite input;
//   - a formatted amount reads back within half its last digit, and rounding keeps a value
//     within half a cent;
//   - a Decimal result has at most its 2 (quotients 8) decimals;
//   - whatever is typed, an amount field keeps a text of at most 12 characters with at most
//     one separator and two decimals, that reads as a finite amount; a longer amount stored
//     elsewhere is never lengthened, only shortened.

#include "core/money/money_formatter.h"
#include "core/utils/decimal.h"
#include "fuzz_support.h"
#include "ui/widget/precision_limit_formatter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

struct SeparatorPair
{
    const char16_t *group;
    const char16_t *decimal;
};

constexpr std::array<SeparatorPair, 5> kSeparators = {{
    {u",", u"."},
    {u".", u","},
    {u"\u00a0", u","}, // a no-break space between the groups
    {u"'", u"."},
    {u"\u066c", u"\u066b"}, // the Arabic marks
}};

QString text(FuzzedDataProvider &in)
{
    return QString::fromUtf8(in.ConsumeRandomLengthString(64));
}

double anyDouble(FuzzedDataProvider &in)
{
    // Every bit pattern: infinities, not-a-number, subnormals and the extremes included.
    return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
}

// Whether the value is the nearest double of its own text with `decimals` decimals.
bool hasAtMostDecimals(double value, int decimals)
{
    std::array<char, 400> buf{};
    const auto written = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    double back = 0;
    std::from_chars(buf.data(), written.ptr, back);
    return back == value;
}

void typedAmounts(FuzzedDataProvider &in)
{
    const double fallback = 7.25;
    const QString typed = text(in);
    const double value = PNMoneyFormatter::string2Double(typed, fallback);
    FUZZ_CHECK(std::isfinite(value), typed);
    FUZZ_CHECK(std::isfinite(string2Double(typed)), typed);
}

void formatting(FuzzedDataProvider &in)
{
    const double x = anyDouble(in);
    const bool keepInt = in.ConsumeBool();
    const bool thousands = in.ConsumeBool();
    const int decimals = in.ConsumeIntegralInRange(-2, 17);
    const QString shown = PNMoneyFormatter::format(x, keepInt, thousands, decimals);
    if (!std::isfinite(x)) {
        FUZZ_CHECK(shown == QLatin1String("--"), shown);
        return;
    }
    const QString plain = PNMoneyFormatter::format(x, keepInt, false, decimals);
    const double back = PNMoneyFormatter::string2Double(plain, std::numeric_limits<double>::quiet_NaN());
    const int digits = std::clamp(decimals, 0, 15);
    const double tolerance =
        0.5 * std::pow(10.0, -digits) + 16 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(x));
    FUZZ_CHECK(std::fabs(back - x) <= tolerance,
               QStringLiteral("%1 is written %2 and reads %3").arg(x, 0, 'g', 17).arg(plain).arg(back, 0, 'g', 17));

    MoneyFormat money;
    money.billType = in.ConsumeIntegralInRange(-2, 12);
    money.currencySign = text(in).left(4);
    money.decimals = decimals;
    money.keepInt = keepInt;
    money.withThousands = thousands;
    const QString amount = formatMoney(x, money);
    FUZZ_CHECK(!amount.isEmpty() && amount.back().isDigit(), amount);
    ChartValueFormat chart;
    chart.decimals = in.ConsumeIntegralInRange(-2, 17);
    chart.forceInt = in.ConsumeBool();
    chart.keepInt = in.ConsumeBool();
    FUZZ_CHECK(!formatChartValue(x, chart).isEmpty(), QString::number(x));

    const double rounded = formatDouble(x);
    FUZZ_CHECK(std::isfinite(rounded), QString::number(x, 'g', 17));
    FUZZ_CHECK(std::fabs(rounded - x) <= 0.005 + 1e-13 * std::fabs(x),
               QStringLiteral("%1 rounds to %2").arg(x, 0, 'g', 17).arg(rounded, 0, 'g', 17));
}

void arithmetic(FuzzedDataProvider &in)
{
    const double a = anyDouble(in);
    const double b = anyDouble(in);
    const std::array<std::pair<double, int>, 4> results = {{
        {Decimal::add(a, b), 2},
        {Decimal::sub(a, b), 2},
        {Decimal::multiple(a, b), 2},
        {Decimal::div(a, b), 8},
    }};
    for (const auto &[result, decimals] : results) {
        const QString operands =
            QStringLiteral("%1, %2 gives %3").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17).arg(result, 0, 'g', 17);
        FUZZ_CHECK(std::isfinite(result), operands);
        FUZZ_CHECK(hasAtMostDecimals(result, decimals), operands);
    }
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(a + b))
        FUZZ_CHECK(std::fabs(Decimal::add(a, b) - (a + b)) <= 0.005 + 1e-15 * std::fabs(a + b),
                   QStringLiteral("%1 + %2").arg(a, 0, 'g', 17).arg(b, 0, 'g', 17));
}

// The amount field's rules, applied to every edit as the text field applies them.
void amountField(FuzzedDataProvider &in)
{
    const TextInputFormatters rules = getInputFormatterForMoney(2, 12);
    const QString sep = PNMoneyFormatter::decimalSeparator();
    // Empty, or an amount stored elsewhere as a form shows it (maybe longer than 12).
    TextEditingValue last{QString(), 0};
    if (in.ConsumeBool()) {
        const double stored = anyDouble(in);
        if (std::isfinite(stored))
            last.text = PNMoneyFormatter::format(stored, true, false);
        last.cursor = int(last.text.size());
    }
    while (in.remaining_bytes() > 0) {
        const TextEditingValue edited{text(in), -1};
        TextEditingValue kept = edited;
        for (const auto &rule : rules)
            kept = rule->formatEditUpdate(last, kept);
        const qsizetype before = last.text.size();
        last = kept;

        const QString &t = kept.text;
        FUZZ_CHECK(t.size() <= (before > 12 ? before : 12), t);
        QString body = t.startsWith(u'-') ? t.mid(1) : t;
        if (body.isEmpty())
            continue;
        FUZZ_CHECK(!body.startsWith(sep), t);
        const qsizetype at = body.indexOf(sep);
        FUZZ_CHECK(at < 0 || body.indexOf(sep, at + 1) < 0, t);
        const QString whole = at < 0 ? body : body.left(at);
        const QString fraction = at < 0 ? QString() : body.mid(at + sep.size());
        FUZZ_CHECK(fraction.size() <= 2, t);
        for (const QString &digits : {whole, fraction}) {
            for (QChar c : digits)
                FUZZ_CHECK(c.unicode() >= '0' && c.unicode() <= '9', t);
        }
        const double value = PNMoneyFormatter::string2Double(t, std::numeric_limits<double>::quiet_NaN());
        FUZZ_CHECK(std::isfinite(value), t);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const SeparatorPair &pair = kSeparators.at(in.ConsumeIntegralInRange<size_t>(0, kSeparators.size() - 1));
    PNMoneyFormatter::setSeparators(QString::fromUtf16(pair.group), QString::fromUtf16(pair.decimal));
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        typedAmounts(in);
        break;
    case 1:
        formatting(in);
        break;
    case 2:
        arithmetic(in);
        break;
    default:
        amountField(in);
        break;
    }
    return 0;
}
