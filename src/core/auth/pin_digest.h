#pragma once

#include <QString>

// The lock PIN is kept only as a salted, slow one-way digest: PBKDF2 with HMAC-SHA256 over the
// PIN's UTF-8 bytes and a random salt of 16 bytes. The stored text names the method and the
// iteration count, so a stronger setting can come later without breaking stored PINs:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>".
namespace PinDigest {
inline constexpr int kIterations = 100000;
inline constexpr int kSaltBytes = 16;
inline constexpr int kDigestBytes = 32;

// A new stored text for the PIN, with a new salt.
QString make(const QString &pin);
// Whether the PIN gives the digest held in the stored text. False for an empty or malformed
// text. The digests are compared in constant time.
bool verify(const QString &stored, const QString &pin);
} // namespace PinDigest
