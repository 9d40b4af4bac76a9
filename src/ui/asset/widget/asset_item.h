#pragma once

#include "core/bean/asset.h"
#include "ui/widget/pn_ink_well.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class ElidedLabel;
class QLabel;
class LinearPercentView;

using AssetCallback = std::function<void(const Asset &)>;

// The base of the account rows: a card-coloured row with a divider on top, rounded at the
// bottom when the account is the last of its group, that hands its account to the tap
// callback.
class AbsAssetWidget : public PNInkWell
{
    Q_OBJECT
public:
    const Asset &asset() const { return m_asset; }

protected:
    AbsAssetWidget(const Asset &asset, AssetCallback onTap, QWidget *parent);

    Asset m_asset;
};

// The row of an account other than a credit card: icon, name, the not-counted tag, balance.
class AssetCommonWidget : public AbsAssetWidget
{
    Q_OBJECT
public:
    explicit AssetCommonWidget(const Asset &asset, AssetCallback onTap = {}, QWidget *parent = nullptr);

    ElidedLabel *nameLabel() const { return m_name; }
    QLabel *moneyLabel() const { return m_money; }

private:
    ElidedLabel *m_name;
    QLabel *m_money;
};

// The row of a credit card: name and stored balance, the credit bar, then the payment text and
// the credit still available.
class AssetCreditWidget : public AbsAssetWidget
{
    Q_OBJECT
public:
    explicit AssetCreditWidget(const Asset &asset, AssetCallback onTap = {}, QWidget *parent = nullptr);

    // The text under the bar: none while nothing is owed, "已还款" once the card was repaid
    // this month on or before its pay day, else the days left to the pay day; urgent (in the
    // spending colour) within 3 days.
    struct PayText
    {
        QString text;
        bool urgent = false;
    };
    static PayText payText(double moneyWithInstallments, const std::optional<CreditInfo> &credit,
                           std::optional<qint64> lastPayTime, const QDate &today);

    // The credit left: the limit plus the balance with installments (never below 0 when
    // shown), and the bar's share of the limit; without a limit an empty bar.
    struct Credit
    {
        bool hasLimit = false;
        double available = 0;
        double fraction = 0;
        bool over = false; // more owed than the limit: a full bar in the spending colour
    };
    static Credit credit(double moneyWithInstallments, const std::optional<CreditInfo> &credit);

    ElidedLabel *nameLabel() const { return m_name; }
    QLabel *moneyLabel() const { return m_money; }
    QLabel *payLabel() const { return m_pay; }
    QLabel *availableLabel() const { return m_available; }
    LinearPercentView *bar() const { return m_bar; }

private:
    ElidedLabel *m_name;
    QLabel *m_money;
    QLabel *m_pay;
    QLabel *m_available;
    LinearPercentView *m_bar;
};

// The small tag "不计入" placed after the name of an account not counted in the totals.
QWidget *buildNotIncountLabel();

// The row of an account as the lists show it: the credit-card row for a credit card (type 2),
// the common row otherwise; a tap hands the account to onTap.
AbsAssetWidget *buildAssetItem(const QWidget *context, const Asset &asset, AssetCallback onTap);

// The actions behind an account row, each handed the account.
struct AssetItemActions
{
    AssetCallback deleteCallback;
    AssetCallback editCallback;
    AssetCallback hideCallback;
    AssetCallback sortCallback;
};

// The same row with its actions: swiped toward its start (dragged, or by a right click on
// desktops) it shows, at its end, "修改", "删除", "隐藏" (or "取消隐藏" for an account that is not
// shown) and "排序" for the callbacks given, over half the row outside the phone layout and
// 0.7 of it (0.85 for a hidden account) in it. Without a hide and a sort callback the row has
// no actions at all.
QWidget *buildAssetItem(const QWidget *context, const Asset &asset, AssetCallback onTap, AssetItemActions actions);
