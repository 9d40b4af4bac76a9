#pragma once

#include "core/network/server_trust.h"

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <QCoroTask>

// A look at a server before anything is sent to it: for an https address, a TLS handshake
// that records its certificate, the errors the system's authorities find with it and what
// they come to with the user's pins. Nothing is sent over the connection; it ends after the
// handshake.
struct ServerProbe
{
    bool reached = false;         // the handshake ran (whatever it found)
    QString failure;              // why the server was not reached, for the user
    QSslCertificate certificate;  // the server's certificate
    QList<QSslError> errors;      // its errors; none: an authority of the system vouches for it
    ServerTrust::Verdict verdict = ServerTrust::Verdict::Refused; // with errors: what they come to

    // Whether the calls may go there now: vouched for, or the pinned certificate.
    bool trusted() const { return reached && (errors.isEmpty() || verdict == ServerTrust::Verdict::Pinned); }
    // Whether the user may trust its certificate by its fingerprint.
    bool mayBePinned() const
    {
        return reached && !errors.isEmpty() &&
               (verdict == ServerTrust::Verdict::Unpinned || verdict == ServerTrust::Verdict::Changed);
    }

    // Looks at the https server of the address within timeoutMs.
    static QCoro::Task<ServerProbe> look(QUrl address, int timeoutMs);
};
