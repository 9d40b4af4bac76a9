#pragma once

#include "core/bean/filter/base_filter.h"

#include <optional>

// The order of a list: a code whose meaning belongs to the list that uses it, and the
// direction.
class SortFilter : public BaseFilter
{
public:
    SortFilter() = default;
    SortFilter(int sortBy, bool asc) : sortBy(sortBy), asc(asc) {}

    int sortBy = 0;
    bool asc = false;

    // "sort": the code, ",", then 1 ascending or 0 descending: 3,1
    QString getKey() const override { return QStringLiteral("sort"); }
    QString getValue() const override;

    // Reads the text that getValue writes (the list pages keep the choice as that text);
    // none for any other text.
    static std::optional<SortFilter> parse(const QString &text);

    friend bool operator==(const SortFilter &a, const SortFilter &b) { return a.sortBy == b.sortBy && a.asc == b.asc; }
};
