/*
 * Cuts an account list into group and account rows and adds up the sums shown with them.
 * setAssetList saves the fold state, resets the model, sorts, and then walks the list once,
 * opening a group whenever the type changes. The walk fills rows, per-currency sets and plain
 * totals together; the getters convert the sets later with the stored currency map.
 * toggleGroupVisible changes the rows in place and saves the state per user, which a fill reads
 * back when the model has no rows.
 */
#include "core/bean/asset_stat.h"

#include "core/config/user_api_configs.h"
#include "core/kv/kv.h"
#include "core/utils/decimal.h"

#include <QHash>

namespace {
// The first three are account types; the last two are sub-types found within type 5.
constexpr int kCredit = 2;
constexpr int kDebtLoan = 5;
constexpr int kNone = 6;
constexpr int kDebt = 51;
constexpr int kLoan = 52;
} // namespace

QString AssetStat::_visibleTypeKey(int type)
{
    return QStringLiteral("asset_visible_type_") + QString::number(type);
}

QString AssetStat::groupTitle(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral("资金账户");
    case 2:
        return QStringLiteral("信用卡账户");
    case 3:
        return QStringLiteral("充值账户");
    case 4:
        return QStringLiteral("投资理财");
    case 5:
        return QStringLiteral("债务");
    default:
        return QStringLiteral("--");
    }
}

// The sets become empty sets rather than none, because setAssetList records into them without
// testing. The currency map is left alone.
void AssetStat::_reset()
{
    assets.clear();
    items.clear();
    moneySet = AssetCurrencySet();
    creditSet = AssetCurrencySet();
    installTotal = 0;
    debtLeft = 0;
    loanLeft = 0;
    debtTotal = 0;
    loanTotal = 0;
}

// The list is taken by value because it is sorted and flagged here. With sortByType off the caller
// must pass accounts of one type side by side, or a type gets several groups.
void AssetStat::setAssetList(QList<Asset> list, bool group, bool showDebt, const std::optional<CurrencyMap> &map,
                             bool sortByType)
{
    // The fold state of the rows shown so far; without rows the stored setting decides.
    std::optional<QHash<int, bool>> remembered;
    // Has to run before _reset clears the rows. Rows filled without groups leave this map empty,
    // and then every type counts as unfolded and the stored setting is not read.
    if (!items.isEmpty()) {
        remembered.emplace();
        for (const AssetItem &item : std::as_const(items)) {
            if (item.isGroup())
                remembered->insert(item.type, item.visible);
        }
    }
    _reset();
    // No rows are left after this, so the next fill takes the fold state from the stored settings.
    if (list.isEmpty())
        return;
    if (sortByType)
        Asset::sortAssetByType(list);
    currencyMap = map;

    std::optional<int> previousType;
    AssetCurrencySet groupSet;
    // An index, not a pointer, since appending rows can move the elements of items.
    int groupRow = -1;     // index of the current group row in items
    int previous = -1;     // index of the previous account in list
    QList<int> lastRows;   // list indexes that end a run of one type
    QList<int> rowIndexes; // per row of items: the list index of its account, -1 for a group
    bool visible = true;
    const auto closeGroup = [&] {
        if (groupRow >= 0)
            items[groupRow].currencySet = groupSet;
    };

    for (int i = 0; i < list.size(); ++i) {
        const Asset &asset = list.at(i);
        const int type = asset.type.value_or(0);
        if (!previousType || *previousType != type) {
            if (remembered)
                visible = remembered->value(type, true);
            else
                visible = KV::getUserBool(_visibleTypeKey(type), true);
            if (group) {
                // The sums of the finished group go into its header before groupSet starts again
                // for the new type.
                closeGroup();
                groupSet = AssetCurrencySet();
                groupRow = -1;
                // Without a header groupRow stays -1 and closeGroup drops the sums of the hidden
                // debts.
                if (type != kDebtLoan || showDebt) {
                    AssetItem header;
                    header.type = type;
                    // Debts and loans are unfolded on every fill, whatever state was kept; their
                    // rows below are added as shown to match.
                    header.visible = type == kDebtLoan ? true : visible;
                    items.append(header);
                    rowIndexes.append(-1);
                    groupRow = int(items.size()) - 1;
                }
            }
            if (previous >= 0)
                lastRows.append(previous);
        }
        previous = i;
        previousType = type;

        // Decides about the sums alone: an account that does not count can still get a row.
        const bool counted = asset.incount == 1;
        const double money = asset.money.value_or(0);
        const QString code = asset.currency();
        const auto addRow = [&](bool rowVisible) {
            AssetItem row;
            row.asset = asset;
            row.visible = rowVisible;
            items.append(row);
            rowIndexes.append(i);
            assets.append(asset);
        };
        if (type == kCredit) {
            if (counted) {
                installTotal += asset.getInstallMoney();
                const double m = asset.getMoneyWithInstalment();
                // The sign after installments picks the set: a balance of 100 with 300 in plans
                // records -200 as credit, while exactly 0 goes to the money set.
                if (!(m < 0))
                    moneySet->record(code, m);
                else
                    creditSet->record(code, m);
                groupSet.record(code, m);
            }
            addRow(visible);
        } else if (type == kDebtLoan) {
            // Hiding debts removes their rows only; the totals below still include them.
            if (showDebt)
                addRow(true);
            // A finished debt or loan can be listed but adds to no total.
            if (asset.status != 1) {
                const double recorded = asset.loanInfo ? asset.loanInfo->money.value_or(0) : 0;
                if (asset.stype == kDebt && counted) {
                    debtLeft += money;
                    debtTotal += recorded;
                } else if (asset.stype == kLoan && counted) {
                    loanLeft += money;
                    loanTotal += recorded;
                }
                if (counted)
                    groupSet.record(code, money);
            }
        } else if (type == kNone) {
            // Listed and counted nowhere.
        } else {
            addRow(visible);
            if (counted) {
                moneySet->record(code, money);
                groupSet.record(code, money);
            }
        }
    }
    // No change of type follows the last run, so its sums and its last account are handled here.
    // The list is not empty, so previous is a valid index.
    closeGroup();
    lastRows.append(previous);

    // The last account of each run of one type closes its group's card.
    for (int index : std::as_const(lastRows))
        list[index].isGroupLast = true;
    // The rows and assets hold copies made before the flags were known, so the flag is carried
    // over. addRow appended to both in one order, hence a advances on account rows alone.
    for (int i = 0, a = 0; i < items.size(); ++i) {
        if (rowIndexes.at(i) < 0)
            continue;
        const bool last = list.at(rowIndexes.at(i)).isGroupLast;
        items[i].asset->isGroupLast = last;
        assets[a++].isGroupLast = last;
    }
    // Loans enter the money set once, as a base currency amount, so getLeft must not add them
    // again. It runs even for 0, which puts the base code in the set after a non-empty fill.
    moneySet->record(UserApiConfigs::getBaseCurrency(), loanLeft);
}

void AssetStat::toggleGroupVisible(int index)
{
    if (index < 0 || index >= items.size() || !items.at(index).isGroup())
        return;
    AssetItem &header = items[index];
    header.visible = !header.visible;
    // The rows of a group run up to the next header or the end of the list.
    for (int i = index + 1; i < items.size() && !items.at(i).isGroup(); ++i)
        items[i].visible = header.visible;
    KV::saveUserBool(_visibleTypeKey(header.type), header.visible);
}

// The set is none until the first fill, which gives 0.
double AssetStat::getTotalMoney() const
{
    return moneySet ? moneySet->getMoneyInBase(currencyMap) : 0.0;
}

double AssetStat::getTotalCredit() const
{
    return creditSet ? creditSet->getMoneyInBase(currencyMap) : 0.0;
}

double AssetStat::getLeft() const
{
    return getTotalMoney() + getTotalCredit() + debtLeft;
}

// Rounded through Decimal::add, unlike the plain sum in getLeft; loans are left out.
double AssetStat::getTotalDebt() const
{
    return Decimal::add(getTotalCredit(), debtLeft);
}

bool AssetStat::needConvertCurrency() const
{
    return CurrencyPrice::needConvert(currencyMap);
}

// Looks at the codes in the currency map, not at those of the accounts: a map with just the base
// currency gives false.
bool AssetStat::hasMultipleCurrency() const
{
    if (!currencyMap)
        return false;
    const QString base = UserApiConfigs::getBaseCurrency();
    for (const QString &code : currencyMap->keys()) {
        if (code != base)
            return true;
    }
    return false;
}
