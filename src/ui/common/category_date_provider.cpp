/*
 * Holds one lazily created DateFilter for the process and a list of watching objects; when the
 * last of them is destroyed, the filter goes back to the current year.
 */
#include "ui/common/category_date_provider.h"

#include "core/utils/clock.h"
#include "core/utils/test_reset.h"

#include <QObject>

#include <memory>

namespace {
struct Holder
{
    std::unique_ptr<DateFilter> value;
    QList<const QObject *> watchers;
};

Holder &holder()
{
    static Holder h;
    return h;
}

void resetToThisYear(DateFilter &filter)
{
    filter.setYearFilter(Clock::now().date().year());
}
} // namespace

DateFilter &categoryDateProvider()
{
    Holder &h = holder();
    if (!h.value) {
        h.value = std::make_unique<DateFilter>();
        resetToThisYear(*h.value);
    }
    return *h.value;
}

void watchCategoryDate(QObject *watcher)
{
    if (!watcher)
        return;
    holder().watchers << watcher;
    // The filter is the connection's context, so destroying it in the test reset drops the
    // connections too. gone is only compared as a pointer, since its derived part no longer
    // exists.
    QObject::connect(watcher, &QObject::destroyed, &categoryDateProvider(), [](QObject *gone) {
        Holder &h = holder();
        h.watchers.removeAll(gone);
        if (h.watchers.isEmpty() && h.value)
            resetToThisYear(*h.value);
    });
}

PN_REGISTER_TEST_RESET(CategoryDateProvider, [] {
    holder().watchers.clear();
    holder().value.reset();
})
