#include "base/passwords.h"

#include "base/ids.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRegularExpression>
#include <QStringList>

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray derive(const QString &clientDigest, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, clientDigest.toUtf8(), salt, iterations,
                                              kHashBytes);
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}
} // namespace

QString Passwords::hash(const QString &clientDigest, int iterations)
{
    const QByteArray salt = Ids::randomBytes(kSaltBytes);
    return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toHex()) + u'$' +
           QString::fromLatin1(derive(clientDigest, salt, iterations).toHex());
}

bool Passwords::verify(const QString &clientDigest, const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    return sameBytes(derive(clientDigest, salt, iterations), expected);
}

bool Passwords::isClientDigest(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(text).hasMatch();
}

bool Passwords::isEmptyPassword(const QString &clientDigest)
{
    return clientDigest == QLatin1String(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Md5).toHex());
}
