/*
 * Builds the page of one category: an empty placeholder page without margins, titled with the
 * category's name, or untitled without one.
 */
#include "ui/category/category_stat_page.h"

#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

CategoryStatPage::CategoryStatPage(Category category, QWidget *parent)
    : QWidget(parent), m_category(std::move(category))
{
    setObjectName(QStringLiteral("categoryStatPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = m_category.name.value_or(QString())}));
}
