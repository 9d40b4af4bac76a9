#include "core/bean/filter/money_filter.h"

#include <QLocale>

#include <cmath>

namespace {

// The shortest text that reads back as the same double; a whole number keeps ".0".
QString shortestDouble(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const bool huge = std::abs(value) >= 1e21;
    QString text = QString::number(value, huge ? 'e' : 'f', QLocale::FloatingPointShortest);
    if (!huge && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString MoneyFilter::getValue() const
{
    return shortestDouble(min) + u',' + shortestDouble(max);
}

void MoneyFilter::clear()
{
    min = -1.0;
    max = -1.0;
}
