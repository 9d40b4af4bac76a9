#pragma once

#include "local_server_process.h"

#include "core/account/account_manager.h"
#include "core/network/api/account_api.h"
#include "core/network/parser/account_parsers.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

// A user registered on the local server through the client's own calls.
struct E2eUser
{
    User user;
    QString token;
    QString id() const { return user.id.value_or(QString()); }
};

namespace E2e {
// Registers the account with the code the server printed on its console; an empty user when that failed.
inline E2eUser registerUser(const LocalServerProcess &server, const QString &account,
                            const QString &password = QStringLiteral("secret1"))
{
    const APIResult code = QCoro::waitFor(AccountAPI::getVerifyCode(account, AccountAPI::CODE_REGISTER));
    RegisterProfile profile;
    profile.name = account.section(u'@', 0, 0);
    profile.password = password;
    profile.account = account;
    profile.code = server.codeFor(account);
    const APIResult reply = QCoro::waitFor(AccountAPI::registerAccount(profile));
    const LoginData *data = reply.dataAs<LoginData>();
    if (code.ec != 200 || reply.ec != 200 || !data || !data->user || !data->token) {
        qWarning().noquote() << "registration of" << account << "failed:" << code.ec << reply.ec << server.log();
        return {};
    }
    return {*data->user, *data->token};
}

// Makes the user the session of the client (in memory, as a login does before storing it).
// A GET of the address as a plain client sends it: with the session token ("utoken") when one is
// given, as the program's picture downloads send it to their server. The status (0 without an
// answer) and the body.
struct HttpAnswer
{
    int status = 0;
    QByteArray body;
};
inline HttpAnswer httpGet(const QString &address, const QString &token = QString())
{
    QNetworkAccessManager manager;
    auto task = [&]() -> QCoro::Task<HttpAnswer> {
        QNetworkRequest request{QUrl(address)};
        if (!token.isEmpty())
            request.setRawHeader("utoken", token.toUtf8());
        QNetworkReply *reply = manager.get(request);
        co_await reply;
        reply->deleteLater();
        co_return HttpAnswer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    };
    return QCoro::waitFor(task());
}

inline bool actAs(const E2eUser &user)
{
    return AccountManager::instance().onPreLogin(user.user, user.token);
}
} // namespace E2e
