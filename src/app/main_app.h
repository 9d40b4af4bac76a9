#pragma once

#include "app/main_app_widget.h"

#include <QObject>

#include <memory>

class AppShortcuts;
class AppWindow;
struct DbOpenFailure;
class ThemeManager;

// The application shell: the look (following the theme setting and the system's light or dark
// mode), the language (following a change of the system's), the window with the root of its
// content, the toasts, the frame-rate overlay for the debug user, and the dialog that tells why
// the database file could not be opened.
class MainApp : public QObject
{
    Q_OBJECT
public:
    MainApp(std::unique_ptr<AppWindow> window, MainAppWidget::LockPageFactory lockPage = {});
    ~MainApp() override;

    AppWindow *window() const { return m_window.get(); }
    MainAppWidget *root() const { return m_root; }
    // The frame-rate overlay, shown to the debug user only; else null.
    QWidget *frameRateOverlay() const { return m_frameRate; }
    AppShortcuts *shortcuts() const { return m_shortcuts; }

private:
    void showOpenFailure(const DbOpenFailure &failure);

    std::unique_ptr<ThemeManager> m_theme;
    std::unique_ptr<AppWindow> m_window;
    MainAppWidget *m_root = nullptr;
    QWidget *m_frameRate = nullptr;
    AppShortcuts *m_shortcuts = nullptr;
};
