/*
 * Turns a PIN into a text that carries all that is needed to check it, and checks a typed PIN
 * against such a text. Making joins the method, count, fresh salt and digest; checking splits them
 * again, refuses malformed or out-of-range parts, and derives with the count and salt found in the
 * text, not with the current constants.
 */
#include "core/auth/pin_digest.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const QString kMethod = QStringLiteral("pbkdf2-sha256");
const QChar kSeparator = u'$';
// A stored count above this would stall the program at every check.
constexpr int kMaxIterations = 10000000;

QByteArray derive(const QString &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, iterations,
                                              PinDigest::kDigestBytes);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differing bits of all bytes gather here with no early exit, so the time does not tell where
    // the first mismatch lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool decodeBase64(const QString &text, QByteArray *out)
{
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    *out = *result;
    return true;
}
} // namespace

QString PinDigest::make(const QString &pin)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Filled in 32-bit words, 16 / 4 = 4 of them, so kSaltBytes must stay a multiple of 4 or the
    // last bytes stay uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / sizeof(quint32));
    const QByteArray digest = derive(pin, salt, kIterations);
    return kMethod + kSeparator + QString::number(kIterations) + kSeparator + QString::fromLatin1(salt.toBase64()) +
           kSeparator + QString::fromLatin1(digest.toBase64());
}

bool PinDigest::verify(const QString &stored, const QString &pin)
{
    const QStringList parts = stored.split(kSeparator);
    if (parts.size() != 4 || parts[0] != kMethod)
        return false;
    bool numeric = false;
    const int iterations = parts[1].toInt(&numeric);
    if (!numeric || iterations < 1 || iterations > kMaxIterations)
        return false;
    QByteArray salt;
    QByteArray digest;
    if (!decodeBase64(parts[2], &salt) || salt.isEmpty() || !decodeBase64(parts[3], &digest) ||
        digest.size() != kDigestBytes)
        return false;
    return constantTimeEquals(derive(pin, salt, iterations), digest);
}
