/*
 * Builds a dialog card from top to bottom: optional title and message, a text field, then cancel
 * and confirm. The confirm button and, for a field the dialog places itself, Enter run the same
 * handler, which reads the text, closes the dialog unless it is to stay, and hands the text to the
 * caller. The card is shown last, and its handle is returned.
 */
#include "ui/widget/text_field_alert_dialog.h"

#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

RouteHandle showTextFieldAlertDialog(const QWidget *context, const QString &title, const QString &initialText,
                                     const QString &hint, std::function<void(const QString &)> confirm,
                                     TextFieldAlertOptions options)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (!title.isEmpty()) {
        column->addWidget(buildDialogLabel(title, QStringLiteral("pnDialogTitle"), 18));
        column->addSpacing(12);
    }
    if (!options.message.isEmpty()) {
        column->addWidget(buildDialogLabel(options.message, QStringLiteral("pnDialogMessage")));
        column->addSpacing(8);
    }

    PNTextField *field = options.textController;
    // True when the dialog lays out the field itself, even if the caller supplied it as
    // textController. With options.textField the caller's widget is shown as it is, and
    // textController is only read.
    const bool ownField = !options.textField;
    if (ownField) {
        if (!field)
            field = new PNTextField;
        field->setHint(hint);
        field->setLineRange(1, 6);
        field->setKeyboardType(options.keyboardType);
        // Text already in a supplied controller wins over initialText.
        if (!initialText.isEmpty() && field->text().isEmpty())
            field->setText(initialText);
        if (!options.inputFormatters.isEmpty())
            field->setInputFormatters(options.inputFormatters);
        if (const auto weight = FontConfigs::getFontWeightForSpan()) {
            QFont font = field->font();
            font.setWeight(QFont::Weight(*weight));
            field->setFont(font);
        }
        column->addWidget(field);
    } else {
        // Without a controller, confirm would get an empty string.
        if (!field)
            qWarning() << "========= a text dialog with its own field but no controller to read";
        column->addWidget(options.textField);
    }
    column->addSpacing(24);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *cancel = PNDialogReact::buildCancelButton();
    cancel->setObjectName(QStringLiteral("pnDialogCancel"));
    // The colour is copied because the button keeps the function after options is gone. An invalid
    // colour means the theme's secondary one, looked up at each call.
    const QColor confirmColor = options.confirmColor;
    auto color = [confirmColor] {
        return confirmColor.isValid() ? confirmColor : ThemeManager::current().scheme.secondary;
    };
    auto *confirmButton = new PNDialogButton(
        S::common_confirm(), [color] { return withOpacity(color(), 0.2); }, color);
    confirmButton->setObjectName(QStringLiteral("pnDialogConfirm"));
    row->addWidget(cancel, 1);
    row->addSpacing(12);
    row->addWidget(confirmButton, 1);
    column->addLayout(row);

    PNDialogReact::Options dialog;
    dialog.child = content;
    auto *card = new PNDialogReact(std::move(dialog));
    card->setObjectName(QStringLiteral("pnTextFieldDialog"));

    // The handler outlives this function, so it holds guarded pointers that turn null if the field
    // or the card is destroyed.
    const QPointer<PNTextField> reader(field);
    const QPointer<QWidget> cardGuard(card);
    const bool keep = options.keepDialogIfConfirm;
    auto onConfirm = [reader, cardGuard, keep, confirm = std::move(confirm)] {
        // The text is read before closing, which may take the field away.
        const QString text = reader ? reader->text() : QString();
        if (!keep && cardGuard)
            closeRoute(cardGuard);
        // Runs after the close, so the callback can count on the dialog still being open only with
        // keepDialogIfConfirm.
        if (confirm)
            confirm(text);
    };
    // With the card as context, the connection ends when the card is destroyed.
    QObject::connect(confirmButton, &QAbstractButton::clicked, card, onConfirm);
    if (ownField && field)
        QObject::connect(field, &PNTextField::submitted, card, onConfirm);

    RouteHandle handle = showDialogCard(context, card, true, content);
    // Focus is given only once the card is showing, and only to a field the dialog placed.
    if (ownField && field && handle.isOpen())
        field->setFocus(Qt::OtherFocusReason);
    return handle;
}
