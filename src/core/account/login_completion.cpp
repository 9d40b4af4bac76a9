#include "core/account/login_completion.h"

#include "core/account/account_manager.h"
#include "core/account/client_configs_refresh.h"
#include "core/book/book_list_presenter.h"
#include "core/book/book_manager.h"
#include "core/config/user_api_configs.h"
#include "core/category/category_presenter.h"
#include "core/kv/kv.h"
#include "core/network/api/category_api.h"

#include <QDebug>

QCoro::Task<bool> LoginCompletion::_onPreLogin(std::optional<User> user, QString token)
{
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
    if (data.contains(QStringLiteral("userconfigs")))
        UserApiConfigs::saveConfigs(data.value(QStringLiteral("userconfigs")).toObject());
    co_return;
}
