#pragma once

#include "core/bean/filter/base_filter.h"

#include <QList>

// The chosen bill types, in the order chosen; -1 stands for all types. With `single` only one
// type may be chosen.
class TypesFilter : public BaseFilter
{
public:
    explicit TypesFilter(bool single = false) : single(single) {}

    bool single = false;

    // "type" with the one chosen type when single, else "types" with the chosen types joined
    // by "," (-1 for all).
    QString getKey() const override;
    QString getValue() const override;

    // Choosing -1, or any type of a single-choice filter, replaces the choice; another type
    // joins the choice and ends "all".
    void add(int type);
    bool contains(int type) const { return m_types.contains(type); }
    bool isAll() const { return m_types.contains(-1); }
    // The other filter's types; none chosen for none.
    void copy(const TypesFilter *other);
    const QList<int> &types() const { return m_types; }

private:
    QList<int> m_types{-1};
};
