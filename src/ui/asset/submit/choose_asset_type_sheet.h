#pragma once

#include "core/bean/asset_type.h"
#include "core/bean/bank.h"
#include "ui/widget/abs_list_sheet.h"

#include <functional>
#include <optional>

// The catalogue of account types that the server hands out, under its headings: the stored
// catalogue first, the server's when its 12-hour key has expired or nothing is stored. A type
// of a bank account (sub-types 12 and 21) goes on to the bank sheet. The sheet does not close
// itself: the caller gets the type (with the chosen bank, or none) and closes it.
class ChooseAssetTypeSheetWidget : public AbsListSheetState<AssetTypeWrapper>
{
    Q_OBJECT
public:
    using ChooseCallback = std::function<void(const AssetType &type, const std::optional<Bank> &bank)>;

    ChooseAssetTypeSheetWidget(const QString &title, ChooseCallback onChoose, QWidget *parent = nullptr);

    // The row that opens the installment plan form.
    QWidget *installmentRow() const { return m_installmentRow; }

    // The pages this sheet and the account chooser open, registered by the pages that own
    // them; without a registration the choice only closes the sheet.
    // The account form for a new account of a type (and bank).
    using SubmitAssetPage = std::function<QWidget *(const AssetType &type, const std::optional<Bank> &bank)>;
    static void setSubmitAssetPage(SubmitAssetPage factory);
    static const SubmitAssetPage &submitAssetPage();
    // The installment plan form.
    static void setInstallmentSubmitPage(std::function<QWidget *()> factory);

protected:
    QWidget *buildHeader() override;
    QCoro::Task<std::optional<QList<AssetTypeWrapper>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<AssetTypeWrapper>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<AssetTypeWrapper> localRows) override;
    QWidget *buildItem(const AssetTypeWrapper &row, int index) override;

private:
    void onTypeTapped(const AssetType &type);

    ChooseCallback m_onChoose;
    QWidget *m_installmentRow = nullptr;
};

// The way to a new account, shared by the account chooser, the account list and the home page:
// the type sheet (a centred dialog on desktop computers); a type of funds, credit card,
// prepaid card or investment (1 to 4) then opens the account form for it. Any choice closes
// the type sheet.
void showAddAssetSheet(const QWidget *context);
