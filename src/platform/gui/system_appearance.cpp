#include "platform/gui/system_appearance.h"

#include "platform/service_instance.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

SystemAppearance &SystemAppearance::instance()
{
    return serviceInstance<SystemAppearance, DesktopSystemAppearance>();
}

void SystemAppearance::setInstance(std::unique_ptr<SystemAppearance> appearance)
{
    serviceSlot<SystemAppearance>() = std::move(appearance);
}

DesktopSystemAppearance::DesktopSystemAppearance(QObject *parent) : SystemAppearance(parent)
{
    m_dark = probe(QGuiApplication::palette());
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool DesktopSystemAppearance::isDarkPalette(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::WindowText).lightness() >
           palette.color(QPalette::Active, QPalette::Window).lightness();
}

bool DesktopSystemAppearance::probe(const QPalette &platformPalette)
{
    const QByteArray gtkTheme = qgetenv("GTK_THEME");
    if (gtkTheme.endsWith(":dark"))
        return true;
    return isDarkPalette(platformPalette);
}

bool DesktopSystemAppearance::eventFilter(QObject *watched, QEvent *event)
{
    // The platform sends ThemeChange to every window when its look changes; probe once.
    if (event->type() == QEvent::ThemeChange && !m_reprobeQueued) {
        m_reprobeQueued = true;
        QTimer::singleShot(0, this, [this] { reprobe(); });
    }
    return SystemAppearance::eventFilter(watched, event);
}

void DesktopSystemAppearance::reprobe()
{
    m_reprobeQueued = false;
    // Once the program has set its own palette, the application palette no longer shows
    // the platform's. Qt 6.4 offers no other way to read it: clear ours for a moment (an
    // empty palette resolves to the platform's), read, and put ours back.
    QPalette platformPalette;
    if (QCoreApplication::testAttribute(Qt::AA_SetPalette) && qobject_cast<QApplication *>(qApp)) {
        const QPalette own = QApplication::palette();
        QApplication::setPalette(QPalette());
        platformPalette = QApplication::palette();
        QApplication::setPalette(own);
    } else {
        platformPalette = QGuiApplication::palette();
    }
    const bool dark = probe(platformPalette);
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}

void FixedSystemAppearance::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}

void FixedSystemAppearance::setBoldText(bool bold)
{
    if (bold == m_bold)
        return;
    m_bold = bold;
    Q_EMIT changed();
}
