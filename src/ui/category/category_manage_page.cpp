#include "ui/category/category_manage_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

CategoryManagePage::CategoryManagePage(int initialTab, Book book, QWidget *parent)
    : QWidget(parent), m_initialTab(initialTab), m_book(std::move(book))
{
    setObjectName(QStringLiteral("categoryManagePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::category_manage()}));
}
