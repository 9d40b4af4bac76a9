#pragma once

#include "core/bean/book.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class ProcessButton;
class QLabel;

// Clears the user's bills of one book between two days, both included: the book (taken over
// from the opener only when the user owns it; else chosen among all the user's books), the
// start and end days, a warning and the button. The clearing asks for the typed confirmation
// code, then the server; once the server has cleared the period, the device deletes the same
// bills and the home list reloads ("bill.main_refresh_local"), and the page closes. After a
// refusal or failure the button can be pressed again.
class ClearBookPage : public QWidget
{
    Q_OBJECT
public:
    explicit ClearBookPage(std::optional<Book> book = std::nullopt, QWidget *parent = nullptr);

    const std::optional<Book> &chosenBook() const { return m_book; }
    const std::optional<QDate> &startDate() const { return m_start; }
    const std::optional<QDate> &endDate() const { return m_end; }
    bool isBusy() const { return m_busy; }

    QWidget *bookRow() const { return m_bookRow; }
    QLabel *bookText() const { return m_bookText; }
    QWidget *startRow() const { return m_startRow; }
    QLabel *startText() const { return m_startText; }
    QWidget *endRow() const { return m_endRow; }
    QLabel *endText() const { return m_endText; }
    ProcessButton *clearButton() const { return m_button; }

    void _chooseBook();
    void _showDatePicker(bool start);
    // Takes a picked day as the start or the end, unless it would come after the end or
    // before the start.
    void _onDatePicked(bool start, const QDate &day);
    void _showConfirmDialog();
    QCoro::Task<> _startClear();

private:
    void updateTexts();
    void setBusy(bool busy);

    std::optional<Book> m_book;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    bool m_busy = false;

    QWidget *m_bookRow = nullptr;
    QLabel *m_bookText = nullptr;
    QWidget *m_startRow = nullptr;
    QLabel *m_startText = nullptr;
    QWidget *m_endRow = nullptr;
    QLabel *m_endText = nullptr;
    ProcessButton *m_button = nullptr;
};
