/*
 * Saves the window's width and height on each resize event and reads them back through a check
 * that replaces unusable values with defaults.
 */
#include "app/home_window_listener.h"

#include "core/kv/kv.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

namespace {
int storedLength(const QString &key, int fallback)
{
    const std::optional<double> value = KV::getSysDouble(key);
    // NaN would pass both range comparisons, so isfinite has to catch it.
    if (!value || !std::isfinite(*value) || *value < 1 || *value > QWIDGETSIZE_MAX)
        return fallback;
    return int(std::lround(*value));
}
} // namespace

HomeWindowListener::HomeWindowListener(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

void HomeWindowListener::onWindowResized()
{
    const QSize size = m_window->size();
    KV::saveSysDouble(kWidthKey, size.width());
    KV::saveSysDouble(kHeightKey, size.height());
}

QSize HomeWindowListener::storedSize()
{
    // Each side falls back by itself: no stored width and a height of 650 give 1200 x 650.
    return {storedLength(kWidthKey, kDefaultSize.width()), storedLength(kHeightKey, kDefaultSize.height())};
}

bool HomeWindowListener::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        onWindowResized();
    return QObject::eventFilter(watched, event);
}
