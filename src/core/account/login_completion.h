#pragma once

#include "core/bean/user.h"

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// What every way of logging in ends with: the session takes the user and the token, the
// device fetches the user's first data, and the session is stored.
class LoginCompletion
{
public:
    static inline const QString kLoginAccountKey = QStringLiteral("login_account");
    static inline const QString kLoginPlatformKey = QStringLiteral("login_platform");

    // Takes the session over: refused without a user or a token; otherwise the requests of the
    // first data already carry the new user and token, and only when that data was loaded is
    // the session stored and "account.change" sent. A login that fails leaves nothing of its
    // session behind. Completes with whether the user is in.
    static QCoro::Task<bool> _onPreLogin(std::optional<User> user, QString token);

    // Remembers how the user logged in: the account typed for a password login (none for the
    // other ways, which removes the remembered one), the login kind, and the user's server
    // settings when the login reply holds "userconfigs".
    static QCoro::Task<void> _onLoginSuccess(int kind, QJsonObject data, QString account = QString());

private:
    // The new user's categories of the current book, client configuration and shown books.
    static QCoro::Task<bool> _loadInitData();
};
