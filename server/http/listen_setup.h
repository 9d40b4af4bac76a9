#pragma once

#include "base/server_context.h"

#include <QByteArray>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>

#include <optional>

// Where the server listens and how clients reach it: the command line's address, the TLS
// certificate, the rule that only loopback may be plain HTTP, and the public address.
namespace ListenSetup {

struct Address
{
    QHostAddress host;
    quint16 port = 0;
};

// "127.0.0.1:18725", "0.0.0.0:8443", "[::]:8443", "[::1]:18725"; the port may be 0 (the system
// chooses, tests). "[::]" is every address, IPv4 and IPv6 (QHostAddress::Any); "0.0.0.0" every
// IPv4 address. Nothing with an error naming the fault.
std::optional<Address> parseAddress(const QString &text, QString *error);

// The certificate chain and private key of PEM files (the key unencrypted), as the server's TLS
// configuration; nothing with an error naming the fault.
std::optional<QSslConfiguration> loadTls(const QString &certFile, const QString &keyFile, QString *error);

// The SHA-256 fingerprint of the configuration's certificate as the program shows it to the
// user who is to trust it: upper-case hex pairs joined by colons. Empty without a certificate.
QString certificateFingerprint(const QSslConfiguration &tls);

// "https://books.example.org:8443/" from what the command line gave: an http or https address
// with a host, no user, query or fragment; its path ends in "/". Nothing with an error.
std::optional<QString> normalizePublicUrl(const QString &text, QString *error);

// Whether the options may be served: plain HTTP only on loopback or behind a proxy, a TLS
// certificate with its key, and a public address when the server listens on every address
// (there is no one address to hand out then). False with a message.
bool check(const ServerOptions &options, QString *error);

// The address clients reach the server at: the public address when one is set, else the scheme,
// address and port listened on ("http://127.0.0.1:18725/").
QString publicUrl(const ServerOptions &options, quint16 port);

// The host names the server answers for: loopback's names, the address listened on and the
// public address's host, each in the form hostName() gives.
QStringList hostNames(const ServerOptions &options);

// A host name as the server compares it: an address in its usual form ("::1", "127.0.0.1"), a
// name in the ASCII form clients send ("xn--bcher-kva.de" for "bücher.de"), in lower case and
// without surrounding spaces. Empty for what is no host name.
QString hostName(const QString &name);

// The client a request came from: the peer, or, behind a proxy, for a request the proxy passed
// on (its peer is loopback), the last address of "X-Forwarded-For" (the one the proxy added).
// A header that is no address leaves the peer.
QHostAddress clientOf(const QHostAddress &peer, const QByteArray &forwardedFor, bool behindProxy);

} // namespace ListenSetup
