#pragma once

#include <QString>

#include <optional>

class QLocale;

// Amount texts with the device's number separators. The separators are read once at start
// (initFromNative) and only read afterwards; until then "." and "," apply.
class PNMoneyFormatter
{
public:
    // Takes the separators from the system locale's number symbols.
    static void initFromNative();
    // Takes the separators from the given locale; a missing mark keeps its fallback.
    static void initFromLocale(const QLocale &locale);
    // Sets both separators (tests, or a host that reports them itself). An empty text
    // selects the fallback of that separator.
    static void setSeparators(const QString &groupSeparator, const QString &decimalSeparator);

    static QString decimalSeparator();
    static QString groupSeparator();

    // The value with `decimals` fraction digits (none when keepInt and the value is whole),
    // the fraction rounded half away from zero; groups of three digits separated when
    // withThousands. No currency sign. A value that is not a finite number reads "--".
    static QString format(double value, bool keepInt, bool withThousands, int decimals = 2);

    // Reads an amount typed by the user: group separators dropped, the decimal separator read
    // as the point. Empty text gives 0.0; text that is not a plain decimal number gives defValue.
    static double string2Double(const QString &text, double defValue = 0.0);

    // Placeholder of an empty amount field: 0.00 or 0,00.
    static QString getEmptyMoneyHint();

    // The locale (the system's unless given) as "language_COUNTRY" when the number data knows
    // that pair, else the language alone when known, else a null text.
    static QString getLocalCode(const QLocale &locale);
    static QString getLocalCode();
    // One line for the debug information view: both separators, the locale code, the
    // language and the country of the locale (the system's unless given).
    static QString debugInfo(const QLocale &locale);
    static QString debugInfo();

    static void resetForTests();
};

struct MoneyFormat
{
    int billType = -1;    // 0 and 10 write "-", 1 and 11 write "+", other types no sign
    QString currencySign; // written after the sign
    int decimals = 2;
    bool keepInt = false;
    std::optional<bool> withThousands; // unset: the user's thousands setting
};

// An amount as shown to the user: the sign by bill type (or "-" for a negative value), the
// currency sign, then the absolute value formatted by PNMoneyFormatter::format. A missing
// value counts as 0.
QString formatMoney(std::optional<double> value, const MoneyFormat &options = {});

struct ChartValueFormat
{
    int decimals = 1;
    bool forceInt = false; // write the value rounded to a whole number
    bool keepInt = false;
};

// Short label of a chart axis: below 1000 as it is, below 10000 in thousands ("k"), above in
// ten thousands ("w"), with the common currency sign of the base currency.
QString formatChartValue(double value, const ChartValueFormat &options = {});

// x rounded to 2 decimals: the nearest integer to x * 100, halves away from zero, divided by 100.
// A value that is not a finite number gives 0.0.
double formatDouble(double x);

// PNMoneyFormatter::string2Double with the default 0.0.
double string2Double(const QString &text);
