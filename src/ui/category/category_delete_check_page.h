#pragma once

#include "core/bean/book.h"
#include "core/bean/category.h"
#include "core/bean/delete_category_check_result.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QLabel;

// Deleting a category that bills use: the user picks the category (possibly of another book)
// that takes them over and confirms with a typed code. Without an answer of the check the
// count line is left out and both numbers read as 0.
class CategoryDeleteCheckPage : public QWidget
{
    Q_OBJECT
public:
    CategoryDeleteCheckPage(Category category, std::optional<DeleteCategoryCheckResult> result,
                            QWidget *parent = nullptr);

    const Category &category() const { return m_category; }
    const std::optional<DeleteCategoryCheckResult> &result() const { return m_result; }
    const std::optional<Category> &newCategory() const { return m_newCategory; }
    const std::optional<Book> &newBook() const { return m_newBook; }
    bool _isMoveToNewBook() const;

    // Null when the line is not shown.
    QString getCountMsg() const;
    QString getOptionMsg() const;

    void _chooseNewCategory();
    // Takes the choice of the chooser.
    void setNewCategory(const Category &category, const std::optional<Book> &book);
    void _beforeDelete();
    QCoro::Task<> _doDelete();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    Category m_category;
    std::optional<DeleteCategoryCheckResult> m_result;
    std::optional<Category> m_newCategory;
    std::optional<Book> m_newBook;
    QPointer<QWidget> m_content;
};
