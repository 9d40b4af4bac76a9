/*
 * Turns the server's listening options into checked values: the address to bind, the TLS
 * configuration, the URL handed to clients and the host names the server goes by. The functions
 * keep no state. Those that can fail return an empty optional or false and write the reason
 * through the error pointer, which must not be null. check() judges the options as a whole, while
 * publicUrl() and hostNames() only derive values from them and report no error, so a bad public
 * address has to be caught by check() first.
 */
#include "http/listen_setup.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>
#include <QUrl>

namespace ListenSetup {

namespace {
// The address as it stands in a URL's host: IPv6 in brackets.
QString urlHost(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return u'[' + address.toString() + u']';
    return address.toString();
}

bool isEveryAddress(const QHostAddress &address)
{
    return address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6;
}

bool usesTls(const ServerOptions &options)
{
    // The certificate alone decides: a configuration nobody filled in has a null one.
    return !options.tls.localCertificate().isNull();
}
} // namespace

std::optional<Address> parseAddress(const QString &text, QString *error)
{
    const QString trimmed = text.trimmed();
    QString host;
    QString port;
    if (trimmed.startsWith(u'[')) {
        // In "[::1]:8443" the "]:" is at 4, so the host is the 3 characters from 1, "::1", and the
        // port is what follows from 6, "8443".
        const qsizetype end = trimmed.indexOf(QStringLiteral("]:"));
        if (end < 0) {
            *error = QStringLiteral("%1: an IPv6 address is written [address]:port").arg(text);
            return std::nullopt;
        }
        host = trimmed.mid(1, end - 1);
        port = trimmed.mid(end + 2);
    } else {
        const qsizetype colon = trimmed.lastIndexOf(u':');
        // Refuses text without a colon (-1), with nothing before it (0), and with more than one.
        // The last is an IPv6 address without brackets, such as "::1:8443", where the port cannot
        // be told from the address.
        if (colon <= 0 || trimmed.indexOf(u':') != colon) {
            *error = QStringLiteral("%1: give an address and a port, such as 0.0.0.0:8443").arg(text);
            return std::nullopt;
        }
        host = trimmed.left(colon);
        port = trimmed.mid(colon + 1);
    }
    Address address;
    if (!address.host.setAddress(host)) {
        *error = QStringLiteral("%1: %2 is not an IP address of this machine's form (names are not looked up)")
                     .arg(text, host);
        return std::nullopt;
    }
    // Every IPv6 address is every address of both kinds (one dual-stack socket): "[::]" is the
    // form an operator writes for all of a machine's addresses.
    if (address.host == QHostAddress(QHostAddress::AnyIPv6))
        address.host = QHostAddress(QHostAddress::Any);
    bool ok = false;
    const uint number = port.toUInt(&ok);
    // The range is checked before the cast to 16 bits, where 65536 would turn into 0. Port 0
    // itself passes; binding to it lets the system choose a free port.
    if (!ok || number > 65535) {
        *error = QStringLiteral("%1: the port is a number from 0 to 65535").arg(text);
        return std::nullopt;
    }
    address.port = quint16(number);
    return address;
}

QString certificateFingerprint(const QSslConfiguration &tls)
{
    const QSslCertificate certificate = tls.localCertificate();
    if (certificate.isNull())
        return QString();
    const QByteArray hex = certificate.digest(QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    // Two hex digits make one byte, so the 32 bytes of SHA-256 give 32 pairs joined by 31 colons,
    // 95 characters in all.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        pairs << QString::fromLatin1(hex.mid(i, 2));
    return pairs.join(u':');
}

std::optional<QSslConfiguration> loadTls(const QString &certFile, const QString &keyFile, QString *error)
{
    // Asked before the files are read, so that a system without a TLS library gets this reason and
    // not one about its certificate.
    if (!QSslSocket::supportsSsl()) {
        *error = QStringLiteral("TLS is not available: Qt found no TLS library on this system");
        return std::nullopt;
    }
    QFile certIn(certFile);
    if (!certIn.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the certificate %1 cannot be read: %2").arg(certFile, certIn.errorString());
        return std::nullopt;
    }
    // Reads every certificate in the file, in file order. The server's own must come first, with
    // the intermediate ones after it: the first is the one presented as the server's and the one
    // certificateFingerprint() reports.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certIn.readAll(), QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull()) {
        *error = QStringLiteral("%1 holds no PEM certificate").arg(certFile);
        return std::nullopt;
    }
    QFile keyIn(keyFile);
    if (!keyIn.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the key %1 cannot be read: %2").arg(keyFile, keyIn.errorString());
        return std::nullopt;
    }
    const QByteArray keyBytes = keyIn.readAll();
    QSslKey key;
    // QSslKey has to be told the algorithm and is null when the key does not fit it, so each is
    // tried in turn. No passphrase is given, so an encrypted key stays null for all three and ends
    // in the error below.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(keyBytes, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        *error = QStringLiteral("%1 holds no unencrypted PEM private key (RSA, EC or DSA)").arg(keyFile);
        return std::nullopt;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients prove themselves by their session
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // Forward-secret suites with authenticated encryption only: over TLS 1.2 an ECDHE key
    // exchange with AES-GCM or ChaCha20-Poly1305 (no CBC with its SHA-1 or SHA-2 MAC, no static
    // RSA key exchange, whose recorded traffic the key opens later); TLS 1.3's suites are all such.
    QList<QSslCipher> ciphers;
    for (const QSslCipher &cipher : QSslConfiguration::supportedCiphers()) {
        const QString name = cipher.name();
        // Both spellings are needed: TLS 1.2 suites are named with hyphens, as in
        // ECDHE-RSA-AES128-GCM-SHA256, and TLS 1.3 ones with underscores, as in
        // TLS_AES_128_GCM_SHA256.
        const bool aead = name.contains(QLatin1String("-GCM-")) || name.contains(QLatin1String("_GCM_")) ||
                          name.contains(QLatin1String("CHACHA20-POLY1305")) ||
                          name.contains(QLatin1String("CHACHA20_POLY1305"));
        // The prefix sorts out suites that have the right cipher but another key exchange:
        // AES128-GCM-SHA256 uses static RSA and is left out here.
        if (aead && (name.startsWith(QLatin1String("ECDHE-")) || name.startsWith(QLatin1String("TLS_"))))
            ciphers << cipher;
    }
    if (ciphers.isEmpty()) {
        *error = QStringLiteral("the TLS library of this system offers no ECDHE suite with AES-GCM or "
                                "ChaCha20-Poly1305");
        return std::nullopt;
    }
    tls.setCiphers(ciphers);
    return tls;
}

std::optional<QString> normalizePublicUrl(const QString &text, QString *error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
        *error = QStringLiteral("%1: the public address is an http:// or https:// address with a host").arg(text);
        return std::nullopt;
    }
    // hasQuery() and hasFragment() are true even for an empty part, so an address ending in a bare
    // "?" or "#" is refused too.
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
        *error = QStringLiteral("%1: the public address has no user, query or fragment").arg(text);
        return std::nullopt;
    }
    QUrl normal = url;
    QString path = url.path();
    // With the slash at the end, relative links resolve below the path: from "/app/" the link "x"
    // leads to "/app/x", from "/app" it would lead to "/x".
    if (!path.endsWith(u'/'))
        path += u'/';
    normal.setPath(path);
    return normal.toString(QUrl::FullyEncoded);
}

bool check(const ServerOptions &options, QString *error)
{
    const bool tls = usesTls(options);
    const QHostAddress &address = options.listenAddress;
    if (!address.isLoopback() && !tls && !options.behindProxy) {
        *error = QStringLiteral("listening on %1 needs TLS (--tls-cert and --tls-key), or --behind-proxy for a "
                                "reverse proxy that ends TLS: passwords and sessions never cross a network in "
                                "the clear")
                     .arg(address.toString());
        return false;
    }
    if (isEveryAddress(address) && options.publicUrl.isEmpty()) {
        *error = QStringLiteral("listening on every address (%1) needs --public-url, the address clients reach "
                                "the server at")
                     .arg(address.toString());
        return false;
    }
    if (!options.publicUrl.isEmpty()) {
        QString urlError;
        const std::optional<QString> url = normalizePublicUrl(options.publicUrl, &urlError);
        if (!url) {
            *error = urlError;
            return false;
        }
        // Clients send passwords to the public address: it is https unless it is this machine.
        const QUrl parsed(*url);
        const QHostAddress host(parsed.host());
        const bool local = parsed.host() == u"localhost" || (!host.isNull() && host.isLoopback());
        if (parsed.scheme() != u"https" && !local) {
            *error = QStringLiteral("%1: a public address other than this machine is https").arg(options.publicUrl);
            return false;
        }
    }
    return true;
}

QString publicUrl(const ServerOptions &options, quint16 port)
{
    if (!options.publicUrl.isEmpty()) {
        QString ignored;
        // Falls back to the text as written when it cannot be normalized, which does not happen
        // for options that check() has accepted.
        return normalizePublicUrl(options.publicUrl, &ignored).value_or(options.publicUrl);
    }
    return QStringLiteral("%1://%2:%3/")
        .arg(usesTls(options) ? QStringLiteral("https") : QStringLiteral("http"), urlHost(options.listenAddress))
        .arg(port);
}

QString hostName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // Parsing and printing gives each address one spelling: "0:0:0:0:0:0:0:1" becomes "::1", so
    // names can be compared as plain strings.
    if (const QHostAddress address(trimmed); !address.isNull())
        return address.toString();
    // An internationalized name reaches the server in its "xn--" form, whatever the address
    // the operator wrote.
    const QByteArray ace = QUrl::toAce(trimmed);
    // toAce() gives nothing for a name that is not valid, so the result is then empty, and
    // hostNames() leaves it out.
    return QString::fromLatin1(ace).toLower();
}

QStringList hostNames(const ServerOptions &options)
{
    QStringList names;
    const auto add = [&names](const QString &written) {
        const QString name = hostName(written);
        // Compared after hostName(), so "Example.com" and "example.com" make one entry, at the
        // place of the first.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    };
    for (const QString &name : options.hostNames)
        add(name);
    if (!isEveryAddress(options.listenAddress))
        add(options.listenAddress.toString());
    if (!options.publicUrl.isEmpty()) {
        // The address as it is handed out (trimmed), its host as clients send it.
        QString ignored;
        if (const std::optional<QString> url = normalizePublicUrl(options.publicUrl, &ignored))
            add(QUrl(*url).host(QUrl::EncodeUnicode));
    }
    return names;
}

QHostAddress clientOf(const QHostAddress &peer, const QByteArray &forwardedFor, bool behindProxy)
{
    // The header counts only when the connection comes from this machine, where the proxy runs; a
    // peer elsewhere could write any address into it.
    if (!behindProxy || !peer.isLoopback() || forwardedFor.trimmed().isEmpty())
        return peer;
    // A proxy appends the address it saw at the end, so of "a, b" only "b" comes from the nearest
    // proxy; what stands before it may have come with the client's request.
    const QByteArray last = forwardedFor.split(',').last().trimmed();
    QHostAddress client;
    // An entry that is no IP address, such as "unknown", leaves the proxy's own address as the
    // client.
    if (!client.setAddress(QString::fromLatin1(last)))
        return peer;
    return client;
}

} // namespace ListenSetup
