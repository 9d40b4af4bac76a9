#include "ui/widget/loading_dialog.h"

#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

namespace {
constexpr int kBoxSize = 100;
constexpr int kSpokes = 12;
} // namespace

LoadingDialog::LoadingDialog(bool cancelable, std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), m_cancelable(cancelable), m_onCancel(std::move(onCancel))
{}

void LoadingDialog::cancel()
{
    if (!m_cancelable)
        return;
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

    // The activity spinner: twelve spokes, the leading one darkest.
    const QPointF c = box.center();
    const QColor spoke = t.dark ? QColor(0xEB, 0xEB, 0xF5) : QColor(0x3C, 0x3C, 0x44);
    for (int i = 0; i < kSpokes; ++i) {
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor color = spoke;
        color.setAlphaF(float(1.0 - 0.7 * age / (kSpokes - 1)));
        p.save();
        p.translate(c);
        p.rotate(360.0 * i / kSpokes);
        p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -6), QPointF(0, -11));
        p.restore();
    }
}

void LoadingDialog::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void LoadingDialog::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        cancel();
}

void LoadingDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start(1000 / kSpokes, this);
}

void LoadingDialog::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void LoadingDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QWidget::timerEvent(event);
    m_step = (m_step + 1) % kSpokes;
    update();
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
    options.onDismiss = [guard = QPointer<LoadingDialog>(dialog)] {
        if (guard)
            guard->cancel();
    };
    return navigator->showModal(dialog, std::move(options));
}
