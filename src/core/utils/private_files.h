#pragma once

#include <QString>

// Folders and files that only this user may read: the database, the settings, the picture
// cache. Folders get the mode 0700, files 0600, whatever the umask; ones that already exist
// with a looser mode are tightened.
namespace PrivateFiles {
// Makes the folder (and the missing folders above it) with the mode 0700, or tightens the
// existing one. False when it cannot be made.
bool ensureDir(const QString &path);
// Creates the file empty with the mode 0600 when it is missing, else tightens its mode.
// False when it can neither be created nor changed.
bool ensureFile(const QString &path);
// Tightens the mode of an existing file to 0600; a missing file is left missing (true).
bool tightenFile(const QString &path);
} // namespace PrivateFiles
