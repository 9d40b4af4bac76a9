#pragma once

#include "core/bean/book.h"

#include <QWidget>

// The settings and members of one book. For now it holds the book it was opened for; the
// settings come with the page itself.
class BookDetailPage : public QWidget
{
    Q_OBJECT
public:
    explicit BookDetailPage(Book book, QWidget *parent = nullptr);

    const Book &book() const { return m_book; }

private:
    Book m_book;
};
