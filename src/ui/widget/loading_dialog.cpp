/*
 * Paints a spinner box over the whole widget and turns a tap or a dismissal into one cancel path.
 * showLoadingDialog puts the widget on the navigator as a modal; taps and the modal's onDismiss
 * both end in cancel(), which closes the route before running the callback.
 */
#include "ui/widget/loading_dialog.h"

#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kBoxSize = 100;
} // namespace

LoadingDialog::LoadingDialog(bool cancelable, std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), m_cancelable(cancelable), m_onCancel(std::move(onCancel))
{
    // The step wraps at kActivitySpokes, so it always names an existing spoke.
    new VisibleTicker(this, 1000 / kActivitySpokes, [this] { m_step = (m_step + 1) % kActivitySpokes; });
}

void LoadingDialog::cancel()
{
    if (!m_cancelable)
        return;
    // Copied first, so the callback does not depend on the dialog outliving closeRoute.
    const auto onCancel = m_onCancel;
    closeRoute(this);
    if (onCancel)
        onCancel();
}

void LoadingDialog::paintEvent(QPaintEvent *)
{
    const ThemeData &t = ThemeManager::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF((width() - kBoxSize) / 2.0, (height() - kBoxSize) / 2.0), QSizeF(kBoxSize, kBoxSize));
    paintShape(p, box, buildOptionBg(8), t.cardColor);

    // The activity spinner, the leading spoke darkest.
    const QColor spoke = t.dark ? QColor(0xEB, 0xEB, 0xF5) : QColor(0x3C, 0x3C, 0x44);
    paintActivitySpokes(p, box.center(), 11, m_step, spoke);
}

void LoadingDialog::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from the parent and makes this widget receive the release.
    event->accept();
}

void LoadingDialog::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A press dragged outside before letting go does not cancel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        cancel();
}

RouteHandle showLoadingDialog(const QWidget *context, bool cancelable, std::function<void()> onCancel)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        qWarning() << "========= showLoadingDialog without a navigator";
        return {};
    }
    auto *dialog = new LoadingDialog(cancelable, std::move(onCancel));
    ModalOptions options;
    options.dismissible = cancelable;
    // The options may outlive the dialog, so they hold a guarded pointer.
    options.onDismiss = [guard = QPointer<LoadingDialog>(dialog)] {
        if (guard)
            guard->cancel();
    };
    return navigator->showModal(dialog, std::move(options));
}
