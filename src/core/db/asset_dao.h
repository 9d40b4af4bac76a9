#pragma once

#include "core/bean/asset.h"
#include "core/db/base_dao.h"

// Accounts, including credit cards, debts and loans (table user_asset). A credit card read
// here carries its installment plans.
class AssetDao : public BaseDao<Asset>
{
public:
    static constexpr int TYPE_CREDIT = 2;
    static constexpr int TYPE_DEBT_LOAN = 5;
    static constexpr int STYPE_DEBT = 51;
    static constexpr int STYPE_LOAN = 52;

    QString getTableName() const override { return QStringLiteral("user_asset"); }

    // The user's normal accounts (status 0) ordered by type; without all, debts and loans are
    // left out.
    QList<Asset> listAllAssets(const QString &userId, bool all, DbError *error = nullptr) const;
    // The user's accounts of a status (hidden ones: 2) ordered by type, credit cards with
    // their installments.
    QList<Asset> listAssetsByStatus(const QString &userId, int status, DbError *error = nullptr) const;
    // The accounts the order page puts in order: the user's of the type and status (and of
    // the sub-type unless it is below 0), by sort, the newest first among equals.
    QList<Asset> listForSort(const QString &userId, int type, int stype, int status, DbError *error = nullptr) const;
    std::optional<Asset> findById(const QVariant &key, DbError *error = nullptr) const override;
    // The user's open or finished debts (or loans), by sort, the newest first among equals.
    QList<Asset> listDebtLoan(const QString &userId, bool isDebt, bool finished, DbError *error = nullptr) const;
    // The user's accounts of a sub-type, of every status, unordered.
    QList<Asset> listBySType(const QString &userId, int stype, DbError *error = nullptr) const;
    // Stores each account's position in the list (0 for the first) as its sort.
    bool reOrder(QList<Asset> assets, DbError *error = nullptr) const;
    // Replaces the user's stored accounts of one status by the server's list, and stores the
    // installment plans they carry, in one transaction. A credit card keeps the last payment
    // time stored on the device.
    bool savePreviewList(const QString &userId, QList<Asset> assets, int status, DbError *error = nullptr) const;
    // The same replacement for the rows the account chooser lists: the user's shown accounts
    // (status 0) other than debts and loans.
    bool saveChooseList(const QString &userId, QList<Asset> assets, DbError *error = nullptr) const;
    // The same replacement for one debt overview: the user's debts of the sub-type and status.
    bool saveDebtLoanList(const QString &userId, int stype, int status, QList<Asset> assets,
                          DbError *error = nullptr) const;

    // Stores one account the server returned (insert or replace). A credit card keeps the
    // last payment time stored on the device unless the incoming one is later.
    bool saveFromServer(Asset asset, DbError *error = nullptr) const;
    // A stored positive last payment time wins over the incoming one.
    void beforeUpdate(const QJsonObject &storedRow, JsonMap &values) const override;
    bool hasBeforeUpdate() const override { return true; }

private:
    bool attachInstallments(QList<Asset> &assets, DbError *error) const;
    // Deletes the rows matching the condition and saves the list with its installment plans,
    // in one transaction; a credit card keeps its stored last payment time.
    bool replaceList(const QStringList &wheres, const QVariantList &whereArgs, QList<Asset> assets,
                     DbError *error) const;
};
