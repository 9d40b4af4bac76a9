#pragma once

#include <QString>

// Folders the program writes to. Tests point them at temporary folders.
class AppPaths
{
public:
    // Where the database file lives (the application's data folder unless overridden).
    static QString dataDir();
    // Where the program keeps cached files (images).
    static QString cacheDir();

    // The folder set in place of the system's export folder (DeviceUtils::getFileSaveDirectory);
    // null when none is set.
    static QString exportDirOverride();

    static void setDataDir(const QString &dir);
    static void setCacheDir(const QString &dir);
    static void setExportDir(const QString &dir);
    static void resetForTests();
};
