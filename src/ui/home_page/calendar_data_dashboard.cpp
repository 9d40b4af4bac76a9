/*
 * Shows a month of days with their spend and income, and turns taps into a selection and a
 * callback. The dashboard's rebuild runs when the month data or the shown month changes, and after
 * a tap; it collects the list's day groups by day number and hands them to the grid, which keeps
 * only their sums. From the offset, the day count and those sums the grid derives row heights,
 * then cell rectangles, then fitted lines. Painting, hit testing and the query methods share this
 * path, so they agree. The geometry is not cached but worked out again on each call.
 */
#include "ui/home_page/calendar_data_dashboard.h"

#include "core/bean/book.h"
#include "core/bean/book_config.h"
#include "core/book/book_manager.h"
#include "core/money/money_formatter.h"
#include "core/money/short_money.h"
#include "core/utils/clock.h"
#include "ui/base/decorations.h"
#include "ui/home_page/home_page_data.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/app_bar_chose_month.h"
#include "ui/widget/pn_ink_well.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {
const ThemeData &theme()
{
    return ThemeManager::current();
}

// Room above a cell's day number.
constexpr qreal kCellTop = 4;

// Whole values are formatted without decimals, others with two: 12.0 uses 0 and 12.5 uses 2.
QString amount(double value)
{
    const bool whole = std::floor(value) == value;
    return formatMoney(value, {.decimals = whole ? 0 : 2});
}

// A chevron in the hint colour, padded 8, on a round tappable shape.
class ArrowButton : public PNInkWell
{
public:
    ArrowButton(bool left, std::function<void()> onTap) : m_left(left)
    {
        setOnTap(std::move(onTap));
        setSurfaceShape(ShapeBorder{CornerRadii::all(24), std::nullopt});
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        PNInkWell::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme().hintColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(rect()).center();
        // d mirrors the path: with 1 the tip lies 3 left of the centre and the chevron points
        // left, with -1 it lies 3 right of it and points right.
        const qreal d = m_left ? 1 : -1;
        QPainterPath path;
        path.moveTo(c + QPointF(3 * d, -6));
        path.lineTo(c + QPointF(-3 * d, 0));
        path.lineTo(c + QPointF(3 * d, 6));
        p.drawPath(path);
    }

private:
    bool m_left;
};

// Empty both when no book is current and when the current book has no config; dateOfCell then
// falls back to plain calendar dates.
std::optional<BookConfig> currentConfig()
{
    const std::optional<Book> &book = BookManager::instance().currentBook();
    return book ? book->config : std::nullopt;
}
} // namespace

QList<CalendarValueItemBuilderDetails::Line> CalendarValueItemBuilderDetails::build(const AbsBillGroup *group,
                                                                                    bool selected)
{
    if (!group)
        return {};
    return build(DayTotals{group->getTotalSpend(), group->getTotalIncome()}, selected);
}

QList<CalendarValueItemBuilderDetails::Line> CalendarValueItemBuilderDetails::build(const DayTotals &totals,
                                                                                    bool selected)
{
    QList<Line> lines;
    const double spend = totals.spend;
    const double income = totals.income;
    // On the selected day both lines take the accent colour, so there only the sign tells spend
    // from income.
    const QColor accent = theme().scheme.secondary;
    // Zero and negative sums give no line. The tests here and below must stay the same as in
    // lineCount, from which the grid reserves its row heights.
    if (spend > 0)
        lines.append({QStringLiteral("-") + amount(spend), selected ? accent : getBillColor(0), spend, u'-'});
    if (income > 0)
        lines.append({QStringLiteral("+") + amount(income), selected ? accent : getBillColor(1), income, u'+'});
    return lines;
}

int CalendarValueItemBuilderDetails::lineCount(const DayTotals &totals)
{
    return (totals.spend > 0 ? 1 : 0) + (totals.income > 0 ? 1 : 0);
}

QString CalendarValueItemBuilderDetails::fittedText(const Line &line, const QFontMetricsF &metrics, qreal width)
{
    const double m = std::fabs(line.value);
    QStringList forms{line.text};
    // Without a sign the built text is the only form, and it is returned even when it is too wide.
    if (!line.sign.isNull()) {
        forms << line.sign + formatMoney(std::round(m), {.decimals = 0});
        // Below 1000 the whole number is the last resort: -12.50 shrinks to -13 and no further.
        if (m >= 1000)
            forms << line.sign + shortMoneyText(m) << line.sign + shortMoneyText(m, 0);
    }
    // The order of the list is the preference: the first form that fits wins, so longer forms have
    // to come before shorter ones.
    for (const QString &form : std::as_const(forms)) {
        if (metrics.horizontalAdvance(form) <= width)
            return form;
    }
    return forms.last();
}

CalendarDayGrid::CalendarDayGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calendarDayGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CalendarDayGrid::setMonth(int year, int month, int selectedDay, QHash<int, const AbsBillGroup *> groups)
{
    const QDate first(year, month, 1);
    // Taken before the fields change: heightForWidth works from m_offset, m_days and m_totals, so
    // the comparison at the end sets the old month's height against the new one's.
    const int height = heightForWidth(width());
    // The number of empty cells before day 1, from 0 to 6: a month starting on a Wednesday has
    // dayOfWeek 3, hence 2. An invalid year or month leaves 0 days, and the grid then has no rows.
    m_offset = first.isValid() ? first.dayOfWeek() - 1 : 0;
    m_days = first.isValid() ? first.daysInMonth() : 0;
    m_selected = selectedDay;
    // The groups belong to the month list, which a new read replaces: only their sums are kept.
    m_totals.clear();
    // Days without a group stay out of the hash; value() later gives zero sums for them, which
    // means no lines.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (it.value())
            m_totals.insert(it.key(), {it.value()->getTotalSpend(), it.value()->getTotalIncome()});
    }
    // New figures that keep the grid's height are painted without laying out the card again.
    if (width() <= 0 || heightForWidth(width()) != height)
        updateGeometry();
    update();
}

// The order of the tests matters, as the lower bounds run from the widest down: 1400 gives 1.1,
// while exactly 1100 falls through to 0.85. A smaller ratio makes taller cells.
qreal CalendarDayGrid::cellRatio(int w)
{
    if (w < 930)
        return 0.7;
    if (w < 960)
        return 0.75;
    if (w > 1500)
        return 1.35;
    if (w > 1300)
        return 1.1;
    if (w > 1100)
        return 1.0;
    return 0.85;
}

QSizeF CalendarDayGrid::cellSize(int width) const
{
    const qreal cellWidth = qreal(width) / 7;
    // The ratio follows the window, the cell width follows the grid: a grid 700 wide has cells of
    // 100 by 100 in a window 1200 wide, and of 100 by about 118 in one 1000 wide.
    const int windowWidth = window() ? window()->width() : width;
    return {cellWidth, cellWidth / cellRatio(windowWidth)};
}

QList<qreal> CalendarDayGrid::rowHeights(int width) const
{
    // A week is never shorter than the day's number over the most amount lines one of its days
    // has: a narrow window's cells are narrow, and their ratio alone would hide a second line.
    const qreal base = cellSize(width).height();
    // The two 2s more than cover the inset of 1 above and below that drawnLines takes off the
    // cell.
    const qreal number = 2 + kCellTop + QFontMetricsF(dayFont()).height() + 2;
    const qreal line = QFontMetricsF(lineFont()).height();
    // Adding 6 rounds the division up: 2 empty cells and 31 days make 33 cells, and 39 / 7 gives 5
    // rows. With no days the result is 0.
    const int rows = (m_offset + m_days + 6) / 7;
    QList<qreal> heights(rows, base);
    for (int day = 1; day <= m_days; ++day) {
        const int lines = CalendarValueItemBuilderDetails::lineCount(m_totals.value(day));
        // A reference, so that each day can raise its own week: one day with two lines can make
        // the whole row taller while the other weeks keep their height.
        qreal &height = heights[(m_offset + day - 1) / 7];
        height = qMax(height, std::ceil(number + lines * line));
    }
    return heights;
}

int CalendarDayGrid::heightForWidth(int width) const
{
    qreal height = 0;
    for (const qreal row : rowHeights(width))
        height += row;
    // Rounded up, as a total even a fraction short would make cellRects scale the rows down.
    return int(std::ceil(height));
}

QSize CalendarDayGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

QRect CalendarDayGrid::cellRect(int day) const
{
    // Also keeps the index below in bounds, as cellRects has exactly m_days entries.
    if (day < 1 || day > m_days)
        return {};
    return cellRects().at(day - 1);
}

QList<QRect> CalendarDayGrid::cellRects() const
{
    const qreal cellWidth = cellSize(width()).width();
    const QList<qreal> heights = rowHeights(width());
    // Given less height than asked for, every week gives up its share.
    qreal total = 0;
    for (const qreal row : heights)
        total += row;
    // Rows are shrunk but not stretched: 600 needed and 480 given make a scale of 0.8, while spare
    // height stays empty below the last week.
    const qreal scale = total > height() && height() > 0 ? height() / total : 1.0;
    QList<qreal> tops(heights.size(), 0);
    // Each top is the sum of the scaled heights above it, since the rows may differ in height.
    for (qsizetype row = 1; row < heights.size(); ++row)
        tops[row] = tops[row - 1] + heights[row - 1] * scale;
    QList<QRect> cells;
    cells.reserve(m_days);
    for (int day = 1; day <= m_days; ++day) {
        const int i = m_offset + day - 1;
        // toAlignedRect rounds outwards to whole pixels, so neighbours may share one: with cells
        // 50.5 wide, the first covers 0 to 51 and the second starts at 50.
        cells << QRectF(QPointF((i % 7) * cellWidth, tops[i / 7]), QSizeF(cellWidth, heights[i / 7] * scale))
                     .toAlignedRect();
    }
    return cells;
}

QList<CalendarDayGrid::DrawnLine> CalendarDayGrid::drawnLines(int day, const QRect &cellRect) const
{
    QList<DrawnLine> out;
    const QRectF cell = QRectF(cellRect).adjusted(1, 1, -1, -1);
    // shownLines and lineRects pass an empty rectangle for a day outside the month and get no
    // lines from here.
    if (cell.isEmpty())
        return out;
    const QList<CalendarValueItemBuilderDetails::Line> built =
        CalendarValueItemBuilderDetails::build(m_totals.value(day), day == m_selected);
    // If the height is short, the size is reduced for all lines of the cell at once: two lines of
    // 14 in a room of 20 turn 9 points into 9 * 20 / 28, about 6.4. The floor is 5.
    QFont lines = lineFont();
    qreal y = cell.top() + kCellTop + QFontMetricsF(dayFont()).height();
    // Lines that do not fit under the number (a cell given less height than it asked for) are
    // drawn smaller, never hidden.
    if (const qreal room = cell.bottom() - y; !built.isEmpty() && built.size() * QFontMetricsF(lines).height() > room)
        lines.setPointSizeF(qMax(5.0, lines.pointSizeF() * room / (built.size() * QFontMetricsF(lines).height())));
    const QFontMetricsF lineMetrics(lines);
    for (const auto &line : built) {
        DrawnLine drawn{CalendarValueItemBuilderDetails::fittedText(line, lineMetrics, cell.width() - 2), line.color,
                        lines, QRectF(cell.left(), y, cell.width(), lineMetrics.height())};
        // The shortest form still too wide (a very narrow cell) is drawn smaller, never cut.
        const qreal advance = lineMetrics.horizontalAdvance(drawn.text);
        // Only this line's font changes; its rectangle and the step to the next line keep the
        // common line height.
        if (advance > cell.width() - 2)
            drawn.font.setPointSizeF(qMax(5.0, lines.pointSizeF() * (cell.width() - 2) / advance));
        out << drawn;
        y += lineMetrics.height();
    }
    return out;
}

void CalendarDayGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &t = theme();
    const QFont days = dayFont();
    const QFontMetricsF dayMetrics(days);
    const QList<QRect> cells = cellRects();
    for (int day = 1; day <= m_days; ++day) {
        // The same inset as in drawnLines, so the amounts lie inside the painted box; it also
        // leaves a gap between neighbouring boxes.
        const QRectF cell = QRectF(cells.at(day - 1)).adjusted(1, 1, -1, -1);
        const bool selected = day == m_selected;
        QColor bg = t.cardColor;
        if (selected) {
            bg = t.scheme.secondary;
            bg.setAlphaF(0.2);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(cell, 4, 4);
        p.setFont(days);
        p.setPen(selected ? t.scheme.secondary : t.textTheme.bodyMedium.color);
        p.drawText(QRectF(cell.left(), cell.top() + kCellTop, cell.width(), dayMetrics.height()),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(day));
        // Passes on the rectangle already worked out; cellRect would compute the whole month's
        // cells again for each day.
        for (const DrawnLine &line : drawnLines(day, cells.at(day - 1))) {
            p.setFont(line.font);
            p.setPen(line.color);
            p.drawText(line.rect, Qt::AlignHCenter | Qt::AlignTop, line.text);
        }
    }
}

QFont CalendarDayGrid::dayFont() const
{
    return theme().textTheme.bodyMedium.font(font());
}

QFont CalendarDayGrid::lineFont() const
{
    // rowHeights and drawnLines both measure with this font, so the height reserved for a line
    // matches the height it takes before any shrinking.
    QFont lines = font();
    lines.setPointSizeF(9);
    return lines;
}

QStringList CalendarDayGrid::shownLines(int day) const
{
    QStringList out;
    for (const DrawnLine &line : drawnLines(day, cellRect(day)))
        out << line.text;
    return out;
}

QList<QRectF> CalendarDayGrid::lineRects(int day) const
{
    QList<QRectF> out;
    for (const DrawnLine &line : drawnLines(day, cellRect(day)))
        out << line.rect;
    return out;
}

void CalendarDayGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QList<QRect> cells = cellRects();
    // Where two cells share a pixel, the lower day wins. A release over the empty cells before day
    // 1 or after the last day matches nothing and emits no signal.
    for (int day = 1; day <= m_days; ++day) {
        if (cells.at(day - 1).contains(event->position().toPoint())) {
            Q_EMIT dayTapped(day);
            return;
        }
    }
}

CalendarDataDashBoard::CalendarDataDashBoard(std::shared_ptr<HomePageData> data, OnDayTap onDayTap, QWidget *parent)
    : QWidget(parent), m_data(std::move(data)), m_onDayTap(std::move(onDayTap))
{
    setObjectName(QStringLiteral("calendarDataDashBoard"));
    // Today is preselected only when the shown month is the current one; otherwise the member's
    // default, day 1, stays.
    const DateFilter &shown = homeTimeProvider();
    const QDate today = Clock::now().date();
    if (shown.year() == today.year() && shown.month() == today.month())
        m_selectedDay = today.day();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 0);
    column->setSpacing(0);
    auto *switcher = new QHBoxLayout;
    switcher->setContentsMargins(0, 0, 0, 0);
    // The shown month is read at the time of the tap, so repeated taps keep stepping. From January
    // 2024 the step goes to December 2023.
    m_previous = new ArrowButton(true, [] {
        const DateFilter &m = homeTimeProvider();
        if (m.month() == 1)
            _callbackMonthChanged(m.year() - 1, 12);
        else
            _callbackMonthChanged(m.year(), m.month() - 1);
    });
    m_previous->setObjectName(QStringLiteral("calendarPreviousMonth"));
    m_next = new ArrowButton(false, [] {
        const DateFilter &m = homeTimeProvider();
        if (m.month() == 12)
            _callbackMonthChanged(m.year() + 1, 1);
        else
            _callbackMonthChanged(m.year(), m.month() + 1);
    });
    m_next->setObjectName(QStringLiteral("calendarNextMonth"));
    // Stays empty until the first rebuild puts the title in. The equal stretches on both sides
    // centre it between two arrows of the same size.
    m_titleHolder = new QWidget;
    auto *titleLayout = new QHBoxLayout(m_titleHolder);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    switcher->addWidget(m_previous);
    switcher->addStretch(1);
    switcher->addWidget(m_titleHolder);
    switcher->addStretch(1);
    switcher->addWidget(m_next);
    column->addLayout(switcher);

    auto *weekdays = new QHBoxLayout;
    weekdays->setContentsMargins(0, 4, 0, 4);
    weekdays->setSpacing(0);
    // Monday comes first because m_offset counts from Monday. Equal stretch without spacing or
    // side margins lines the names up with the grid's columns of a seventh of the width.
    for (const char *name : {"周一", "周二", "周三", "周四", "周五", "周六", "周日"}) {
        auto *label = new QLabel(QString::fromUtf8(name));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(theme().textTheme.bodySmall.css());
        weekdays->addWidget(label, 1);
    }
    column->addLayout(weekdays);
    m_grid = new CalendarDayGrid;
    connect(m_grid, &CalendarDayGrid::dayTapped, this, &CalendarDataDashBoard::onDay);
    column->addWidget(m_grid);

    connect(m_data.get(), &ChangeNotifier::changed, this, &CalendarDataDashBoard::rebuild);
    connect(&homeTimeProvider(), &ChangeNotifier::changed, this, &CalendarDataDashBoard::rebuild);
    // Comes last because it uses m_titleHolder and m_grid.
    rebuild();
}

QDate CalendarDataDashBoard::dateOfCell(int year, int month, int day)
{
    const std::optional<BookConfig> config = currentConfig();
    // With a start day of 15, cell 20 of March is March 20 and cell 10 is April 10. addMonths
    // carries December over into the next year.
    if (config && config->isCustomMonth() && day < config->startDay()) {
        const QDate next = QDate(year, month, 1).addMonths(1);
        return QDate(next.year(), next.month(), day);
    }
    return QDate(year, month, day);
}

void CalendarDataDashBoard::_callbackMonthChanged(int year, int month)
{
    homeTimeProvider().setMonthFilter(year, month, true);
}

void CalendarDataDashBoard::rebuild()
{
    const DateFilter &shown = homeTimeProvider();
    // The title is made once and only its text follows the month: a new one on every change of
    // the list (a saved bill, a reload) would style and lay out the card again each time.
    if (!m_title) {
        m_title = new AppBarChoseMonthWidget(
            {.year = shown.year(),
             .month = shown.month(),
             .onChanged = [](const DateFilter &,
                             const DateFilter &picked) { _callbackMonthChanged(picked.year(), picked.month()); },
             .withYear = false,
             .disableLatterMonth = true,
             .showRangeConfig = true});
        m_titleHolder->layout()->addWidget(m_title);
    } else {
        m_title->setMonth(shown.year(), shown.month());
    }

    // The pointers lead into the list held by m_data and are needed only until setMonth has taken
    // the sums.
    QHash<int, const AbsBillGroup *> groups;
    const RangeBillListDay &days = m_data->list().dayList;
    for (qsizetype row = 0; row < days.size(); ++row) {
        if (!days.isGroupAt(row))
            continue;
        const BillGroupDay *group = days.dayGroupAt(row);
        // Keyed by the day number alone: in a book month starting on the 15th, days 1 to 14 come
        // from the following calendar month and land in the cells that dateOfCell maps to them.
        groups.insert(Clock::fromSeconds(group->time()).date().day(), group);
    }
    // The selection is not reset when the month changes; a value the month lacks, such as -1, or
    // 31 in April, highlights no cell.
    m_grid->setMonth(shown.year(), shown.month(), m_selectedDay, std::move(groups));
}

void CalendarDataDashBoard::onDay(int day)
{
    m_selectedDay = m_selectedDay == day ? -1 : day;
    rebuild();
    const DateFilter &shown = homeTimeProvider();
    // Runs for a deselecting tap too, and passes the shown month with the cell's number, not the
    // date from dateOfCell.
    if (m_onDayTap)
        m_onDayTap(shown.year(), shown.month(), day);
}

void CalendarDataDashBoard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(rect()), buildCardBg());
}
