#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Whether the certificate of an https server may be trusted: the system's authorities vouch
// for it, or it is the very certificate the user trusted for that address (its SHA-256
// fingerprint pinned on the server sheet). A pinned address that shows another certificate is
// refused, whatever else vouches for it not being enough to ignore its errors.
namespace ServerTrust {

enum class Verdict {
    Pinned,   // the errors are only those of a self-signed or unknown certificate, and it is the pinned one
    Unpinned, // such a certificate, never trusted for this address: the user may trust it on the sheet
    Changed,  // the address has a pinned certificate and this is another one
    Refused,  // errors no pin overrides (expired, revoked, not yet valid, …)
};

// "AB:CD:…": the SHA-256 of the certificate's DER form, in upper-case hex pairs.
QString fingerprint(const QSslCertificate &certificate);

// What the errors of the server's certificate at the address come to.
Verdict judge(const QUrl &address, const QSslCertificate &certificate, const QList<QSslError> &errors);

// Lets the manager's replies go on past the errors of a pinned certificate; any other reply with
// certificate errors fails, and trustFailure() tells why.
void watch(QNetworkAccessManager *manager);

// For a reply that failed on its server's certificate: the message for the user; empty when the
// certificate was not the reason.
QString trustFailure(const QNetworkReply *reply);

// The messages.
QString changedText();
QString untrustedText();

} // namespace ServerTrust
