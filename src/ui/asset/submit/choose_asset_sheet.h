#pragma once

#include "core/bean/asset.h"
#include "ui/widget/abs_list_sheet.h"

#include <functional>
#include <optional>

// What a caller sets on the account chooser.
struct ChooseAssetOptions
{
    // -1 lists every type; any other value only the accounts of that type.
    int assetType = -1;
    // Offer the no-account row first.
    bool canChooseNull = false;
    // The account chosen so far (-1 none); kept with the sheet, not marked in its rows.
    qint64 choosedAssetId = -1;
    // Shown under the empty-list picture when no account is left (such as no credit card).
    QString emptyHint;
    // Empty: "选择扣款账户".
    QString title;
};

// The sheet in which the user picks one of their accounts for something else (the account of a
// bill, the sides of a transfer, a refund, a reimbursement, a debt, an installment plan, a
// repeat task, an export filter). It shows the stored accounts at once, then the server's when
// the 12-hour key "time_last_refresh_asset" has expired (or fewer than two rows are shown), and
// stores those. Hidden accounts, debts and accounts of type 6 are never listed; credit cards
// come first. Its title row adds a new account (the type sheet, then the account form).
//
// The sheet never closes itself: every tap hands the account, or none from the no-account row,
// to the callback, and the caller closes the sheet.
class ChooseAssetSheetWidget : public AbsListSheetState<std::optional<Asset>>
{
    Q_OBJECT
public:
    using ChooseCallback = std::function<void(const std::optional<Asset> &asset)>;

    explicit ChooseAssetSheetWidget(ChooseCallback onChoose, ChooseAssetOptions options = {},
                                    QWidget *parent = nullptr);

    const ChooseAssetOptions &options() const { return m_options; }

    // The rows shown for a list of accounts: an empty list gives one empty entry (the empty
    // state); otherwise the no-account row (an empty entry) when asked, then the accounts in
    // the account list's order without debts and type 6, narrowed to the asked type.
    static QList<std::optional<Asset>> filter(QList<Asset> assets, bool canChooseNull, int assetType);

protected:
    EventMap initEventBus() override;
    QList<ActionItem> buildActions() override;
    QCoro::Task<std::optional<QList<std::optional<Asset>>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<std::optional<Asset>>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<std::optional<Asset>> localRows) override;
    QWidget *buildItem(const std::optional<Asset> &row, int index) override;

private:
    QWidget *buildNoAssetRow();
    QWidget *buildEmptyState();

    ChooseCallback m_onChoose;
    ChooseAssetOptions m_options;
};
