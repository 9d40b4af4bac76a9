/*
 * Keeps one month filter behind an accessor that builds it on first use, so callers share its
 * state and its change signal.
 */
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

// Destroys the filter, so references taken before a reset must not be used after it.
PN_REGISTER_TEST_RESET(homeTimeProvider, [] { holder().reset(); })

DateFilter &homeTimeProvider()
{
    std::unique_ptr<DateFilter> &filter = holder();
    if (!filter) {
        filter = std::make_unique<DateFilter>();
        const auto [year, month] = todaysMonth();
        // Set without notification, as nobody can be connected to a filter made just now.
        filter->setMonthFilter(year, month, false);
    }
    return *filter;
}

void resetMonth()
{
    const auto [year, month] = todaysMonth();
    homeTimeProvider().setMonthFilter(year, month, true);
}
