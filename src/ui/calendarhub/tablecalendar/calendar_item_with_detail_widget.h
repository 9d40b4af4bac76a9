#pragma once

#include "core/bean/billlist/abs_bill_group.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

// One day cell of the calendar view: the two-digit day, then "-" and the day's spending and
// "+" and its income when above 0 (whole amounts without decimals, cents kept), in three
// centred lines. A selected cell draws every line in the accent colour on the accent colour at
// 20 % opacity.
class CalendarItemWithDetailWidget
{
public:
    struct Line
    {
        QString text;
        QColor color;
        double fontSize = 10;
        int weight = 400;
    };

    CalendarItemWithDetailWidget(double width, bool isSelected, bool inMonth, const QDate &day,
                                 const AbsBillGroup *dayGroup);

    // The three lines; empty lines fill up to three.
    QList<Line> lines() const;
    // The amount of a day line: the sign and the money without group separators.
    static QString amountText(const QString &sign, double amount);
    void paint(QPainter &painter, const QRectF &rect) const;

    double width() const { return m_width; }
    bool isSelected() const { return m_selected; }
    bool inMonth() const { return m_inMonth; }
    const QDate &day() const { return m_day; }

private:
    double m_width;
    bool m_selected;
    bool m_inMonth;
    QDate m_day;
    const AbsBillGroup *m_group;
};

// The month calendar of the calendar view, painted: a header with the month title centred and
// arrows to the months before and after, the weekday names (weeks start on Sunday) and a 6×7
// grid of day cells. A tap on a day of the month reports it; the arrows, a horizontal drag and
// the wheel change the month within the range; a tap on the title reports the header.
class CalendarHubGrid : public QWidget
{
    Q_OBJECT
public:
    CalendarHubGrid(const QDate &first, const QDate &last, QWidget *parent = nullptr);

    // The shown month (its first day), the selected day and the day groups by day key.
    void setState(const QDate &focused, const QDate &selected, const QHash<QString, const AbsBillGroup *> &groups);
    QDate shownMonth() const { return m_month; }
    QDate selectedDate() const { return m_selected; }
    // Cell height = cell width / ratio.
    void setCellRatio(double ratio);
    double cellRatio() const { return m_ratio; }

    // The first date of the 6×7 grid (the Sunday on or before the month's first day).
    static QDate gridStart(const QDate &month);
    // The date of grid cell i (0 to 41).
    QDate dateOfCell(int i) const { return gridStart(m_month).addDays(i); }
    QRectF cellRect(const QDate &date) const;
    QRectF titleRect() const;
    QRectF arrowRect(bool next) const;
    CalendarItemWithDetailWidget cellOf(const QDate &date) const;
    bool canGoBack() const;
    bool canGoForward() const;
    // Moves to the month before or after and reports it.
    void showPreviousMonth();
    void showNextMonth();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int kHeaderHeight = 52;
    static constexpr int kWeekdayHeight = 28;

Q_SIGNALS:
    void dayTapped(const QDate &date);
    // The month moved; the day is the one the calendar reports for it (its first day).
    void monthChanged(const QDate &day);
    void headerTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    double cellWidth() const { return width() / 7.0; }
    double cellHeight() const { return cellWidth() / m_ratio; }
    void moveMonth(int delta);

    QDate m_first;
    QDate m_last;
    QDate m_month;
    QDate m_selected;
    QHash<QString, const AbsBillGroup *> m_groups;
    double m_ratio = 1.5555555555555554;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragged = false;
    int m_wheel = 0;
};

// The day key of the calendar: year, "-", month, "-", day without leading zeros.
QString calendarDayKey(const QDate &date);
