#include "ui/card/submit/card_number_formatter.h"

namespace {
QString digitsOf(const QString &text, int upTo, int *digitsBefore)
{
    QString digits;
    *digitsBefore = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit() || text[i].unicode() > 0x7F) // ASCII digits only
            continue;
        digits += text[i];
        if (i < upTo)
            ++*digitsBefore;
    }
    return digits;
}
} // namespace

QString CardNumberFormatter::group(const QString &digits)
{
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            out += u' ';
        out += digits[i];
    }
    return out;
}

TextEditingValue CardNumberFormatter::formatEditUpdate(const TextEditingValue &oldValue,
                                                       const TextEditingValue &newValue) const
{
    const int caret = newValue.cursor < 0 ? int(newValue.text.size()) : newValue.cursor;
    int before = 0;
    QString digits = digitsOf(newValue.text, caret, &before);
    int unused = 0;
    const QString oldDigits = digitsOf(oldValue.text, 0, &unused);
    // Only a blank went: the user meant the digit beside it, before the caret for a backspace,
    // after it for a forward delete (the caret did not move).
    if (digits == oldDigits && newValue.text.size() < oldValue.text.size()) {
        const int oldCaret = oldValue.cursor < 0 ? int(oldValue.text.size()) : oldValue.cursor;
        if (oldCaret == caret) {
            if (before < digits.size())
                digits.remove(before, 1);
        } else if (before > 0) {
            digits.remove(before - 1, 1);
            --before;
        }
    }
    if (digits.size() > m_maxDigits) {
        digits.truncate(m_maxDigits);
        before = qMin(before, m_maxDigits);
    }
    // After the digit it followed: each full group before it adds its blank.
    const int position = before == 0 ? 0 : before + (before - 1) / 4;
    return {group(digits), position};
}
