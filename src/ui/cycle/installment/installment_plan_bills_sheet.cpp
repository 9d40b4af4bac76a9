/*
 * Previews the bills an installment plan will produce, computed from the plan alone. The list
 * sheet's loading hooks are cut down for that: the local load generates the rows, the server load
 * has no answer and a refresh is declined. The header shows the plan's full totals, not what is
 * left to pay.
 */
#include "ui/cycle/installment/installment_plan_bills_sheet.h"

#include "core/i18n/s.h"
#include "core/installment/installment_utils.h"
#include "core/utils/clock.h"
#include "core/utils/decimal.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
class Divider : public QWidget
{
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ThemeManager::current().dividerColor);
    }
};
} // namespace

// Base classes are initialised before members, so the subtitle still reads the whole parameter;
// the move into m_installment comes after. A plan of exactly kMaxPlanBills periods gets no
// subtitle, one period more does.
InstallmentPlanBillsSheet::InstallmentPlanBillsSheet(Installment installment, QWidget *parent)
    : AbsListSheetState<Bill>(
          {.title = S::installment_plan(),
           .subTitle = installment.totalCount.value_or(0) > kMaxPlanBills ? S::installment_plan_max_tips() : QString()},
          parent),
      m_installment(std::move(installment))
{
    setObjectName(QStringLiteral("installmentPlanBillsSheet"));
}

QCoro::Task<std::optional<QList<Bill>>> InstallmentPlanBillsSheet::loadFromDB()
{
    co_return generatePlanBills(m_installment);
}

QCoro::Task<std::optional<QList<Bill>>> InstallmentPlanBillsSheet::loadFromAPI()
{
    // No value means there is no answer, which differs from an empty list, a result with no rows.
    co_return std::nullopt;
}

QCoro::Task<bool> InstallmentPlanBillsSheet::needRefresh(QList<Bill>)
{
    co_return false;
}

QWidget *InstallmentPlanBillsSheet::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("installmentPlanHeader"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Divider);
    auto *figures = new QHBoxLayout;
    figures->setContentsMargins(16, 8, 16, 8);
    figures->setSpacing(0);
    const double money = m_installment.totalMoney;
    const double fee = m_installment.totalFee;
    const QList<QPair<double, QString>> items = {{money, S::installment_total_money()},
                                                 {fee, S::installment_total_fee()},
                                                 {Decimal::add(money, fee), S::installment_total_pay()}};
    // One stretch before the first amount and one after each makes four equal gaps around the
    // three.
    figures->addStretch(1);
    for (const auto &[value, caption] : items) {
        figures->addWidget(new HeaderMoneyItemWidget(value, caption));
        figures->addStretch(1);
    }
    column->addLayout(figures);
    return header;
}

QWidget *InstallmentPlanBillsSheet::buildItem(const Bill &bill, int index)
{
    // The bill's time is in seconds and the clock in milliseconds, hence the factor 1000. A bill
    // without a time counts as second 0 and so as past.
    const bool future = Clock::nowMs() < bill.time.value_or(0) * 1000;
    return buildInstallmentPlanBillItemRow(bill, index, future);
}
