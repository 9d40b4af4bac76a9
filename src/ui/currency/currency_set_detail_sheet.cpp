/*
 * Lists the amounts of a money set, one row per currency code, with each amount converted by the
 * price from the currency map. The codes go to the base sheet as ready data when the sheet is
 * constructed, and the load hooks return nothing, so neither a table nor the server is asked. For
 * each code, buildItem() then looks up the amount in the set and hands it with the map to a row
 * widget, which does the conversion once, in its constructor.
 */
#include "ui/currency/currency_set_detail_sheet.h"

#include "core/config/user_api_configs.h"
#include "core/currency/currency_helper.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/decimal.h"
#include "ui/base/base.h"
#include "ui/currency/currency_manage_page.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

CurrencyConvertItemWidget::CurrencyConvertItemWidget(const QString &code, double amount,
                                                     const std::optional<CurrencyMap> &currencyMap, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("currencyConvertItem"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    m_code = new StyledLabel(code, [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); });
    m_code->setObjectName(QStringLiteral("convertItemCode"));
    row->addWidget(m_code, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // The price is what one unit of the code is worth in the base currency: an amount of 100 at a
    // price of 7.1 gives 710. The multiplication goes through Decimal, and the result carries the
    // base currency's sign rather than the code's.
    const double price = CurrencyPrice::getCurrencyPrice(currencyMap, code);
    const QString amountText = formatMoney(amount, {.currencySign = CurrencyHelper::getCurrencySign(code)});
    const QString baseSign = CurrencyHelper::getCurrencySign(UserApiConfigs::getBaseCurrency());
    const QString inBase = formatMoney(Decimal::multiple(amount, price), {.currencySign = baseSign});
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_amount = new StyledLabel(amountText, [] { return ThemeManager::current().textTheme.bodyMedium; });
    m_amount->setObjectName(QStringLiteral("convertItemAmount"));
    m_amount->setAlignment(Qt::AlignRight);
    m_conversion = new StyledLabel(amountText + QStringLiteral(" * ") + CurrencyPrice::priceText(price) +
                                       QStringLiteral(" ≈ ") + inBase,
                                   [] { return ThemeManager::current().textTheme.bodySmall; });
    m_conversion->setObjectName(QStringLiteral("convertItemConversion"));
    m_conversion->setAlignment(Qt::AlignRight);
    column->addWidget(m_amount);
    column->addWidget(m_conversion);
    row->addLayout(column);
}

void CurrencyConvertItemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeManager::current().cardColor);
    // The divider covers the last half unit of the height, from 49.5 to 50 in a row 50 high, and
    // is drawn after the card colour so that it stays visible.
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), ThemeManager::current().dividerColor);
}

// Base classes are initialised before members, so codes() is read from moneySet before the set is
// moved into m_moneySet. From then on the parameter must not be used.
CurrencySetDetailSheet::CurrencySetDetailSheet(const QString &title, const QString &subTitle,
                                               std::function<void()> onAction, AssetCurrencySet moneySet,
                                               std::optional<CurrencyMap> currencyMap, QWidget *parent)
    : AbsListSheetState<QString>({.title = title, .subTitle = subTitle, .shrinkWrap = true, .data = moneySet.codes()},
                                 parent),
      m_onAction(std::move(onAction)), m_moneySet(std::move(moneySet)), m_currencyMap(std::move(currencyMap))
{
    setObjectName(QStringLiteral("currencySetDetailSheet"));
}

// The callback is optional; an empty one is skipped, since calling an empty std::function throws.
QList<ActionItem> CurrencySetDetailSheet::buildActions()
{
    return {{S::currency_price(), QIcon(), [this] {
                 gotoPage(this, new CurrencyManagePage);
                 if (m_onAction)
                     m_onAction();
             }}};
}

QCoro::Task<std::optional<QList<QString>>> CurrencySetDetailSheet::loadFromDB()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<QString>>> CurrencySetDetailSheet::loadFromAPI()
{
    co_return std::nullopt;
}

// With false here and no rows from either load, the codes given at construction remain the sheet's
// data.
QCoro::Task<bool> CurrencySetDetailSheet::needRefresh(QList<QString>)
{
    co_return false;
}

QWidget *CurrencySetDetailSheet::buildItem(const QString &row, int)
{
    return new CurrencyConvertItemWidget(row, m_moneySet.value(row), m_currencyMap);
}
