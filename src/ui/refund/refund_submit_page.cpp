#include "ui/refund/refund_submit_page.h"

#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

void RefundSubmitPage::newRefund(const QWidget *context, const Bill &bill)
{
    gotoPage(context, new RefundSubmitPage(bill, std::nullopt));
}

void RefundSubmitPage::editRefund(const QWidget *context, const Bill &refund, const std::optional<Bill> &sourceBill)
{
    gotoPage(context, new RefundSubmitPage(sourceBill, refund));
}

RefundSubmitPage::RefundSubmitPage(std::optional<Bill> sourceBill, std::optional<Bill> editRefund, QWidget *parent)
    : QWidget(parent), m_sourceBill(std::move(sourceBill)), m_editBill(std::move(editRefund))
{
    setObjectName(QStringLiteral("refundSubmitPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::refund_title()}));
}
