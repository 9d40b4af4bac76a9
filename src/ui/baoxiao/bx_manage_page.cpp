#include "ui/baoxiao/bx_manage_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

BxManagePage::BxManagePage(int initialTab, QWidget *parent) : QWidget(parent), m_initialTab(initialTab)
{
    setObjectName(QStringLiteral("bxManagePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::baoxiao_title()}));
}
