#pragma once

#include "core/bean/book_config.h"

#include <QtGlobal>

#include <functional>

#include <QCoroTask>

// Reads a period of bills newest first in slices, each slice in one go, with the event loop
// running between two slices, so that a long period never holds the window's thread for long.
// The first slice is a day long; each next one aims at sliceBills bills at the density the
// last one showed, growing at most fourfold at a time. Slices are whole seconds and meet
// without gap or overlap, so the bills of one second are always read together.
//
// read gets each slice (both seconds included) and answers how many bills it read. When
// superseded answers true between two slices the walk stops and gives false; otherwise it
// gives true once the whole period is read.
namespace SlicedRead {

inline constexpr qsizetype kSliceBills = 4000;
inline constexpr qint64 kFirstSliceSeconds = 86400;
inline constexpr qint64 kLongestSliceSeconds = 400LL * 365 * 86400;

QCoro::Task<bool> newestFirst(TimeRangeInSec period, std::function<qsizetype(const TimeRangeInSec &)> read,
                              std::function<bool()> superseded = {}, qsizetype sliceBills = kSliceBills);

} // namespace SlicedRead
