/*
 * Judges each edit of an amount or digits field: a rule gets the value before and after the edit
 * and answers with the new one, the old one (edit refused) or a rewritten one. The rules keep
 * nothing between edits except the limits given at construction. For money they are listed as
 * characters, precision, length, and the precision rule leaves letters and stray signs to the
 * character rule.
 */
#include "ui/widget/precision_limit_formatter.h"

#include "core/money/money_formatter.h"

#include <memory>

TextEditingValue PrecisionLimitFormatter::formatEditUpdate(const TextEditingValue &oldValue,
                                                           const TextEditingValue &newValue) const
{
    const QString sep = PNMoneyFormatter::decimalSeparator();
    QString t = newValue.text;
    if (t == QLatin1String("-"))
        return newValue;
    // With "." as separator, "." becomes "0." and the cursor goes to 2, after the separator.
    if (t == sep) {
        const QString text = QStringLiteral("0") + sep;
        return {text, int(text.size())};
    }
    // Only the working copy loses the minus, so "-00" and "-.5" fail the same checks as "00" and
    // ".5"; an accepted edit is returned with its sign.
    if (t.startsWith(QLatin1Char('-')))
        t.remove(0, 1);
    if (t.isEmpty())
        return {QString(), 0};
    if (!ensureSeparator(t, sep))
        return oldValue;
    if (t.startsWith(sep) || t.startsWith(QLatin1String("00")))
        return oldValue;
    return newValue;
}

bool PrecisionLimitFormatter::ensureSeparator(const QString &text, const QString &sep) const
{
    const qsizetype first = text.indexOf(sep);
    if (first < 0)
        return true;
    if (first != text.lastIndexOf(sep))
        return false;
    // Characters from the separator to the end, less the separator itself.
    const qsizetype after = text.size() - first - 1;
    // With 2 decimals, "12.34" leaves 5 - 2 - 1 = 2 and passes; "12.345" leaves 3 and is refused.
    return after <= m_decimal;
}

TextEditingValue AmountCharactersFormatter::formatEditUpdate(const TextEditingValue &oldValue,
                                                             const TextEditingValue &newValue) const
{
    const QString sep = PNMoneyFormatter::decimalSeparator();
    const QString &t = newValue.text;
    for (qsizetype i = 0; i < t.size();) {
        // isDigit() is also true for the digits of other scripts, hence the ASCII bound.
        if (t.at(i).isDigit() && t.at(i).unicode() < 0x80) {
            ++i;
        } else if (i == 0 && t.at(i) == QLatin1Char('-')) {
            // An empty separator would match everywhere and advance i by 0, so the loop would
            // never end without the isEmpty() test.
            ++i;
        } else if (!sep.isEmpty() && QStringView(t).mid(i).startsWith(sep)) {
            i += sep.size();
        } else {
            return oldValue;
        }
    }
    return newValue;
}

TextEditingValue LengthLimitingTextInputFormatter::formatEditUpdate(const TextEditingValue &oldValue,
                                                                    const TextEditingValue &newValue) const
{
    if (m_maxLength <= 0 || newValue.text.size() <= m_maxLength)
        return newValue;
    // Over the limit already: Backspace and cuts shorten it, nothing lengthens it.
    if (oldValue.text.size() > m_maxLength)
        return newValue.text.size() < oldValue.text.size() ? newValue : oldValue;
    // Here the old text was within the limit: with a limit of 12, a paste that makes 15 characters
    // keeps the first 12, and a cursor at 15 moves to 12.
    TextEditingValue cut{newValue.text.left(m_maxLength), newValue.cursor};
    if (cut.cursor > m_maxLength)
        cut.cursor = m_maxLength;
    return cut;
}

TextInputFormatters getInputFormatterForMoney(int decimal, int length)
{
    return {std::make_shared<AmountCharactersFormatter>(), std::make_shared<PrecisionLimitFormatter>(decimal),
            std::make_shared<LengthLimitingTextInputFormatter>(length)};
}

TextEditingValue DigitsOnlyFormatter::formatEditUpdate(const TextEditingValue &,
                                                       const TextEditingValue &newValue) const
{
    const QString &t = newValue.text;
    // A negative cursor counts as the end of the text.
    const qsizetype cursor = newValue.cursor < 0 ? t.size() : qMin<qsizetype>(newValue.cursor, t.size());
    QString kept;
    kept.reserve(t.size());
    int keptCursor = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            kept.append(c);
            // Only digits kept before the cursor advance it: "12a34" with the cursor at 3 gives
            // "1234" with the cursor at 2.
            if (i < cursor)
                ++keptCursor;
        }
    }
    if (kept == t)
        return newValue;
    return {kept, keptCursor};
}
