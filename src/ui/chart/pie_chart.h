#pragma once

#include "core/bean/statistics/base_stat.h"
#include "ui/chart/stat_colors.h"

#include <QChartView>
#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QString>

class QLabel;
class QPieSeries;
class QPieSlice;

// One slice of a pie ring.
struct PieSliceData
{
    double value = 0;
    QString label; // empty: no label
    QColor color;
};

// What a pie ring shows: its slices in order from the top, clockwise; the ring's width in
// pixels; the width of the lines between slices; the text in the centre (none when empty);
// and the box's aspect ratio (0 or less: getChartRatio of the window).
struct PieChartData
{
    QList<PieSliceData> slices;
    double ringWidth = 20;
    double borderWidth = 0.1;
    QString centreText;
    double aspectRatio = 0;
};

// The placeholder of an empty ring: one grey slice (0xFFE0E0E0) of value 12 without a label.
QList<PieSliceData> buildEmptyPieSeries();

// "name 12.50%": the value's share of the total with exactly two decimals ("0.00%" when the
// total is not above 0).
QString pieShareLabel(const QString &name, double value, double total);

// The slices of category rows in the given order: value CategoryStat::getValue, colour from the
// income palette for bill type 1 and the spending palette otherwise at the row's position (see
// statColorPositions: the row's index unless colorPositions names its category), and as label
// the category name (empty without a category), a blank and the share of the total, or with
// showValueLabel the amount (whole amounts without decimals). No rows: the placeholder.
QList<PieSliceData> categoryPieSlices(const QList<CategoryStat> &rows, double total, int billType, bool showValueLabel,
                                      const StatColorPositions &colorPositions = {});

// The slices of the member ring: only members whose value for the type (0 spending, 1 income)
// is above 0, coloured by their index among those kept, labelled with the name and the share
// of the total. No kept member: no slices at all.
QList<PieSliceData> memberPieSlices(const QList<MemberStat> &rows, int billType, double total);

struct CategoryPieOptions
{
    double chartRatio = 0; // 0 or less: getChartRatio of the window
    bool showValueLabel = false;
    bool withTotal = false; // the total (formatMoney, no sign) in the centre
    // The palette positions of categories coloured where the page was opened from.
    StatColorPositions colorPositions;
};

// The ring of the category rows as the statistics, the category statistics and the home
// dashboard draw it: width 30 on a phone-sized window, 20 otherwise.
PieChartData categoryPieData(const QList<CategoryStat> &rows, double total, int billType, bool mobile,
                             const CategoryPieOptions &options = {});

// Where a slice's label goes: inside the ring when the text fits there, else outside with a
// leader line. middleDegrees is the slice's middle, clockwise from the top. In the upper part of
// the ring (see pieLabelAlongArc) the text runs along the arc; lower down it is drawn level, which
// lies along the arc at the bottom and across the ring at the sides. The whole text box, centred in
// the middle of the ring, must lie within the ring (the text is straight, the ring curves away from
// its ends), and its extent along the arc at that angle within the slice.
bool pieLabelFitsInside(double textWidth, double textHeight, double sliceDegrees, double middleDegrees,
                        double outerRadius, double ringWidth);
// True where an inside label runs along the arc: turned at most 110 degrees either way, never
// upside down.
bool pieLabelAlongArc(double middleDegrees);

// A pie ring on Qt Charts: no animation, starting at the top, labels inside (white, size 10)
// or outside with a leader line (size 10 in the large body text colour), drawn by the view
// itself, the centre text in bold size 12. Keeps its aspect ratio.
class PNPieChart : public QChartView
{
    Q_OBJECT
public:
    explicit PNPieChart(PieChartData data, QWidget *parent = nullptr);

    void setData(PieChartData data);
    const PieChartData &data() const { return m_data; }
    QPieSeries *series() const { return m_series; }
    // Whether label i is drawn (after the last layout): it has a text, and outside the ring
    // it neither covers an earlier one nor leaves the box.
    bool labelShown(int i) const;
    // Whether label i sits inside its slice (after the last layout).
    bool labelInside(int i) const;
    // Where label i stands outside the ring (after the last layout); empty when it is inside or
    // left out.
    QRectF outsideLabelRect(int i) const;
    // The area label i's text covers as drawn, turned with it inside the ring (after the last
    // layout); empty when it is left out.
    QPolygonF labelArea(int i) const;
    // The ring as last laid out, in the view's coordinates.
    QPointF ringCentre() const { return m_ringCentre; }
    double outerRadius() const { return m_outerRadius; }
    double ringWidth() const { return m_ringWidth; }
    QLabel *centreLabel() const { return m_centre; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void placeLabels();
    void placeLabels(const QList<QPieSlice *> &slices);

    // A slice's label as the view draws it: inside, centred in the ring (turned along the arc
    // in its upper part); outside, its text box with the leader from the ring to under it.
    struct PlacedLabel
    {
        QString text;
        bool shown = false;
        bool inside = false;
        QRectF rect;
        double rotation = 0;
        QPointF armStart;
        QPointF armEnd;
        QColor color;
    };

    PieChartData m_data;
    QPieSeries *m_series;
    QLabel *m_centre;
    QList<PlacedLabel> m_labels;
    QPointF m_ringCentre;
    double m_outerRadius = 0;
    double m_ringWidth = 0;
};

// The category ring with its options for a window (the context): the shared builder of the
// statistics page, the category statistics page and the home dashboard.
PNPieChart *buildCategoryPieChart(const QWidget *context, const QList<CategoryStat> &rows, double total,
                                  int billType, const CategoryPieOptions &options = {});
