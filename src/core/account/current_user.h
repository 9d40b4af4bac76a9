#pragma once

#include <QString>

#include <functional>

// Who is logged in, as the rest of core needs to know it (user keys of the settings store,
// the owner of new records). The session manager installs the provider; until then, and
// whenever nobody is logged in, the id is empty.
namespace CurrentUser {
using Provider = std::function<QString()>;
void setProvider(Provider provider);
QString id();
inline bool isLogin()
{
    return !id().isEmpty();
}
} // namespace CurrentUser
