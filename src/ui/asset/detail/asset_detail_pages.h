#pragma once

#include "core/asset/asset_form_rules.h"
#include "core/bean/stat_set.h"
#include "ui/asset/detail/abs_asset_detail_state.h"
#include "ui/base/navigator.h"

#include <QWidget>

class BillGroupCredit;
class QLabel;

// The page of an account of type 1, 3 or 4: its bills by month and a "记一笔" button.
class CommonAssetDetailPage : public AbsAssetDetailState
{
    Q_OBJECT
public:
    explicit CommonAssetDetailPage(const Asset &asset, QWidget *parent = nullptr);

    QWidget *addBillButton() const { return m_addBill; }

protected:
    std::unique_ptr<AbsRangeBillList> createBillList(const Asset &asset) const override;
    QWidget *buildBottomActions() override;

private:
    QWidget *m_addBill = nullptr;
};

// A credit card's page: its bills by billing cycle, each cycle's row with its inflow and outflow
// (a tap shows their details), and the "记一笔" and "还款" buttons.
class CreditAssetDetailPage : public AbsAssetDetailState
{
    Q_OBJECT
public:
    explicit CreditAssetDetailPage(const Asset &asset, QWidget *parent = nullptr);

    QWidget *addBillButton() const { return m_addBill; }
    QWidget *repayButton() const { return m_repay; }
    // The details of the cycle at the row of the list, over the page.
    void showGroupDetails(int row);

protected:
    std::unique_ptr<AbsRangeBillList> createBillList(const Asset &asset) const override;
    QWidget *buildBottomActions() override;
    void buildGroupView(const AbsBillGroup &group, GroupHeaderContent &content) override;
    void onGroupTapped(int row, const AbsBillGroup &group) override;

private:
    QWidget *m_addBill = nullptr;
    QWidget *m_repay = nullptr;
};

// The row of a billing cycle: its month and date range, "流入: " over "流出: ".
namespace BillGroupInOutWidget {
void fill(const AbsBillGroup &group, GroupHeaderContent &content);
}

// The details of a cycle's sums, as a menu none of whose lines can be chosen: the title
// "本期汇总", then the inflow and outflow lines of CreditCycleSums.
class InOutDetailsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit InOutDetailsWidget(const StatSet &stat, QWidget *parent = nullptr);
    // The texts of the lines in order ("|" for a divider).
    QStringList lineTexts() const { return m_lines; }
    // Shows the menu under the anchor's rectangle (in the navigator's coordinates).
    static RouteHandle show(const QWidget *context, const StatSet &stat, const QRect &anchor);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_lines;
};
