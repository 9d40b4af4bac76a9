/*
 * Draws the building blocks of the currency screens: a logo, two kinds of currency row and a
 * button showing a code. Both rows get their contents from buildCurrencyRow(), which puts a
 * CurrencyLogoView beside the name and the text of currencyPriceLine(). The manage row never
 * changes its own tick for good: it reports the opposite of its stored state and waits for
 * setCurrency(). The code button keeps its own enabled flag, and its colour, focus, cursor and
 * input handlers follow that flag.
 */
#include "ui/currency/currency_widgets.h"

#include "core/bean/currency_map.h"
#include "core/config/vibrate.h"
#include "core/i18n/s.h"
#include "ui/base/decorations.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
TextStyle bodyMedium()
{
    return ThemeManager::current().textTheme.bodyMedium;
}

TextStyle bodySmall()
{
    return ThemeManager::current().textTheme.bodySmall;
}

// Logo, 12 of space, name over the price line; the row is inset 16 by 12.
void buildCurrencyRow(QWidget *row, const Currency &currency, QLabel *&name, QLabel *&price, QWidget *trailing)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(0);
    // Missing fields become empty text, so a currency without a logo or a name still gets a
    // complete row.
    layout->addWidget(new CurrencyLogoView(currency.logo.value_or(QString()), currency.symbol.value_or(QString())), 0,
                      Qt::AlignVCenter);
    layout->addSpacing(12);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // name and price are references to the caller's label pointers, which hold no value until they
    // are set here.
    name = new StyledLabel(currency.name.value_or(QString()), bodyMedium);
    name->setObjectName(QStringLiteral("currencyName"));
    price = new StyledLabel(currencyPriceLine(currency), bodySmall);
    price->setObjectName(QStringLiteral("currencyPrice"));
    column->addWidget(name);
    column->addWidget(price);
    layout->addLayout(column, 1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
}
// The tick box of a currency row: a rounded square outlined in the hint colour, filled with
// the accent and a white tick when ticked.
class TickBox : public QCheckBox
{
public:
    TickBox() { setCursor(Qt::PointingHandCursor); }
    QSize sizeHint() const override { return {28, 28}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The whole 28 by 28 widget takes the click, not only the 18 by 18 square that is drawn, which
    // makes the box easier to hit.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeData &theme = ThemeManager::current();
        // Centred in the widget: at 28 by 28 the square runs from 5 to 23 both ways, and the
        // 14-wide tick from 7 to 21.
        const QRectF box(QRectF(rect()).center() - QPointF(9, 9), QSizeF(18, 18));
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.scheme.secondary);
            painter.drawRoundedRect(box, 3, 3);
            const QPixmap tick = tintedPixmap(PNIcons::check(), QSize(14, 14), devicePixelRatioF(), Qt::white);
            painter.drawPixmap(QPointF(box.center() - QPointF(7, 7)), tick);
        } else {
            painter.setPen(QPen(theme.hintColor, 1.5));
            painter.setBrush(Qt::NoBrush);
            // The pen is 1.5 wide and is centred on the path, so moving the path in by 0.75 keeps
            // the outline inside the same square that the ticked state fills.
            painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        }
    }
};
} // namespace

CurrencyLogoView::CurrencyLogoView(const QString &address, const QString &standIn, QWidget *parent)
    : QWidget(parent), m_address(address), m_standIn(standIn)
{
    setObjectName(QStringLiteral("currencyLogo"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Integer division rounds the height down: 42 gives 28 and 56 gives 37.
QSize CurrencyLogoView::sizeHint() const
{
    const int w = Responsive::isMobile(this) ? 42 : 56;
    return {w, w * 2 / 3};
}

// The size depends on the window, so it is fixed when the view is shown and not in the
// constructor. It must be set before width() is read for the request. Later shows measure again
// but do not ask for the picture a second time.
void CurrencyLogoView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFixedSize(sizeHint());
    if (m_requested)
        return;
    m_requested = true;
    const qreal dpr = Responsive::devicePixelRatio(this);
    // The request is in device pixels: a width of 42 at a ratio of 2 asks for 84.
    const QSize pixels(qRound(width() * dpr), 0);
    m_picture.load(this, m_address, pixels);
}

void CurrencyLogoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath clip = roundedPath(QRectF(rect()), CornerRadii::all(4));
    if (!m_picture.hasImage()) {
        painter.fillPath(clip, placeholderGround());
        if (m_picture.isFailed() && !m_standIn.isEmpty()) {
            QFont font = this->font();
            font.setWeight(QFont::Bold);
            // A third of the height but at least 8: a height of 28 gives 9 and 37 gives 12.
            font.setPixelSize(qMax(8, height() / 3));
            painter.setFont(font);
            painter.setPen(placeholderColor());
            painter.drawText(QRectF(rect()), Qt::AlignCenter, m_standIn);
        } else if (m_picture.isFailed()) {
            paintPictureSign(painter, QRectF(rect()), placeholderColor());
        }
        return;
    }
    painter.setClipPath(clip);
    // Cover: the picture fills the box, cut at the sides that stick out.
    const QSizeF box = size();
    QSizeF scaled = m_picture.image().size();
    scaled.scale(box, Qt::KeepAspectRatioByExpanding);
    // Centres the enlarged picture, so the offset is negative on the side that sticks out. A
    // square picture in a box of 42 by 28 is scaled to 42 by 42 and starts at -7, losing 7 at the
    // top and at the bottom.
    const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(),
                        scaled.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture.image());
}

QString currencyPriceLine(const Currency &currency)
{
    return currency.symbol.value_or(QString()) + QStringLiteral("(") + currency.sign.value_or(QString()) +
           QStringLiteral(") ≈") + CurrencyPrice::priceText(currency.baseprice);
}

CurrencyManageItemWidget::CurrencyManageItemWidget(const Currency &currency,
                                                   std::function<void(bool selected)> onChanged, QWidget *parent)
    : PNInkWell(parent), m_currency(currency)
{
    setObjectName(QStringLiteral("currencyManageItem"));
    setSurface([] { return ThemeManager::current().cardColor; });
    // The box must exist before setCurrency() runs below, since that call sets its tick.
    m_check = new TickBox;
    m_check->setObjectName(QStringLiteral("currencyCheck"));
    m_check->setFocusPolicy(Qt::NoFocus);
    buildCurrencyRow(this, currency, m_name, m_price, m_check);
    setCurrency(currency);
    // The box only reports the wish; the page decides and shows the state again.
    connect(m_check, &QCheckBox::clicked, this, [this, onChanged] {
        // By the time clicked arrives the box has already flipped itself. This puts the stored
        // state back, so the tick moves only if the callback leads to setCurrency().
        setCurrency(m_currency);
        if (onChanged)
            onChanged(m_currency.iscommon != 1);
    });
    setOnTap([this, onChanged] {
        if (onChanged)
            onChanged(m_currency.iscommon != 1);
    });
}

// Only the tick follows the new value; the name and price labels keep the text they were built
// with. The blocker keeps setChecked() from sending toggled for a change the user did not make.
void CurrencyManageItemWidget::setCurrency(const Currency &currency)
{
    m_currency = currency;
    const QSignalBlocker block(m_check);
    m_check->setChecked(currency.iscommon == 1);
}

CurrencySimpleItemWidget::CurrencySimpleItemWidget(const Currency &currency, std::function<void()> onTap,
                                                   QWidget *parent)
    : PNInkWell(parent), m_currency(currency)
{
    setObjectName(QStringLiteral("currencySimpleItem"));
    setSurface([] { return ThemeManager::current().cardColor; });
    setDividers(0, 0.5);
    buildCurrencyRow(this, currency, m_name, m_price, nullptr);
    setOnTap(std::move(onTap));
}

CurrencyChooseWidget::CurrencyChooseWidget(const QString &text, std::function<void()> onTap, bool enabled,
                                           QWidget *parent)
    : QAbstractButton(parent), m_onTap(std::move(onTap)), m_enabled(enabled)
{
    setObjectName(QStringLiteral("currencyChoose"));
    setText(text);
    setAccessibleName(S::a11_switch_currency());
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Programmatic clicks do not pass through the mouse and key handlers, so the flag is checked
    // here as well. QWidget's own enabled state is left alone.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_enabled)
            return;
        vibrate_click();
        if (m_onTap)
            m_onTap();
    });
    // currentColor() depends on isDown(), so the button is repainted when it goes down and when it
    // comes up.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
    onThemeChanged(this, [this] { update(); });
}

// The size hint is measured from the text, so the layout has to be told when the code changes.
void CurrencyChooseWidget::setCode(const QString &text)
{
    setText(text);
    updateGeometry();
    update();
}

void CurrencyChooseWidget::setChoosable(bool enabled)
{
    m_enabled = enabled;
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// Disabled is tested first and so wins over pressed.
QColor CurrencyChooseWidget::currentColor() const
{
    const ThemeData &theme = ThemeManager::current();
    if (!m_enabled)
        return theme.textTheme.bodySmall.color;
    if (isDown())
        return theme.scheme.secondary;
    return theme.textTheme.bodyMedium.color;
}

// Text width, a gap of 2 and an arrow of 16; the height is the taller of text and arrow plus 8.
// Text 30 wide and 15 high gives 48 by 24. The font must be the one paintEvent() uses, or the text
// would not fit.
QSize CurrencyChooseWidget::sizeHint() const
{
    const QFont f = bodyMedium().withWeight(500).font(font());
    const QFontMetrics metrics(f);
    return {metrics.horizontalAdvance(text()) + 2 + 16, qMax(metrics.height(), 16) + 8};
}

void CurrencyChooseWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = currentColor();
    const QFont f = bodyMedium().withWeight(500).font(font());
    painter.setFont(f);
    painter.setPen(color);
    const QFontMetrics metrics(f);
    const int textWidth = metrics.horizontalAdvance(text());
    // Text and arrow are set against the right edge: at a width of 100 with text 30 wide, the text
    // starts at 52 and the arrow at 84, ending at 100. In a button that is too narrow the start
    // stays at 0 rather than going negative.
    const int left = qMax(0, width() - textWidth - 18);
    painter.drawText(QRect(left, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    const QPixmap arrow = tintedPixmap(PNIcons::arrowRight(), QSize(16, 16), devicePixelRatioF(), color);
    painter.drawPixmap(QPoint(left + textWidth + 2, (height() - 16) / 2), arrow);
}

void CurrencyChooseWidget::mousePressEvent(QMouseEvent *event)
{
    // A disabled code takes no touch at all: it neither shows pressed nor reports a tap.
    if (!m_enabled) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

// An ignored key goes on to the parent widget instead of pressing the button.
void CurrencyChooseWidget::keyPressEvent(QKeyEvent *event)
{
    if (!m_enabled) {
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
