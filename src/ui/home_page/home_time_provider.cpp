#include "ui/home_page/home_time_provider.h"

#include "core/bean/book_config.h"
#include "core/book/book_manager.h"
#include "core/utils/clock.h"
#include "core/utils/test_reset.h"

#include <memory>

namespace {
std::unique_ptr<DateFilter> &holder()
{
    static std::unique_ptr<DateFilter> filter;
    return filter;
}

QPair<int, int> todaysMonth()
{
    const QDate today = Clock::now().date();
    return checkMonth(today.year(), today.month());
}
} // namespace

PN_REGISTER_TEST_RESET(homeTimeProvider, [] { holder().reset(); })

DateFilter &homeTimeProvider()
{
    std::unique_ptr<DateFilter> &filter = holder();
    if (!filter) {
        filter = std::make_unique<DateFilter>();
        const auto [year, month] = todaysMonth();
        filter->setMonthFilter(year, month, false);
    }
    return *filter;
}

QPair<int, int> checkMonth(int year, int month)
{
    const std::optional<Book> &book = BookManager::instance().currentBook();
    const std::optional<BookConfig> config = book ? book->config : std::nullopt;
    const QDateTime now = Clock::now();
    if (config && config->isCustomMonth()) {
        const TimeRangeInSec range = BookConfig::getTimeRangeInSec(year, month, config);
        if (now.toSecsSinceEpoch() < range.start)
            return month == 1 ? QPair<int, int>(year - 1, 12) : QPair<int, int>(year, month - 1);
    }
    return {now.date().year(), now.date().month()};
}

void resetMonth()
{
    const auto [year, month] = todaysMonth();
    homeTimeProvider().setMonthFilter(year, month, true);
}
