#pragma once

#include "ui/widget/text_input_formatter.h"

// The input rule of amount fields: at most `decimal` digits after the decimal separator, at
// most one separator, an optional leading minus, no leading separator and no leading "00";
// a lone separator becomes "0" and the separator. Other characters are not its concern.
// The separator is the one PNMoneyFormatter uses, read at each edit.
class PrecisionLimitFormatter : public TextInputFormatter
{
public:
    explicit PrecisionLimitFormatter(qint64 decimal = 2) : m_decimal(decimal) {}

    qint64 decimal() const { return m_decimal; }

    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;
    // Whether the text has at most one separator and at most `decimal` characters after it.
    bool ensureSeparator(const QString &text, const QString &sep) const;

private:
    qint64 m_decimal;
};

// What an amount field accepts on a desktop keyboard: digits, the decimal separator and one
// leading minus. An edit that brings in anything else is refused.
class AmountCharactersFormatter : public TextInputFormatter
{
public:
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;
};

// Keeps the text to at most maxLength characters (counted in UTF-16 units); 0 or less means
// no limit. A longer text that an edit brings in is cut to the limit; a text that was longer
// already (an amount stored elsewhere) may still be shortened, and an edit that would make it
// longer again is refused.
class LengthLimitingTextInputFormatter : public TextInputFormatter
{
public:
    explicit LengthLimitingTextInputFormatter(int maxLength) : m_maxLength(maxLength) {}
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;

private:
    int m_maxLength;
};

// The rules of the amount fields: the allowed characters, the precision limit with `decimal`
// decimals, then a limit of `length` characters.
TextInputFormatters getInputFormatterForMoney(int decimal = 2, int length = 12);

// Keeps only the ASCII digits of an edit: anything else typed or pasted is dropped (a pasted
// " 1234 5678 " gives "12345678"), the cursor staying after what was kept before it.
class DigitsOnlyFormatter : public TextInputFormatter
{
public:
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;
};
