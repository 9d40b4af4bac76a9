#include "routes.h"

#include "controllers/controllers.h"

#include <algorithm>

namespace {
// One row per action: "controller/action", who may call it, its handler.
const QList<Route> kRoutes = {
    {"client/init", Access::Optional, &ClientController::init},
    {"common/uploadtoken", Access::User, &CommonController::uploadToken},

    {"account/login", Access::Public, &AccountController::login},
    {"account/register", Access::Public, &AccountController::registerAccount},
    {"account/getverifycode", Access::Public, &AccountController::getVerifyCode},
    {"account/setpwd", Access::Public, &AccountController::setPassword},
    {"account/refreshtoken", Access::Public, &AccountController::refreshToken},
    {"account/logout", Access::User, &AccountController::logout},
    {"account/loginrecords2", Access::User, &AccountController::loginRecords},
    {"account/removelogin", Access::User, &AccountController::removeLogin},

    {"user/update", Access::User, &UserController::update},
    {"user/updateconfig", Access::User, &UserController::updateConfig},
};
} // namespace

const Route *Routes::find(const QString &path)
{
    const auto it = std::find_if(kRoutes.cbegin(), kRoutes.cend(),
                                 [&](const Route &route) { return path == QLatin1String(route.path); });
    return it == kRoutes.cend() ? nullptr : &*it;
}

const QList<Route> &Routes::all()
{
    return kRoutes;
}
