#pragma once

#include "core/bean/category.h"

#include <QWidget>

#include <optional>

// The category form: a new first-level category of a book and type, a new sub-category of a
// parent (only the parent given), or an edit of a category. For now the page holds what it was
// opened with; the form itself comes with the page.
class CategorySubmitPage : public QWidget
{
    Q_OBJECT
public:
    CategorySubmitPage(std::optional<qint64> bookId, std::optional<int> type, std::optional<Category> category,
                       std::optional<Category> parent, QWidget *parent_ = nullptr);

    const std::optional<qint64> &bookId() const { return m_bookId; }
    const std::optional<int> &type() const { return m_type; }
    const std::optional<Category> &category() const { return m_category; }
    const std::optional<Category> &parentCategory() const { return m_parent; }

private:
    std::optional<qint64> m_bookId;
    std::optional<int> m_type;
    std::optional<Category> m_category;
    std::optional<Category> m_parent;
};
