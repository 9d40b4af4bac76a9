#pragma once

#include "core/bean/asset.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The pages that the account list, the hidden accounts and the account actions open and that
// belong to other parts of the program: the detail pages, the account form for an edit, the
// debt form, the debt and loan overview and the installment list. Their owners register them;
// until then each opens an empty page that keeps what it was opened with.
namespace AssetRoutes {
using AssetPage = std::function<QWidget *(const Asset &asset)>;
// The account's page for types 1, 3 and 4.
void setCommonAssetDetailPage(AssetPage factory);
QWidget *commonAssetDetailPage(const Asset &asset);
// A credit card's page.
void setCreditAssetDetailPage(AssetPage factory);
QWidget *creditAssetDetailPage(const Asset &asset);
// The account form editing an account of type 1 to 4.
void setEditAssetPage(AssetPage factory);
QWidget *editAssetPage(const Asset &asset);
// The debt form editing a debt or loan.
void setSubmitLoanPage(AssetPage factory);
QWidget *submitLoanPage(const Asset &asset);
// The debts (sub-type 51) or loans (52) of a status.
using DebtLoanHomePage = std::function<QWidget *(int stype, int status)>;
void setDebtLoanHomePage(DebtLoanHomePage factory);
QWidget *debtLoanHomePage(int stype, int status);
// The installments and repeat tasks, on a tab (0: installments).
using RepeatTaskTabPage = std::function<QWidget *(int initialTab)>;
void setRepeatTaskTabPage(RepeatTaskTabPage factory);
QWidget *repeatTaskTabPage(int initialTab);

// Back to the empty pages (tests).
void resetForTests();
} // namespace AssetRoutes

// The page a route opens while its owner has registered none: an app bar titled with the
// page's name, nothing else; it keeps the account or the numbers it was opened with.
class AssetEntryPage : public QWidget
{
    Q_OBJECT
public:
    AssetEntryPage(const QString &pageName, std::optional<Asset> asset, QList<int> values = {},
                   QWidget *parent = nullptr);

    QString pageName() const { return m_name; }
    const std::optional<Asset> &asset() const { return m_asset; }
    const QList<int> &values() const { return m_values; }

private:
    QString m_name;
    std::optional<Asset> m_asset;
    QList<int> m_values;
};
