#pragma once

#include "core/bean/asset.h"
#include "core/bean/asset_currency_set.h"
#include "core/bean/currency_map.h"

#include <QList>
#include <QString>

#include <optional>

// One row of an account list: a group row (type above 0, no account) that heads the
// accounts of one type, or an account row (type -1).
class AssetItem
{
public:
    int type = -1;
    std::optional<Asset> asset;
    // Group row: the group is unfolded. Account row: the row is shown.
    bool visible = true;
    // Group row: the sums of the group's counted accounts per currency.
    std::optional<AssetCurrencySet> currencySet;

    bool isGroup() const { return type > 0 && !asset; }
};

// The model behind the account lists: the accounts in display order cut into group and
// account rows, each group's fold state (kept per user), and the sums the headers show.
// A page makes one and refills it for its whole life; every fill rebuilds rows and sums from
// scratch but keeps the fold state of the groups it had.
class AssetStat
{
public:
    std::optional<AssetCurrencySet> moneySet;
    std::optional<AssetCurrencySet> creditSet;
    double installTotal = 0;
    double debtLeft = 0;
    double loanLeft = 0;
    double debtTotal = 0;
    double loanTotal = 0;
    QList<Asset> assets;
    QList<AssetItem> items;
    std::optional<CurrencyMap> currencyMap;

    // Refills the model from the list: sorted first when sortByType, with group rows when
    // group, with rows for debts and loans when showDebt. An empty list leaves no rows, zero
    // totals and the previous currency map.
    void setAssetList(QList<Asset> list, bool group, bool showDebt, const std::optional<CurrencyMap> &currencyMap,
                      bool sortByType = true);

    // Folds or unfolds a group row (by its index in items) and the account rows under it, and
    // saves the state for the user. Nothing for an account row or an index outside.
    void toggleGroupVisible(int index);

    // Totals in the base currency, converted on every call.
    double getTotalMoney() const;
    double getTotalCredit() const; // zero or negative
    // The net assets: money + credit + debts (loans are in the money set).
    double getLeft() const;
    // The total debt of the header: credit + debts, at 2 decimals.
    double getTotalDebt() const;

    bool needConvertCurrency() const;
    bool hasMultipleCurrency() const;

    static QString _visibleTypeKey(int type);
    // The fixed title of an account type's group.
    static QString groupTitle(int type);

private:
    void _reset();
};
