/*
 * Gives one copy action its vibration, clipboard write and toast, all skipped for empty text.
 */
#include "ui/common/clipboard_utils.h"

#include "core/config/vibrate.h"
#include "core/utils/toast.h"
#include "platform/gui/clipboard.h"

void copyToClipboard(const QString &text, const QString &message)
{
    if (text.isEmpty())
        return;
    vibrate_click();
    Clipboard::instance().setText(text);
    toast(message);
}
