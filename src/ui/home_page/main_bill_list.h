#pragma once

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class QScrollArea;

// The phone month list of the home page: the shown month's bills of the current book under
// the header rows. For now an empty list; its rows and loading come with the month lists.
class MainBillListForMobile : public QWidget
{
    Q_OBJECT
public:
    explicit MainBillListForMobile(QWidget *parent = nullptr);

    // A forced refresh of the shown month; ends when the refresh has ended.
    QCoro::Task<> refreshByUser();
    // Whether the list has no rows.
    bool isEmpty() const { return true; }
    QScrollArea *scrollArea() const { return m_scroll; }

Q_SIGNALS:
    // The list's rows changed (its emptiness may have changed).
    void listChanged();

private:
    QScrollArea *m_scroll;
};

// The desktop month list beside the dashboards. For now an empty list; its rows, its calendar
// and its selected day come with the month lists.
class MainBillListForPC : public QWidget
{
    Q_OBJECT
public:
    explicit MainBillListForPC(QWidget *parent = nullptr);

    // The day selected in the list's calendar; none when no day is selected.
    std::optional<int> selectedDay() const { return std::nullopt; }
    // Scrolls the list to its first row.
    void scrollToTop();
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    QScrollArea *m_scroll;
};
