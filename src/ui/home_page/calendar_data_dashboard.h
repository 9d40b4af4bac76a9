#pragma once

#include "core/bean/billlist/abs_bill_group.h"

#include <QDate>
#include <QFont>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppBarChoseMonthWidget;
class HomePageData;
class QFontMetricsF;
class QLabel;

// The amount lines of one calendar cell.
namespace CalendarValueItemBuilderDetails {
struct Line
{
    QString text;
    QColor color;
    double value = 0; // the amount without its sign
    QChar sign;       // '-' spend, '+' income
};
// The line's text in the longest of its forms that fits the width: as built ("-3611.50"),
// whole ("-3612"), then short ("-3.6k", "-12.5w"), then short without decimals ("-4k",
// "-13w"); the last when none fits (the cell then draws it smaller).
QString fittedText(const Line &line, const QFontMetricsF &metrics, qreal width);
// "-spend" and "+income" of the day group (whole amounts without fraction digits); a line
// only for an amount above 0; none without a group.
QList<Line> build(const AbsBillGroup *group, bool selected);
// A day's sums, as the grid keeps them: the month's groups go when the month is read again.
struct DayTotals
{
    double spend = 0;
    double income = 0;
};
QList<Line> build(const DayTotals &totals, bool selected);
// How many lines build gives for the sums, without making their texts.
int lineCount(const DayTotals &totals);
} // namespace CalendarValueItemBuilderDetails

// The grid of the month's days: one cell per day after the weekday offset (weeks start on
// Monday), each with its number and its amount lines; a tap on a day cell reports the day.
class CalendarDayGrid : public QWidget
{
    Q_OBJECT
public:
    explicit CalendarDayGrid(QWidget *parent = nullptr);

    void setMonth(int year, int month, int selectedDay, QHash<int, const AbsBillGroup *> groups);
    // Width to height of a cell for the window width.
    static qreal cellRatio(int windowWidth);
    int offset() const { return m_offset; }
    int days() const { return m_days; }
    // The cell of a day of the month; empty for another number.
    QRect cellRect(int day) const;
    // The amount lines the cell of a day of the month shows, as drawn at the grid's width.
    QStringList shownLines(int day) const;
    // Where those lines are drawn, in the same order.
    QList<QRectF> lineRects(int day) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void dayTapped(int day);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // One amount line of a cell as drawn.
    struct DrawnLine
    {
        QString text;
        QColor color;
        QFont font;
        QRectF rect;
    };
    // The lines of a day drawn in its cell (as cellRect gives it).
    QList<DrawnLine> drawnLines(int day, const QRect &cellRect) const;
    // The cell of every day of the month, day 1 first, at the grid's size.
    QList<QRect> cellRects() const;
    QSizeF cellSize(int width) const;
    // The height of each week's row at the width.
    QList<qreal> rowHeights(int width) const;
    QFont dayFont() const;
    QFont lineFont() const;

    int m_offset = 0;
    int m_days = 0;
    int m_selected = -1;
    QHash<int, CalendarValueItemBuilderDetails::DayTotals> m_totals;
};

// The month calendar above the desktop month list: the month switcher, the weekday names and
// the grid of the shown month's days with each day's spend and income. A tap selects (or, on
// the selected day, deselects) a day and reports it; the switcher sets the home page's shown
// month. It follows the desktop home's month data.
class CalendarDataDashBoard : public QWidget
{
    Q_OBJECT
public:
    using OnDayTap = std::function<void(int year, int month, int day)>;

    CalendarDataDashBoard(std::shared_ptr<HomePageData> data, OnDayTap onDayTap, QWidget *parent = nullptr);

    // The selected day of the month; -1 when deselected.
    int selectedDay() const { return m_selectedDay; }
    // The date a cell stands for: day d of the shown month, or, for a book whose month starts
    // on day D, day d < D of the following calendar month (where the period's days lie).
    static QDate dateOfCell(int year, int month, int day);

    CalendarDayGrid *grid() const { return m_grid; }
    QWidget *previousButton() const { return m_previous; }
    QWidget *nextButton() const { return m_next; }
    AppBarChoseMonthWidget *monthTitle() const { return m_title; }

    // Sets the shown month of the home page.
    static void _callbackMonthChanged(int year, int month);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void onDay(int day);

    std::shared_ptr<HomePageData> m_data;
    OnDayTap m_onDayTap;
    int m_selectedDay = 1;
    QWidget *m_previous = nullptr;
    QWidget *m_next = nullptr;
    QWidget *m_titleHolder = nullptr;
    AppBarChoseMonthWidget *m_title = nullptr;
    CalendarDayGrid *m_grid = nullptr;
};
