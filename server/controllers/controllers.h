#pragma once

#include "base/api_call.h"
#include "base/api_reply.h"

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
ApiReply refreshToken(ApiCall &call);    // account/refreshtoken
ApiReply logout(ApiCall &call);          // account/logout
ApiReply loginRecords(ApiCall &call);    // account/loginrecords2
ApiReply removeLogin(ApiCall &call);     // account/removelogin
} // namespace AccountController

namespace UserController {
ApiReply update(ApiCall &call);       // user/update
ApiReply updateConfig(ApiCall &call); // user/updateconfig
} // namespace UserController
