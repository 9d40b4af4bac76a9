#include "ui/cycle/installment/installment_list_page.h"

#include "ui/widget/decoration_widgets.h"

#include <QVBoxLayout>

InstallmentListPage::InstallmentListPage(std::function<void()> onLoadFinished, QWidget *parent)
    : QWidget(parent), m_onLoadFinished(std::move(onLoadFinished))
{
    setObjectName(QStringLiteral("installmentListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(buildDefaultEmpty(QMargins(0, 48, 0, 48)));
    layout->addStretch(1);
}

QCoro::Task<> InstallmentListPage::startRefresh()
{
    if (m_onLoadFinished)
        m_onLoadFinished();
    co_return;
}
