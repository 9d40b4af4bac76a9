/*
 * Builds the month's reimbursement card: a title that takes the spare width, a status text at the
 * right, and a tap that opens BxManagePage. The amounts become text in the constructor and are not
 * kept.
 */
#include "ui/home_page/baoxiao_entry_widget.h"

#include "core/currency/currency_helper.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "ui/baoxiao/bx_manage_page.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"

#include <QHBoxLayout>
#include <QLabel>

BaoXiaoEntryWidget::BaoXiaoEntryWidget(double total, double pending, QWidget *parent) : PNInkWell(parent)
{
    setObjectName(QStringLiteral("baoXiaoEntry"));
    setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii::all(8));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    auto *title = new QLabel(S::baoxiao_title_month());
    title->setTextFormat(Qt::PlainText);
    applyTextStyle(title, [] { return ThemeManager::current().textTheme.bodyMedium; });
    row->addWidget(title, 1);
    m_status = new QLabel(statusText(total, pending));
    m_status->setObjectName(QStringLiteral("baoXiaoStatus"));
    m_status->setTextFormat(Qt::PlainText);
    applyTextStyle(m_status, [] { return ThemeManager::current().textTheme.bodySmall; });
    row->addWidget(m_status);
    setOnTap([this] { gotoPage(this, new BxManagePage(0)); });
}

QString BaoXiaoEntryWidget::statusText(double total, double pending)
{
    const MoneyFormat format{.currencySign = CurrencyHelper::getCommonCurrencySign()};
    // Only an amount above zero counts as outstanding, so zero and negative values both read as
    // settled. The total follows in either case: 12.5 pending of 100 gives the outstanding part,
    // two spaces, then the total of 100.
    const QString status =
        pending > 0 ? S::baoxiao_not_short() + u':' + formatMoney(pending, format) : S::baoxiao_has_done();
    return status + QStringLiteral("  ") + S::baoxiao_total() + u':' + formatMoney(total, format);
}
