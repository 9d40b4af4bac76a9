#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One narrowing of a bill list, statistics or budget request: it names itself as one member
// of the filter parameter "flts" that the server's list requests carry.
class BaseFilter
{
public:
    virtual ~BaseFilter() = default;

    // The member's key.
    virtual QString getKey() const = 0;
    // The member's value; a null text leaves the member out.
    virtual QString getValue() const = 0;

    // The JSON text of one object mapping each filter's key to its value text, in the order of
    // the list. Null entries and null values add nothing; a later filter with a key already
    // present replaces that member's value. No filters give {}.
    static QString buildFilterParams(const QList<const BaseFilter *> &filters);

protected:
    BaseFilter() = default;
    BaseFilter(const BaseFilter &) = default;
    BaseFilter &operator=(const BaseFilter &) = default;

    // The parts joined by ","; an empty list gives an empty text that is still sent.
    static QString joinValues(const QStringList &parts);
};
