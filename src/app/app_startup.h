#pragma once

#include "app/main_app_widget.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class AppWindow;
class MainApp;

// What the start may be given instead of its defaults (tests).
struct StartupOptions
{
    // Opens the settings store; KV::init() when not given.
    std::function<void()> openSettings;
    // Told of every step as it begins, by name: "start_time", "settings", "catalogue",
    // "separators", "tablet_flag", "database_driver", "session", "book", "window", "root".
    std::function<void(const QString &step)> onStep;
    // Makes the lock page; the local lock's page (LocalAuthPage) when not given.
    MainAppWidget::LockPageFactory lockPage;
};

// The program's start, in this order: the start time; the settings store (nothing reads a
// setting before it); the message catalogue for the system's languages with Qt's own
// translations for the same language, and the number
// separators of amounts; the tablet flag and the desktop database driver; the session (user
// and token); the current book (the first database access, for a logged-in user only); the
// window at its stored size; and the application shell in it, shown under the crash catcher.
QCoro::Task<std::unique_ptr<MainApp>> startApp(StartupOptions options = {});

// Reads the group and decimal separators of amounts: from the native host on phones and
// tablets, else (or when the host fails) from the system locale.
QCoro::Task<void> initMoneySeparators();

// The window, on desktops at the stored size (1200 × 700 when none), no smaller than 400 × 500,
// centred on its screen, storing its size on every resize. Not shown yet.
std::unique_ptr<AppWindow> initWindow();
