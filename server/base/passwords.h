#pragma once

#include <QByteArray>
#include <QString>

// Passwords are kept only as a salted slow hash (PBKDF2-HMAC-SHA256) of what the client sends
// (the client's own digest of the typed password), in the form
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
namespace Passwords {
inline constexpr int kDefaultIterations = 120000;

QString hash(const QString &clientDigest, int iterations);
// Compares in constant time; false for a stored text of another form.
bool verify(const QString &clientDigest, const QString &stored);
// What the client sends: 32 lowercase hexadecimal digits.
bool isClientDigest(const QString &text);
// The client's digest of the empty password.
bool isEmptyPassword(const QString &clientDigest);
// PBKDF2-HMAC-SHA256 of the password and salt, length bytes (the hash above uses 32). Worked out
// with the HMAC's inner and outer states made once, so an iteration costs two SHA-256 blocks:
// logins and registrations of a whole household at once take a third of the time they took.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);
} // namespace Passwords
