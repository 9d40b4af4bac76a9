#pragma once

#include <QPair>

// The (year, month) of the current book's month in which now lies; callers pass today's
// calendar year and month. A book whose month starts on day D shows the previous month until
// day D (the month before that on the days a start day that February lacks is carried past);
// calendar months and the yearly setting show today's calendar month.
QPair<int, int> checkMonth(int year, int month);
