#pragma once

#include <QString>

// Puts a non-empty text on the clipboard and shows the message as a toast; does nothing
// for an empty text.
void copyToClipboard(const QString &text, const QString &message);
