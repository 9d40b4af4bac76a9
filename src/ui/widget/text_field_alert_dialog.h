#pragma once

#include "ui/base/navigator.h"
#include "ui/widget/pn_text_field.h"

#include <QColor>
#include <QString>

#include <functional>

struct TextFieldAlertOptions
{
    QColor confirmColor; // invalid: the accent
    TextInputFormatters inputFormatters;
    // Keeps the dialog open after a confirm (the action still runs).
    bool keepDialogIfConfirm = false;
    KeyboardType keyboardType = KeyboardType::MultilineText;
    QString message;
    // A field made by the caller that the dialog sets up and uses as its own (so the caller
    // can read or empty it); the text is read from it.
    PNTextField *textController = nullptr;
    // A field of the caller's own, shown as it is; it keeps its own Enter behaviour, and the
    // text is read from textController, which the caller must then give as well.
    QWidget *textField = nullptr;
};

// A text-input dialog: an optional title (size 18), an optional message, the field, and a
// cancel and a confirm button. Confirm (the button, or Enter in the dialog's own field)
// closes the dialog unless keepDialogIfConfirm and then runs the action with the field's
// text; cancel and a tap outside close it and run nothing. Wait for the dialog with
// waitClosed() on the handle.
RouteHandle showTextFieldAlertDialog(const QWidget *context, const QString &title, const QString &initialText,
                                     const QString &hint, std::function<void(const QString &)> confirm,
                                     TextFieldAlertOptions options = {});
