#include "ui/budget/budget_manage_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

BudgetManagePage::BudgetManagePage(int year, int month, QWidget *parent) : QWidget(parent), m_year(year), m_month(month)
{
    setObjectName(QStringLiteral("budgetManagePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::budget_manage_title()}));
}
