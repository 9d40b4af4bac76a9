#pragma once

#include <QString>

#include <functional>
#include <optional>

// Who is logged in, as the rest of core needs to know it (user keys of the settings store,
// the owner of new records). The session manager installs the providers; until then, and
// whenever nobody is logged in, the id is empty.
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
} // namespace CurrentUser
