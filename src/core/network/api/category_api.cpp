/*
 * Builds the requests that read and change categories. A category is named by the data id and its
 * parent by a separate parameter, and ids of 0 or below stand for none in the calls where they are
 * optional. The methods share no state; deleteCheck and deleteById are separate requests, and
 * nothing here makes one follow the other.
 */
#include "core/network/api/category_api.h"

#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/category_parsers.h"

namespace {
// One key for the four calls that send a parent, so they cannot drift apart.
const QString kParentId = QStringLiteral("parentid");

const QString kCtrl = QStringLiteral("category");
} // namespace

QCoro::Task<APIResult> CategoryAPI::list(const QString &uid, qint64 bookId, int type)
{
    // Only -1 drops the type. Spending is 0 and must still be sent, so a test for values above 0
    // would be wrong here.
    return ApiParams::request(kCtrl, QStringLiteral("listv2"))
        .userId(uid)
        .bookId(bookId)
        .type(type == -1 ? std::nullopt : std::optional<int>(type))
        .dataParser(std::make_shared<CateListParser>())
        .post();
}

QCoro::Task<APIResult> CategoryAPI::iconList()
{
    return ApiParams::request(kCtrl, QStringLiteral("iconlist"))
        .dataParser(std::make_shared<CateIconListParser>())
        .post();
}

QCoro::Task<APIResult> CategoryAPI::submit(const QString &uid, std::optional<qint64> bookId, qint64 parentId,
                                           qint64 categoryId, const QString &name, const QString &icon, int type)
{
    // One action both creates and edits. A categoryId of 0 with a parentId of 12 asks for a new
    // category under 12; a categoryId of 30 edits category 30.
    return ApiParams::request(kCtrl, QStringLiteral("submitv2"))
        .userId(uid)
        .value(name)
        .type(type)
        .param(QStringLiteral("icon"), icon)
        .bookId(bookId)
        .dataId(ApiParams::positive(categoryId))
        .param(kParentId, ApiParams::positive(parentId))
        .dataParser(std::make_shared<CategoryParser>())
        .post();
}

QCoro::Task<APIResult> CategoryAPI::submitMultiple(const QString &uid, std::optional<qint64> bookId, qint64 parentId,
                                                   const QList<CategoryIcon> &icons, int type)
{
    // The icons go as one array in the value, where submit sends a single name; type and parent
    // apply to the whole batch.
    return ApiParams::request(kCtrl, QStringLiteral("submitmultiple"))
        .userId(uid)
        .value(ApiParams::recordArray(icons))
        .type(type)
        .bookId(bookId)
        .param(kParentId, ApiParams::positive(parentId))
        .dataParser(std::make_shared<CateListParser>())
        .post();
}

QCoro::Task<APIResult> CategoryAPI::moveSubCategory(const QString &uid, qint64 categoryId, qint64 parentId)
{
    // The parent is sent unfiltered, since a move under a parent needs one. Use changeLevel to
    // reach the first level.
    return ApiParams::request(kCtrl, QStringLiteral("movesubcate"))
        .userId(uid)
        .dataId(categoryId)
        .param(kParentId, parentId)
        .dataParser(std::make_shared<CategoryParser>())
        .post();
}

QCoro::Task<APIResult> CategoryAPI::changeLevel(const QString &uid, qint64 categoryId, qint64 parentId)
{
    // A parentId of 0 counts as no parent and asks for the first level.
    return ApiParams::request(kCtrl, QStringLiteral("changelevel"))
        .userId(uid)
        .dataId(categoryId)
        .param(kParentId, ApiParams::positive(parentId))
        .dataParser(std::make_shared<CategoryParser>())
        .post();
}

QCoro::Task<APIResult> CategoryAPI::reorder(const QString &uid, const QList<qint64> &ids)
{
    return ApiParams::request(kCtrl, QStringLiteral("reorder2"))
        .userId(uid)
        .value(ApiParams::idArray(ids))
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> CategoryAPI::deleteCheck(const QString &uid, qint64 categoryId)
{
    return ApiParams::request(kCtrl, QStringLiteral("deletecheckv2"))
        .userId(uid)
        .dataId(categoryId)
        .dataParser(std::make_shared<DeleteCategoryCheckResultParser>())
        .post();
}

QCoro::Task<APIResult> CategoryAPI::deleteById(const QString &uid, qint64 categoryId, qint64 replacementId)
{
    // With a replacementId of 0, no replacement is named in the request.
    return ApiParams::request(kCtrl, QStringLiteral("deletev2"))
        .userId(uid)
        .dataId(categoryId)
        .param(QStringLiteral("newcateid"), ApiParams::positive(replacementId))
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}
