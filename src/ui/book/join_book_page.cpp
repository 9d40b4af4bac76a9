#include "ui/book/join_book_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

JoinBookPage::JoinBookPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("joinBookPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::title_book_join()}));
}
