/*
 * Gives the phone month list a builder for its budget row and one for its weekly row, and the
 * weekly card its month source.
 */
#include "ui/home_page/home_cards.h"

#include "ui/home_page/budget_entry_for_mobile.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/home_page/main_bill_list.h"
#include "ui/home_page/weekly/weekly_entry_widget.h"

void registerHomeCards()
{
    MainBillListForMobile::registerHeadRow(HeadItem::BudgetCard,
                                           [](const MonthBillList &list) { return new BudgetEntryForMobile(list); });
    MainBillListForMobile::registerHeadRow(HeadItem::WeeklyCard,
                                           [](const MonthBillList &) { return new WeeklyEntryWidget; });
    // Both callbacks ask homeTimeProvider() when called, so they give the month shown then, not at
    // registration.
    setWeeklyEntryMonthSource([]() -> ChangeNotifier * { return &homeTimeProvider(); },
                              [] { return qMakePair(homeTimeProvider().year(), homeTimeProvider().month()); });
}
