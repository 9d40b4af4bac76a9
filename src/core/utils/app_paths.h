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

    static void setDataDir(const QString &dir);
    static void setCacheDir(const QString &dir);
    static void resetForTests();
};
