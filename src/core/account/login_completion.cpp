#include "core/account/login_completion.h"

#include "core/account/account_manager.h"
#include "core/account/client_configs_refresh.h"
#include "core/account/settings_switches.h"
#include "core/book/book_list_presenter.h"
#include "core/book/book_manager.h"
#include "core/config/user_api_configs.h"
#include "core/category/category_presenter.h"
#include "core/kv/kv.h"
#include "core/network/api/category_api.h"

#include <QDebug>
#include <QHash>

namespace {
// The user's unsent switches when the login began: the login reply's "userconfigs" is older
// than a resend during the login, so these win over it too.
QHash<QString, QJsonObject> &unsentAtLogin()
{
    static QHash<QString, QJsonObject> snapshots;
    return snapshots;
}
} // namespace

QCoro::Task<bool> LoginCompletion::_onPreLogin(std::optional<User> user, QString token)
{
    if (user && user->id && !user->id->isEmpty())
        unsentAtLogin().insert(*user->id, SettingsSwitches::unsentSwitches(*user->id));
    co_return co_await AccountManager::instance().takeOverLogin(std::move(user), std::move(token),
                                                                &LoginCompletion::_loadInitData);
}

QCoro::Task<bool> LoginCompletion::_loadInitData()
{
    const QString uid = AccountManager::instance().userId();
    const qint64 bookId = BookManager::instance().currentBookId();
    const APIResult categories = co_await CategoryAPI::list(uid, bookId, -1);
    if (!categories.isSuccess()) {
        qWarning() << "=========login: the categories could not be loaded";
        co_return false;
    }
    // Stored as a category refresh stores them: the children under their parents, in the form
    // the category lists read.
    if (const auto *list = categories.dataAs<QList<Category>>())
        ManagePresenter::storeServerLists(bookId, -1, ManagePresenter::splitByType(*list));

    co_await refresh_client_configs(false);

    BookListPresenterImpl books;
    co_await books.loadFromAPI(1);
    co_return true;
}

QCoro::Task<void> LoginCompletion::_onLoginSuccess(int kind, QJsonObject data, QString account)
{
    if (account.isEmpty())
        KV::removeSys(kLoginAccountKey);
    else
        KV::saveSysString(kLoginAccountKey, account);
    KV::saveSysInt(kLoginPlatformKey, kind);
    const QString uid = AccountManager::instance().userId();
    QJsonObject before = unsentAtLogin().take(uid);
    if (!data.contains(QStringLiteral("userconfigs")))
        co_return;
    const QJsonObject unsent = SettingsSwitches::unsentSwitches(uid);
    for (auto it = unsent.constBegin(); it != unsent.constEnd(); ++it)
        before.insert(it.key(), it.value());
    // Switches the server did not take go first, and keep the user's values over the reply's.
    co_await SettingsSwitches::resendUnsent(uid);
    QJsonObject configs = data.value(QStringLiteral("userconfigs")).toObject();
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        configs.insert(it.key(), it.value());
    UserApiConfigs::saveConfigs(SettingsSwitches::withUnsent(uid, configs));
}
