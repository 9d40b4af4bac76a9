/*
 * Passes text straight to and from the application's clipboard through Qt, keeping no copy, so a
 * QGuiApplication must exist before text is set or read.
 */
#include "platform/gui/clipboard.h"

#include "platform/service_instance.h"

#include <QClipboard>
#include <QGuiApplication>

Clipboard &Clipboard::instance()
{
    return serviceInstance<Clipboard, SystemClipboard>();
}

void Clipboard::setInstance(std::unique_ptr<Clipboard> clipboard)
{
    serviceSlot<Clipboard>() = std::move(clipboard);
}

void SystemClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString SystemClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}
