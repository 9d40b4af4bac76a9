#include "core/network/api/asset_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/asset_parsers.h"

namespace {
CommonRequest assetRequest(const QString &act)
{
    CommonRequest request;
    request.path(QStringLiteral("asset"), act);
    return request;
}
} // namespace

QCoro::Task<APIResult> AssetAPI::list(const QString &uid, int status)
{
    return assetRequest(QStringLiteral("list"))
        .userId(uid)
        .param(QStringLiteral("status"), status)
        .dataParser(std::make_shared<AssetListParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::listLoan(const QString &uid, int type, int status)
{
    return assetRequest(QStringLiteral("listloan"))
        .userId(uid)
        .type(type)
        .param(QStringLiteral("status"), status)
        .dataParser(std::make_shared<AssetListParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::typeList()
{
    return assetRequest(QStringLiteral("typelist")).dataParser(std::make_shared<AssetTypeWrapperListParser>()).post();
}

QCoro::Task<APIResult> AssetAPI::bankList()
{
    return assetRequest(QStringLiteral("banklist")).dataParser(std::make_shared<BankListParser>()).post();
}

QCoro::Task<APIResult> AssetAPI::submit(const QString &uid, const Asset &asset, const JsonMap &extra,
                                        const std::optional<AssetDiffParams> &adjustment)
{
    CommonRequest request = assetRequest(QStringLiteral("submit"));
    request.userId(uid).value(asset.toJson().toJsonText());
    if (!extra.isEmpty())
        request.param(QStringLiteral("extra"), extra.toJsonText());
    if (adjustment)
        request.param(QStringLiteral("diffparams"), adjustment->toJson().toJsonText());
    return request.dataParser(std::make_shared<SubmitAssetParser>()).post();
}

QCoro::Task<APIResult> AssetAPI::deleteById(const QString &uid, qint64 assetId)
{
    return assetRequest(QStringLiteral("delete"))
        .userId(uid)
        .dataId(assetId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::finish(const QString &uid, qint64 assetId)
{
    return assetRequest(QStringLiteral("finish"))
        .userId(uid)
        .dataId(assetId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::visible(const QString &uid, qint64 assetId)
{
    return assetRequest(QStringLiteral("visible"))
        .userId(uid)
        .dataId(assetId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> AssetAPI::reorder(const QString &uid, const QList<qint64> &ids)
{
    return assetRequest(QStringLiteral("reorder"))
        .userId(uid)
        .value(ApiParams::idArray(ids))
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}
