#include "ui/bill/submit_bill_page.h"

#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

SubmitBillPage::SubmitBillPage(SubmitBillOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("submitBillPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LazyLoadEmptyPage({.title = S::add_bill()}));
}

void SubmitBillPage::open(const QWidget *context, SubmitBillOptions options)
{
    gotoPage(context, new SubmitBillPage(std::move(options)));
}
