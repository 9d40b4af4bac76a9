/*
 * Runs a password login as one chain of awaited steps: the request, _onPreLogin with the reply's
 * user and token, then _onLoginSuccess with the reply's JSON. The first step that fails ends the
 * chain with its reason as text.
 */
#include "app/scripted_login.h"

#include "core/account/account_manager.h"
#include "core/account/login_completion.h"
#include "core/network/api/account_api.h"
#include "core/network/parser/account_parsers.h"
#include "ui/account/login_rules.h"

#include <QJsonObject>

QCoro::Task<QString> scriptedLogin(QString account, QString password)
{
    if (AccountManager::instance().isLogin())
        co_return QStringLiteral("a user is logged in already");
    const APIResult result = co_await AccountAPI::login(account, password);
    password.fill(QLatin1Char(' '));
    password.clear();
    // Tested before isSuccess, so that a request that got no answer is not reported as a refusal
    // by the server.
    if (result.ec == APIResult::kDeviceFailure)
        co_return QStringLiteral("the server could not be reached");
    const LoginData *data = result.dataAs<LoginData>();
    // A successful code without login data is a failure too, since the next step reads data.
    if (!result.isSuccess() || !data)
        co_return QStringLiteral("the server refused the login (code %1)").arg(result.ec);
    const bool in = co_await LoginCompletion::_onPreLogin(data->user, data->token.value_or(QString()));
    if (!in)
        co_return QStringLiteral("the user's first data could not be loaded");
    co_await LoginCompletion::_onLoginSuccess(LoginRules::passwordLoginKind(account),
                                              result.json.value_or(QJsonObject()), account);
    co_return QString();
}
