/*
 * Builds the stored paths of the server's pictures, swaps stored paths and full addresses, and
 * finds the resource file behind a requested path. toStored and ourPathOrText cut the server's own
 * host and port off through matchOurs before a value is saved; expand puts the current base
 * address back when it is read. resourceFor serves the other end, when a client fetches such an
 * address.
 */
#include "controllers/static_urls.h"

#include "base/api_call.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// The drawn faces (data/avatars/avatar_01.svg …) that take turns over the built-in avatar numbers.
constexpr int kDrawnAvatars = 12;

// Capture 1 is the path without host and port. Any port of one to five digits matches, so an
// address handed out while the server ran on another port still counts as ours.
QRegularExpressionMatch matchOurs(const QString &address)
{
    static const QRegularExpression ours(QStringLiteral(
        "^http://(?:127\\.0\\.0\\.1|localhost):[0-9]{1,5}/"
        "(static/(?:(?:icons|covers|category|flags)/[a-z0-9_]{1,60}\\.svg|avatar/randv1_[0-9]{1,4}\\.png))$"));
    return ours.match(address);
}
} // namespace

QString StaticUrls::iconPath(const QString &name)
{
    return QStringLiteral("static/icons/") + name + QStringLiteral(".svg");
}

QString StaticUrls::categoryIconPath(const QString &name)
{
    return QStringLiteral("static/category/") + name + QStringLiteral(".svg");
}

QString StaticUrls::coverPath(const QString &name)
{
    return QStringLiteral("static/covers/") + name + QStringLiteral(".svg");
}

QString StaticUrls::avatarPath(int n)
{
    return QStringLiteral("static/avatar/randv1_") + QString::number(n) + QStringLiteral(".png");
}

QString StaticUrls::flagPath(const QString &currencyCode)
{
    // The drawn files have lower-case names: "CNY" is looked up as cny.svg.
    const QString name = currencyCode.toLower();
    if (!QFile::exists(QStringLiteral(":/server/flags/") + name + QStringLiteral(".svg")))
        return QString();
    return QStringLiteral("static/flags/") + name + QStringLiteral(".svg");
}

QString StaticUrls::expand(ApiCall &call, const QString &stored)
{
    // A stored path has no leading slash, so baseUrl() has to end with one.
    if (stored.startsWith(QStringLiteral("static/")))
        return call.context().baseUrl() + stored;
    return stored;
}

QString StaticUrls::toStored(const QString &address, const QString &what)
{
    const QString trimmed = address.trimmed();
    const QRegularExpressionMatch match = matchOurs(trimmed);
    if (match.hasMatch())
        return match.captured(1);
    if (trimmed.isEmpty() || trimmed == u"-" || trimmed == u"--")
        return trimmed;
    // A bare "static/..." path has no scheme, so it ends in the error below; clients must send the
    // full address.
    if (trimmed.size() <= 500 &&
        (trimmed.startsWith(QStringLiteral("https://")) || trimmed.startsWith(QStringLiteral("http://"))))
        return trimmed;
    throw ApiError::badInput(QStringLiteral("%1地址无效").arg(what));
}

QString StaticUrls::ourPathOrText(const QString &text)
{
    // Nothing is refused here: longer text is cut to 500 characters. One of our addresses is far
    // shorter, so the cut cannot damage it.
    const QString trimmed = text.trimmed().left(500);
    const QRegularExpressionMatch match = matchOurs(trimmed);
    return match.hasMatch() ? match.captured(1) : trimmed;
}

QString StaticUrls::resourceFor(const QString &requestPath)
{
    static const QRegularExpression named(
        QStringLiteral("^/static/(icons|covers|category|flags)/([a-z0-9_]{1,60})\\.svg$"));
    static const QRegularExpression avatar(QStringLiteral("^/static/avatar/randv1_([1-9][0-9]{0,3})\\.png$"));
    static const QRegularExpression resource(
        QStringLiteral("^/static/res/([a-z0-9_]{1,60})\\.(?:svg|png|jpg)(?:![a-z0-9_]{1,40})?$"));
    QString file;
    if (const QRegularExpressionMatch m = named.match(requestPath); m.hasMatch()) {
        file = QStringLiteral(":/server/") + m.captured(1) + u'/' + m.captured(2) + QStringLiteral(".svg");
    } else if (const QRegularExpressionMatch m = avatar.match(requestPath); m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n > kAvatarCount)
            return QString();
        // Numbers wrap round the 12 drawings, with two-digit file names: 12 gives avatar_12, 13
        // gives avatar_01, and 748 gives (747 % 12) + 1 = 4, avatar_04.
        file =
            QStringLiteral(":/server/avatars/avatar_%1.svg").arg((n - 1) % kDrawnAvatars + 1, 2, 10, QLatin1Char('0'));
    } else if (const QRegularExpressionMatch m = resource.match(requestPath); m.hasMatch()) {
        file = QStringLiteral(":/server/res/") + m.captured(1) + QStringLiteral(".svg");
    }
    return !file.isEmpty() && QFile::exists(file) ? file : QString();
}
