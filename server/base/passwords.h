#pragma once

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
} // namespace Passwords
