#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

// The upload token of bill images, kept for an hour so that one token serves many uploads.
// The token is a secret: it lives only in the protected credential store, beside it in the
// settings store are the time it was fetched (whole seconds) and the user it was fetched
// for. It serves only that user, goes at logout, and is never logged or shown.
class UploadTokenCache
{
public:
    static inline const QString kTokenKey = QStringLiteral("qiniu_upload_token_1");
    static inline const QString kTimeKey = QStringLiteral("qiniu_upload_tokentime_1");
    static inline const QString kUserKey = QStringLiteral("qiniu_upload_tokenuser_1");
    // How long a token is used, in seconds.
    static constexpr qint64 kLifetimeSeconds = 3600;

    // Whether a token fetched at the time (seconds) is still used now: at most an hour old.
    static bool isFresh(qint64 fetchedAt, qint64 now) { return fetchedAt + kLifetimeSeconds >= now; }

    // The stored token when it was fetched for the user (the empty id: nobody logged in) at
    // most an hour ago; none otherwise.
    static QCoro::Task<std::optional<QString>> cached(QString uid);
    // Keeps the token as fetched now for the user.
    static QCoro::Task<bool> store(QString uid, QString token);
    // Forgets the token (at logout).
    static QCoro::Task<void> clear();
};
