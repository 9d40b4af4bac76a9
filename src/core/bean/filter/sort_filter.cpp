/*
 * Writes a list order as a code and a direction digit, and parses such text back, refusing text
 * without exactly two integer parts.
 */
#include "core/bean/filter/sort_filter.h"

#include <QStringList>

QString SortFilter::getValue() const
{
    return QString::number(sortBy) + (asc ? QStringLiteral(",1") : QStringLiteral(",0"));
}

std::optional<SortFilter> SortFilter::parse(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    bool codeOk = false;
    bool ascOk = false;
    const int code = parts.at(0).toInt(&codeOk);
    const int asc = parts.at(1).toInt(&ascOk);
    if (!codeOk || !ascOk)
        return std::nullopt;
    // A direction number other than 1, such as 2, reads as descending.
    return SortFilter(code, asc == 1);
}
