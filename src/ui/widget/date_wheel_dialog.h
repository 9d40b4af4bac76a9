#pragma once

#include "ui/base/navigator.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// One turning column of a wheel picker: the chosen row in the middle, its neighbours
// fading above and below. The mouse wheel, a drag, a click on a row and the arrow keys
// move it.
class WheelColumn : public QWidget
{
    Q_OBJECT
public:
    explicit WheelColumn(QWidget *parent = nullptr);

    void setItems(const QStringList &items, int index);
    int currentIndex() const { return m_index; }
    // Moves to the row (clamped); emits indexChanged when it changed.
    void setCurrentIndex(int index);
    int count() const { return int(m_items.size()); }

    static constexpr int kRowHeight = 40;

Q_SIGNALS:
    void indexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_items;
    int m_index = 0;
    int m_wheelRest = 0;
    qreal m_pressY = 0;
    int m_pressIndex = 0;
    bool m_dragged = false;
};

// A wheel picker of dates (year, month, day); the day column follows the month's length.
class PNDateWheel : public QWidget
{
    Q_OBJECT
public:
    explicit PNDateWheel(const QDate &date, QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);

    WheelColumn *yearColumn() const { return m_year; }
    WheelColumn *monthColumn() const { return m_month; }
    WheelColumn *dayColumn() const { return m_day; }

Q_SIGNALS:
    void dateChanged(const QDate &date);

private:
    void rebuild();
    void onColumnChanged();

    QDate m_date;
    int m_firstYear;
    int m_lastYear;
    WheelColumn *m_year;
    WheelColumn *m_month;
    WheelColumn *m_day;
    bool m_rebuilding = false;
};

// The date-wheel dialog: a wheel of dates 240 high set to the initial date (now when none),
// with a cancel button that only closes and a confirm button that closes and then calls
// back with the date on the wheel, at the time of day of the initial date.
RouteHandle showCupertinoDatePicker(const QWidget *context, std::optional<QDateTime> initial,
                                    std::function<void(const QDateTime &)> callback);
