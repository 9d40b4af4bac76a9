#pragma once

#include <QtGlobal>

// An id for a record made on the device: the current milliseconds since the epoch followed by
// a random number from 10000 to 19999, read as one integer (18 digits with a 13-digit time).
// Ids are unique within a run: when a new id would not be above the last one, the last one
// plus 1 is given instead.
qint64 generateId();
