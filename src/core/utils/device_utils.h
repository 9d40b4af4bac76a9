#pragma once

#include <QSize>
#include <QString>

// What the program needs to know of the system it runs on.
class DeviceUtils
{
public:
    // Windows, macOS, Linux and Fuchsia.
    static bool isPCDevice();
    static bool supportVibrate();
    // Pull-to-refresh is offered on phones only.
    static bool isRefreshIndicatorEnabled();
    // A hardware keyboard: not on Android; on iOS only on a tablet; everywhere else.
    static bool isSupportRawKeyboard();
    // The process-wide tablet flag that start-up sets (an iOS tablet).
    static void setIsIpad(bool isIpad);
    static bool isIpad();
    static bool isLandscapeScreen(const QSize &screenSize);
    // Folder for exported files: the downloads folder on macOS, Windows and Linux, the
    // application's documents folder on phones (the folder set with AppPaths::setExportDir in
    // place of either), null elsewhere.
    static QString getFileSaveDirectory();

    // The UTC offset in seconds of the local time zone at local midnight of the first day of
    // the month (of the year when month <= 0); UTC+8 when year <= 0.
    static int getTimeZoneOffsetInSec(int year, int month);
    static constexpr int _EightTimeZoneOffsetInSec = 28800;

    static void resetForTests();
};
