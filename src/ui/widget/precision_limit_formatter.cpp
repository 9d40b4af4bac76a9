#include "ui/widget/precision_limit_formatter.h"

#include "core/money/money_formatter.h"

#include <QLineEdit>
#include <QValidator>

#include <memory>

TextEditingValue PrecisionLimitFormatter::formatEditUpdate(const TextEditingValue &oldValue,
                                                           const TextEditingValue &newValue) const
{
    const QString sep = PNMoneyFormatter::decimalSeparator();
    QString t = newValue.text;
    if (t == QLatin1String("-"))
        return newValue;
    if (t == sep) {
        const QString text = QStringLiteral("0") + sep;
        return {text, int(text.size())};
    }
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
    return after <= m_decimal;
}

TextEditingValue AmountCharactersFormatter::formatEditUpdate(const TextEditingValue &oldValue,
                                                             const TextEditingValue &newValue) const
{
    const QString sep = PNMoneyFormatter::decimalSeparator();
    const QString &t = newValue.text;
    for (qsizetype i = 0; i < t.size();) {
        if (t.at(i).isDigit() && t.at(i).unicode() < 0x80) {
            ++i;
        } else if (i == 0 && t.at(i) == QLatin1Char('-')) {
            ++i;
        } else if (!sep.isEmpty() && QStringView(t).mid(i).startsWith(sep)) {
            i += sep.size();
        } else {
            return oldValue;
        }
    }
    return newValue;
}

TextEditingValue IntegerDigitsFormatter::formatEditUpdate(const TextEditingValue &oldValue,
                                                          const TextEditingValue &newValue) const
{
    const QString sep = PNMoneyFormatter::decimalSeparator();
    QStringView t(newValue.text);
    if (t.startsWith(QLatin1Char('-')))
        t = t.mid(1);
    const qsizetype at = sep.isEmpty() ? -1 : t.indexOf(sep);
    const QStringView integer = at < 0 ? t : t.left(at);
    qsizetype digits = 0;
    for (const QChar c : integer)
        digits += c.isDigit() ? 1 : 0;
    return digits > m_maxDigits ? oldValue : newValue;
}

TextEditingValue LengthLimitingTextInputFormatter::formatEditUpdate(const TextEditingValue &,
                                                                    const TextEditingValue &newValue) const
{
    if (m_maxLength <= 0 || newValue.text.size() <= m_maxLength)
        return newValue;
    TextEditingValue cut{newValue.text.left(m_maxLength), newValue.cursor};
    if (cut.cursor > m_maxLength)
        cut.cursor = m_maxLength;
    return cut;
}

TextInputFormatters getInputFormatterForMoney(int decimal)
{
    return {std::make_shared<AmountCharactersFormatter>(), std::make_shared<PrecisionLimitFormatter>(decimal),
            std::make_shared<IntegerDigitsFormatter>(MoneyLimits::kIntegerDigits)};
}

namespace {
// The rules as a line edit's validator: an edit they refuse is invalid, one they change is
// taken changed.
class FormattersValidator : public QValidator
{
public:
    FormattersValidator(TextInputFormatters formatters, QObject *parent)
        : QValidator(parent), m_formatters(std::move(formatters))
    {}

    State validate(QString &input, int &pos) const override
    {
        // What the rules give back when they refuse the edit.
        const TextEditingValue refused{QStringLiteral("\uFFFF"), -2};
        TextEditingValue kept{input, pos};
        for (const auto &formatter : m_formatters) {
            kept = formatter->formatEditUpdate(refused, kept);
            if (kept == refused)
                return Invalid;
        }
        input = kept.text;
        pos = kept.cursor < 0 ? int(input.size()) : qMin(kept.cursor, int(input.size()));
        return Acceptable;
    }

private:
    TextInputFormatters m_formatters;
};
} // namespace

void applyInputFormatters(QLineEdit *field, TextInputFormatters formatters)
{
    if (field)
        field->setValidator(new FormattersValidator(std::move(formatters), field));
}

TextEditingValue DigitsOnlyFormatter::formatEditUpdate(const TextEditingValue &,
                                                       const TextEditingValue &newValue) const
{
    const QString &t = newValue.text;
    const qsizetype cursor = newValue.cursor < 0 ? t.size() : qMin<qsizetype>(newValue.cursor, t.size());
    QString kept;
    kept.reserve(t.size());
    int keptCursor = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            kept.append(c);
            if (i < cursor)
                ++keptCursor;
        }
    }
    if (kept == t)
        return newValue;
    return {kept, keptCursor};
}
