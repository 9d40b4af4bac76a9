#include "core/network/request_signing.h"

#include "core/utils/clock.h"
#include "core/utils/digest.h"
#include "pennora/build_settings.h"

SigningKeys SigningKeys::fromBuildSettings()
{
    return {QByteArray(BuildSettings::requestIdOffset).toLongLong(), QString::fromUtf8(BuildSettings::requestIdSalt),
            QString::fromUtf8(BuildSettings::requestTokenSalt),
            QString::fromUtf8(BuildSettings::requestTokenInnerSalt)};
}

QString RequestSigning::buildRequestId(const QString &versionCode, const QString &packageId, const QString &ctrl,
                                       const QString &act, const SigningKeys &keys)
{
    const qint64 stamp = Clock::nowMs() + versionCode.toLongLong() + keys.requestIdOffset;
    return md5_encode(packageId + QString::number(stamp) + ctrl + act + keys.requestIdSalt);
}

QString RequestSigning::buildRequestToken(const QString &requestId, const QString &ctrl, const QString &act,
                                          const SigningKeys &keys)
{
    return md5_encode(requestId + keys.tokenSalt + ctrl + _encreqid(requestId, keys) + act);
}

QString RequestSigning::_encreqid(const QString &requestId, const SigningKeys &keys)
{
    return md5_encode(requestId + keys.tokenInnerSalt);
}
