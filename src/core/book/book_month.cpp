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
        // Back a month while now lies before the month's start. Once is enough for start days up
        // to 28; a start day a month lacks is carried into the next month (day 31 of February is
        // 3 March), so on 1 and 2 March now lies in January's book month, two months back.
        int back = 0;
        while (back < 2 && now.toSecsSinceEpoch() < BookConfig::getTimeRangeInSec(year, month, config).start) {
            ++back;
            if (month == 1) {
                --year;
                month = 12;
            } else {
                --month;
            }
        }
        if (back > 0)
            return {year, month};
    }
    return {now.date().year(), now.date().month()};
}
