#include "ui/book/book_detail_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

BookDetailPage::BookDetailPage(Book book, QWidget *parent) : QWidget(parent), m_book(std::move(book))
{
    setObjectName(QStringLiteral("bookDetailPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::title_book_detail()}));
}
