#include "core/book/book_month.h"

#include "core/bean/book_config.h"
#include "core/book/book_manager.h"
#include "core/utils/clock.h"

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
