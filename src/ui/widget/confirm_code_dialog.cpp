/*
 * Opens a text dialog that runs an action only after the user has typed the code shown in its
 * message. The code is drawn once per dialog and captured by the confirm handler, so it stays the
 * same through repeated tries.
 */
#include "ui/widget/confirm_code_dialog.h"

#include "core/i18n/s.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/text_field_alert_dialog.h"

#include <QPointer>

QString drawConfirmCode(QRandomGenerator &generator)
{
    // bounded(9000) gives 0 to 8999, so the sum has four digits and no leading zero.
    return QString::number(1000 + generator.bounded(9000));
}

RouteHandle showConfirmCodeDialog(const QWidget *context, std::function<void()> action, ConfirmCodeOptions options)
{
    // A code nobody can foresee: the system-seeded generator, never a fixed seed.
    const QString code = drawConfirmCode(*QRandomGenerator::global());
    auto *field = new PNTextField;
    const QPointer<PNTextField> guard(field);

    TextFieldAlertOptions dialog;
    dialog.message = options.msgPrefix + S::clear_book_confirm_msg() + code;
    dialog.keyboardType = KeyboardType::Number;
    dialog.confirmColor = ThemeManager::current().errorColor;
    // The dialog must not close by itself on confirm, because the handler below decides that after
    // comparing the code.
    dialog.keepDialogIfConfirm = true;
    dialog.textController = field;

    auto onConfirm = [guard, code, action = std::move(action)](const QString &text) {
        // The texts are compared exactly, so a code typed with an extra space is wrong.
        if (text != code) {
            toast(S::error_confirm_code_wrong());
            if (guard)
                guard->clear();
            return;
        }
        if (guard)
            closeRoute(guard);
        if (action)
            action();
    };
    const QString title = options.title.isEmpty() ? S::common_tips() : options.title;
    return showTextFieldAlertDialog(context, title, QString(), QString(), std::move(onConfirm), std::move(dialog));
}
