#pragma once

#include "ui/base/navigator.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

// The card of a centred dialog: the theme's dialog colour with corners of radius 12. Each
// kind of dialog says where its card goes in a window of a given size. Enter inside the card,
// away from a button, clicks its default button when it has one.
class DialogCard : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual QRect placement(const QSize &window) const = 0;

    void setDefaultButton(QAbstractButton *button) { m_default = button; }
    QAbstractButton *defaultButton() const { return m_default; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<QAbstractButton> m_default;
};

// The button Enter clicks in a dialog or sheet that sets no default: the visible, enabled
// button named pnDialogConfirm or marked as its confirm button; null when none.
QAbstractButton *confirmButtonIn(const QWidget *root);
// Marks a sheet's own confirm button as the one Enter clicks.
void markConfirmButton(QAbstractButton *button);

// Shows the card centred over a barrier. A tap outside (or Esc) closes it when dismissible.
// The states of the card and of content (when given) run with the dialog.
RouteHandle showDialogCard(const QWidget *context, DialogCard *card, bool dismissible, QWidget *content = nullptr);

// The barrier colour of centred dialogs in the current look.
QColor dialogBarrierColor();

class QLabel;
// A wrapping plain-text label of a dialog (its title or message, named pnDialogTitle or
// pnDialogMessage); a pixel size above 0 and bold change its font.
QLabel *buildDialogLabel(const QString &text, const QString &objectName, int pixelSize = 0, bool bold = false);
