/*
 * Paints and wires the controls that show a choice: a switch, a row of pills and a radio mark.
 * Clicks only report through a callback; the shown state stays as it was until the owner sets a
 * new one, so the owner holds the real value. Colours are looked up from the current theme during
 * painting, and a missing callback also takes away the hand cursor and the keyboard focus of the
 * switch and the radio mark.
 */
#include "ui/widget/pn_switch.h"

#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
// The iOS switch is 51 × 31; these are 0.8 of it.
constexpr QSizeF kSwitchSize(51 * 0.8, 31 * 0.8);
} // namespace

PNSwitchWidget::PNSwitchWidget(bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : QAbstractButton(parent), m_value(value), m_onChanged(std::move(onChanged))
{
    setFixedSize(sizeHint());
    setCursor(m_onChanged ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onChanged ? Qt::TabFocus : Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onChanged) {
            // The local copy keeps the function alive if the call deletes this switch or its page.
            const auto onChanged = m_onChanged;
            onChanged(!m_value);
        }
    });
}

// Doesn't call onChanged, so the page can set the value from inside that callback without a loop.
void PNSwitchWidget::setValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

QSize PNSwitchWidget::sizeHint() const
{
    // 40.8 × 24.8 rounds to 41 × 25, and the extra 2 leave room for the focus ring around the
    // track: 43 × 27 in all.
    return kSwitchSize.toSize() + QSize(2, 2);
}

void PNSwitchWidget::paintEvent(QPaintEvent *)
{
    const ThemeData &t = ThemeManager::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QPointF(1, 1), kSwitchSize);
    const qreal r = track.height() / 2;
    // fromRgba keeps the alpha in the top byte (0x52 on dark, 0x28 on light), so the background
    // shows through the track.
    const QColor off = t.dark ? QColor::fromRgba(0x52787880) : QColor::fromRgba(0x28787880);
    p.setPen(Qt::NoPen);
    p.setBrush(m_value ? t.scheme.secondary : off);
    p.drawRoundedRect(track, r, r);
    // The knob, with a soft shadow.
    const qreal knob = track.height() - 4;
    // The knob is 20.8 wide with a gap of 2 to the track: its left edge is at 3 when off and at
    // 41.8 - 2 - 20.8 = 19 when on.
    const qreal x = m_value ? track.right() - 2 - knob : track.left() + 2;
    const QRectF knobRect(x, track.top() + 2, knob, knob);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawEllipse(knobRect.translated(0, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(knobRect);
    if (hasFocus()) {
        p.setPen(QPen(withOpacity(t.scheme.secondary, 0.5), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), r, r);
    }
}

ExcludeSemanticsSwitch::ExcludeSemanticsSwitch(bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : PNSwitchWidget(value, std::move(onChanged), parent)
{
    // Must follow the base constructor, which turns on Tab focus when there is a callback.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

SwitchButton::SwitchButton(const QStringList &items, std::optional<int> selectedIndex, std::function<void(int)> onTap,
                           QWidget *parent)
    : QWidget(parent), m_items(items), m_selected(selectedIndex.value_or(0)), m_onTap(std::move(onTap))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_items.isEmpty())
        return;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *pill = new PNInkWell;
        // The surface reads m_selected when it is asked for its colour, so a new selection needs a
        // repaint but no new surface.
        pill->setSurface(
            [this, i] { return i == m_selected ? ThemeManager::current().cardColor : QColor(Qt::transparent); },
            CornerRadii::all(32));
        auto *pillRow = new QHBoxLayout(pill);
        pillRow->setContentsMargins(16, 4, 16, 4);
        auto *label = new StyledLabel(m_items[i], [this, i] { return itemStyle(i); });
        m_labels << label;
        pillRow->addWidget(label);
        if (m_onTap)
            pill->setOnTap([this, i] { m_onTap(i); });
        row->addWidget(pill);
        m_pills << pill;
    }
}

// Doesn't report through onTap. The index is not checked against the items: with -1, for example,
// no pill is highlighted.
void SwitchButton::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    for (StyledLabel *label : std::as_const(m_labels))
        label->restyle();
    for (QWidget *pill : std::as_const(m_pills))
        pill->update();
}

TextStyle SwitchButton::itemStyle(int i) const
{
    const TextTheme &tt = ThemeManager::current().textTheme;
    // Both styles get the same font size, so selecting an item doesn't change the size of its
    // text.
    return (i == m_selected ? tt.bodyLarge : tt.titleSmall).withSize(tt.bodySmall.size);
}

QWidget *SwitchButton::item(int i) const
{
    // Null for an index out of range.
    return m_pills.value(i);
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    if (m_items.isEmpty())
        return;
    QPainter p(this);
    paintBox(p, rect(), BoxDecoration{CornerRadii::all(32), ThemeManager::current().scaffoldBackgroundColor});
}

PNRadio::PNRadio(bool checked, std::function<void()> onSelected, QWidget *parent)
    : QAbstractButton(parent), m_on(checked), m_onSelected(std::move(onSelected))
{
    setFixedSize(sizeHint());
    setCursor(m_onSelected ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onSelected ? Qt::TabFocus : Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The mark has no setter for its state, so a click can't alter it here; the owner has to
        // show the new choice.
        if (m_on || !m_onSelected)
            return;
        const auto onSelected = m_onSelected;
        onSelected();
    });
}

void PNRadio::paintEvent(QPaintEvent *)
{
    const ThemeData &t = ThemeManager::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The floating-point centre of the 40 × 40 mark is (20, 20); the integer one would be (19,
    // 19). With the pen of 2, the ring reaches from radius 8 to 10 around it.
    const QPointF centre = QRectF(rect()).center();
    const QColor color = m_on ? t.toggleableActiveColor : t.unselectedWidgetColor;
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 9, 9);
    if (m_on) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(centre, 4.5, 4.5);
    }
}
