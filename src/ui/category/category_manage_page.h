#pragma once

#include "core/bean/book.h"

#include <QWidget>

// The spending and income categories of one book. For now it holds what it was opened with;
// the two tabs come with the page itself.
class CategoryManagePage : public QWidget
{
    Q_OBJECT
public:
    // initialTab: 0 the spending tab, 1 the income tab.
    CategoryManagePage(int initialTab, Book book, QWidget *parent = nullptr);

    int initialTab() const { return m_initialTab; }
    const Book &book() const { return m_book; }

private:
    int m_initialTab;
    Book m_book;
};
