#pragma once

#include "core/bean/book.h"

#include <QCoroTask>
#include <QWidget>

class ProcessButton;

// Deletes a whole book: its name, a warning and the button, which asks for the typed
// confirmation code and then the server. Once the server has deleted the book, the device
// drops it with its synced bills, members and budgets, the book manager leaves it (a current
// book gives way to the default book; its "book.delete" also closes the book's settings page)
// and the page closes. After a refusal or failure the button can be pressed again.
class DeleteBookPage : public QWidget
{
    Q_OBJECT
public:
    explicit DeleteBookPage(Book book, QWidget *parent = nullptr);

    const Book &book() const { return m_book; }
    bool isBusy() const { return m_busy; }
    ProcessButton *deleteButton() const { return m_button; }

    void _showConfirmDialog();
    QCoro::Task<> _startDelete();

private:
    void setBusy(bool busy);

    Book m_book;
    bool m_busy = false;
    ProcessButton *m_button = nullptr;
};
