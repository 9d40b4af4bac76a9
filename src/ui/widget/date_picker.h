#pragma once

#include "ui/base/navigator.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class WheelColumn;
class QLabel;
class QVBoxLayout;

// The rules of the date picker, as plain functions of the moments involved.
namespace DatePickerRules {
// 1 January 2000, 00:00 local time.
QDateTime defaultFirstDate();
// 31 December of the year after now's, 00:00.
QDateTime defaultLastDate(const QDateTime &now);
// The initial date (now when none), raised to the first date; never limited by the last.
QDateTime initialSelection(const std::optional<QDateTime> &initial, const QDateTime &firstDate, const QDateTime &now);
// The day at the selection's hour and minute (seconds 0).
QDateTime dayAt(const QDate &day, const QDateTime &selection);
// A chosen moment raised to the first date.
QDateTime clampToFirst(const QDateTime &chosen, const QDateTime &firstDate);
// The quick chip of yesterday (daysBack 1) or the day before (2) is offered when the first
// date lies before the moment that many 24 hours ago; today's always is.
bool offersQuickDay(int daysBack, const QDateTime &firstDate, const QDateTime &now);
// The calendar day of the chip's moment (now less daysBack × 24 hours).
QDate quickDay(int daysBack, const QDateTime &now);
} // namespace DatePickerRules

// A month calendar from a first to a last date: the month and year with buttons to the
// months before and after (within the range), the weekday letters, and the days; the
// selected day filled in the accent colour, today outlined. Days outside the range cannot
// be chosen. From the keyboard, the arrows move the selection by a day or a week, Page Up and
// Page Down by a month, and Enter or Space picks the selected day.
class PNMonthCalendar : public QWidget
{
    Q_OBJECT
public:
    PNMonthCalendar(const QDate &first, const QDate &last, const QDate &selected, QWidget *parent = nullptr);

    QDate selectedDate() const { return m_selected; }
    void setSelectedDate(const QDate &date);
    // The month shown: its first day.
    QDate shownMonth() const { return m_month; }
    bool canGoBack() const;
    bool canGoForward() const;
    void showPreviousMonth();
    void showNextMonth();
    // The area of a day of the shown month (tests tap it); empty for other days.
    QRect dayRect(const QDate &date) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void dayPicked(const QDate &date);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate dateAt(const QPoint &pos) const;
    int cellHeight() const;
    QRect gridRect() const;
    QRect headerArrowRect(bool next) const;

    QDate m_first;
    QDate m_last;
    QDate m_selected;
    QDate m_month;
};

// A wheel of hours (00–23) and minutes.
class PNTimeWheel : public QWidget
{
    Q_OBJECT
public:
    explicit PNTimeWheel(const QTime &time, QWidget *parent = nullptr);
    QTime time() const;
    void setTime(const QTime &time);
    WheelColumn *hourColumn() const { return m_hour; }
    WheelColumn *minuteColumn() const { return m_minute; }

Q_SIGNALS:
    void timeChanged(const QTime &time);

private:
    WheelColumn *m_hour;
    WheelColumn *m_minute;
};

// The time dialog of desktops: the time wheel with cancel and confirm; confirm closes it and
// calls back with the time, cancel only closes it.
RouteHandle showTimePickerDialog(const QWidget *context, const QTime &initial,
                                 std::function<void(const QTime &)> onPicked);

struct DatePickerOptions
{
    std::optional<QDateTime> initialDate; // none: now
    bool showTime = false;                // a time of day is asked for too
    bool showQuickDays = false;           // the row of quick chips
    std::function<void(const QDateTime &)> onConfirm;
    std::function<void()> onCancel;
    std::optional<QDateTime> firstDate; // none: 1 January 2000
    std::optional<QDateTime> lastDate;  // none: 31 December of next year
};

// The date (and time) panel that callers put into a sheet: the header with cancel and
// confirm, the month calendar (or the time wheel) and the quick chips. It never closes
// anything; it reports through onConfirm and onCancel.
class DatePickerWidget : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { date, time };

    explicit DatePickerWidget(DatePickerOptions options = {}, QWidget *parent = nullptr);

    QDateTime selection() const { return m_selection; }
    QDateTime firstDate() const { return m_first; }
    QDateTime lastDate() const { return m_last; }
    Mode mode() const { return m_mode; }
    PNMonthCalendar *calendar() const { return m_calendar; }
    // The quick chips by name: "today", "yesterday", "qiantian", "time"; null when not shown.
    QWidget *quickChip(const QString &name) const;
    QWidget *confirmButton() const { return m_confirm; }
    QWidget *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    // The keys go to the calendar while the panel shows the days.
    void focusCalendar();
    QWidget *buildQuickRow();
    void rebuildQuickRow();
    QWidget *buildQuickItem(const QString &name, const QString &label, bool marked, std::function<void()> onTap);
    void onChooseDate(const QDateTime &chosen);
    void onTimeChanged(const QTime &time);
    void toggleMode();
    void onConfirm();

    DatePickerOptions m_options;
    QDateTime m_selection;
    QDateTime m_first;
    QDateTime m_last;
    Mode m_mode = Mode::date;
    QLabel *m_middle = nullptr;
    QWidget *m_confirm = nullptr;
    QWidget *m_cancel = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_content = nullptr;
    PNMonthCalendar *m_calendar = nullptr;
    QWidget *m_quickRow = nullptr;
    // Whether the window the panel is shown in is a small phone's (short chip labels).
    bool m_smallPhone = false;
};
