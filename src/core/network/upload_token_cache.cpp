#include "core/network/upload_token_cache.h"

#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "platform/credential_store.h"

QCoro::Task<std::optional<QString>> UploadTokenCache::cached(QString uid)
{
    const qint64 fetchedAt = KV::getSysInt(kTimeKey).value_or(0);
    if (!isFresh(fetchedAt, Clock::nowSeconds()))
        co_return std::nullopt;
    if (!KV::containsSysKey(kUserKey) || KV::getSysString(kUserKey) != uid)
        co_return std::nullopt;
    const std::optional<QString> token = co_await CredentialStore::instance().read(kTokenKey);
    // A logout or another user's token may have come in while the store was read.
    if (!token || token->isEmpty() || KV::getSysString(kUserKey) != uid || KV::getSysInt(kTimeKey) != fetchedAt)
        co_return std::nullopt;
    co_return token;
}

QCoro::Task<bool> UploadTokenCache::store(QString uid, QString token)
{
    if (token.isEmpty())
        co_return false;
    // Who the token belongs to is written first, so a token is never read for the wrong user
    // while the credential store writes.
    KV::removeSys(kTimeKey);
    KV::saveSysString(kUserKey, uid);
    const qint64 fetchedAt = Clock::nowSeconds();
    const bool written = co_await CredentialStore::instance().write(kTokenKey, token);
    if (!written)
        co_return false;
    if (KV::getSysString(kUserKey) != uid)
        co_return false; // another user's fetch, or a logout, came in meanwhile
    KV::saveSysInt(kTimeKey, fetchedAt);
    co_return true;
}

QCoro::Task<void> UploadTokenCache::clear()
{
    KV::removeSys(kTimeKey);
    KV::removeSys(kUserKey);
    co_await CredentialStore::instance().remove(kTokenKey);
}
