#include "platform/gui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
std::unique_ptr<Clipboard> &clipboardInstance()
{
    static std::unique_ptr<Clipboard> clipboard;
    return clipboard;
}
} // namespace

Clipboard &Clipboard::instance()
{
    auto &clipboard = clipboardInstance();
    if (!clipboard)
        clipboard = std::make_unique<SystemClipboard>();
    return *clipboard;
}

void Clipboard::setInstance(std::unique_ptr<Clipboard> clipboard)
{
    clipboardInstance() = std::move(clipboard);
}

void SystemClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString SystemClipboard::text() const
{
    return QGuiApplication::clipboard()->text();
}
