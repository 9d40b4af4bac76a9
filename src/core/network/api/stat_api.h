#pragma once

#include "core/network/api_result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

class BaseFilter;

// The server statistics of a period.
class StatAPI
{
public:
    // stat/full2 of the filters; range none and an empty base currency leave their
    // parameters out. A date filter among the filters (the last one when there are several)
    // gives the time-zone header. Data TimeRangeStatistics.
    static QCoro::Task<APIResult> full(const QString &uid, const QList<const BaseFilter *> &filters,
                                       const std::optional<QString> &range, const QString &baseCurrency);
};
