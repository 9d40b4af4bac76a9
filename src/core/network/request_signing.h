#pragma once

#include <QString>

// The fixed values shared with the server that sign every request. The program's come from
// build settings; tests may pass their own.
struct SigningKeys
{
    qint64 requestIdOffset = 0; // eight decimal digits
    QString requestIdSalt;      // 20 characters
    QString tokenSalt;          // seven decimal digits
    QString tokenInnerSalt;     // 14 lower-case letters

    static SigningKeys fromBuildSettings();
};

// The request id ("Reqidv2") and request token ("Tok") headers: lowercase hexadecimal MD5
// digests the server recomputes to accept a request.
namespace RequestSigning {
// MD5 of: package id, (now in ms + version code + offset) in decimal, ctrl, act, id salt. The
// server answers a signed request once, so two requests of an action never get the same id:
// a second one within the same millisecond takes the next millisecond.
QString buildRequestId(const QString &versionCode, const QString &packageId, const QString &ctrl, const QString &act,
                       const SigningKeys &keys = SigningKeys::fromBuildSettings());
// MD5 of: request id, token salt, ctrl, _encreqid(request id), act.
QString buildRequestToken(const QString &requestId, const QString &ctrl, const QString &act,
                          const SigningKeys &keys = SigningKeys::fromBuildSettings());
// MD5 of the request id followed by the inner salt.
QString _encreqid(const QString &requestId, const SigningKeys &keys = SigningKeys::fromBuildSettings());
} // namespace RequestSigning
