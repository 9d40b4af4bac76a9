#include "ui/search/search_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

SearchPage::SearchPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("searchPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::search_title()}));
}
