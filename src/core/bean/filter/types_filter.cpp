/*
 * Keeps a list of types without repeats, in which add never leaves -1 beside another type.
 */
#include "core/bean/filter/types_filter.h"

#include <QStringList>

QString TypesFilter::getKey() const
{
    return single ? QStringLiteral("type") : QStringLiteral("types");
}

QString TypesFilter::getValue() const
{
    QStringList parts;
    parts.reserve(m_types.size());
    for (int type : m_types)
        parts.append(QString::number(type));
    return joinValues(parts);
}

void TypesFilter::add(int type)
{
    // Starting from -1, adding 2 and then 3 leaves 2,3, or just 3 when single.
    if (single || type == -1)
        m_types.clear();
    else
        m_types.removeAll(-1);
    if (!m_types.contains(type))
        m_types.append(type);
}

void TypesFilter::copy(const TypesFilter *other)
{
    // No filter given leaves an empty list, which isAll does not count as all.
    m_types = other ? other->m_types : QList<int>();
}
