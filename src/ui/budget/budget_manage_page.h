#pragma once

#include <QWidget>

// The budgets of a book's month. For now it holds what it was opened with; its content comes with
// its own page.
class BudgetManagePage : public QWidget
{
    Q_OBJECT
public:
    explicit BudgetManagePage(int year, int month, QWidget *parent = nullptr);
    int year() const { return m_year; }
    int month() const { return m_month; }

private:
    int m_year;
    int m_month;
};
