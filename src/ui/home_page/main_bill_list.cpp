#include "ui/home_page/main_bill_list.h"

#include "ui/base/base.h"
#include "ui/responsive/responsive_simple.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QScrollArea *buildList(QWidget *owner, const QString &name)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setProperty("pnPrimaryScroll", true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 0, 12, 0);
    column->addWidget(new ResponsiveListFooter(false));
    column->addStretch(1);
    scroll->setWidget(body);
    body->setAutoFillBackground(false); // the scroll area turned it on
    layout->addWidget(scroll);
    return scroll;
}
} // namespace

MainBillListForMobile::MainBillListForMobile(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainBillListForMobile"));
    m_scroll = buildList(this, QStringLiteral("mainBillListForMobileList"));
}

QCoro::Task<> MainBillListForMobile::refreshByUser()
{
    co_return;
}

MainBillListForPC::MainBillListForPC(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainBillListForPC"));
    m_scroll = buildList(this, QStringLiteral("mainBillListForPCList"));
}

void MainBillListForPC::scrollToTop()
{
    commonScrollToTop(m_scroll);
}
