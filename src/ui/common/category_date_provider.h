#pragma once

#include "core/bean/filter/date_filter.h"

class QObject;

// The one date filter that every open category statistics page, its month slider and its
// date panel read and replace. It starts as a year filter of the current year and returns
// to that once nothing watches it any more.
DateFilter &categoryDateProvider();
// Counts the object as a watcher of categoryDateProvider() until it is destroyed.
void watchCategoryDate(QObject *watcher);
