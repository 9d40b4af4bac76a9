#pragma once

#include <QString>

// An id for a record made on the device: the current milliseconds since the epoch followed by
// a random number from 10000 to 19999, read as one integer (18 digits with a 13-digit time).
// Ids are unique within a run: when a new id would not be above the last one, the last one
// plus 1 is given instead.
qint64 generateId();

// Kinds of uploaded files.
enum class UploadFileKind { BillImage = 1, AvatarOrCover = 2, ImportFile = 3 };

// The object-store key of an upload: "importfile/" for import files (no prefix for the other
// kinds), the logged-in user's id (the local date and time as yyyyMMddHHmmss when nobody is
// logged in), "_" and 32 hexadecimal digits of a random UUID. A null text for an unknown kind.
QString getUploadFileKey(int kind);
