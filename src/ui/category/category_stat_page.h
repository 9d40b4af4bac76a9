#pragma once

#include "core/bean/category.h"

#include <QWidget>

// The statistics of one category. For now the page holds the category it was opened with; the
// statistics come with the page itself.
class CategoryStatPage : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryStatPage(Category category, QWidget *parent = nullptr);

    const Category &category() const { return m_category; }

private:
    Category m_category;
};
