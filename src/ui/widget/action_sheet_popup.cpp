/*
 * Builds a bottom action sheet from a caller's message widget and a cancel button, works out its
 * rectangle and opens it as a modal. showActionSheetPopup is the way in: it finds the navigator,
 * wraps the message in a popup and passes both to showModal along with the placement function and
 * the dismiss handler. The cancel button only asks its route to dismiss, while the closing and the
 * caller's onCancel sit together in the dismiss handler.
 */
#include "ui/widget/action_sheet_popup.h"

#include "ui/base/decorations.h"
#include "ui/base/dialog_card.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"

#include <QDebug>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr qreal kCorner = 14;
constexpr int kCancelHeight = 56;

// A rounded group of the sheet in the dialog colour.
class Group : public QWidget
{
public:
    explicit Group(QWidget *content)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedPath(rect(), CornerRadii::all(kCorner)), ThemeManager::current().dialogBackgroundColor);
    }
};
} // namespace

ActionSheetPopup::ActionSheetPopup(QWidget *message, const QString &cancelText, QWidget *parent)
    : QWidget(parent), m_message(message), m_cancel(new PNButtonBase)
{
    setObjectName(QStringLiteral("actionSheetPopup"));
    m_cancel->setObjectName(QStringLiteral("actionSheetCancel"));
    m_cancel->addLabel(cancelText, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyLarge.withSize(18).withWeight(600).withColor(t.scheme.secondary);
    });
    m_cancel->setSurface([] { return ThemeManager::current().dialogBackgroundColor; }, kCorner);
    m_cancel->setMinimumButtonSize(QSize(0, kCancelHeight));
    m_cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The route is looked up at the press because the popup is built before showModal puts it on
    // one. Without a route the press does nothing.
    m_cancel->setOnPressed([this] {
        if (Route *route = Route::of(this))
            route->dismiss();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kMargin);
    column->addWidget(new Group(message));
    column->addWidget(m_cancel);
    // A message that takes the keyboard (the PIN setter's pad) gets it wherever the popup is given
    // the focus: by the navigator over the page below, or by a window activated after the click
    // that opened it. Without this the popup itself held the keys until the message was clicked.
    if (message->focusPolicy() != Qt::NoFocus)
        setFocusProxy(message);
}

QRect ActionSheetPopup::placement(const QSize &area, const QWidget *popup)
{
    // An area 400 wide gives min(420, 400 - 16) = 384 and one 1000 wide gives 420. The outer qMax
    // keeps the width at 0 in an area narrower than both margins.
    const int width = qMax(0, qMin(kMaxWidth, area.width() - 2 * kMargin));
    const int wanted = popup->hasHeightForWidth() ? popup->heightForWidth(width) : popup->sizeHint().height();
    // The minimum hint can raise the wanted height, but the area less both margins has the last
    // word: a popup wanting 700 in an area 600 high gets 584.
    const int height = qMin(qMax(wanted, popup->minimumSizeHint().height()), area.height() - 2 * kMargin);
    return QRect((area.width() - width) / 2, area.height() - kMargin - height, width, height);
}

RouteHandle showActionSheetPopup(const QWidget *context, QWidget *message, const QString &cancelText,
                                 std::function<void()> onCancel)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator || !message) {
        qWarning() << "========= an action sheet without a navigator or message";
        // The function owns the message from the call on, so one that cannot be shown is deleted
        // here. Deleting null does nothing.
        delete message;
        return {};
    }
    auto *popup = new ActionSheetPopup(message, cancelText);
    ModalOptions options;
    options.dismissible = true;
    options.barrierColor = dialogBarrierColor();
    options.placement = [](const QSize &area, const QWidget *frame) { return ActionSheetPopup::placement(area, frame); };
    // The handler is stored apart from the popup and may run after it is gone, hence the guarded
    // pointer. The caller's onCancel runs even then.
    QPointer<ActionSheetPopup> guard(popup);
    options.onDismiss = [guard, onCancel = std::move(onCancel)] {
        if (guard) {
            if (Route *route = Route::of(guard))
                route->close();
        }
        if (onCancel)
            onCancel();
    };
    return navigator->showModal(popup, std::move(options), message);
}
