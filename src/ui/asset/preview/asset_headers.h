#pragma once

#include "core/bean/asset.h"
#include "core/bean/asset_stat.h"
#include "ui/widget/pn_ink_well.h"

#include <QWidget>

#include <functional>

class QLabel;
class HeaderItemWidget;

// The texts of the account list's headers as plain functions of the model.
namespace AssetHeaderTexts {
// The net assets with the base currency's sign; shown also while rates are missing.
QString netAssets(const AssetStat &stat);
// The total assets, or "转换中..." while rates are missing.
QString totalMoney(const AssetStat &stat);
// The total debt (credit cards and debts), or "转换中..." while rates are missing.
QString totalDebt(const AssetStat &stat);
// The message of the total-debt dialog: the credit cards' part and the debts' part.
QString totalDebtDetail(const AssetStat &stat);
// A borrowed or lent total: "无" for exactly 0, else its absolute value without any sign.
QString debtLoanValue(double value);
// A group's sum in the base currency with the common sign; empty while rates are missing.
QString groupSum(const AssetStat &stat, const AssetItem &group);
} // namespace AssetHeaderTexts

// The account list's top header: the net assets, the total assets and the total debt. A tap
// on the total assets shows the sums per currency when the accounts use several; a tap on
// the total debt (with rates known) shows how it is made up.
class AssetTopHeaderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AssetTopHeaderWidget(const AssetStat &stat, QWidget *parent = nullptr);

    QLabel *netLabel() const { return m_net; }
    PNInkWell *moneyTile() const { return m_moneyTile; }
    PNInkWell *debtTile() const { return m_debtTile; }
    QLabel *moneyLabel() const;
    QLabel *debtLabel() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_net;
    PNInkWell *m_moneyTile;
    PNInkWell *m_debtTile;
    HeaderItemWidget *m_money;
    HeaderItemWidget *m_debt;
};

// The borrowed and lent header: two tiles opening the debts or the loans; nothing while
// nobody is logged in.
QWidget *buildDebtLoanTopHeader(const QWidget *context, const AssetStat &stat);

// A group row: the group's title and sum, an arrow when it can be tapped (right when folded,
// down when unfolded), on a card whose bottom corners are rounded only when folded.
class AssetGroupCommonWidget : public PNInkWell
{
    Q_OBJECT
public:
    AssetGroupCommonWidget(const AssetStat &stat, const AssetItem &item, bool folded, std::function<void()> onTap = {},
                           QWidget *parent = nullptr);
    int type() const { return m_type; }
    bool isFolded() const { return m_folded; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *sumLabel() const { return m_sum; }
    QWidget *arrow() const { return m_arrow; }

private:
    int m_type;
    bool m_folded;
    QLabel *m_title;
    QLabel *m_sum;
    QWidget *m_arrow = nullptr;
};

// The installment row under the credit-card group: "分期总额" and the total as a negative
// amount; it opens the installment list. Nothing for a total of 0 or less.
class AssetInstallmentWidget : public PNInkWell
{
    Q_OBJECT
public:
    explicit AssetInstallmentWidget(double total, QWidget *parent = nullptr);
    QLabel *moneyLabel() const { return m_money; }

private:
    QLabel *m_money = nullptr;
};

// The credit-card group: the group row and, while unfolded, the installment row beneath it.
class AssetGroupCreditWidget : public QWidget
{
    Q_OBJECT
public:
    AssetGroupCreditWidget(const AssetStat &stat, const AssetItem &item, bool folded, double installTotal,
                           std::function<void()> onTap = {}, QWidget *parent = nullptr);
    AssetGroupCommonWidget *header() const { return m_header; }
    AssetInstallmentWidget *installmentRow() const { return m_installment; }

private:
    AssetGroupCommonWidget *m_header;
    AssetInstallmentWidget *m_installment = nullptr;
};

// The account's information sheet: the delete action, the bank, the opening balance,
// whether it counts in the totals, and when it was added.
class AssetInfoSheet : public QWidget
{
    Q_OBJECT
public:
    AssetInfoSheet(const Asset &asset, std::function<void()> onDelete, QWidget *parent = nullptr);
    // The (title, value) of each information row, in order.
    QList<QPair<QString, QString>> rows() const { return m_rows; }
    QWidget *deleteButton() const { return m_delete; }
    QWidget *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QPair<QString, QString>> m_rows;
    QWidget *m_delete = nullptr;
    QWidget *m_close = nullptr;
};

// Shows the account's information sheet.
void buildAssetInfoSheet(const QWidget *context, const Asset &asset, std::function<void()> onDelete);
