/*
 * Gathers filters into the text of one JSON object, where a null value drops the member and an
 * empty one is kept.
 */
#include "core/bean/filter/base_filter.h"

#include "core/bean/json_map.h"

QString BaseFilter::buildFilterParams(const QList<const BaseFilter *> &filters)
{
    JsonMap params;
    for (const BaseFilter *filter : filters) {
        if (!filter)
            continue;
        const QString value = filter->getValue();
        if (value.isNull())
            continue;
        params.insert(filter->getKey(), value);
    }
    return params.toJsonText();
}

QString BaseFilter::joinValues(const QStringList &parts)
{
    // Joining no parts would give a null text, which buildFilterParams leaves out.
    if (parts.isEmpty())
        return QStringLiteral("");
    return parts.join(u',');
}
