/*
 * Builds the content of application dialogs and computes the card's rectangle. A caller goes
 * through showDialogReact for a title, a message and one or two buttons, or through
 * showLeaveQuestion for a three-way choice; both create a PNDialogReact and hand it to
 * showDialogCard, returning a handle without waiting for an answer. The answer arrives later
 * through a button's click handler, which closes the route first and then runs the callback, so a
 * callback may open another dialog without this one still being on top.
 */
#include "ui/base/pn_dialog_react.h"

#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/base/dialog_geometry.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/theme/theme_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Position and size are rounded separately, so the size does not depend on where the card lies: x
// 10.4 and width 20.4 give 10 and 20, although the right edge at 30.8 would round to 31.
QRect roundRect(const QRectF &r)
{
    return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}
} // namespace

PNDialogReact::PNDialogReact(Options options, QWidget *parent) : DialogCard(parent), m_options(std::move(options))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_options.contentPadding);
    layout->setSpacing(0);
    if (m_options.child)
        layout->addWidget(m_options.child);
    else
        buildDefaultContent();
}

void PNDialogReact::buildDefaultContent()
{
    // The cast relies on the constructor having installed a QVBoxLayout before calling this.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());

    // The test is for null, not empty: a title set to an empty string stays empty and does not
    // fall back to the default.
    layout->addWidget(buildDialogLabel(m_options.title.isNull() ? S::common_tips() : m_options.title,
                                       QStringLiteral("pnDialogTitle"), 16, true));
    layout->addSpacing(12);

    if (m_options.messageWidget) {
        layout->addWidget(m_options.messageWidget);
    } else if (!m_options.message.isNull()) {
        layout->addWidget(buildDialogLabel(m_options.message, QStringLiteral("pnDialogMessage")));
    }
    layout->addSpacing(24);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (m_options.withCancel) {
        m_cancel = buildCancelButton(m_options.cancelText, m_options.cancelCallback);
        m_cancel->setObjectName(QStringLiteral("pnDialogCancel"));
        row->addWidget(m_cancel, 1);
        row->addSpacing(12);
    }
    // Copied out so that the colour function holds no pointer to the dialog; an invalid colour is
    // resolved at each call, which lets the fallback follow the current theme.
    const QColor themeColor = m_options.themeColor;
    m_confirm = new PNDialogButton(
        m_options.confirmText.isNull() ? S::common_confirm() : m_options.confirmText,
        [themeColor] { return themeColor.isValid() ? themeColor : ThemeManager::current().scheme.secondary; },
        [] { return QColor(Qt::white); });
    m_confirm->setObjectName(QStringLiteral("pnDialogConfirm"));
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        // Copied to the stack before closing, so the call below does not read m_options of a
        // dialog that is already closed.
        const auto callback = m_options.confirmCallback;
        closeRoute(this);
        if (callback)
            callback();
    });
    // Both buttons have stretch 1 and share what the gap of 12 leaves; without a cancel button
    // this one takes the whole row.
    row->addWidget(m_confirm, 1);
    layout->addLayout(row);
}

// Being static, this knows no card: closeRoute gets the button itself and works from there, so the
// button must sit inside the dialog it is to close. Without onTap a click only closes.
PNDialogButton *PNDialogReact::buildCancelButton(const QString &text, std::function<void()> onTap)
{
    auto *button = new PNDialogButton(
        text.isNull() ? S::common_cancel() : text, [] { return withOpacity(ThemeManager::current().hintColor, 0.1); },
        [] { return ThemeManager::current().hintColor; });
    QObject::connect(button, &QAbstractButton::clicked, button, [button, onTap = std::move(onTap)] {
        const auto callback = onTap;
        closeRoute(button);
        if (callback)
            callback();
    });
    return button;
}

// Goes from content width to card width, asks the layout how high the card is at that width, then
// takes the vertical padding off again because cardRect expects the content's height. With the
// default padding, a content width of 300 gives a card 348 wide; if that needs a height of 200,
// cardRect receives 160.
QRect PNDialogReact::placement(const QSize &window) const
{
    const QSizeF area(window);
    const QMarginsF inset =
        m_options.insetPadding ? QMarginsF(*m_options.insetPadding) : DialogGeometry::insetPadding(area);
    const QMarginsF padding(m_options.contentPadding);
    const auto box = DialogGeometry::contentBox(area, DeviceUtils::isPCDevice(), inset);
    const qreal contentWidth = DialogGeometry::contentWidth(area, box, padding, inset);
    const int cardWidth = qRound(contentWidth + padding.left() + padding.right());
    // Wrapped text gets higher as the card gets narrower, so the size hint alone serves only when
    // the layout has no height for width.
    const int cardHeight = hasHeightForWidth() ? heightForWidth(cardWidth) : sizeHint().height();
    const qreal contentHeight = cardHeight - padding.top() - padding.bottom();
    return roundRect(DialogGeometry::cardRect(area, box, padding, inset, contentHeight));
}

RouteHandle showDialogReact(const QWidget *context, const QString &title, const QString &message,
                            DialogReactOptions options)
{
    PNDialogReact::Options dialog;
    dialog.title = title;
    dialog.message = message;
    dialog.messageWidget = options.messageWidget;
    dialog.confirmText = options.confirmText;
    dialog.cancelText = S::common_cancel();
    dialog.themeColor = options.themeColor;
    dialog.confirmCallback = std::move(options.confirmCallback);
    dialog.cancelCallback = std::move(options.cancelCallback);
    dialog.withCancel = options.withCancel;
    return showDialogCard(context, new PNDialogReact(std::move(dialog)), options.barrierDismissible);
}

// The question is only borrowed for this call while the clicks come later, so the handlers keep
// their own copies of its callbacks.
RouteHandle showLeaveQuestion(const QWidget *context, const LeaveQuestion &question)
{
    auto *content = new QWidget;
    content->setObjectName(question.namePrefix + QStringLiteral("Dialog"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildDialogLabel(question.title, QStringLiteral("pnDialogTitle"), 16, true));
    column->addSpacing(12);
    column->addWidget(buildDialogLabel(question.message, QStringLiteral("pnDialogMessage")));
    column->addSpacing(24);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // No callback is passed, so staying has the same effect as dismissing the dialog: it closes
    // and nothing else runs.
    PNDialogButton *stay = PNDialogReact::buildCancelButton(QStringLiteral("继续编辑"));
    stay->setObjectName(question.namePrefix + QStringLiteral("Stay"));
    PNDialogButton *discard = PNDialogReact::buildCancelButton(QStringLiteral("不保存"), question.onDiscard);
    discard->setObjectName(question.namePrefix + QStringLiteral("Discard"));
    auto *save = new PNDialogButton(
        S::common_save(), [] { return ThemeManager::current().scheme.secondary; }, [] { return QColor(Qt::white); });
    save->setObjectName(question.namePrefix + QStringLiteral("Save"));
    QObject::connect(save, &QAbstractButton::clicked, save, [save, onSave = question.onSave] {
        closeRoute(save);
        if (onSave)
            onSave();
    });
    row->addWidget(stay, 1);
    row->addWidget(discard, 1);
    row->addWidget(save, 1);
    column->addLayout(row);
    // Giving a child skips buildDefaultContent, so confirmButton() and cancelButton() return null
    // on this card, and the button for Enter has to be named explicitly.
    auto *card = new PNDialogReact({.child = content});
    card->setDefaultButton(save);
    return showDialogCard(context, card, true, content);
}
