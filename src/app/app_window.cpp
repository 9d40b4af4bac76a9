#include "app/app_window.h"

#include "ui/base/navigator.h"
#include "ui/widget/toast_overlay.h"

AppWindow::AppWindow(QWidget *parent)
    : QMainWindow(parent), m_navigator(new Navigator(this)), m_toasts(new ToastOverlay)
{
    setWindowTitle(QStringLiteral("PennoraHD"));
    setCentralWidget(m_navigator);
    m_navigator->setOverlay(m_toasts);
    resize(1200, 700);
}
