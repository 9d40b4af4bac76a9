#include "ui/account/account_info_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

AccountInfoPage::AccountInfoPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountInfoPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::account_info_title()}));
}
