/*
 * Paints a month as six weeks of day cells and turns mouse and wheel input into signals.
 * paintEvent() makes a short-lived CalendarItemWithDetailWidget for each of the 42 days, and the
 * release handler uses the same cellRect() geometry, so what is seen is what is hit. A month
 * change by arrow, drag or wheel goes through moveMonth(), which checks the range, moves the grid
 * and emits monthChanged. A day tap is only reported; the selection changes when the owner calls
 * setState(), which itself emits nothing.
 */
#include "ui/calendarhub/tablecalendar/calendar_item_with_detail_widget.h"

#include "core/money/money_formatter.h"
#include "core/utils/date_utils.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDragToChange = 48;

QColor faded(QColor c, double opacity)
{
    // Scales the alpha the colour already has: a colour at 0.5 faded by 0.3 ends at 0.15.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QFont pixelFont(const QFont &base, double size, int weight)
{
    QFont f(base);
    // Qt accepts only pixel sizes above 0, so sizes that round to 0 are raised to 1.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

const QStringList &weekdayNames()
{
    // Sunday comes first, matching the columns that gridStart() lays out.
    static const QStringList names{QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"),
                                   QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五"),
                                   QStringLiteral("六")};
    return names;
}
} // namespace

// The parts are not padded: 5 March 2024 gives "2024-3-5". The page fills its map with these keys
// and cellOf() looks them up, so both sides must use this function.
QString calendarDayKey(const QDate &date)
{
    return QString::number(date.year()) + u'-' + QString::number(date.month()) + u'-' + QString::number(date.day());
}

// ---- CalendarItemWithDetailWidget ----

CalendarItemWithDetailWidget::CalendarItemWithDetailWidget(double width, bool isSelected, bool inMonth,
                                                           const QDate &day, const AbsBillGroup *dayGroup)
    : m_width(width), m_selected(isSelected), m_inMonth(inMonth), m_day(day), m_group(dayGroup)
{
}

QString CalendarItemWithDetailWidget::amountText(const QString &sign, double amount)
{
    MoneyFormat format;
    format.keepInt = true;
    format.withThousands = false;
    return sign + formatMoney(amount, format);
}

// Gives the day number, then spending and income when above 0. A day with income only has it
// directly below the number. On the selected day all texts take the accent colour instead of their
// own.
QList<CalendarItemWithDetailWidget::Line> CalendarItemWithDetailWidget::lines() const
{
    const ThemeData &theme = ThemeManager::current();
    const QColor accent = theme.scheme.secondary;
    QList<Line> out;
    Line dayLine{twoDigits(m_day.day()), QColor(), 14, 500};
    if (m_selected)
        dayLine.color = accent;
    else if (m_inMonth)
        dayLine.color = theme.textTheme.bodyLarge.color;
    else
        dayLine.color = faded(theme.textTheme.bodySmall.color, 0.5);
    out.append(dayLine);
    if (m_group) {
        const double spend = m_group->getTotalSpend();
        const double income = m_group->getTotalIncome();
        if (spend > 0)
            out.append({amountText(QStringLiteral("-"), spend), m_selected ? accent : getBillColor(0), 10, 400});
        if (income > 0)
            out.append({amountText(QStringLiteral("+"), income), m_selected ? accent : getBillColor(1), 10, 400});
    }
    // Empty lines fill up to three, so each cell's text block has the same height and the day
    // numbers of a week stay level whether or not a day has bills.
    while (out.size() < 3)
        out.append({QString(), QColor(), 10, 400});
    return out;
}

void CalendarItemWithDetailWidget::paint(QPainter &p, const QRectF &rect) const
{
    const ThemeData &theme = ThemeManager::current();
    // A width above 0 is centred in the rectangle; otherwise the whole rectangle is used.
    const QRectF cell = m_width > 0 ? QRectF(rect.center().x() - m_width / 2, rect.top(), m_width, rect.height()) : rect;
    if (m_selected) {
        QPainterPath path;
        path.addRoundedRect(cell.adjusted(1, 1, -1, -1), 2, 2);
        p.fillPath(path, faded(theme.scheme.secondary, 0.2));
    }
    const QList<Line> rows = lines();
    double total = 0;
    QList<double> heights;
    // The heights are needed before anything is drawn, to centre the block. Heights of 20, 14 and
    // 14 make 48, so in a cell 70 high the text starts 11 below the top.
    for (const Line &line : rows) {
        const double h = QFontMetricsF(pixelFont(p.font(), line.fontSize, line.weight)).height();
        heights.append(h);
        total += h;
    }
    double y = cell.center().y() - total / 2;
    for (int i = 0; i < rows.size(); ++i) {
        const Line &line = rows[i];
        if (!line.text.isEmpty()) {
            const QFont font = pixelFont(p.font(), line.fontSize, line.weight);
            p.setFont(font);
            p.setPen(line.color);
            const QRectF box(cell.left() + 1, y, cell.width() - 2, heights[i]);
            const QString text = QFontMetricsF(font).elidedText(line.text, Qt::ElideRight, box.width());
            p.drawText(box, Qt::AlignCenter, text);
        }
        // Advances for empty lines as well, which is how they keep their space.
        y += heights[i];
    }
}

// ---- CalendarHubGrid ----

CalendarHubGrid::CalendarHubGrid(const QDate &first, const QDate &last, QWidget *parent)
    : QWidget(parent), m_first(first), m_last(last)
{
    setObjectName(QStringLiteral("calendarHubGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets a layout ask heightForWidth(), as the height depends on the cell width and the ratio.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
}

// Shows the month of the focused day, whichever day of it is given. The map is copied but the
// groups it points to are not owned, so they must stay alive until the next call replaces them.
void CalendarHubGrid::setState(const QDate &focused, const QDate &selected,
                               const QHash<QString, const AbsBillGroup *> &groups)
{
    m_month = QDate(focused.year(), focused.month(), 1);
    m_selected = selected;
    m_groups = groups;
    update();
}

void CalendarHubGrid::setCellRatio(double ratio)
{
    // A ratio of 0 or below is refused, since heightForWidth() divides by it.
    if (ratio > 0 && ratio != m_ratio) {
        m_ratio = ratio;
        updateGeometry();
        update();
    }
}

QDate CalendarHubGrid::gridStart(const QDate &month)
{
    const QDate first(month.year(), month.month(), 1);
    // dayOfWeek: Monday 1 … Sunday 7; weeks start on Sunday.
    return first.addDays(-(first.dayOfWeek() % 7));
}

int CalendarHubGrid::heightForWidth(int width) const
{
    // Room for six rows is kept for any month, so the height does not jump between months. Six are
    // enough: at most 6 leading days and 31 of the month make 37 of 42. A width of 343 at ratio
    // 0.8 gives cells 49 wide and 61.25 high.
    const double cellH = (width / 7.0) / m_ratio;
    return int(std::ceil(kHeaderHeight + kWeekdayHeight + 6 * cellH)) + 8;
}

QSize CalendarHubGrid::sizeHint() const
{
    return {343, heightForWidth(343)};
}

QRectF CalendarHubGrid::cellRect(const QDate &date) const
{
    // Counts days from the first cell; the remainder by 7 is the column and the whole quotient the
    // row. In March 2024 the 15th is 19 days after 25 February, so column 5, row 2. A date outside
    // the 42 cells gets an empty rectangle.
    const qint64 i = gridStart(m_month).daysTo(date);
    if (i < 0 || i >= 42)
        return {};
    return QRectF((i % 7) * cellWidth(), kHeaderHeight + kWeekdayHeight + (i / 7) * cellHeight(), cellWidth(),
                  cellHeight());
}

QRectF CalendarHubGrid::titleRect() const
{
    return QRectF(width() / 2.0 - 80, 0, 160, kHeaderHeight);
}

QRectF CalendarHubGrid::arrowRect(bool next) const
{
    return next ? QRectF(width() - 48, 4, 44, kHeaderHeight - 8) : QRectF(4, 4, 44, kHeaderHeight - 8);
}

CalendarItemWithDetailWidget CalendarHubGrid::cellOf(const QDate &date) const
{
    const bool inMonth = date.year() == m_month.year() && date.month() == m_month.month();
    // Days of the neighbouring months get no amounts and are never marked as selected, even if the
    // map or the selection names them.
    const AbsBillGroup *group = inMonth ? m_groups.value(calendarDayKey(date), nullptr) : nullptr;
    return CalendarItemWithDetailWidget(cellWidth(), inMonth && date == m_selected, inMonth, date, group);
}

bool CalendarHubGrid::canGoBack() const
{
    // m_month is the first of its month, so the lower limit is brought to the first of its month
    // too; otherwise a range starting mid-month would shut out that month.
    return m_month.addMonths(-1) >= QDate(m_first.year(), m_first.month(), 1);
}

bool CalendarHubGrid::canGoForward() const
{
    // The upper limit can be any day of the last month, because the first of that month is never
    // after it.
    return m_month.addMonths(1) <= m_last;
}

void CalendarHubGrid::moveMonth(int delta)
{
    // At either end of the range the move is dropped without a signal, so the owner does not
    // reload.
    if ((delta < 0 && !canGoBack()) || (delta > 0 && !canGoForward()))
        return;
    // Moved before the signal, since the owner may call setState() from its slot.
    m_month = m_month.addMonths(delta);
    update();
    Q_EMIT monthChanged(m_month);
}

void CalendarHubGrid::showPreviousMonth()
{
    moveMonth(-1);
}

void CalendarHubGrid::showNextMonth()
{
    moveMonth(1);
}

void CalendarHubGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = ThemeManager::current();
    const QColor text = theme.textTheme.bodyLarge.color;

    // Header: the month title in 16 bold, the arrows.
    p.setFont(pixelFont(font(), 16, 700));
    p.setPen(text);
    p.drawText(QRectF(0, 0, width(), kHeaderHeight), Qt::AlignCenter,
               QString::number(m_month.year()) + QStringLiteral("年") + QString::number(m_month.month()) +
                   QStringLiteral("月"));
    for (bool next : {false, true}) {
        // An arrow that leads out of the range is drawn faint; a click on it ends in moveMonth(),
        // which ignores it.
        const bool enabled = next ? canGoForward() : canGoBack();
        QPen pen(enabled ? text : faded(text, 0.3), 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QPointF c = arrowRect(next).center();
        // Mirrors the chevron: with 1 its tip lies 3 right of the centre, with -1 it lies 3 left.
        const double d = next ? 1 : -1;
        QPainterPath chevron;
        chevron.moveTo(c.x() - 3 * d, c.y() - 6);
        chevron.lineTo(c.x() + 3 * d, c.y());
        chevron.lineTo(c.x() - 3 * d, c.y() + 6);
        p.drawPath(chevron);
    }

    // Weekday names in the hint style.
    const TextStyle hint = theme.textTheme.bodySmall;
    p.setFont(pixelFont(font(), hint.size, hint.weight));
    p.setPen(theme.hintColor);
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(i * cellWidth(), kHeaderHeight, cellWidth(), kWeekdayHeight), Qt::AlignCenter,
                   weekdayNames()[i]);

    const QDate start = gridStart(m_month);
    for (int i = 0; i < 42; ++i) {
        const QDate date = start.addDays(i);
        cellOf(date).paint(p, cellRect(date));
    }
}

void CalendarHubGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragged = false;
    m_pressAt = event->position();
}

void CalendarHubGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || m_dragged)
        return;
    const double dx = event->position().x() - m_pressAt.x();
    // The move must be at least 48 sideways and more sideways than up or down: 60 left and 20 down
    // shows the next month, 60 left and 70 down does nothing.
    if (std::abs(dx) >= kDragToChange && std::abs(dx) > std::abs(event->position().y() - m_pressAt.y())) {
        // One press changes the month at most once, however far it is dragged, and the release
        // after it does not count as a tap.
        m_dragged = true;
        moveMonth(dx < 0 ? 1 : -1);
    }
}

void CalendarHubGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragged)
        return;
    // The place of release decides what was tapped, so a short slip that was no drag counts for
    // where it ended.
    const QPointF at = event->position();
    // The arrows are tested before the title, whose 160 wide area reaches under them when the grid
    // is narrower than 256.
    if (arrowRect(false).contains(at)) {
        showPreviousMonth();
        return;
    }
    if (arrowRect(true).contains(at)) {
        showNextMonth();
        return;
    }
    if (at.y() < kHeaderHeight) {
        if (titleRect().contains(at))
            Q_EMIT headerTapped();
        return;
    }
    const QDate start = gridStart(m_month);
    for (int i = 0; i < 42; ++i) {
        const QDate date = start.addDays(i);
        if (cellRect(date).contains(at)) {
            // Days of the neighbouring months only fill the grid.
            if (date.year() == m_month.year() && date.month() == m_month.month())
                Q_EMIT dayTapped(date);
            return;
        }
    }
}

void CalendarHubGrid::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Adds up the larger axis, because touchpads send many small steps where a mouse wheel sends
    // 120 per notch.
    m_wheel += std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (std::abs(m_wheel) >= 120) {
        moveMonth(m_wheel < 0 ? 1 : -1);
        // What goes beyond 120 is dropped: steps of 50, 50 and 50 reach 150, change one month and
        // start again from 0.
        m_wheel = 0;
    }
    // Keeps the event from going on to the scroll area around the grid, which would scroll the
    // page as the month turns.
    event->accept();
}
