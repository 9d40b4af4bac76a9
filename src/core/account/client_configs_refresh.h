#pragma once

#include <QString>

#include <QCoroTask>

// Keys of the client configuration refresh: the device's configuration version
// last received and whether this installation has been announced to the server.
namespace ClientConfigKeys {
inline const QString clientConfigVersion = QStringLiteral("client_config_version");
inline const QString appHasInstalled = QStringLiteral("app_has_installed");
} // namespace ClientConfigKeys

// Fetches what the server keeps for this device and for the logged-in user,
// with the user's profile, at most every 4 hours per user, and stores it: the
// device configuration (ApiConfigs, and its version), the profile
// (AccountManager::updateInfo with notify) and the user's configuration
// (UserApiConfigs). The first call that gets a reply announces a new
// installation. Never fails to its caller; problems are only logged.
QCoro::Task<void> refresh_client_configs(bool notify);
