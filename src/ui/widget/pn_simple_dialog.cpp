/*
 * Builds an option dialog from row widgets that the caller makes. showSimpleDialog wraps the rows
 * in a card that stacks them without gaps, and the card works out its own centred rectangle for a
 * given window. The title and the options paint their own dividers, so no line widgets sit between
 * the rows. An option asks a virtual method for its text colour while painting, which lets the
 * cancel row change the colour without painting code of its own.
 */
#include "ui/widget/pn_simple_dialog.h"

#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/base/dialog_geometry.h"
#include "ui/theme/theme_manager.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
void paintBottomDivider(QWidget *widget)
{
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen width above the bottom edge, so the whole stroke stays inside the widget: at
    // height 48, y is 47.75 and the line covers 47.5 to 48.
    const qreal y = widget->height() - 0.25;
    p.setPen(QPen(ThemeManager::current().dividerColor, 0.5));
    p.drawLine(QPointF(0, y), QPointF(widget->width(), y));
}
} // namespace

PNSimpleDialogTitle::PNSimpleDialogTitle(const QString &title, QWidget *parent) : QLabel(title, parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setContentsMargins(12, 16, 12, 16);
    QFont f = font();
    f.setWeight(QFont::Bold);
    setFont(f);
}

void PNSimpleDialogTitle::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    paintBottomDivider(this);
}

PNSimpleDialogOption::PNSimpleDialogOption(const QString &text, std::function<void()> onPressed, bool withDivider,
                                           const QColor &textColor, QWidget *parent)
    : QAbstractButton(parent), m_textColor(textColor), m_withDivider(withDivider)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // repaints on hover
    setFocusPolicy(Qt::StrongFocus);
    // The cancel row passes no callback and connects its own handler.
    if (onPressed)
        connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
}

QSize PNSimpleDialogOption::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 24, fm.height() + 24);
}

QColor PNSimpleDialogOption::textColor() const
{
    return m_textColor.isValid() ? m_textColor : ThemeManager::current().scheme.secondary;
}

void PNSimpleDialogOption::paintEvent(QPaintEvent *)
{
    {
        // This painter must end before paintBottomDivider opens another on the same widget, as
        // only one may be active at a time; the inner block sees to that.
        QPainter p(this);
        if (isDown() || underMouse() || hasFocus())
            p.fillRect(rect(), isDarkTheme() ? QColor(255, 255, 255, 16) : QColor(0, 0, 0, 10));
        p.setPen(textColor());
        p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
    if (m_withDivider)
        paintBottomDivider(this);
}

PNSimpleDialogOptionCancel::PNSimpleDialogOptionCancel(QWidget *parent)
    : PNSimpleDialogOption(S::common_cancel(), {}, false, QColor(), parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] { closeRoute(this); });
}

QColor PNSimpleDialogOptionCancel::textColor() const
{
    return ThemeManager::current().textTheme.bodySmall.color;
}

PNSimpleDialog::PNSimpleDialog(const QList<QWidget *> &rows, QWidget *parent) : DialogCard(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *row : rows)
        layout->addWidget(row);
}

// The width is at least 280 but gives way to a narrow window: with 720 of room and a hint of 200
// it is 280, with 250 of room it is 250. The height is taken for that width, as a wrapping title
// grows taller in a narrower card.
QRect PNSimpleDialog::placement(const QSize &window) const
{
    const QMarginsF inset = DialogGeometry::insetPadding(QSizeF(window));
    const int room = qMax(0, qRound(window.width() - inset.left() - inset.right()));
    const int width = qMin(room, qMax(280, sizeHint().width()));
    const int roomHeight = qMax(0, qRound(window.height() - inset.top() - inset.bottom()));
    const int height = qMin(roomHeight, hasHeightForWidth() ? heightForWidth(width) : sizeHint().height());
    return QRect((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

RouteHandle showSimpleDialog(const QWidget *context, const QList<QWidget *> &rows)
{
    return showDialogCard(context, new PNSimpleDialog(rows), true);
}
