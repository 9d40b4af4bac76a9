/*
 * Holds the fixed table that ties a request's "controller/action" to its handler, to who may call
 * it and to what it does to the store. A lookup hands back a pointer to the matching row, and the
 * caller takes the access rule, the effect and the handler from there; nothing here calls a
 * handler or checks a session. Rows without a fourth value get Effect::Writes from Route's
 * default, so a new action runs as a writer until it is marked Reads. The table is constant after
 * start-up, so worker threads can search it at the same time without a lock.
 */
#include "routes.h"

#include "controllers/controllers.h"

#include <algorithm>

namespace {
// One row per action: "controller/action", who may call it, its handler, and whether it only
// reads (the lists; their handlers do nothing outside the store before they write).
const QList<Route> kRoutes = {
    {"client/init", Access::Optional, &ClientController::init, Effect::Reads},
    {"common/uploadtoken", Access::User, &CommonController::uploadToken},

    {"account/login", Access::Public, &AccountController::login},
    {"account/register", Access::Public, &AccountController::registerAccount},
    {"account/getverifycode", Access::Public, &AccountController::getVerifyCode},
    {"account/setpwd", Access::Public, &AccountController::setPassword},
    {"account/bindaccount", Access::User, &AccountController::bindAccount},
    {"account/refreshtoken", Access::Public, &AccountController::refreshToken},
    {"account/logout", Access::User, &AccountController::logout},
    {"account/loginrecords2", Access::User, &AccountController::loginRecords, Effect::Reads},
    {"account/removelogin", Access::User, &AccountController::removeLogin},
    {"account/unbind", Access::User, &AccountController::unbind},
    {"account/cancelaccount", Access::User, &AccountController::cancelAccount},
    {"account/bindwx", Access::User, &AccountController::bindWeChat},
    {"account/cancelthirdaccount", Access::User, &AccountController::cancelThirdAccount},
    {"account/cancelappleaccount", Access::User, &AccountController::cancelAppleAccount},

    {"user/update", Access::User, &UserController::update},
    {"user/updateconfig", Access::User, &UserController::updateConfig},

    {"book/list", Access::User, &BookController::list, Effect::Reads},
    {"book/typeList", Access::Optional, &BookController::typeList, Effect::Reads},
    {"settings/headimages", Access::Optional, &BookController::coverList, Effect::Reads},
    {"book/submit", Access::User, &BookController::submit},
    {"book/copy", Access::User, &BookController::copy},
    {"book/visible", Access::User, &BookController::visible},
    {"book/delete", Access::User, &BookController::remove},
    {"book/members", Access::User, &BookController::members, Effect::Reads},
    {"book/quit", Access::User, &BookController::quit},
    {"book/invitecode", Access::User, &BookController::inviteCode},
    {"book/infobycode", Access::User, &BookController::infoByCode},
    {"book/addbycode", Access::User, &BookController::addByCode},
    {"data/clearbook", Access::User, &DataController::clearBook},

    {"category/listv2", Access::Optional, &CategoryController::list, Effect::Reads},
    {"category/iconlist", Access::Optional, &CategoryController::iconList, Effect::Reads},
    {"category/submitv2", Access::User, &CategoryController::submit},
    {"category/submitmultiple", Access::User, &CategoryController::submitMultiple},
    {"category/movesubcate", Access::User, &CategoryController::moveSubCategory},
    {"category/changelevel", Access::User, &CategoryController::changeLevel},
    {"category/reorder2", Access::User, &CategoryController::reorder},
    {"category/deletecheckv2", Access::User, &CategoryController::deleteCheck, Effect::Reads},
    {"category/deletev2", Access::User, &CategoryController::remove},

    {"currency/listv2", Access::Optional, &CurrencyController::list, Effect::Reads},

    {"budget/list", Access::User, &BudgetController::list, Effect::Reads},
    {"budget/submitv2", Access::User, &BudgetController::submit},

    {"bill/list", Access::User, &BillController::list, Effect::Reads},
    {"bill/syncall", Access::User, &BillController::syncAll},
    {"bill/listbyfee", Access::User, &BillController::listByFee, Effect::Reads},
    {"bill/listbytype", Access::User, &BillController::listByType, Effect::Reads},
    {"bill/listbycate", Access::User, &BillController::listByCate, Effect::Reads},
    {"bill/listbyparentcate", Access::User, &BillController::listByParentCate, Effect::Reads},
    {"bill/listbydayv2", Access::User, &BillController::listByDay, Effect::Reads},
    {"bill/listbymember", Access::User, &BillController::listByMember, Effect::Reads},
    {"bill/listbyasset", Access::User, &BillController::listByAsset, Effect::Reads},
    {"bill/listbypack", Access::User, &BillController::listByPack, Effect::Reads},
    {"bill/listbaox3", Access::User, &BillController::listBaoXiao, Effect::Reads},
    {"bill/baoxiaov3", Access::User, &BillController::baoxiao},
    {"bill/unbaoxiao", Access::User, &BillController::unBaoxiao},
    {"bill/listbysearchv2", Access::User, &BillController::search, Effect::Reads},
    {"bill/refund2", Access::User, &BillController::refund},

    {"export/fetchlist", Access::User, &ExportController::fetchList, Effect::Reads},
    {"import/platforms", Access::User, &ImportController::platforms, Effect::Reads},
    {"import/submitfile", Access::User, &ImportController::submitFile},
    {"import/confirmresult", Access::User, &ImportController::confirmResult},
    {"import/packs", Access::User, &ImportController::packs, Effect::Reads},
    {"import/deletepack", Access::User, &ImportController::deletePack},

    {"asset/list", Access::User, &AssetController::list, Effect::Reads},
    {"asset/listloan", Access::User, &AssetController::listLoan, Effect::Reads},
    {"asset/typelist", Access::Optional, &AssetController::typeList, Effect::Reads},
    {"asset/banklist", Access::Optional, &AssetController::bankList, Effect::Reads},
    {"asset/submit", Access::User, &AssetController::submit},
    {"asset/delete", Access::User, &AssetController::remove},
    {"asset/finish", Access::User, &AssetController::finish},
    {"asset/visible", Access::User, &AssetController::visible},
    {"asset/reorder", Access::User, &AssetController::reorder},

    {"repeat_task/list", Access::User, &RepeatTaskController::list, Effect::Reads},
    {"repeat_task/submit", Access::User, &RepeatTaskController::submit},
    {"repeat_task/toggle", Access::User, &RepeatTaskController::toggle},
    {"repeat_task/delete", Access::User, &RepeatTaskController::remove},
    {"installment/list", Access::User, &InstallmentController::list, Effect::Reads},
    {"installment/submit", Access::User, &InstallmentController::submit},
    {"installment/delete", Access::User, &InstallmentController::remove},

    {"stat/full2", Access::User, &StatController::full, Effect::Reads},
    {"usercard/mycards", Access::User, &UserCardController::list, Effect::Reads},
    {"usercard/submit", Access::User, &UserCardController::submit},
    {"usercard/delete", Access::User, &UserCardController::remove},
    {"usercard/reorder", Access::User, &UserCardController::reorder},
};
} // namespace

// Finds the row whose path equals the given one in full, or returns nullptr, which the caller must
// check before using the row. The path has no leading slash, unlike Request::path: "bill/list" is
// found, "/bill/list" and the empty path are not. The pointer leads into the table itself, so it
// stays valid until the program's statics are destroyed and must not be deleted.
const Route *Routes::find(const QString &path)
{
    // Goes through the rows in table order, so if a path were listed twice the first row would win
    // and the second would never be reached. The comparison is exact and case-sensitive:
    // "book/typeList" matches its row, "book/typelist" doesn't. As whole strings are compared,
    // "bill/list" can't match "bill/listbyfee". QLatin1String wraps the row's characters without
    // building a QString for each row, and it needs the paths in the table to stay within Latin-1.
    const auto it = std::find_if(kRoutes.cbegin(), kRoutes.cend(),
                                 [&](const Route &route) { return path == QLatin1String(route.path); });
    // The end iterator points at no row, so it must be turned into nullptr before anything is
    // dereferenced. Otherwise &*it gives the address of the row in the list, not of a copy.
    return it == kRoutes.cend() ? nullptr : &*it;
}

// Gives the same list that find searches, in table order, for callers that need to go through the
// rows. It is a constant reference, so no row is copied and none can be changed through it. The
// list is filled during static initialization, whose order between source files isn't fixed;
// neither function may therefore be called from the initializer of a static object in another
// file.
const QList<Route> &Routes::all()
{
    return kRoutes;
}
