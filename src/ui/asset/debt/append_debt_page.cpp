#include "ui/asset/debt/append_debt_page.h"

#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

AppendDebtPage::AppendDebtPage(std::optional<Asset> debtAsset, std::optional<Bill> editBill, QWidget *parent)
    : QWidget(parent), m_debtAsset(std::move(debtAsset)), m_editBill(std::move(editBill))
{
    setObjectName(QStringLiteral("appendDebtPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = m_editBill ? m_editBill->getTitle() : QString()}));
}
