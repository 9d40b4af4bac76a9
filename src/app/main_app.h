#pragma once

#include "app/main_app_widget.h"

#include <QObject>

#include <memory>

class AppWindow;
class ThemeManager;

// The application shell: the look (following the theme setting and the system's light or dark
// mode), the window with the root of its content, the toasts, and the frame-rate overlay for
// the debug user.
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

private:
    std::unique_ptr<ThemeManager> m_theme;
    std::unique_ptr<AppWindow> m_window;
    MainAppWidget *m_root = nullptr;
    QWidget *m_frameRate = nullptr;
};
