#include "core/account/login_token_refresher.h"

#include "core/account/account_manager.h"
#include "core/network/api/account_api.h"

#include <QDebug>
#include <QPointer>

bool LoginTokenRefresher::hasToken() const
{
    return !AccountManager::instance().token().isEmpty();
}

bool LoginTokenRefresher::needRefresh() const
{
    // A session that is ending (the server refused it, or the user logged out) needs no token:
    // it is over once the keyring has let go of its entry, however long that takes.
    const AccountManager &account = AccountManager::instance();
    return account.isLogin() && !account.isLoggingOut() && !hasToken();
}

QCoro::Task<void> LoginTokenRefresher::startRefreshToken()
{
    if (refreshing)
        co_return;
    failed = false;
    refreshing = true;

    QPointer guard(this);
    const QString uid = AccountManager::instance().userId();
    const APIResult result = co_await AccountAPI::refreshToken(uid);
    if (!guard)
        co_return;

    bool succeeded = false;
    if (result.isSuccess()) {
        const auto *token = result.dataAs<std::optional<QString>>();
        AccountManager &account = AccountManager::instance();
        // The token belongs to the user it was asked for: a logout (or another login) while
        // the request ran leaves it unused.
        if (!token || !*token || (*token)->isEmpty()) {
            qWarning() << "=========token renewal: the reply holds no token";
        } else if (account.userId() != uid || uid.isEmpty()) {
            qWarning() << "=========token renewal: the session changed while the request ran";
        } else {
            succeeded = co_await account.refreshToken(**token);
            if (!guard)
                co_return;
        }
    }
    refreshing = false;
    failed = !succeeded;
    if (view)
        view->onRefreshFinished();
}
