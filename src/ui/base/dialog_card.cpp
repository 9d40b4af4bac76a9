/*
 * Paints the card of a centred dialog, lets Enter click its button and opens it as a modal route
 * of the nearest navigator. The card's own placement() becomes the callback with which the
 * navigator lays it out, at first and after each resize.
 */
#include "ui/base/dialog_card.h"

#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

void DialogCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedPath(rect(), buildDialogBg().radii), ThemeManager::current().dialogBackgroundColor);
}

void DialogCard::keyPressEvent(QKeyEvent *event)
{
    // The default button set, else the dialog's confirm button (a deletion's included).
    QAbstractButton *button = defaultButton();
    // Only a missing default button is replaced. One that is set but disabled or hidden leaves
    // Enter to QWidget's handling.
    if (!button)
        button = confirmButtonIn(this);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && button && button->isEnabled() &&
        button->isVisible()) {
        event->accept();
        // A held Enter is taken but clicks nothing more, so one long press confirms once.
        if (!event->isAutoRepeat())
            button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QAbstractButton *confirmButtonIn(const QWidget *root)
{
    if (!root)
        return nullptr;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const bool confirm =
            button->objectName() == u"pnDialogConfirm" || button->property("pnConfirmButton").toBool();
        if (confirm && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

void markConfirmButton(QAbstractButton *button)
{
    if (button)
        button->setProperty("pnConfirmButton", true);
}

QColor dialogBarrierColor()
{
    // The top byte is the alpha: 0x7A is 122 of 255, about 48 percent black, and 0x33 is 51, or 20
    // percent.
    return QColor::fromRgba(isDarkTheme() ? 0x7A000000 : 0x33000000);
}

RouteHandle showDialogCard(const QWidget *context, DialogCard *card, bool dismissible, QWidget *content)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator || !card) {
        qWarning() << "========= a dialog without a navigator";
        // The card was handed over by the caller, so it is deleted here when no navigator can take
        // it.
        delete card;
        return {};
    }
    ModalOptions options;
    options.dismissible = dismissible;
    options.barrierColor = dialogBarrierColor();
    options.placement = [](const QSize &area, const QWidget *frame) {
        // The cast holds because the frame of this route is the card passed to showModal() below.
        return static_cast<const DialogCard *>(frame)->placement(area);
    };
    return navigator->showModal(card, std::move(options), content);
}

QLabel *buildDialogLabel(const QString &text, const QString &objectName, int pixelSize, bool bold)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    // Markup characters in the text are shown as they are, not read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (pixelSize > 0 || bold) {
        QFont font = label->font();
        if (pixelSize > 0)
            font.setPixelSize(pixelSize);
        if (bold)
            font.setWeight(QFont::Bold);
        label->setFont(font);
    }
    return label;
}
