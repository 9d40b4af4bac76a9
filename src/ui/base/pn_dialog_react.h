#pragma once

#include "ui/base/dialog_card.h"
#include "ui/base/navigator.h"

#include <QColor>
#include <QMargins>
#include <QString>

#include <functional>
#include <optional>

class PNDialogButton;

// The application dialog: a rounded card with a bold title, a message, and a row of a
// cancel and a confirm button of equal width, or a custom child in place of all that.
// Each button closes the dialog first and then runs its callback. The content box is at
// most 0.4 of the window's width and 0.7 of its height on desktop computers.
class PNDialogReact : public DialogCard
{
    Q_OBJECT
public:
    struct Options
    {
        QWidget *child = nullptr;         // replaces title, message and buttons
        QString title;                    // null: "提示"
        QWidget *messageWidget = nullptr; // styled message; wins over message
        QString message;                  // plain text, never read as rich text
        QString confirmText;              // null: "确定"
        QString cancelText;               // null: "取消"
        QColor themeColor;                // background of the confirm button; invalid: the accent
        std::function<void()> confirmCallback;
        std::function<void()> cancelCallback;
        QMargins contentPadding = QMargins(24, 20, 24, 20);
        bool withCancel = true;
        std::optional<QMargins> insetPadding; // none: by the window's size
    };

    explicit PNDialogReact(Options options, QWidget *parent = nullptr);

    QRect placement(const QSize &window) const override;

    PNDialogButton *confirmButton() const { return m_confirm; }
    PNDialogButton *cancelButton() const { return m_cancel; }

    // A dialog button labelled text ("取消" when null) in the hint colour on the hint colour
    // at 0.1; a tap closes the dialog it sits in and then runs onTap.
    static PNDialogButton *buildCancelButton(const QString &text = QString(), std::function<void()> onTap = {});

private:
    void buildDefaultContent();

    Options m_options;
    PNDialogButton *m_confirm = nullptr;
    PNDialogButton *m_cancel = nullptr;
};

struct DialogReactOptions
{
    bool barrierDismissible = true;
    std::function<void()> cancelCallback;
    std::function<void()> confirmCallback;
    QString confirmText; // null: "确定"
    QWidget *messageWidget = nullptr;
    QColor themeColor;
    bool withCancel = true;
};

// Shows a PNDialogReact with the title and message; a tap outside closes it without a
// callback unless barrierDismissible is false. Returns at once.
RouteHandle showDialogReact(const QWidget *context, const QString &title, const QString &message,
                            DialogReactOptions options = {});

// The question before an unsaved edit is left: 继续编辑 stays, 不保存 runs onDiscard, 保存 runs
// onSave. Each button closes the dialog first. Enter saves, as the coloured button says; Esc
// (or a tap outside) stays. The content and its buttons are named namePrefix followed by
// "Dialog", "Stay", "Discard" and "Save".
struct LeaveQuestion
{
    QString title;
    QString message;
    QString namePrefix;
    std::function<void()> onDiscard;
    std::function<void()> onSave;
};
RouteHandle showLeaveQuestion(const QWidget *context, const LeaveQuestion &question);
