/*
 * Provides small text widgets: plain and elided labels, badges, captions with values, and
 * struck-through text. Styles are mostly given as functions, so that fonts and colours can be
 * worked out afresh when the theme changes. Widgets that paint their own text measure it with the
 * font they draw it in, which keeps size hints and painting in step. A strike-through is computed
 * from the label's current size at every paint, and a free function reads the text back out of a
 * value widget.
 */
#include "ui/widget/pn_labels.h"

#include "core/money/money_formatter.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

StyledLabel::StyledLabel(const QString &text, std::function<TextStyle()> style, QWidget *parent)
    : QLabel(text, parent), m_style(std::move(style))
{
    // Without this QLabel guesses the format, and a text that looks like HTML would be rendered as
    // markup instead of shown as typed.
    setTextFormat(Qt::PlainText);
    onThemeChanged(this, [this] { restyle(); });
}

void StyledLabel::restyle()
{
    // Without a style function the label keeps the look it has.
    if (!m_style)
        return;
    const TextStyle s = m_style();
    setFont(s.font(font()));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, s.color);
    p.setColor(QPalette::Text, s.color);
    setPalette(p);
}

ElidedLabel::ElidedLabel(const QString &text, std::function<TextStyle()> style, Qt::Alignment alignment,
                         QWidget *parent)
    : QWidget(parent), m_text(text), m_style(std::move(style)), m_alignment(alignment)
{
    // The width may shrink below the hint, down to the minimum hint, while the height stays at one
    // line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The style function is called unchecked here and in paintEvent(), so it must not be empty. A
    // new font changes both size hints, so the layout has to be told; the colour is read at paint
    // time and needs only the repaint.
    onThemeChanged(this, [this] {
        setFont(m_style().font(font()));
        updateGeometry();
        update();
    });
}

QString ElidedLabel::shownText() const
{
    // Cut afresh from the full text on each call, so widening the label brings the hidden part
    // back.
    return QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(m_text) + 1, fm.height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    // Room for the ellipsis alone, so a layout may squeeze the label until nothing else is left of
    // the text.
    return QSize(fm.horizontalAdvance(QStringLiteral("…")) + 1, fm.height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_style().color);
    p.setFont(font());
    p.drawText(rect(), int(m_alignment | Qt::AlignVCenter), shownText());
}

PNLabelWidget::PNLabelWidget(const QString &text, qreal rightMargin, bool normalSize, QWidget *parent)
    : QWidget(parent), m_label(new QLabel(text)), m_rightMargin(rightMargin)
{
    auto *row = new QHBoxLayout(this);
    // The right margin lies inside the widget. With a margin of 8 the text ends 10 before the
    // widget's edge, and paintEvent() ends the box 8 before it, which leaves the usual inset of 2
    // within the box.
    row->setContentsMargins(2, 0, 2 + qRound(rightMargin), 0);
    m_label->setTextFormat(Qt::PlainText);
    applyTextStyle(m_label, [normalSize] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.hintColor).withSize(normalSize ? 14 : 10);
    });
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PNLabelWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF box(0, 0, width() - m_rightMargin, height());
    paintBox(p, box, buildCardBg({.bgColor = withOpacity(ThemeManager::current().hintColor, 0.2), .cornerSize = 2}));
}

// A value that QVariant cannot turn into a string shows as empty text.
HeaderItemWidget::HeaderItemWidget(const QString &title, const QVariant &value, std::optional<TextStyle> valueStyle,
                                   QWidget *parent)
    : QWidget(parent), m_value(new QLabel(value.toString()))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new QLabel(title);
    caption->setTextFormat(Qt::PlainText);
    applyTextStyle(caption, [] { return ThemeManager::current().textTheme.bodySmall; });
    m_value->setTextFormat(Qt::PlainText);
    // A given style is captured as a fixed copy, while the default is built again each time the
    // function runs.
    applyTextStyle(m_value, [valueStyle] { return valueStyle ? *valueStyle : buildMoneyBoldText(); });
    column->addWidget(caption);
    column->addWidget(m_value);
}

HeaderMoneyItemWidget::HeaderMoneyItemWidget(double value, const QString &title, QWidget *parent)
    : QWidget(parent), m_value(new QLabel(formatMoney(value)))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(2);
    // Matches the stretch at the end; the two share spare height equally and so keep the pair in
    // the middle.
    column->addStretch(1);
    m_value->setTextFormat(Qt::PlainText);
    applyTextStyle(m_value, [] { return buildMoneyBoldText(); });
    auto *caption = new QLabel(title);
    caption->setTextFormat(Qt::PlainText);
    applyTextStyle(caption, [] { return buildHintTextStyle(); });
    column->addWidget(m_value);
    column->addWidget(caption);
    column->addStretch(1);
}

StatusBadgeWidget::StatusBadgeWidget(const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString StatusBadgeWidget::shownText() const
{
    return QLatin1Char(' ') + m_text + QLatin1Char(' ');
}

QSize StatusBadgeWidget::sizeHint() const
{
    const QFontMetrics fm(font());
    // The extra 16 and 8 are what paintEvent() takes off again as 8 at each side and 4 above and
    // below. Text 40 wide and 15 high gives a badge of 56x23. Change both places together, or the
    // text no longer fits.
    return QSize(fm.horizontalAdvance(shownText()) + 16, fm.height() + 8);
}

void StatusBadgeWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBox(p, rect(), BoxDecoration{CornerRadii::all(24), m_color});
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect().adjusted(8, 4, -8, -4), Qt::AlignCenter, shownText());
}

OutlineBadgeWidget::OutlineBadgeWidget(const QString &text, QWidget *parent)
    : QWidget(parent), m_label(new ElidedLabel(text, [] {
          TextStyle s;
          s.color = QColor::fromRgba(kColor);
          s.size = 10;
          s.family = ThemeManager::current().fontFamily;
          return s;
      }))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->addWidget(m_label);
    // The badge does not grow past its hint but may get narrower, and then the label inside cuts
    // its text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void OutlineBadgeWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The transparent fill leaves only the outline.
    paintShape(p, rect(), ShapeBorder{CornerRadii::all(2), BorderSide{QColor::fromRgba(kColor), 0.5}}, Qt::transparent);
}

CupertinoSegmentedControlItemWidget::CupertinoSegmentedControlItemWidget(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label);
}

// With 10 per character, "abcdefg" and 45 available, characters are dropped until "abcd" is left,
// giving 40 and 30. If not even one character fits, the first part is empty and the second holds
// the whole text.
LineWidthPair lineWidthPair(const QString &text, qreal availableWidth,
                            const std::function<qreal(const QString &)> &measure)
{
    QString first = text;
    // Rounded up before comparing, as in strikeLines(): a width of 40.2 counts as 41 and does not
    // fit into 40.
    while (!first.isEmpty() && std::ceil(measure(first)) > availableWidth)
        first.chop(1);
    const QString second = text.mid(first.size());
    return {std::ceil(measure(first)), std::ceil(measure(second))};
}

// The label must not be null. Adding it to the layout makes it a child, so it is deleted with this
// widget.
LineThrough::LineThrough(const QColor &color, QLabel *text, qreal lineWidth, QWidget *parent)
    : QWidget(parent), m_color(color), m_text(text), m_lineWidth(lineWidth)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
}

QList<QLineF> LineThrough::strikeLines() const
{
    const QFontMetricsF fm(m_text->font());
    const auto measure = [&fm](const QString &s) { return fm.horizontalAdvance(s); };
    const QString text = m_text->text();
    const qreal available = m_text->contentsRect().width();
    const qreal h = m_text->height();
    const qreal whole = std::ceil(measure(text));
    // For a label 100 wide and 40 high, a text 150 wide gets lines at y 10 and 30, and one 80 wide
    // gets a single line at y 20.
    if (whole > available) {
        const LineWidthPair pair = lineWidthPair(text, available, measure);
        return {QLineF(0, h / 4, pair.first, h / 4), QLineF(0, 3 * h / 4, pair.second, 3 * h / 4)};
    }
    return {QLineF(0, h / 2, whole, h / 2)};
}

void LineThrough::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color, m_lineWidth, Qt::SolidLine, Qt::RoundCap));
    // The segments are in the label's coordinates. Children paint after their parent, so the line
    // lies beneath the glyphs.
    p.translate(m_text->pos());
    for (const QLineF &line : strikeLines())
        p.drawLine(line);
}

// Gives the full text of an elided label, not the cut one. Only direct children are read, in child
// order, so labels nested deeper are not found.
QString shownText(const QWidget *value)
{
    if (!value)
        return QString();
    if (const auto *elided = qobject_cast<const ElidedLabel *>(value))
        return elided->text();
    if (const auto *label = qobject_cast<const QLabel *>(value))
        return label->text();
    QString out;
    for (const QObject *child : value->children()) {
        if (const auto *elided = qobject_cast<const ElidedLabel *>(child))
            out += elided->text();
        else if (const auto *label = qobject_cast<const QLabel *>(child))
            out += label->text();
    }
    return out;
}
