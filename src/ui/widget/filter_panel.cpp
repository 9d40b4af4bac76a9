/*
 * Provides the parts that filter panels are put together from: a choice chip, a row that wraps its
 * children, a framed panel and a base for date panels. A concrete panel supplies buildContent(),
 * which the frame calls on the first show or whenever rebuild() is asked for, replacing the
 * earlier content. Opening and closing only drives the fade; it neither shows nor hides the
 * widget.
 */
#include "ui/widget/filter_panel.h"

#include "core/bean/filter/date_filter.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>

FilterDatePeriodButton::FilterDatePeriodButton(std::function<void()> onTap, const QString &title, bool selected,
                                               const QColor &titleColor, QWidget *parent)
    : PNInkWell(parent), m_label(new QLabel(title)), m_selected(selected), m_titleColor(titleColor)
{
    setObjectName(QStringLiteral("filterDatePeriodButton"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->addWidget(m_label);
    setOnTap(std::move(onTap));
    // The surface is given as a function that reads the selection and the theme when it is called,
    // not as a colour fixed at construction.
    setSurface(
        [this] {
            const ThemeData &t = ThemeManager::current();
            if (!m_selected)
                return t.canvasColor;
            QColor c = t.scheme.secondary;
            c.setAlphaF(0.2);
            return c;
        },
        CornerRadii::all(16));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The label carries its own font and palette, which have to be set again when the theme
    // changes.
    onThemeChanged(this, [this] { restyle(); });
}

QString FilterDatePeriodButton::title() const
{
    return m_label->text();
}

QColor FilterDatePeriodButton::titleColor() const
{
    if (m_selected)
        return ThemeManager::current().scheme.secondary;
    return m_titleColor.isValid() ? m_titleColor : FontConfigs::getTextColorMain();
}

void FilterDatePeriodButton::restyle()
{
    TextStyle style = ThemeManager::current().textTheme.bodyMedium.withColor(titleColor());
    if (m_selected)
        style = style.withWeight(700);
    m_label->setFont(style.font(m_label->font()));
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, style.color);
    m_label->setPalette(p);
    update();
}

WrapRow::WrapRow(int spacing, QWidget *parent) : QWidget(parent), m_spacing(spacing) {}

void WrapRow::add(QWidget *w)
{
    w->setParent(this);
    m_items << w;
    updateGeometry();
}

QSize WrapRow::sizeHint() const
{
    // A width below 200 is reckoned as 200, so a row that has not been laid out yet does not ask
    // for the height of a very narrow column.
    return {qMax(width(), 200), heightForWidth(qMax(width(), 200))};
}

QSize WrapRow::minimumSizeHint() const
{
    return {0, heightForWidth(qMax(width(), 200))};
}

void WrapRow::resizeEvent(QResizeEvent *)
{
    // The new width can change the number of lines, so the children are placed first and the
    // parent layout is then told that the wanted height may differ.
    layoutAt(width(), true);
    updateGeometry();
}

// Measures and, with apply, also places the children, so heightForWidth and the real layout cannot
// disagree. With a width of 200, a spacing of 8 and three chips of 90 x 30, the second sits at x
// 98 and ends at 188; the third would start at 196 and wraps to y 38, giving a height of 68.
int WrapRow::layoutAt(int width, bool apply) const
{
    int x = 0, y = 0, lineH = 0;
    for (QWidget *w : m_items) {
        // isHidden is true only for children hidden explicitly, so chips still count while the
        // panel itself has not been shown.
        if (w->isHidden())
            continue;
        const QSize s = w->sizeHint();
        // The test for x above 0 keeps a chip wider than the whole row on its line; without it an
        // empty line would be left above.
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += lineH + m_spacing;
            lineH = 0;
        }
        if (apply)
            w->setGeometry(x, y, s.width(), s.height());
        x += s.width() + m_spacing;
        lineH = qMax(lineH, s.height());
    }
    return y + lineH;
}

BaseFilterPanel::BaseFilterPanel(bool animated, QWidget *parent)
    : QWidget(parent), m_animated(animated), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(16, 16, 16, 16);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 40));
    if (m_animated) {
        // One effect per widget: the fade stands in for the shadow while the panel animates.
        auto *opacity = new QGraphicsOpacityEffect(this);
        opacity->setOpacity(1.0);
        setGraphicsEffect(opacity);
        m_fade = new QPropertyAnimation(opacity, "opacity", this);
        m_fade->setDuration(kAnimationMs);
        delete shadow;
    } else {
        setGraphicsEffect(shadow);
    }
}

void BaseFilterPanel::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    if (m_fade) {
        // No start value is set, so the animation begins at the current opacity each time it
        // starts from a stop. A panel closed halfway, at 0.4, and opened again fades from 0.4 to 1
        // without a jump.
        m_fade->stop();
        m_fade->setEndValue(open ? 1.0 : 0.0);
        m_fade->start();
    }
}

void BaseFilterPanel::rebuild()
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        // Deletion waits for the event loop, because rebuild() may be called from a tap on a
        // widget inside this very content. Hiding it first keeps old and new from showing
        // together.
        m_content->deleteLater();
    }
    m_content = buildContent();
    if (m_content)
        m_layout->addWidget(m_content);
    m_built = true;
}

void BaseFilterPanel::showEvent(QShowEvent *event)
{
    // Building waits until the first show because buildContent() is pure virtual and cannot be
    // called from the base constructor. A rebuild() made earlier already counts, so the content is
    // not built twice.
    if (!m_built)
        rebuild();
    QWidget::showEvent(event);
}

void BaseFilterPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeManager::current().cardColor);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

AbsDateFilterPanel::AbsDateFilterPanel(Callback callback, std::shared_ptr<DateFilter> filter, bool animated,
                                       QWidget *parent)
    : BaseFilterPanel(animated, parent), m_callback(std::move(callback)), m_filter(std::move(filter))
{
}

void AbsDateFilterPanel::_callback()
{
    if (m_callback)
        m_callback(m_filter);
}
