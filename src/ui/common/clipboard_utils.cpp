#include "ui/common/clipboard_utils.h"

#include "core/utils/toast.h"
#include "platform/gui/clipboard.h"

void copyToClipboard(const QString &text, const QString &message)
{
    if (text.isEmpty())
        return;
    Clipboard::instance().setText(text);
    toast(message);
}
