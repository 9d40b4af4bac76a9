#pragma once

#include "core/bean/asset.h"
#include "core/bean/asset_diff_params.h"
#include "core/bean/json_map.h"
#include "core/network/api_result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// Calls of the "asset" controller: the user's money accounts, debts and loans, and the
// catalogues of account types and banks. Changes go to the server first; callers store what
// it returns.
class AssetAPI
{
public:
    // asset/list of the accounts with the status; data QList<Asset>.
    static QCoro::Task<APIResult> list(const QString &uid, int status);
    // asset/listloan of one debt or loan kind; data QList<Asset>.
    static QCoro::Task<APIResult> listLoan(const QString &uid, int type, int status);
    // asset/typelist; data QList<AssetTypeWrapper>.
    static QCoro::Task<APIResult> typeList();
    // asset/banklist; data QList<Bank>.
    static QCoro::Task<APIResult> bankList();
    // asset/submit: the account, the loan form's extra map (sent only when it has entries)
    // and the balance adjustment (sent only when given); data SubmitAssetWrapper.
    static QCoro::Task<APIResult> submit(const QString &uid, const Asset &asset, const JsonMap &extra = {},
                                         const std::optional<AssetDiffParams> &adjustment = std::nullopt);
    // asset/delete.
    static QCoro::Task<APIResult> deleteById(const QString &uid, qint64 assetId);
    // asset/finish: closes a debt or loan.
    static QCoro::Task<APIResult> finish(const QString &uid, qint64 assetId);
    // asset/visible: switches the account between shown and hidden.
    static QCoro::Task<APIResult> visible(const QString &uid, qint64 assetId);
    // asset/reorder with the account ids in their new order.
    static QCoro::Task<APIResult> reorder(const QString &uid, const QList<qint64> &ids);
};
