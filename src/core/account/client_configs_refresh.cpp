#include "core/account/client_configs_refresh.h"

#include "core/account/account_manager.h"
#include "core/account/settings_switches.h"
#include "core/bean/user.h"
#include "core/config/api_configs.h"
#include "core/config/user_api_configs.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/network/api/client_api.h"

#include <QDebug>

#include <cmath>

namespace {
// The integral version of the device configuration; none when it is missing or
// not a number.
std::optional<qint64> configVersion(const QJsonObject &configs)
{
    const QJsonValue value = configs.value(QStringLiteral("version"));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    constexpr double kLargestExact = 9007199254740992.0; // 2^53
    if (!std::isfinite(number) || std::fabs(number) > kLargestExact)
        return std::nullopt;
    return qint64(number);
}

// Stores what a successful reply carries for the user it was asked for. False when the
// reply is malformed, which ends the refresh there.
bool applyReply(const QJsonObject &data, const QString &askedFor, bool notify)
{
    if (data.contains(QStringLiteral("configs"))) {
        const QJsonObject configs = data.value(QStringLiteral("configs")).toObject();
        const std::optional<qint64> version = configVersion(configs);
        if (!version) {
            qWarning() << "=========refresh_client_configs error: the configuration "
                          "has no numeric version";
            return false;
        }
        KV::saveSysInt(ClientConfigKeys::clientConfigVersion, *version);
        ApiConfigs::saveConfigs(configs);
    }
    // The user's part belongs to the user it was asked for: after a logout or
    // another login while the request ran, it would land in another user's
    // settings.
    if (AccountManager::instance().userId() != askedFor) {
        qWarning() << "=========refresh_client_configs: the session changed while "
                      "the request ran";
        return true;
    }
    if (data.contains(QStringLiteral("userinfo"))) {
        const QJsonValue userinfo = data.value(QStringLiteral("userinfo"));
        std::optional<User> user = userinfo.isObject() ? User::fromJson(userinfo.toObject()) : std::nullopt;
        if (user)
            AccountManager::instance().updateInfo(std::move(user), notify);
    }
    if (data.contains(QStringLiteral("userconfigs")))
        UserApiConfigs::saveConfigs(
            SettingsSwitches::withUnsent(askedFor, data.value(QStringLiteral("userconfigs")).toObject()));
    recordExpire(ThrottleKeys::refreshClientConfigs);
    return true;
}
} // namespace

QCoro::Task<void> refresh_client_configs(bool notify)
{
    if (!isExpired(ThrottleKeys::refreshClientConfigs, ThrottleIntervals::refreshClientConfigs)) {
        qDebug().noquote() << "=========无需更新 config";
        co_return;
    }
    const bool installed = KV::getSysBool(ClientConfigKeys::appHasInstalled);
    const qint64 version = KV::getSysInt(ClientConfigKeys::clientConfigVersion).value_or(-1);
    const QString uid = AccountManager::instance().userId();
    // Switches the server did not take are sent first, so the reply holds them.
    if (!uid.isEmpty())
        co_await SettingsSwitches::resendUnsent(uid);

    const APIResult result = co_await ClientAPI::init(uid, version, !installed);

    // No reply at all, or a malformed one, ends the refresh: the installation is announced
    // again next time.
    if (result.ec == APIResult::kDeviceFailure)
        co_return;
    if (result.isSuccess() && !applyReply(result.json.value_or(QJsonObject()), uid, notify))
        co_return;
    // The server has heard of this installation.
    if (!installed)
        KV::saveSysBool(ClientConfigKeys::appHasInstalled, true);
}
