/*
 * Builds the form requests of the "asset" controller and posts them. A call starts from
 * ApiParams::request with the shared controller name and its action, adds its parameters, names
 * the parser for the reply and returns the task of post. Nothing is kept between calls, so a
 * caller must apply the outcome to its own records. Records and id lists travel as JSON text in
 * the value field, while a single account is named through dataId.
 */
#include "core/network/api/asset_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/asset_parsers.h"

namespace {
const QString kCtrl = QStringLiteral("asset");
} // namespace

QCoro::Task<APIResult> AssetAPI::list(const QString &uid, int status)
{
    return ApiParams::request(kCtrl, QStringLiteral("list"))
        .userId(uid)
        .param(QStringLiteral("status"), status)
        .dataParser(std::make_shared<AssetListParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::listLoan(const QString &uid, int type, int status)
{
    return ApiParams::request(kCtrl, QStringLiteral("listloan"))
        .userId(uid)
        .type(type)
        .param(QStringLiteral("status"), status)
        .dataParser(std::make_shared<AssetListParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::typeList()
{
    return ApiParams::request(kCtrl, QStringLiteral("typelist"))
        .dataParser(std::make_shared<AssetTypeWrapperListParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::bankList()
{
    return ApiParams::request(kCtrl, QStringLiteral("banklist")).dataParser(std::make_shared<BankListParser>()).post();
}

QCoro::Task<APIResult> AssetAPI::submit(const QString &uid, const Asset &asset, const JsonMap &extra,
                                        const std::optional<AssetDiffParams> &adjustment)
{
    CommonRequest request = ApiParams::request(kCtrl, QStringLiteral("submit"));
    request.userId(uid).value(asset.toJson().toJsonText());
    // An empty map leaves the parameter out instead of sending an empty object, so a plain account
    // with the default arguments goes with its user id and value alone.
    if (!extra.isEmpty())
        request.param(QStringLiteral("extra"), extra.toJsonText());
    if (adjustment)
        request.param(QStringLiteral("diffparams"), adjustment->toJson().toJsonText());
    return request.dataParser(std::make_shared<SubmitAssetParser>()).post();
}

QCoro::Task<APIResult> AssetAPI::deleteById(const QString &uid, qint64 assetId)
{
    // The reply goes through EmptyParser here and in finish, visible and reorder, so the result
    // holds no updated account to copy back.
    return ApiParams::request(kCtrl, QStringLiteral("delete"))
        .userId(uid)
        .dataId(assetId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::finish(const QString &uid, qint64 assetId)
{
    return ApiParams::request(kCtrl, QStringLiteral("finish"))
        .userId(uid)
        .dataId(assetId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::visible(const QString &uid, qint64 assetId)
{
    // Only the account is named, not the state wanted, so a caller cannot ask for shown or hidden
    // outright.
    return ApiParams::request(kCtrl, QStringLiteral("visible"))
        .userId(uid)
        .dataId(assetId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::reorder(const QString &uid, const QList<qint64> &ids)
{
    // The position in the array is the new order: ids 7 and 3 go as [7,3], which puts 7 first.
    return ApiParams::request(kCtrl, QStringLiteral("reorder"))
        .userId(uid)
        .value(ApiParams::idArray(ids))
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}
