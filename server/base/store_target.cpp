/*
 * Turns the text given for --database into a StoreTarget, prints a target back for logs, and reads
 * the database password from its own place. fromUrl checks in steps, from the scheme to the
 * options, and the first one that fails writes *error and returns none. It leaves the target's
 * password empty: StorePassword::read fetches that separately, and describe does not print it.
 */
#include "base/store_target.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <sys/stat.h>

namespace {
// The settings of a connection a URL may carry: their values are names, numbers and paths.
const QStringList kAllowedOptions{QStringLiteral("sslmode"), QStringLiteral("sslrootcert"),
                                  QStringLiteral("sslcert"), QStringLiteral("sslkey"),
                                  QStringLiteral("connect_timeout"), QStringLiteral("application_name")};
} // namespace

StoreTarget StoreTarget::sqlite(const QString &file)
{
    StoreTarget target;
    target.file = file;
    return target;
}

bool StoreTarget::isUrl(const QString &text)
{
    // Case matters, and only the scheme is looked at: the parts after it are judged in fromUrl.
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
}

// error must point to a string: it is written at each refusal without a null check, and left alone
// on success.
std::optional<StoreTarget> StoreTarget::fromUrl(const QString &text, QString *error)
{
    if (!isUrl(text)) {
        *error = QStringLiteral("--database takes a URL such as postgresql://pennora@localhost:5432/pennora");
        return std::nullopt;
    }
    // The part between "//" and the path: "user@host:port", or "user:password@host:port".
    const QString authority = text.section(QLatin1String("//"), 1).section(u'/', 0, 0).section(u'?', 0, 0);
    // -1 when the URL names no user; mid(at + 1) below then takes the whole authority.
    const qsizetype at = authority.lastIndexOf(u'@');
    // A socket folder comes percent-encoded in the host's place ("%2Frun%2Fpostgresql"), which
    // is no host name: it is read here and the URL is read with a stand-in.
    QString socketFolder;
    QString readable = text;
    const QString hostAndPort = authority.mid(at + 1);
    if (hostAndPort.startsWith(QLatin1String("%2F"), Qt::CaseInsensitive)) {
        const QString encoded = hostAndPort.section(u':', 0, 0);
        socketFolder = QUrl::fromPercentEncoding(encoded.toUtf8());
        const qsizetype hostAt = text.indexOf(QLatin1String("//")) + 2 + at + 1;
        readable = text.left(hostAt) + QStringLiteral("localhost") + text.mid(hostAt + encoded.size());
    }
    const QUrl url(readable, QUrl::StrictMode);
    if (!url.isValid()) {
        *error = QStringLiteral("--database is not a valid URL");
        return std::nullopt;
    }
    // The raw text is looked at too, because "user:@host" has a colon but an empty password, which
    // url.password() alone would let through.
    if (!url.password().isEmpty() || (at >= 0 && authority.left(at).contains(u':'))) {
        *error = QStringLiteral("--database must not hold a password: the command line is visible to every user "
                                "of the machine. Set PENNORA_DB_PASSWORD or use --database-password-file");
        return std::nullopt;
    }
    StoreTarget target;
    target.kind = Kind::PostgreSQL;
    target.user = url.userName(QUrl::FullyDecoded);
    // With a socket folder the URL's own host is just the "localhost" put in above, so the folder
    // has to win here.
    target.host = socketFolder.isEmpty() ? url.host(QUrl::FullyDecoded) : socketFolder;
    target.port = url.port(5432);
    // The path "/pennora" loses its slash; an empty path gives an empty name, refused below.
    target.dbname = url.path(QUrl::FullyDecoded).mid(1);
    if (target.user.isEmpty() || target.host.isEmpty() || target.dbname.isEmpty() || target.dbname.contains(u'/')) {
        *error = QStringLiteral("--database needs a user, a host and a database name: "
                                "postgresql://user@host:port/dbname");
        return std::nullopt;
    }
    if (target.port < 1 || target.port > 65535) {
        *error = QStringLiteral("--database: the port takes a number from 1 to 65535");
        return std::nullopt;
    }
    QStringList options;
    // Neither ";" nor "=" is allowed, as the settings are joined with ";" below and a value could
    // otherwise bring in a further one. An empty value is refused as well.
    const QRegularExpression plainValue(QStringLiteral("^[A-Za-z0-9_./-]+$"));
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (!kAllowedOptions.contains(key)) {
            *error = QStringLiteral("--database: the setting \"%1\" is not known (known: %2)")
                         .arg(key, kAllowedOptions.join(QLatin1String(", ")));
            return std::nullopt;
        }
        if (!plainValue.match(value).hasMatch()) {
            *error = QStringLiteral("--database: the setting \"%1\" takes a name, a number or a path").arg(key);
            return std::nullopt;
        }
        options << key + u'=' + value;
    }
    // "?sslmode=require&connect_timeout=5" becomes "sslmode=require;connect_timeout=5".
    target.connectOptions = options.join(u';');
    return target;
}

QString StoreTarget::describe() const
{
    if (kind == Kind::SQLite)
        return file;
    const auto enc = [](const QString &part) { return QString::fromUtf8(QUrl::toPercentEncoding(part)); };
    // An IPv6 address such as "::1" needs brackets to keep its colons apart from the port's. A
    // socket folder is percent-encoded instead, the form fromUrl reads back.
    const QString hostPart = host.contains(u':') && !host.startsWith(u'/') ? u'[' + host + u']' : enc(host);
    return QStringLiteral("postgresql://") + enc(user) + u'@' + hostPart + u':' + QString::number(port) + u'/' +
           enc(dbname);
}

std::optional<QString> StorePassword::read(const QString &file, QString *error)
{
    // An unset variable gives an empty string; none is kept for a file that was refused.
    if (file.isEmpty())
        return qEnvironmentVariable("PENNORA_DB_PASSWORD");
    struct stat info {};
    // stat follows links, so the kind and mode of the file behind a link count. The kind is
    // checked before the opening, which on a named pipe would wait for a writer.
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = QStringLiteral("the password file %1 cannot be read").arg(file);
        return std::nullopt;
    }
    // One bit for the group or others is enough to refuse: 0640 fails, 0600 and 0400 pass.
    if (info.st_mode & (S_IRWXG | S_IRWXO)) {
        *error = QStringLiteral("the password file %1 may be read by other users: make it private first "
                                "(chmod 600 %1)")
                     .arg(file);
        return std::nullopt;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the password file %1 cannot be read").arg(file);
        return std::nullopt;
    }
    QByteArray bytes = in.read(4096);
    // Every line break at the end goes, "\r\n" included, but spaces stay as part of the password.
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}
