#pragma once

#include "core/bean/filter/date_filter.h"

#include <QPair>

// The month the home page shows: one application-wide month filter, made on first use with
// the current book's month of today and kept for the run. The home arrangements, the month
// lists, the cards and the statistics and calendar links read it and follow its changes;
// only the month titles and the desktop calendar write it.
DateFilter &homeTimeProvider();

// The (year, month) of the current book's month in which now lies; callers pass today's
// calendar year and month. A book whose month starts on day D shows the previous month until
// day D; calendar months and the yearly setting show today's calendar month.
QPair<int, int> checkMonth(int year, int month);

// Puts the current book's month of today back into the shown month, with notification.
void resetMonth();
