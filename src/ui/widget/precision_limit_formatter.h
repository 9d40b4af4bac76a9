#pragma once

#include "core/money/money_limits.h"
#include "ui/widget/text_input_formatter.h"

class QLineEdit;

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

// Refuses an edit that gives the amount more than maxDigits digits before the decimal
// separator (a leading minus is not counted).
class IntegerDigitsFormatter : public TextInputFormatter
{
public:
    explicit IntegerDigitsFormatter(int maxDigits) : m_maxDigits(maxDigits) {}
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;

private:
    int m_maxDigits;
};

// Cuts the text to at most maxLength characters (counted in UTF-16 units); 0 or less means
// no limit.
class LengthLimitingTextInputFormatter : public TextInputFormatter
{
public:
    explicit LengthLimitingTextInputFormatter(int maxLength) : m_maxLength(maxLength) {}
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;

private:
    int m_maxLength;
};

// The rules of the amount fields, the one money limit of the program: the allowed characters,
// at most MoneyLimits::kIntegerDigits digits before the separator and `decimal` after it.
TextInputFormatters getInputFormatterForMoney(int decimal = MoneyLimits::kFractionDigits);

// Puts the input rules on a one-line field: an edit the rules refuse is undone, one they change
// is shown changed.
void applyInputFormatters(QLineEdit *field, TextInputFormatters formatters);

// Keeps only the ASCII digits of an edit: anything else typed or pasted is dropped (a pasted
// " 1234 5678 " gives "12345678"), the cursor staying after what was kept before it.
class DigitsOnlyFormatter : public TextInputFormatter
{
public:
    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;
};
