#pragma once

#include <QWidget>

// The statistics page, opened for a month (year and month above 0) or for the period chosen
// last (0 and 0). For now it holds the month it was opened for; the statistics come with
// their own page.
class BillStatPage : public QWidget
{
    Q_OBJECT
public:
    explicit BillStatPage(int year = 0, int month = 0, QWidget *parent = nullptr);

    int year() const { return m_year; }
    int month() const { return m_month; }

private:
    int m_year;
    int m_month;
};
