#pragma once

#include "core/bean/book.h"

#include <QWidget>

#include <optional>

// The book form: a new book (no book) or the given book to edit. For now it holds what it was
// opened with; the form comes with the form itself.
class BookSubmitPage : public QWidget
{
    Q_OBJECT
public:
    explicit BookSubmitPage(std::optional<Book> book = std::nullopt, QWidget *parent = nullptr);

    const std::optional<Book> &book() const { return m_book; }
    bool isEditMode() const { return m_book.has_value(); }

private:
    std::optional<Book> m_book;
};
