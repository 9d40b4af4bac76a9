#pragma once

#include "base/api_call.h"
#include "base/api_reply.h"

class ServerContext;

// The handlers of every controller, one namespace and one source file per controller. A handler
// reads its parameters through ApiCall (whose readers refuse bad input), changes and reads rows
// through the call's database, and returns the reply's data. Throwing ApiError refuses the call
// and rolls back everything it changed; a returned error reply keeps what the handler stored
// (a failed code try). Register each handler in the table of routes.cpp.

namespace ClientController {
ApiReply init(ApiCall &call); // client/init
} // namespace ClientController

namespace CommonController {
ApiReply uploadToken(ApiCall &call); // common/uploadtoken
} // namespace CommonController

namespace AccountController {
ApiReply login(ApiCall &call);           // account/login
ApiReply registerAccount(ApiCall &call); // account/register
ApiReply getVerifyCode(ApiCall &call);   // account/getverifycode
ApiReply setPassword(ApiCall &call);     // account/setpwd
ApiReply bindAccount(ApiCall &call);     // account/bindaccount
ApiReply refreshToken(ApiCall &call);    // account/refreshtoken
ApiReply logout(ApiCall &call);          // account/logout
ApiReply loginRecords(ApiCall &call);    // account/loginrecords2
ApiReply removeLogin(ApiCall &call);     // account/removelogin
ApiReply unbind(ApiCall &call);          // account/unbind
ApiReply cancelAccount(ApiCall &call);   // account/cancelaccount
// WeChat, QQ, Weibo and Apple authorisations cannot be checked here: refused.
ApiReply bindWeChat(ApiCall &call);          // account/bindwx
ApiReply cancelThirdAccount(ApiCall &call);  // account/cancelthirdaccount
ApiReply cancelAppleAccount(ApiCall &call);  // account/cancelappleaccount
} // namespace AccountController

namespace UserController {
ApiReply update(ApiCall &call);       // user/update
ApiReply updateConfig(ApiCall &call); // user/updateconfig
} // namespace UserController

namespace BookController {
ApiReply list(ApiCall &call);       // book/list
ApiReply typeList(ApiCall &call);   // book/typeList
ApiReply coverList(ApiCall &call);  // settings/headimages
ApiReply submit(ApiCall &call);     // book/submit
ApiReply copy(ApiCall &call);       // book/copy
ApiReply visible(ApiCall &call);    // book/visible
ApiReply remove(ApiCall &call);     // book/delete
ApiReply members(ApiCall &call);    // book/members
ApiReply quit(ApiCall &call);       // book/quit
ApiReply inviteCode(ApiCall &call); // book/invitecode
ApiReply infoByCode(ApiCall &call); // book/infobycode
ApiReply addByCode(ApiCall &call);  // book/addbycode
} // namespace BookController

namespace DataController {
ApiReply clearBook(ApiCall &call); // data/clearbook
} // namespace DataController

namespace CategoryController {
ApiReply list(ApiCall &call);            // category/listv2
ApiReply iconList(ApiCall &call);        // category/iconlist
ApiReply submit(ApiCall &call);          // category/submitv2
ApiReply submitMultiple(ApiCall &call);  // category/submitmultiple
ApiReply moveSubCategory(ApiCall &call); // category/movesubcate
ApiReply changeLevel(ApiCall &call);     // category/changelevel
ApiReply reorder(ApiCall &call);         // category/reorder2
ApiReply deleteCheck(ApiCall &call);     // category/deletecheckv2
ApiReply remove(ApiCall &call);          // category/deletev2
} // namespace CategoryController

namespace CurrencyController {
ApiReply list(ApiCall &call); // currency/listv2
} // namespace CurrencyController

namespace BudgetController {
ApiReply list(ApiCall &call);   // budget/list
ApiReply submit(ApiCall &call); // budget/submitv2
} // namespace BudgetController

namespace BillController {
ApiReply list(ApiCall &call);             // bill/list
ApiReply syncAll(ApiCall &call);          // bill/syncall
ApiReply listByFee(ApiCall &call);        // bill/listbyfee
ApiReply listByType(ApiCall &call);       // bill/listbytype
ApiReply listByCate(ApiCall &call);       // bill/listbycate
ApiReply listByParentCate(ApiCall &call); // bill/listbyparentcate
ApiReply listByDay(ApiCall &call);        // bill/listbydayv2
ApiReply listByMember(ApiCall &call);     // bill/listbymember
ApiReply listByAsset(ApiCall &call);      // bill/listbyasset
ApiReply listByPack(ApiCall &call);       // bill/listbypack
ApiReply listBaoXiao(ApiCall &call);      // bill/listbaox3
ApiReply baoxiao(ApiCall &call);          // bill/baoxiaov3
ApiReply unBaoxiao(ApiCall &call);        // bill/unbaoxiao
ApiReply search(ApiCall &call);           // bill/listbysearchv2
ApiReply refund(ApiCall &call);           // bill/refund2
} // namespace BillController

namespace AssetController {
ApiReply list(ApiCall &call);     // asset/list
ApiReply listLoan(ApiCall &call); // asset/listloan
ApiReply typeList(ApiCall &call); // asset/typelist
ApiReply bankList(ApiCall &call); // asset/banklist
ApiReply submit(ApiCall &call);   // asset/submit
ApiReply remove(ApiCall &call);   // asset/delete
ApiReply finish(ApiCall &call);   // asset/finish
ApiReply visible(ApiCall &call);  // asset/visible
ApiReply reorder(ApiCall &call);  // asset/reorder
} // namespace AssetController

namespace UserCardController {
ApiReply list(ApiCall &call);    // usercard/mycards
ApiReply submit(ApiCall &call);  // usercard/submit
ApiReply remove(ApiCall &call);  // usercard/delete
ApiReply reorder(ApiCall &call); // usercard/reorder
} // namespace UserCardController

namespace RepeatTaskController {
ApiReply list(ApiCall &call);   // repeat_task/list
ApiReply submit(ApiCall &call); // repeat_task/submit
ApiReply toggle(ApiCall &call); // repeat_task/toggle
ApiReply remove(ApiCall &call); // repeat_task/delete
} // namespace RepeatTaskController

namespace InstallmentController {
ApiReply list(ApiCall &call);   // installment/list
ApiReply submit(ApiCall &call); // installment/submit
ApiReply remove(ApiCall &call); // installment/delete
} // namespace InstallmentController

namespace StatController {
ApiReply full(ApiCall &call); // stat/full2
} // namespace StatController

namespace ExportController {
ApiReply fetchList(ApiCall &call); // export/fetchlist
} // namespace ExportController

namespace ImportController {
ApiReply platforms(ApiCall &call);     // import/platforms
ApiReply submitFile(ApiCall &call);    // import/submitfile
ApiReply confirmResult(ApiCall &call); // import/confirmresult
ApiReply packs(ApiCall &call);         // import/packs
ApiReply deletePack(ApiCall &call);    // import/deletepack
// Whether a file of this user is being read by this server now.
bool fileUnderWay(const ServerContext &context, const QString &userId);
} // namespace ImportController
