#include "ui/statistics/bill_stat_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

BillStatPage::BillStatPage(int year, int month, QWidget *parent) : QWidget(parent), m_year(year), m_month(month)
{
    setObjectName(QStringLiteral("billStatPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::statistics_title()}));
}
