#include "ui/chart/pie_chart.h"

#include "core/money/money_formatter.h"
#include "ui/chart/stat_colors.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/theme_manager.h"

#include <QChart>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLabel>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QToolTip>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
// The share of the chart's box that the ring's outer circle takes, leaving room for outside
// labels and their leader lines.
constexpr double kPieSize = 0.62;
constexpr double kLeaderLength = 20;
// A leader starts this far out from the ring.
constexpr double kLeaderGap = 5;
constexpr double kLabelFontSize = 10;

QFont labelFont(const QFont &base)
{
    QFont f(base);
    f.setPixelSize(int(kLabelFontSize));
    return f;
}
} // namespace

QList<PieSliceData> buildEmptyPieSeries()
{
    return {PieSliceData{12, QString(), QColor::fromRgba(0xFFE0E0E0)}};
}

QString pieShareLabel(const QString &name, double value, double total)
{
    const double share = total > 0 ? value * 100 / total : 0.0;
    return name + u' ' + QString::number(std::isfinite(share) ? share : 0.0, 'f', 2) + u'%';
}

QList<PieSliceData> categoryPieSlices(const QList<CategoryStat> &rows, double total, int billType, bool showValueLabel,
                                      const StatColorPositions &colorPositions)
{
    if (rows.isEmpty())
        return buildEmptyPieSeries();
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (const CategoryStat &row : rows)
        ids.append(row.category ? row.category->id.value_or(-1) : -1);
    const QList<int> positions = statColorPositions(ids, colorPositions);
    QList<PieSliceData> out;
    for (int i = 0; i < rows.size(); ++i) {
        const CategoryStat &row = rows[i];
        const double value = row.getValue();
        const QString name = row.category ? row.category->name.value_or(QString()) : QString();
        PieSliceData slice;
        slice.value = value;
        slice.color = statColorAt(billType == 1 ? 1 : 0, positions[i]);
        if (showValueLabel) {
            MoneyFormat format;
            format.keepInt = true;
            slice.label = name + u' ' + formatMoney(value, format);
        } else {
            slice.label = pieShareLabel(name, value, total);
        }
        out.append(slice);
    }
    return out;
}

QList<PieSliceData> memberPieSlices(const QList<MemberStat> &rows, int billType, double total)
{
    QList<PieSliceData> out;
    for (const MemberStat &row : rows) {
        const double value = row.getValue(billType);
        if (!(value > 0))
            continue;
        const int index = int(out.size());
        out.append({value, pieShareLabel(row.name.value_or(QString()), value, total),
                    statColorAt(billType == 1 ? 1 : 0, index)});
    }
    return out;
}

PieChartData categoryPieData(const QList<CategoryStat> &rows, double total, int billType, bool mobile,
                             const CategoryPieOptions &options)
{
    PieChartData data;
    data.slices = categoryPieSlices(rows, total, billType, options.showValueLabel, options.colorPositions);
    data.ringWidth = mobile ? 30 : 20;
    data.borderWidth = 0.1;
    if (options.withTotal)
        data.centreText = formatMoney(total);
    data.aspectRatio = options.chartRatio;
    return data;
}

bool pieLabelAlongArc(double middleDegrees)
{
    const double angle = std::fmod(std::fmod(middleDegrees, 360.0) + 360.0, 360.0);
    return angle <= 110 || angle >= 250;
}

bool pieLabelFitsInside(double textWidth, double textHeight, double sliceDegrees, double middleDegrees,
                        double outerRadius, double ringWidth)
{
    if (outerRadius <= 0 || sliceDegrees <= 0)
        return false;
    const double middle = std::max(0.0, outerRadius - ringWidth / 2);
    const double angle = middleDegrees * M_PI / 180.0;
    // The text's box in its own frame (turned with it along the arc, else level), around its
    // centre in the middle of the ring; the ring's centre is the origin.
    QPointF at(0, -middle);
    double alongArc = textWidth;
    if (!pieLabelAlongArc(middleDegrees)) {
        at = QPointF(middle * std::sin(angle), -middle * std::cos(angle));
        alongArc = textWidth * std::abs(std::cos(angle)) + textHeight * std::abs(std::sin(angle));
    }
    // The text is straight and the ring curves away from it: a corner is its farthest point from
    // the centre, and its nearest lies on an edge (or is the centre itself, inside the box). The
    // box holds the font's whole height, more than the ink: its corners may pass the edge by a pixel.
    const double halfWidth = textWidth / 2;
    const double halfHeight = textHeight / 2;
    const double farthest = std::hypot(std::abs(at.x()) + halfWidth, std::abs(at.y()) + halfHeight);
    const double nearest =
        std::hypot(std::max(0.0, std::abs(at.x()) - halfWidth), std::max(0.0, std::abs(at.y()) - halfHeight));
    const double arc = middle * sliceDegrees * M_PI / 180.0;
    return farthest <= outerRadius + 1 && nearest >= outerRadius - ringWidth - 1 && alongArc + 4 <= arc;
}

// ---- PNPieChart

PNPieChart::PNPieChart(PieChartData data, QWidget *parent)
    : QChartView(parent), m_data(std::move(data)), m_series(new QPieSeries), m_centre(new QLabel(this))
{
    setObjectName(QStringLiteral("pnPieChart"));
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet(QStringLiteral("background: transparent"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);
    m_series->setPieStartAngle(0);
    m_series->setPieEndAngle(360);
    chart->addSeries(m_series);
    // The view made a chart of its own, which it hands back instead of deleting.
    QChart *made = this->chart();
    setChart(chart);
    delete made;
    m_centre->setObjectName(QStringLiteral("pieCentreText"));
    m_centre->setTextFormat(Qt::PlainText);
    m_centre->setAlignment(Qt::AlignCenter);
    m_centre->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyTextStyle(m_centre, [] { return ThemeManager::current().textTheme.bodyLarge.withSize(12).withWeight(700); });
    onThemeChanged(this, [this] { rebuild(); });
    // The pointer over a slice names it in full, its label shown or not.
    connect(m_series, &QPieSeries::hovered, this, [this](QPieSlice *slice, bool state) {
        if (state && slice && !slice->label().isEmpty())
            QToolTip::showText(QCursor::pos(), slice->label(), this);
        else
            QToolTip::hideText();
    });
}

void PNPieChart::setData(PieChartData data)
{
    m_data = std::move(data);
    rebuild();
    updateGeometry();
}

bool PNPieChart::labelShown(int i) const
{
    return i >= 0 && i < m_labels.size() && m_labels[i].shown;
}

bool PNPieChart::labelInside(int i) const
{
    return i >= 0 && i < m_labels.size() && m_labels[i].inside;
}

QRectF PNPieChart::outsideLabelRect(int i) const
{
    return labelShown(i) && !m_labels[i].inside ? m_labels[i].rect : QRectF();
}

QPolygonF PNPieChart::labelArea(int i) const
{
    if (!labelShown(i))
        return {};
    const PlacedLabel &label = m_labels[i];
    QTransform turn;
    turn.translate(label.rect.center().x(), label.rect.center().y());
    turn.rotate(label.rotation);
    const QSizeF size = label.rect.size();
    return turn.map(QPolygonF(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size)));
}

void PNPieChart::paintEvent(QPaintEvent *event)
{
    QChartView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(labelFont(font()));
    for (const PlacedLabel &label : std::as_const(m_labels)) {
        if (!label.shown)
            continue;
        painter.setPen(label.color);
        if (label.inside) {
            painter.save();
            painter.translate(label.rect.center());
            painter.rotate(label.rotation);
            painter.drawText(QRectF(QPointF(-label.rect.width() / 2, -label.rect.height() / 2), label.rect.size()),
                             Qt::AlignCenter | Qt::TextSingleLine, label.text);
            painter.restore();
            continue;
        }
        painter.drawLine(label.armStart, label.armEnd);
        painter.drawLine(label.rect.bottomLeft(), label.rect.bottomRight());
        painter.drawText(label.rect, Qt::AlignCenter | Qt::TextSingleLine, label.text);
    }
}

int PNPieChart::heightForWidth(int width) const
{
    const double ratio = m_data.aspectRatio > 0 ? m_data.aspectRatio : getChartRatio(this);
    return std::max(1, int(std::lround(width / ratio)));
}

QSize PNPieChart::sizeHint() const
{
    return {360, heightForWidth(360)};
}

QSize PNPieChart::minimumSizeHint() const
{
    return {80, 40};
}

void PNPieChart::rebuild()
{
    const ThemeData &theme = ThemeManager::current();
    m_series->clear();
    QList<QPieSlice *> slices;
    slices.reserve(m_data.slices.size());
    for (const PieSliceData &d : std::as_const(m_data.slices)) {
        auto *slice = new QPieSlice(d.label, d.value);
        QColor color = d.color;
        color.setAlpha(255);
        slice->setBrush(color);
        slice->setPen(QPen(theme.cardColor, m_data.borderWidth));
        // The chart lays every label out as a text document; the view draws them itself.
        slice->setLabelVisible(false);
        slices.append(slice);
    }
    m_centre->setText(m_data.centreText);
    m_centre->setVisible(!m_data.centreText.isEmpty());
    // The labels are placed before the slices join the series, and they join it at once: the
    // chart lays out every slice of the series again for each slice added or changed.
    placeLabels(slices);
    m_series->append(slices);
}

void PNPieChart::placeLabels()
{
    placeLabels(m_series->slices());
}

void PNPieChart::placeLabels(const QList<QPieSlice *> &slices)
{
    const ThemeData &theme = ThemeManager::current();
    const QRectF box = QRectF(viewport() ? viewport()->rect() : rect());
    const double outer = std::max(1.0, std::min(box.width(), box.height()) * kPieSize / 2);
    const double ring = std::min(m_data.ringWidth, outer);
    m_series->setPieSize(kPieSize);
    m_series->setHoleSize(kPieSize * (outer - ring) / outer);
    m_ringCentre = box.center();
    m_outerRadius = outer;
    m_ringWidth = ring;
    double sum = 0;
    for (const PieSliceData &d : std::as_const(m_data.slices))
        sum += std::max(0.0, d.value);
    const QFontMetricsF fm(labelFont(font()));
    QColor outsideColor = theme.textTheme.bodyLarge.color;
    outsideColor.setAlpha(255);
    m_labels.clear();
    // Where the outside labels shown so far stand: a label that would cover one of them (small
    // slices side by side), or that would not fit in the box (it would be cut short), is left
    // out; the legend and the slice's tooltip name those slices.
    QList<QRectF> outsideLabels;
    const QPointF centre = box.center();
    double start = 0;
    for (int i = 0; i < slices.size(); ++i) {
        const QString text = slices[i]->label();
        const double degrees = sum > 0 ? std::max(0.0, m_data.slices[i].value) / sum * 360 : 0;
        const double middle = start + degrees / 2;
        const double radians = qDegreesToRadians(middle);
        const QPointF direction(std::sin(radians), -std::cos(radians));
        const QSizeF size(fm.horizontalAdvance(text), fm.height());
        start += degrees;
        PlacedLabel &label = m_labels.emplaceBack();
        label.text = text;
        label.inside = pieLabelFitsInside(size.width(), size.height(), degrees, middle, outer, ring);
        if (label.inside) {
            // In the middle of the ring, along the arc in its upper part, else level.
            label.shown = !text.isEmpty();
            label.color = Qt::white;
            const QPointF at = centre + direction * (outer - ring / 2);
            label.rect = QRectF(at - QPointF(size.width() / 2, size.height() / 2), size);
            label.rotation = pieLabelAlongArc(middle) ? (middle > 180 ? middle - 360 : middle) : 0;
        } else if (!text.isEmpty()) {
            // The leader runs out from the ring's edge, then under the text, which stands above
            // its end, to the right of it on the right half and to the left on the left half.
            label.color = outsideColor;
            label.armStart = centre + direction * (outer + kLeaderGap);
            label.armEnd = centre + direction * (outer + kLeaderGap + kLeaderLength);
            const QPointF &end = label.armEnd;
            const bool right = direction.x() >= 0;
            label.rect = QRectF(QPointF(right ? end.x() : end.x() - size.width(), end.y() - size.height()), size);
            const bool covers = std::any_of(outsideLabels.begin(), outsideLabels.end(), [&label](const QRectF &shown) {
                return shown.adjusted(-2, -2, 2, 2).intersects(label.rect);
            });
            label.shown = !covers && box.adjusted(1, 1, -1, -1).contains(label.rect);
            if (label.shown)
                outsideLabels << label.rect;
        }
    }
    if (viewport())
        viewport()->update();
    const QSize hint = m_centre->sizeHint();
    m_centre->setGeometry(int(box.center().x() - hint.width() / 2.0), int(box.center().y() - hint.height() / 2.0),
                          hint.width(), hint.height());
}

void PNPieChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    placeLabels();
}

PNPieChart *buildCategoryPieChart(const QWidget *context, const QList<CategoryStat> &rows, double total,
                                  int billType, const CategoryPieOptions &options)
{
    return new PNPieChart(categoryPieData(rows, total, billType, Responsive::isMobile(context), options));
}
