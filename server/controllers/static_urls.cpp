#include "controllers/static_urls.h"

#include "base/api_call.h"

#include <QRegularExpression>

QString StaticUrls::iconPath(const QString &name)
{
    return QStringLiteral("static/icons/") + name + QStringLiteral(".svg");
}

QString StaticUrls::coverPath(const QString &name)
{
    return QStringLiteral("static/covers/") + name + QStringLiteral(".svg");
}

QString StaticUrls::expand(ApiCall &call, const QString &stored)
{
    if (stored.startsWith(QStringLiteral("static/")))
        return call.context().baseUrl() + stored;
    return stored;
}

QString StaticUrls::toStored(const QString &address, const QString &what)
{
    const QString trimmed = address.trimmed();
    static const QRegularExpression ours(QStringLiteral(
        "^http://(?:127\\.0\\.0\\.1|localhost):[0-9]{1,5}/(static/(?:icons|covers)/[a-z0-9_]{1,60}\\.svg)$"));
    const QRegularExpressionMatch match = ours.match(trimmed);
    if (match.hasMatch())
        return match.captured(1);
    if (trimmed.isEmpty() || trimmed == u"-" || trimmed == u"--")
        return trimmed;
    if (trimmed.size() <= 500 &&
        (trimmed.startsWith(QStringLiteral("https://")) || trimmed.startsWith(QStringLiteral("http://"))))
        return trimmed;
    throw ApiError::badInput(QStringLiteral("%1地址无效").arg(what));
}
