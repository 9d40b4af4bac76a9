#pragma once

#include "core/bean/filter/date_filter.h"
#include "core/book/book_month.h"

#include <QPair>

// The month the home page shows: one application-wide month filter, made on first use with
// the current book's month of today and kept for the run. The home arrangements, the month
// lists, the cards and the statistics and calendar links read it and follow its changes;
// only the month titles and the desktop calendar write it.
DateFilter &homeTimeProvider();

// Puts the current book's month of today back into the shown month, with notification.
void resetMonth();
