#include "app/main_app.h"

#include "app/app_window.h"
#include "app/frame_rate_overlay.h"
#include "core/utils/toast.h"
#include "ui/base/navigator.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/toast_overlay.h"

MainApp::MainApp(std::unique_ptr<AppWindow> window, MainAppWidget::LockPageFactory lockPage)
    : m_theme(std::make_unique<ThemeManager>()), m_window(std::move(window))
{
    Toasts::setSink(m_window->toastOverlay());
    m_root = new MainAppWidget(std::move(lockPage));
    m_window->navigator()->push(m_root);
    if (showDebugInfo())
        m_frameRate = new FrameRateOverlay(m_window.get());
}

MainApp::~MainApp()
{
    if (Toasts::sink() == m_window->toastOverlay())
        Toasts::setSink(nullptr);
    m_window.reset();
}
