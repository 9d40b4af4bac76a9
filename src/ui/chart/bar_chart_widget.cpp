/*
 * Draws grouped bars with grid, axis labels and tooltips, and turns mouse events into touch
 * reports. layout() caches the plot area, and groupColumn(), yToPixel() and rodRectIn() derive
 * positions from it, so painting, hit testing and tooltips share one geometry. setData() drops the
 * cached texts and layout and may start an animation whose progress paintEvent() uses to blend old
 * and new values. Mouse events pass through report(), which stores the touched group that
 * tooltipText() and tooltipRect() read.
 */
#include "ui/chart/bar_chart_widget.h"

#include "ui/chart/chart_frame.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
// Traces the outline clockwise from the left edge, each arc turning by -90 degrees. Radii are cut
// to fit, the top ones first: a bar 10 wide and 6 high with both radii at 5 keeps 5 at the top and
// leaves 1 for the bottom.
QPainterPath roundedBar(const QRectF &r, double top, double bottom)
{
    const double limit = std::min(r.width() / 2, r.height());
    top = std::clamp(top, 0.0, limit);
    bottom = std::clamp(bottom, 0.0, std::max(0.0, std::min(r.width() / 2, r.height() - top)));
    QPainterPath path;
    path.moveTo(r.left(), r.top() + top);
    if (top > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
    path.lineTo(r.right() - top, r.top());
    if (top > 0)
        path.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
    path.lineTo(r.right(), r.bottom() - bottom);
    if (bottom > 0)
        path.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    path.lineTo(r.left() + bottom, r.bottom());
    if (bottom > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    path.closeSubpath();
    return path;
}

// Compares only the number of groups and of rods in each, because blending pairs the rods by
// index; values and colours may differ.
bool sameShape(const QList<BarGroup> &a, const QList<BarGroup> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].rods.size() != b[i].rods.size())
            return false;
    }
    return true;
}
} // namespace

PNBarChart::PNBarChart(BarChartData data, QWidget *parent) : QWidget(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("pnBarChart"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unreported.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

PNBarChart::~PNBarChart() = default;

void PNBarChart::setData(const BarChartData &data)
{
    // Taken before m_data is replaced, as these values become the start of the next animation.
    QList<BarGroup> from = m_data.groups;
    if (m_animation && m_progress < 1) {
        // Start from what is on screen now.
        for (int i = 0; i < from.size() && i < m_previous.size(); ++i) {
            for (int j = 0; j < from[i].rods.size() && j < m_previous[i].rods.size(); ++j) {
                BarRod &r = from[i].rods[j];
                const BarRod &p = m_previous[i].rods[j];
                // A bar halfway from 0 to 100 shows 50, so the new animation starts at 50 instead
                // of jumping to 100 first.
                r.toY = p.toY + (r.toY - p.toY) * m_progress;
                r.fromY = p.fromY + (r.fromY - p.fromY) * m_progress;
            }
        }
    }
    m_data = data;
    m_bottomTexts.reset();
    m_laidOut.reset();
    // The touched group is kept across new data while its index still exists; otherwise the
    // tooltip would read past the end of the groups.
    if (m_touchedGroup >= m_data.groups.size())
        m_touchedGroup = -1;
    if (m_animation)
        m_animation->stop();
    // A hidden chart, a zero duration or a changed shape takes the new values at once: with
    // m_progress at 1, painting ignores m_previous.
    if (data.animationMs > 0 && isVisible() && sameShape(from, m_data.groups)) {
        m_previous = from;
        m_progress = 0;
        // One animation object is created on first need and reused; only the duration is set anew
        // for each run.
        if (!m_animation) {
            m_animation = new QVariantAnimation(this);
            m_animation->setStartValue(0.0);
            m_animation->setEndValue(1.0);
            m_animation->setEasingCurve(QEasingCurve::Linear);
            connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_progress = v.toDouble();
                update();
            });
        }
        m_animation->setDuration(data.animationMs);
        m_animation->start();
    } else {
        m_progress = 1;
    }
    updateGeometry();
    update();
}

// Recomputes when the cache is empty or the widget's size has changed. The returned reference
// points into the cache, so it must not be kept across setData(), a font change or a resize.
// m_layouts counts the computations.
const PNBarChart::Layout &PNBarChart::layout() const
{
    if (!m_laidOut || m_laidOut->size != size()) {
        m_laidOut = LaidOut{size(), layoutChartPlot(m_data, font(), QRectF(rect())), std::nullopt};
        ++m_layouts;
    }
    return m_laidOut->layout;
}

void PNBarChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font changes the label measurements without changing the size, so the size check in
    // layout() would miss it.
    if (event->type() == QEvent::FontChange)
        m_laidOut.reset();
}

QRectF PNBarChart::plotRect() const
{
    return layout().plot;
}

// Maps linearly with y growing upwards: for a range of 0 to 100 on a plot 200 high with its bottom
// at 210, the value 25 lands at 160. Values outside the range are not clamped and fall outside the
// plot.
double PNBarChart::yToPixel(const QRectF &plot, double y) const
{
    const double span = m_data.maxY - m_data.minY;
    // Written as a negation so that a NaN span also ends up here, along with an empty or reversed
    // range; this avoids the division.
    if (!(span > 0))
        return plot.bottom();
    return plot.bottom() - (y - m_data.minY) / span * plot.height();
}

// The texts depend on the data alone, so they outlive a resize or font change and are dropped only
// in setData().
const QStringList &PNBarChart::bottomTexts() const
{
    if (!m_bottomTexts)
        m_bottomTexts = m_data.bottomLabels();
    return *m_bottomTexts;
}

// Returns one box per text, with an empty box for a text that is blank or left out for lack of
// room, so the indexes stay in step with bottomTexts().
QList<QRectF> PNBarChart::bottomLabelRects() const
{
    QList<QRectF> boxes;
    if (!m_data.bottom.text)
        return boxes;
    (void)layout();
    // Calling layout() first guarantees that m_laidOut is filled and current. The boxes are stored
    // inside it, so they vanish with the layout they were measured for.
    if (m_laidOut->bottomBoxes)
        return *m_laidOut->bottomBoxes;
    const QFontMetricsF fm(chartFont(font(), m_data.bottom.fontSize, m_data.bottom.bold));
    const QRectF plot = plotRect();
    const QStringList &texts = bottomTexts();
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i].isEmpty()) {
            boxes << QRectF();
            continue;
        }
        const double w = std::ceil(fm.horizontalAdvance(texts[i]));
        boxes << QRectF(groupColumn(i).center().x() - w / 2, plot.bottom() + kChartBottomGap, w, fm.height());
    }
    const QList<bool> shown = spacedBottomLabels(boxes);
    for (int i = 0; i < boxes.size(); ++i)
        if (!shown[i])
            boxes[i] = QRectF();
    m_laidOut->bottomBoxes = boxes;
    return boxes;
}

// Splits the plot into equal slots: with 300 pixels and 6 groups, group 2 starts 100 pixels in and
// is 50 wide. The index check also covers an empty chart, where the division would have no groups
// to divide by.
QRectF PNBarChart::groupColumn(int i) const
{
    const QRectF plot = plotRect();
    const int n = int(m_data.groups.size());
    if (i < 0 || i >= n)
        return {};
    const double slot = plot.width() / n;
    return QRectF(plot.left() + slot * i, plot.top(), slot, plot.height());
}

// Takes the horizontal place from the stored group but the values and width from the given rod, so
// painting can pass a blended or background copy. The caller must pass valid indexes.
QRectF PNBarChart::rodRectIn(const QRectF &plot, int i, int j, const BarRod &rod) const
{
    const int n = int(m_data.groups.size());
    const BarGroup &group = m_data.groups[i];
    const double slot = plot.width() / n;
    const double centre = plot.left() + slot * (i + 0.5);
    double groupWidth = group.barsSpace * std::max<qsizetype>(0, group.rods.size() - 1);
    for (const BarRod &r : group.rods)
        groupWidth += r.width;
    // The rods are centred as a block: two rods 8 wide with a space of 4 take 20, so around a
    // centre of 100 they start at 90 and 102.
    double left = centre - groupWidth / 2;
    for (int k = 0; k < j; ++k)
        left += group.rods[k].width + group.barsSpace;
    const double y1 = yToPixel(plot, rod.fromY);
    const double y2 = yToPixel(plot, rod.toY);
    // Taking the minimum and the absolute difference gives a proper rectangle for a rod that runs
    // downwards too.
    return QRectF(left, std::min(y1, y2), rod.width, std::abs(y1 - y2));
}

// Gives the final place of the rod, even while an animation is still drawing it elsewhere.
QRectF PNBarChart::rodRect(int i, int j) const
{
    if (i < 0 || i >= m_data.groups.size() || j < 0 || j >= m_data.groups[i].rods.size())
        return {};
    return rodRectIn(plotRect(), i, j, m_data.groups[i].rods[j]);
}

// Finds the slot under x, then the rod whose centre is horizontally nearest; on a tie the lower
// index wins. The height of the whole widget counts, so the area of the bottom labels belongs to
// the group above it. A miss is -1 for both indexes.
std::pair<int, int> PNBarChart::hitTest(const QPointF &pos) const
{
    const QRectF plot = plotRect();
    const int n = int(m_data.groups.size());
    if (n == 0 || pos.x() < plot.left() || pos.x() >= plot.right() || pos.y() < 0 || pos.y() > height())
        return {-1, -1};
    // The clamp keeps a rounding error at the right edge from giving an index past the last group.
    const int i = std::clamp(int((pos.x() - plot.left()) / (plot.width() / n)), 0, n - 1);
    const BarGroup &group = m_data.groups[i];
    if (group.rods.isEmpty())
        return {-1, -1};
    int best = 0;
    double bestDistance = 1e18;
    for (int j = 0; j < group.rods.size(); ++j) {
        const QRectF r = rodRectIn(plot, i, j, group.rods[j]);
        const double d = std::abs(pos.x() - r.center().x());
        if (d < bestDistance) {
            bestDistance = d;
            best = j;
        }
    }
    // When touches beside the bar do not count, the point must lie within 4 pixels of the rod,
    // which leaves even a rod of zero height a small target.
    if (!m_data.touch.allowTouchBarBackDraw) {
        const QRectF r = rodRectIn(plot, i, best, group.rods[best]).adjusted(-4, -4, 4, 4);
        if (!r.contains(pos))
            return {-1, -1};
    }
    return {i, best};
}

// Empty when no group is touched, when the chart is not to handle touches itself, or when the
// tooltips of every bar are painted anyway.
QString PNBarChart::tooltipText() const
{
    if (m_touchedGroup < 0 || !m_data.touch.handleBuiltInTouches || m_data.touch.showAllTooltips)
        return QString();
    return m_data.tooltipText(m_touchedGroup);
}

QRectF PNBarChart::tooltipRect() const
{
    const QString text = tooltipText();
    if (text.isEmpty())
        return {};
    const TooltipStyle &style = m_data.touch.tooltip;
    // The font size must match the one paintEvent() draws this tooltip with, or the text would not
    // fit the box.
    const QFontMetricsF fm(chartFont(font(), 12));
    const QRectF textBox = fm.boundingRect(QRectF(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, text);
    const double w = textBox.width() + style.padding.left() + style.padding.right();
    const double h = textBox.height() + style.padding.top() + style.padding.bottom();
    double top = height();
    double centre = groupColumn(m_touchedGroup).center().x();
    // Finds the highest rod of the group, so the box sits above the whole group and not just above
    // the touched rod.
    for (int j = 0; j < m_data.groups[m_touchedGroup].rods.size(); ++j)
        top = std::min(top, rodRect(m_touchedGroup, j).top());
    QRectF box(centre - w / 2, top - style.margin - h, w, h);
    // The right edge is checked last, so a box wider than the widget sticks out on the left. A box
    // 60 wide centred at 20 would start at -10 and is moved to 0.
    if (style.fitInsideHorizontally) {
        if (box.left() < 0)
            box.moveLeft(0);
        if (box.right() > width())
            box.moveRight(width());
    }
    if (style.fitInsideVertically) {
        if (box.top() < 0)
            box.moveTop(0);
        if (box.bottom() > height())
            box.moveBottom(height());
    }
    return box;
}

// Updates the touched group before calling back, so the callback sees the new tooltip state. It is
// called for each event, even when the hit is unchanged, while a repaint is asked for only when
// the group changes.
void PNBarChart::report(BarTouchResponse::Kind kind, const QPointF &pos)
{
    if (!m_data.touch.enabled)
        return;
    const auto [group, rod] = kind == BarTouchResponse::Kind::Exit ? std::pair{-1, -1} : hitTest(pos);
    // A copy, because the callback may call setData() and replace the stored one while it is
    // running.
    const auto callback = m_data.touch.touchCallback;
    if (m_touchedGroup != group) {
        m_touchedGroup = group;
        update();
    }
    if (callback) {
        // The callback may delete the chart, so members must not be touched after it unless this
        // pointer is still set.
        QPointer<PNBarChart> self(this);
        callback({kind, group, rod});
        if (!self)
            return;
    }
}

void PNBarChart::mouseMoveEvent(QMouseEvent *event)
{
    report(BarTouchResponse::Kind::Hover, event->position());
}

void PNBarChart::mousePressEvent(QMouseEvent *event)
{
    report(BarTouchResponse::Kind::Press, event->position());
}

void PNBarChart::mouseReleaseEvent(QMouseEvent *event)
{
    report(BarTouchResponse::Kind::Release, event->position());
}

void PNBarChart::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    report(BarTouchResponse::Kind::Exit, {});
}

// Paints from back to front: later steps cover earlier ones, so the tooltips come last to stay
// readable over bars and labels.
void PNBarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Layout &layout = this->layout();
    const QRectF plot = layout.plot;

    // Grid lines, horizontal only.
    if (m_data.grid.width > 0) {
        p.setPen(QPen(m_data.grid.color, m_data.grid.width));
        for (double y : m_data.gridLines(plot.height())) {
            const double py = yToPixel(plot, y);
            p.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
        }
    }

    // Bars and their backgrounds, between the previous and the new values while animating.
    for (int i = 0; i < m_data.groups.size(); ++i) {
        const BarGroup &group = m_data.groups[i];
        for (int j = 0; j < group.rods.size(); ++j) {
            BarRod rod = group.rods[j];
            // The index checks matter because m_previous may have another shape than the current
            // data.
            if (m_progress < 1 && i < m_previous.size() && j < m_previous[i].rods.size()) {
                const BarRod &from = m_previous[i].rods[j];
                rod.toY = from.toY + (rod.toY - from.toY) * m_progress;
                rod.fromY = from.fromY + (rod.fromY - from.fromY) * m_progress;
            }
            if (rod.backgroundShow && rod.backgroundColor.alpha() > 0) {
                // A copy with the background's range gets the same column as the bar; the range
                // itself is not blended, so the background stands still while the bar moves.
                BarRod back = rod;
                back.fromY = rod.backgroundFromY;
                back.toY = rod.backgroundToY;
                const QRectF r = rodRectIn(plot, i, j, back);
                p.fillPath(roundedBar(r, rod.topRadius, rod.bottomRadius), rod.backgroundColor);
            }
            const QRectF r = rodRectIn(plot, i, j, rod);
            // A bar without height is skipped only here, after its background has been painted.
            if (r.height() <= 0)
                continue;
            p.fillPath(roundedBar(r, rod.topRadius, rod.bottomRadius), rod.color);
        }
    }

    // Frame.
    drawChartBorder(p, m_data, plot);

    // Left labels.
    drawChartLeftLabels(p, font(), m_data, layout.labels, plot, [&](double y) { return yToPixel(plot, y); });

    // Bottom labels.
    if (m_data.bottom.text) {
        p.setFont(chartFont(font(), m_data.bottom.fontSize, m_data.bottom.bold));
        p.setPen(m_data.bottom.color);
        const QStringList &texts = bottomTexts();
        const QList<QRectF> boxes = bottomLabelRects();
        for (int i = 0; i < texts.size() && i < boxes.size(); ++i)
            if (!boxes[i].isEmpty())
                p.drawText(boxes[i], Qt::AlignHCenter | Qt::AlignTop, texts[i]);
    }

    // Tooltips shown at all times: each bar's item just above it, in its own colour and size.
    if (m_data.touch.showAllTooltips && m_data.touch.tooltipItem) {
        const TooltipStyle &style = m_data.touch.tooltip;
        for (int i = 0; i < m_data.groups.size(); ++i) {
            const BarGroup &group = m_data.groups[i];
            for (int j = 0; j < group.rods.size(); ++j) {
                // The callback decides per rod; no item or an empty text leaves that bar without a
                // label.
                const std::optional<TooltipItem> item = m_data.touch.tooltipItem(group, i, group.rods[j], j);
                if (!item || item->text.isEmpty())
                    continue;
                p.setFont(chartFont(font(), item->fontSize));
                const QFontMetricsF fm(p.font());
                // Uses the final values, so these labels stand at their end positions while the
                // bars are still growing.
                const QRectF bar = rodRectIn(plot, i, j, group.rods[j]);
                const double w = fm.horizontalAdvance(item->text) + style.padding.left() + style.padding.right();
                const double h = fm.height() + style.padding.top() + style.padding.bottom();
                QRectF box(bar.center().x() - w / 2, bar.top() - style.margin - h, w, h);
                // Only the top edge is kept inside: the label of a very tall bar slides down over
                // the bar.
                if (box.top() < 0)
                    box.moveTop(0);
                if (style.background.alpha() > 0) {
                    QPainterPath path;
                    path.addRoundedRect(box, 4, 4);
                    p.fillPath(path, style.background);
                }
                p.setPen(item->color);
                p.drawText(box, Qt::AlignCenter, item->text);
            }
        }
    }

    // Tooltip.
    const QString text = tooltipText();
    if (!text.isEmpty()) {
        const QRectF box = tooltipRect();
        const TooltipStyle &style = m_data.touch.tooltip;
        QPainterPath path;
        path.addRoundedRect(box, 4, 4);
        p.fillPath(path, style.background);
        p.setFont(chartFont(font(), 12));
        p.setPen(Qt::white);
        // Takes off the padding that tooltipRect() added, which leaves the measured text box.
        p.drawText(box.adjusted(style.padding.left(), style.padding.top(), -style.padding.right(), -style.padding.bottom()),
                   Qt::AlignLeft | Qt::AlignTop, text);
    }
}
