#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The secret by which this server proves to the program that it runs as the program's user:
// another account of the machine may take the server's port while it is down, and must then
// get no login. The secret lives in a file that only this user reads (mode 0600), made at the
// first start; the program reads the same file and, before it sends anything to a server on
// this machine, asks it for a proof of the secret over a challenge of its own ("Pennora-
// Challenge" header); every answer to a request with a challenge carries the proof
// ("Pennora-Proof"). The proof names the address and port the server was reached at, so a
// server on another port cannot pass on the proof of this one.
namespace LocalKey {
// The default file: "pennora-local-server/local-server.key" in the user's data folder.
QString defaultFile();
// The key of the file, made when the file is missing. A file that others may read or write is
// replaced by a new one; a file of another user is refused (none, with the message).
std::optional<QByteArray> loadOrCreate(const QString &file, QString *error);
// Whether a challenge has the form the program sends: 32 lowercase hexadecimal digits.
bool isChallenge(const QByteArray &text);
// Lowercase hex of HMAC-SHA256 with the key over "pennora-local-server\n" + address + "\n" +
// challenge; address as "127.0.0.1:18725".
QByteArray proof(const QByteArray &key, const QString &address, const QByteArray &challenge);
} // namespace LocalKey
