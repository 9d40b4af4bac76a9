#include "ui/book/book_submit_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

BookSubmitPage::BookSubmitPage(std::optional<Book> book, QWidget *parent) : QWidget(parent), m_book(std::move(book))
{
    setObjectName(QStringLiteral("bookSubmitPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = m_book ? S::title_book_edit() : S::title_book_new()}));
}
