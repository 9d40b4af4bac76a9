// client/init: the configuration handed to the device at start and after a login.

#include "controllers/controllers.h"
#include "controllers/objects.h"
#include "controllers/users.h"

namespace {
// The version of the device-wide configuration; a device stores it and sends it back as "v".
constexpr int kConfigVersion = 1;
} // namespace

ApiReply ClientController::init(ApiCall &call)
{
    call.optInt(QStringLiteral("v")); // the device's configuration version: checked, all versions get the same
    // Uploaded book covers are served by this server's object store.
    QJsonObject data{{QStringLiteral("configs"),
                      QJsonObject{{QStringLiteral("version"), kConfigVersion},
                                  {QStringLiteral("pub_image_host"), Objects::publicHost(call.context())}}}};
    if (call.hasUser()) {
        if (const std::optional<QJsonObject> user = Users::find(call.db(), call.userId()))
            data.insert(QStringLiteral("userinfo"), Users::toJson(call, *user));
        data.insert(QStringLiteral("userconfigs"), Users::configs(call.db(), call.userId()));
    }
    return ApiReply::ok(data);
}
