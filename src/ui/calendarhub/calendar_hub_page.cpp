#include "ui/calendarhub/calendar_hub_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

CalendarHubPage::CalendarHubPage(int year, int month, QWidget *parent) : QWidget(parent), m_year(year), m_month(month)
{
    setObjectName(QStringLiteral("calendarHubPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::calendar_hub_title()}));
}
