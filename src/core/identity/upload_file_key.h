#pragma once

#include <QString>

// Kinds of uploaded files.
enum class UploadFileKind { BillImage = 1, AvatarOrCover = 2, ImportFile = 3 };

// The object-store key of an upload: "importfile/" for import files (no prefix for the other
// kinds), the logged-in user's id (the local date and time as yyyyMMddHHmmss when nobody is
// logged in), "_" and 32 hexadecimal digits of a random UUID. A null text for an unknown kind.
QString getUploadFileKey(int kind);
