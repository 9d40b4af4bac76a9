/*
 * Draws small ornaments for rows, lists and sheets (a chevron, an image circle, a fraction bar, a
 * plus button) and provides builder functions for them and for two kinds of styled label. The
 * painted widgets look up theme colours inside paintEvent rather than storing them, so a repaint
 * is enough to pick up another theme. CircleImage starts loading its picture in the constructor,
 * and each later paint shows whatever state that load has reached. The builders return widgets
 * without a parent, so the caller has to put them in a layout or otherwise take ownership.
 */
#include "ui/widget/decoration_widgets.h"

#include "core/i18n/s.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_icons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

ArrowIndicator::ArrowIndicator(const QColor &color, const QIcon &icon, QWidget *parent)
    : QWidget(parent), m_color(color), m_icon(icon)
{
    setFixedSize(20, 20);
    // Mouse events pass through to the widget underneath, so a click on the arrow counts as a
    // click on the row that holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ArrowIndicator::paintEvent(QPaintEvent *)
{
    const QColor color = m_color.isValid() ? m_color : ThemeManager::current().hintColor;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_icon.isNull()) {
        // The icon is rendered and tinted in device pixels, then drawn into the logical rectangle:
        // at a ratio of 2 a 40 x 40 image fills the 20 x 20 widget and stays sharp.
        p.drawImage(rect(), tintImage(m_icon.pixmap(size(), devicePixelRatioF()).toImage(),
                                      size() * devicePixelRatioF(), color));
        return;
    }
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // The margins leave a box 6 wide and 10 high, so the stroke runs from (7, 5) to the tip at
    // (13, 10) and back to (7, 15).
    const QRectF r = QRectF(rect()).adjusted(7, 5, -7, -5);
    p.drawPolyline(QPolygonF{{r.left(), r.top()}, {r.right(), r.center().y()}, {r.left(), r.bottom()}});
}

CircleImage::CircleImage(int size, const QColor &background, const QString &imageUrl, const QColor &color,
                         const QIcon &icon, const QString &placeholder, QWidget *parent)
    : QWidget(parent), m_size(size), m_background(background), m_url(imageUrl), m_color(color), m_icon(icon),
      m_placeholder(placeholder)
{
    setFixedSize(size, size);
    if (!m_url.isEmpty()) {
        // The picture is requested in device pixels, rounded up so that it is not short of the
        // widget: size 30 at a ratio of 1.25 gives 37.5, hence 38.
        const int px = qCeil(size * devicePixelRatioF());
        m_picture.load(this, m_url, QSize(px, px));
    }
}

// An icon wins over an address, except in avatar mode, where the icon is ignored. The answer does
// not depend on whether the picture has arrived; paintEvent sorts out loaded, failed and still
// loading.
CircleImage::Content CircleImage::content() const
{
    if (!m_icon.isNull() && !m_avatar)
        return Content::Icon;
    if (m_url.isEmpty())
        return Content::Placeholder;
    return Content::Picture;
}

void CircleImage::setImage(const QImage &image)
{
    m_picture.setImage(image);
    update();
}

void CircleImage::setAvatar(bool avatar)
{
    m_avatar = avatar;
    update();
}

void CircleImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    const QColor background =
        m_background.isValid() ? m_background : withOpacity(ThemeManager::current().hintColor, 0.15);
    p.fillPath(circle, background);

    if (m_avatar) {
        // The clip has to be set before the picture is drawn, otherwise its square corners would
        // cover the area outside the circle. While the picture is still loading neither branch
        // below applies, and only the background fill shows.
        p.setClipPath(circle);
        if (m_picture.hasImage()) {
            const QImage scaled = m_picture.image().scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                                           Qt::SmoothTransformation);
            p.drawImage(rect(), scaled);
        } else if (m_picture.isFailed() || m_url.isEmpty()) {
            paintPersonSign(p, QRectF(rect()), placeholderColor());
        }
        return;
    }
    // For a size of 40, inner is 24 and the box starts at (8, 8), leaving an even margin of 8
    // around the content.
    const qreal inner = m_size * 0.6;
    const QRectF box((m_size - inner) / 2, (m_size - inner) / 2, inner, inner);
    const auto drawPlaceholder = [&] {
        QFont font = this->font();
        font.setWeight(QFont::ExtraBold);
        // The text height follows the box up to 15 pixels: a circle of 20 gives 12, one of 40
        // would give 24 and is held at 15. The lower bound of 1 is there because setPixelSize
        // needs a value above zero.
        font.setPixelSize(qMax(1, qRound(qMin<qreal>(15, inner))));
        p.setFont(font);
        p.setPen(m_color);
        p.drawText(box, Qt::AlignCenter, m_placeholder);
    };
    switch (content()) {
    case Content::Icon: {
        const QSize px = (box.size() * devicePixelRatioF()).toSize();
        p.drawImage(box, tintImage(m_icon.pixmap(px).toImage(), px, m_color));
        break;
    }
    case Content::Placeholder:
        drawPlaceholder();
        break;
    case Content::Picture:
        if (m_picture.hasImage()) {
            const QSize px = (box.size() * devicePixelRatioF()).toSize();
            const QImage image = tintImage(m_picture.image(), px, m_color);
            // The drawn size comes from the tinted image and not from the box, so an image with
            // other proportions is centred instead of stretched. With a box of 24 at a ratio of 2,
            // an image of 48 x 24 pixels is shown 24 x 12, 6 below the top of the box.
            const QSizeF shown = QSizeF(image.size()) / devicePixelRatioF();
            p.drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), image);
        } else if (m_picture.isFailed() && !m_placeholder.isEmpty()) {
            drawPlaceholder();
        } else if (m_picture.isFailed()) {
            paintPictureSign(p, box, m_color.isValid() ? m_color : placeholderColor());
        }
        break;
    }
}

// The fraction is clamped here and in setFraction, which lets paintEvent multiply the width by it
// without checking: 1.3 becomes 1 and fills the bar.
LinearPercentView::LinearPercentView(qreal fraction, const QColor &color, QWidget *parent)
    : QWidget(parent), m_fraction(qBound(0.0, fraction, 1.0)), m_color(color)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearPercentView::setFraction(qreal fraction)
{
    m_fraction = qBound(0.0, fraction, 1.0);
    update();
}

void LinearPercentView::paintEvent(QPaintEvent *)
{
    const ThemeData &t = ThemeManager::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A radius of 2 on a height of 4 gives fully round ends. Both fills are plain rectangles cut
    // by this one clip, so at 0.25 of a width of 200 the filled part is 50 wide, round on the left
    // and straight on the right.
    const QPainterPath track = roundedPath(rect(), CornerRadii::all(2));
    p.setClipPath(track);
    p.fillRect(rect(), withOpacity(t.hintColor, 0.15));
    p.fillRect(QRectF(0, 0, width() * m_fraction, height()), m_color.isValid() ? m_color : t.scheme.secondary);
}

PNFabButton::PNFabButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(56, 56);
    setCursor(Qt::PointingHandCursor);
    // The effect derives the shadow from what paintEvent draws, so it is round like the disc
    // although the widget is square.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 80));
    setGraphicsEffect(shadow);
}

void PNFabButton::paintEvent(QPaintEvent *)
{
    const ThemeData &t = ThemeManager::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = t.scheme.secondary;
    // Pressed is tested before hovered, because a button held down normally has the pointer over
    // it as well and would otherwise show the lighter colour.
    if (isDown())
        fill = fill.darker(115);
    else if (underMouse())
        fill = fill.lighter(108);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(rect()));
    QPen pen(t.scheme.onSecondary, 2.4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The centre is taken from a QRectF, which gives (28, 28); the integer QRect would give (27,
    // 27) and set the plus off centre. Each stroke then runs from 20 to 36.
    const QPointF c = QRectF(rect()).center();
    p.drawLine(QPointF(c.x() - 8, c.y()), QPointF(c.x() + 8, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 8), QPointF(c.x(), c.y() + 8));
}

QWidget *buildDefaultEmpty(const QMargins &padding, const QString &text)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(padding);
    auto *label = new QLabel(text.isEmpty() ? S::common_no_data() : text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("pnEmptyHint"));
    applyTextStyle(label, [] { return buildHintTextStyle(); });
    layout->addWidget(label);
    return box;
}

QLabel *buildSheetTitle(const QString &title)
{
    auto *label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(16, 16, 16, 16);
    applyTextStyle(label, [] { return ThemeManager::current().appBarToolbarTextStyle; });
    return label;
}

QWidget *buildArrowIndicator(const QColor &color, const QIcon &icon)
{
    return new ArrowIndicator(color, icon);
}

CircleImage *buildCircleImage(int size, const QColor &background, const QString &imageUrl, const QColor &color,
                              const QIcon &icon, const QString &placeholder)
{
    return new CircleImage(size, background, imageUrl, color, icon, placeholder);
}

CircleImage *buildAvatarLayout(const QString &imageUrl)
{
    // Both colours are left invalid, so the circle behind the picture falls back to the faint hint
    // colour in paintEvent.
    auto *avatar = new CircleImage(80, QColor(), imageUrl, QColor());
    avatar->setAvatar(true);
    return avatar;
}

PNFabButton *buildFabButton(std::function<void()> onTap, const QString &tooltip)
{
    auto *button = new PNFabButton;
    button->setToolTip(tooltip);
    // An empty callback is not connected, since calling an empty std::function throws. Using the
    // button as context ends the connection together with the button.
    if (onTap)
        QObject::connect(button, &QAbstractButton::clicked, button, [onTap = std::move(onTap)] { onTap(); });
    return button;
}

LinearPercentView *buildLinearPercentView(qreal fraction, const QColor &color)
{
    return new LinearPercentView(fraction, color);
}
