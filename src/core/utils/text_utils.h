#pragma once

#include <QString>

class QUrl;

// False when either text is null, else whether they are equal.
bool strEquals(const QString &a, const QString &b);

// The first character (Unicode code point) of a category name; "-" for a null or empty name.
QString getCategoryFirstChar(const QString &name);

// The file's own name: the part of a path after its last "/" or "\\", or the whole path.
QString getFileName(const QString &path);

// The check of a form field: the error text to show, or a null text when the value is
// accepted. An empty value (also one of blanks only) gives emptyError, which is null for an
// optional field; a trimmed value longer than maxLength gives tooLongError.
QString validateInput(const QString &value, const QString &emptyError, const QString &tooLongError, int maxLength);

// Whether the address is an http or https address with a host: the only ones the program
// fetches or hands to a browser.
bool isWebUrl(const QUrl &url);

// A text of unknown length (a server's message) for a place that shows it whole: cut to
// maxChars characters followed by "…" when it is longer, never inside a surrogate pair;
// otherwise the text itself.
QString clipDisplayText(const QString &text, qsizetype maxChars);
