#include "base/signature.h"

#include "pennora/build_settings.h"

#include <QCryptographicHash>
#include <QStringBuilder>

namespace {
QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

bool isLowerHex32(const QByteArray &text)
{
    if (text.size() != 32)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}
} // namespace

SigningKeys SigningKeys::fromBuildSettings()
{
    return {QByteArray(BuildSettings::requestIdOffset).toLongLong(), QByteArray(BuildSettings::requestIdSalt),
            QByteArray(BuildSettings::requestTokenSalt), QByteArray(BuildSettings::requestTokenInnerSalt)};
}

QByteArray Signature::requestToken(const QByteArray &requestId, const QByteArray &ctrl, const QByteArray &act,
                                   const SigningKeys &keys)
{
    return md5Hex(requestId + keys.tokenSalt + ctrl + md5Hex(requestId + keys.tokenInnerSalt) + act);
}

QByteArray Signature::requestId(const QByteArray &packageId, const QByteArray &versionCode, const QByteArray &ctrl,
                                const QByteArray &act, qint64 atMs, const SigningKeys &keys)
{
    const qint64 stamp = atMs + versionCode.toLongLong() + keys.requestIdOffset;
    return md5Hex(packageId + QByteArray::number(stamp) + ctrl + act + keys.requestIdSalt);
}

bool Signature::verify(const SignedHeaders &headers, const QByteArray &ctrl, const QByteArray &act, qint64 nowMs,
                       const SigningKeys &keys, Reach reach)
{
    if (headers.ctrl != ctrl || headers.act != act || !isLowerHex32(headers.requestId))
        return false;
    bool versionOk = false;
    headers.versionCode.toLongLong(&versionOk);
    if (!versionOk)
        return false;
    if (headers.token != requestToken(headers.requestId, ctrl, act, keys))
        return false;
    // Everything of the id but the time is fixed: build the parts around it once.
    const qint64 base = headers.versionCode.toLongLong() + keys.requestIdOffset;
    const QByteArray head = headers.packageId;
    const QByteArray tail = ctrl + act + keys.requestIdSalt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    const auto matches = [&](qint64 atMs) {
        hash.reset();
        hash.addData(head);
        hash.addData(QByteArray::number(atMs + base));
        hash.addData(tail);
        return hash.result().toHex() == headers.requestId;
    };
    const qint64 past = reach == Reach::Near ? qMin(kNearWindowMs, kPastWindowMs) : kPastWindowMs;
    const qint64 future = reach == Reach::Near ? qMin(kNearWindowMs, kFutureWindowMs) : kFutureWindowMs;
    for (qint64 d = 0; d <= past; ++d) {
        if (matches(nowMs - d))
            return true;
        if (d > 0 && d <= future && matches(nowMs + d))
            return true;
    }
    return false;
}
