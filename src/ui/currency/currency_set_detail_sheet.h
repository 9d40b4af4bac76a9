#pragma once

#include "core/bean/asset_currency_set.h"
#include "core/bean/currency_map.h"
#include "ui/widget/abs_list_sheet.h"

#include <functional>
#include <optional>

class QLabel;

// One currency of a money set: the code in bold; at the right the amount with the code's
// sign, and under it "amount * price ≈ amount in the base currency" with the base
// currency's sign; a divider closes the row.
class CurrencyConvertItemWidget : public QWidget
{
    Q_OBJECT
public:
    CurrencyConvertItemWidget(const QString &code, double amount, const std::optional<CurrencyMap> &currencyMap,
                              QWidget *parent = nullptr);
    QLabel *codeLabel() const { return m_code; }
    QLabel *amountLabel() const { return m_amount; }
    QLabel *conversionLabel() const { return m_conversion; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_code;
    QLabel *m_amount;
    QLabel *m_conversion;
};

// The account list's sums per currency with their conversion into the base currency: one
// row per code of the money set, in its order, nothing loaded. The "汇率" action opens the
// currency management page, then runs the action callback.
class CurrencySetDetailSheet : public AbsListSheetState<QString>
{
    Q_OBJECT
public:
    CurrencySetDetailSheet(const QString &title, const QString &subTitle, std::function<void()> onAction,
                           AssetCurrencySet moneySet, std::optional<CurrencyMap> currencyMap,
                           QWidget *parent = nullptr);

protected:
    QList<ActionItem> buildActions() override;
    QCoro::Task<std::optional<QList<QString>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<QString>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<QString> localRows) override;
    QWidget *buildItem(const QString &row, int index) override;

private:
    std::function<void()> m_onAction;
    AssetCurrencySet m_moneySet;
    std::optional<CurrencyMap> m_currencyMap;
};
