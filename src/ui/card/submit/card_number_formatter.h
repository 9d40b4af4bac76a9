#pragma once

#include "ui/widget/text_input_formatter.h"

// The input rule of the card number: digits only (blanks, dashes and anything else typed or
// pasted are dropped), at most maxDigits of them, shown in groups of four with one blank
// between groups. The caret stays after the same digit it followed. Deleting a blank between
// groups deletes the digit before it.
class CardNumberFormatter : public TextInputFormatter
{
public:
    // 20 digits fill the field's 24 characters.
    explicit CardNumberFormatter(int maxDigits = 20) : m_maxDigits(maxDigits) {}

    TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                      const TextEditingValue &newValue) const override;

    // The digits in groups of four: "1234 5678 9".
    static QString group(const QString &digits);

private:
    int m_maxDigits;
};
