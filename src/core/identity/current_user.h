#pragma once

#include <QString>

#include <functional>
#include <optional>

// Who is logged in, as the layers below the session need to know it (user keys of the settings
// store, the owner of new records, the caller of a request). The session manager installs the
// providers; until then, and whenever nobody is logged in, the id and the token are empty.
namespace CurrentUser {
using Provider = std::function<QString()>;
void setProvider(Provider provider);
QString id();
inline bool isLogin()
{
    return !id().isEmpty();
}

// The logged-in user's registration time in seconds since the epoch, when known.
using RegistrationTimeProvider = std::function<std::optional<qint64>()>;
void setRegistrationTimeProvider(RegistrationTimeProvider provider);
std::optional<qint64> registrationTime();

// The session token the server issued to the logged-in user; empty when none is held.
using TokenProvider = std::function<QString()>;
void setTokenProvider(TokenProvider provider);
QString token();

// Ends the session on the device, for the request layer when the server reports the login
// invalid. The session manager installs how; without it there is no session to end.
using LogoutHandler = std::function<void()>;
void setLogoutHandler(LogoutHandler handler);
void logout();
} // namespace CurrentUser
