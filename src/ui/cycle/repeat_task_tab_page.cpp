#include "ui/cycle/repeat_task_tab_page.h"

#include "core/i18n/s.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

RepeatTaskTabPage::RepeatTaskTabPage(int initialTab, QWidget *parent) : QWidget(parent), m_initialTab(initialTab)
{
    setObjectName(QStringLiteral("repeatTaskTabPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::repeattask_installment_title()}));
}
