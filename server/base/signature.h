#pragma once

#include <QByteArray>

// The fixed values that sign every request, shared with the client's build.
struct SigningKeys
{
    qint64 requestIdOffset = 0;
    QByteArray requestIdSalt;
    QByteArray tokenSalt;
    QByteArray tokenInnerSalt;

    static SigningKeys fromBuildSettings();
};

// The signing headers of one request.
struct SignedHeaders
{
    QByteArray packageId;   // "Pkg"
    QByteArray versionCode; // "VS"
    QByteArray ctrl;        // "Ctrl"
    QByteArray act;         // "Act"
    QByteArray requestId;   // "Reqidv2"
    QByteArray token;       // "Tok"
};

namespace Signature {
// How far the time inside a request id may lie before and after the server's clock.
inline constexpr qint64 kPastWindowMs = 120000;
inline constexpr qint64 kFutureWindowMs = 10000;
// The part of the window, on either side of the server's clock, where a request id of a client
// with a right clock lies. Searching the whole window costs some 130,000 digests.
inline constexpr qint64 kNearWindowMs = 2000;

// How much of the window verify searches.
enum class Reach { Near, Whole };

// The request token of a request id: MD5 hex of id, token salt, ctrl, MD5 hex(id + inner salt), act.
QByteArray requestToken(const QByteArray &requestId, const QByteArray &ctrl, const QByteArray &act,
                        const SigningKeys &keys);
// The request id made at atMs: MD5 hex of package id, (atMs + version code + offset), ctrl, act, salt.
QByteArray requestId(const QByteArray &packageId, const QByteArray &versionCode, const QByteArray &ctrl,
                     const QByteArray &act, qint64 atMs, const SigningKeys &keys);

// Whether the headers sign a call of ctrl/act: Ctrl and Act name it, the token belongs to the
// request id, and the request id was made for this package and version within the window
// around nowMs. The id hides its time, so the window is searched from nowMs outwards: with
// Near only up to kNearWindowMs on either side.
bool verify(const SignedHeaders &headers, const QByteArray &ctrl, const QByteArray &act, qint64 nowMs,
            const SigningKeys &keys, Reach reach = Reach::Whole);
} // namespace Signature
