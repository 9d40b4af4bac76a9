#pragma once

#include "ui/base/navigator.h"

#include <QWidget>

#include <functional>

class PNButtonBase;

// An iOS-style action sheet shown as a modal popup at the foot of the window: the message
// (any view) in a rounded group in the dialog colour and, apart from it, the cancel button.
// At most 420 wide, 8 from the window's edges. The cancel button and a tap outside close it
// and then run onCancel; the message closes it with closeRoute() when it is done.
class ActionSheetPopup : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 420;
    static constexpr int kMargin = 8;

    ActionSheetPopup(QWidget *message, const QString &cancelText, QWidget *parent = nullptr);

    QWidget *message() const { return m_message; }
    PNButtonBase *cancelButton() const { return m_cancel; }
    // Where the popup lies in a window area of the size.
    static QRect placement(const QSize &area, const QWidget *popup);

private:
    QWidget *m_message;
    PNButtonBase *m_cancel;
};

RouteHandle showActionSheetPopup(const QWidget *context, QWidget *message, const QString &cancelText,
                                 std::function<void()> onCancel = {});
