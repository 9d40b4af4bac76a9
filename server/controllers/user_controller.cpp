// user/*: changes of the user's profile and of the settings the user keeps on the server.

#include "base/json_in.h"
#include "controllers/controllers.h"
#include "controllers/static_urls.h"
#include "controllers/users.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

// Fields missing from "v" keep their stored value. The name is checked before its statement runs,
// so a bad name throws with neither field written.
ApiReply UserController::update(ApiCall &call)
{
    const JsonIn changes = call.requireObject(QStringLiteral("v"));
    if (changes.has(QStringLiteral("name")))
        call.db().exec(QStringLiteral("UPDATE users SET name=? WHERE id=?"),
                       {Users::checkedName(changes.text(QStringLiteral("name"), QString())), call.userId()});
    // The avatar is saved without host and port; Users::toJson adds the current address when the
    // user is read.
    if (changes.has(QStringLiteral("avatar")))
        call.db().exec(QStringLiteral("UPDATE users SET avatar=? WHERE id=?"),
                       {StaticUrls::ourPathOrText(changes.text(QStringLiteral("avatar"), QString())), call.userId()});
    return ApiReply::ok();
}

ApiReply UserController::updateConfig(ApiCall &call)
{
    const JsonIn changes = call.requireObject(QStringLiteral("v"));
    static const QRegularExpression keyForm(QStringLiteral("^[A-Za-z0-9_]{1,40}$"));
    if (changes.object().size() > 50)
        throw ApiError::badInput(QStringLiteral("设置项过多"));
    for (auto it = changes.object().constBegin(); it != changes.object().constEnd(); ++it) {
        if (!keyForm.match(it.key()).hasMatch() || it.value().isObject() || it.value().isArray())
            throw ApiError::badInput(QStringLiteral("设置项 %1 无效").arg(it.key().left(40)));
        // The value keeps its JSON kind: a number stays a number for the client's reader.
        const QByteArray text = QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact);
        // Cuts off the two array brackets, which are there because a JSON document needs an array
        // or object outside: 5 becomes [5] and is stored as 5, while a string keeps its quotes.
        // Users::configs puts the brackets back to read it.
        const QString value = QString::fromUtf8(text.mid(1, text.size() - 2));
        // The limit counts the JSON text, so quotes and escapes use part of the 2000.
        if (value.size() > 2000)
            throw ApiError::badInput(QStringLiteral("设置项 %1 无效").arg(it.key()));
        // Settings not named in the request stay as they are.
        call.db().exec(QStringLiteral("INSERT INTO user_configs (userid, key, value) VALUES (?, ?, ?) "
                                      "ON CONFLICT (userid, key) DO UPDATE SET value=excluded.value"),
                       {call.userId(), it.key(), value});
    }
    return ApiReply::ok();
}
