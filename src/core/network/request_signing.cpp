/*
 * Computes the id and token that sign a request. The id hashes a time stamp that nextStamp keeps
 * distinct for each action, and the token is then derived from that id, so the id must be built
 * first. The last stamps are shared by the whole process and guarded by one mutex.
 */
#include "core/network/request_signing.h"

#include "core/utils/clock.h"
#include "core/utils/digest.h"
#include "core/utils/test_reset.h"
#include "pennora/build_settings.h"

#include <QHash>
#include <QMutex>

namespace {
// A clock set back by more than this starts the ids of an action afresh.
constexpr qint64 kMaxLeadMs = 1000;

QMutex &stampsMutex()
{
    static QMutex mutex;
    return mutex;
}

// Hold stampsMutex for as long as the map or a reference into it is in use; another thread's
// insert could move the entries.
QHash<QString, qint64> &lastStamps()
{
    static QHash<QString, qint64> stamps;
    return stamps;
}

// The time signed into a new request of the action: now, or just after the last one.
qint64 nextStamp(const QString &action)
{
    const qint64 now = Clock::nowMs();
    QMutexLocker lock(&stampsMutex());
    qint64 &last = lastStamps()[action];
    // With last at 5000, a clock at 5000 or 4500 gives 5001, but one at 4000 is a full 1000 ms
    // behind and gives 4000. A new action starts from 0 and so takes the clock's time.
    last = now <= last && last - now < kMaxLeadMs ? last + 1 : now;
    return last;
}
} // namespace

SigningKeys SigningKeys::fromBuildSettings()
{
    return {QByteArray(BuildSettings::requestIdOffset).toLongLong(), QString::fromUtf8(BuildSettings::requestIdSalt),
            QString::fromUtf8(BuildSettings::requestTokenSalt),
            QString::fromUtf8(BuildSettings::requestTokenInnerSalt)};
}

QString RequestSigning::buildRequestId(const QString &versionCode, const QString &packageId, const QString &ctrl,
                                       const QString &act, const SigningKeys &keys)
{
    // The line break and slash keep the parts of the map key apart. A version code that is not a
    // number counts as 0.
    const qint64 stamp =
        nextStamp(packageId + u'\n' + ctrl + u'/' + act) + versionCode.toLongLong() + keys.requestIdOffset;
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

// Forgets the stamps, so the next id of each action starts from the clock again.
PN_REGISTER_TEST_RESET(RequestSigning, [] {
    QMutexLocker lock(&stampsMutex());
    lastStamps().clear();
})
