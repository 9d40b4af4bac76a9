/*
 * Assembles the statistics request step by step, since some of its parts depend on the arguments.
 */
#include "core/network/api/stat_api.h"

#include "core/bean/filter/date_filter.h"
#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/stat_parsers.h"

QCoro::Task<APIResult> StatAPI::full(const QString &uid, const QList<const BaseFilter *> &filters,
                                     const std::optional<QString> &range, const QString &baseCurrency)
{
    CommonRequest request = ApiParams::request(QStringLiteral("stat"), QStringLiteral("full2"));
    request.userId(uid)
        .param(QStringLiteral("flts"), BaseFilter::buildFilterParams(filters))
        .param(QStringLiteral("range"), range);
    if (!baseCurrency.isEmpty())
        request.param(QStringLiteral("basecurr"), baseCurrency);
    // Walking from the back and stopping at the first hit makes the last date filter win: with
    // dates 2023-01 and then 2024-05 in the list, timeZone(2024, 5) is called. Without a date
    // filter no time-zone header is set here.
    for (auto it = filters.crbegin(); it != filters.crend(); ++it) {
        if (const auto *date = dynamic_cast<const DateFilter *>(*it)) {
            request.timeZone(date->year(), date->month());
            break;
        }
    }
    return request.dataParser(std::make_shared<TimeRangeStatParser>()).post();
}
