/*
 * Decides whether a server certificate that the system rejects may be used because the user pinned
 * it. The handler installed by watch passes each failed check to judge, stores the verdict as a
 * property on the reply, and lets the request go on only when it is Pinned. After the reply has
 * ended, trustFailure turns that property into a text for the user. Pins are read through
 * ServerAddress by a key made from the address, so they hold per server.
 */
#include "core/network/server_trust.h"

#include "core/config/server_address.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace {
const char kVerdictProperty[] = "pennoraTrustVerdict";
const char kWatchedProperty[] = "pennoraTrustWatched";

// Errors that say only that no authority of the system vouches for the certificate (or that
// it names another host): the user's pin of that very certificate answers them.
bool pinAnswers(QSslError::SslError error)
{
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::HostNameMismatch:
        return true;
    // Other errors, such as an expired certificate, refuse the server even when the pin matches.
    default:
        return false;
    }
}
} // namespace

namespace ServerTrust {

// Upper-case hexadecimal pairs joined by colons, so bytes 0a ff read "0A:FF"; SHA-256 gives 32
// pairs. judge compares this text exactly, so a stored pin must have the same form.
QString fingerprint(const QSslCertificate &certificate)
{
    const QByteArray hex = certificate.digest(QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        pairs << QString::fromLatin1(hex.mid(i, 2));
    return pairs.join(u':');
}

Verdict judge(const QUrl &address, const QSslCertificate &certificate, const QList<QSslError> &errors)
{
    const QString pinned = ServerAddress::pinnedFingerprint(ServerAddress::pinKey(address.toString()));
    const QString shown = certificate.isNull() ? QString() : fingerprint(certificate);
    // A differing pin is tested first, so it is reported as Changed whatever the errors are. A
    // null certificate has an empty fingerprint and also counts as changed once a pin exists.
    if (!pinned.isEmpty() && shown != pinned)
        return Verdict::Changed;
    for (const QSslError &error : errors) {
        if (!pinAnswers(error.error()))
            return Verdict::Refused;
    }
    // Reached when a pin could answer every error: Pinned if the user has one, otherwise Unpinned,
    // which the user may still confirm.
    return pinned.isEmpty() ? Verdict::Unpinned : Verdict::Pinned;
}

void watch(QNetworkAccessManager *manager)
{
    // The property marks a manager that is already connected, so repeated calls do not add a
    // second handler.
    if (!manager || manager->property(kWatchedProperty).toBool())
        return;
    manager->setProperty(kWatchedProperty, true);
    QObject::connect(manager, &QNetworkAccessManager::sslErrors, manager,
                     [](QNetworkReply *reply, const QList<QSslError> &errors) {
                         const QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
                         const Verdict verdict = judge(reply->url(), certificate, errors);
                         reply->setProperty(kVerdictProperty, int(verdict));
                         if (verdict == Verdict::Pinned) {
                             // This must happen while the signal is being handled; without it Qt
                             // ends the request with an SSL failure.
                             reply->ignoreSslErrors(errors);
                             return;
                         }
                         qWarning().noquote() << "=========server certificate refused for"
                                              << ServerAddress::pinKey(reply->url().toString()) << int(verdict)
                                              << (errors.isEmpty() ? QString() : errors.first().errorString());
                     });
}

QString trustFailure(const QNetworkReply *reply)
{
    const QVariant verdict = reply ? reply->property(kVerdictProperty) : QVariant();
    // No verdict means the handler never ran for this reply, so a failure has another cause and
    // the text stays empty.
    if (!verdict.isValid() || verdict.toInt() == int(Verdict::Pinned))
        return QString();
    // Unpinned and Refused share one text.
    return verdict.toInt() == int(Verdict::Changed) ? changedText() : untrustedText();
}

QString changedText()
{
    return QStringLiteral("服务器证书已变化，与您信任的证书不同，未发送任何内容。如服务器确已更换证书，请在登录页「服务器」中重新确认");
}

QString untrustedText()
{
    return QStringLiteral("服务器证书不受信任，未发送任何内容。请在登录页「服务器」中核对并信任它");
}

} // namespace ServerTrust
