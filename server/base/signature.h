#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <atomic>
#include <memory>
#include <optional>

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
// How far the time inside a request id may lie before and after the moment the request reached
// the server.
inline constexpr qint64 kPastWindowMs = 120000;
inline constexpr qint64 kFutureWindowMs = 10000;
// The longest package id taken: every digest of a search covers it.
inline constexpr qsizetype kMaxPackageIdBytes = 256;

// The request token of a request id: MD5 hex of id, token salt, ctrl, MD5 hex(id + inner salt), act.
QByteArray requestToken(const QByteArray &requestId, const QByteArray &ctrl, const QByteArray &act,
                        const SigningKeys &keys);
// The request id made at atMs: MD5 hex of package id, (atMs + version code + offset), ctrl, act, salt.
QByteArray requestId(const QByteArray &packageId, const QByteArray &versionCode, const QByteArray &ctrl,
                     const QByteArray &act, qint64 atMs, const SigningKeys &keys);
} // namespace Signature

// Checks the signature of requests and finds the time inside their ids. The id hides its time
// (a digest over it and the fixed parts of the call), so finding it means working out the ids
// of the times of the window until one fits: some 130,000 digests for the whole window, too many
// to work out for each request. What is worked out is kept instead:
//
// - An id made by a client whose clock is right lies within a second of the request's arrival:
//   it is searched there first (a few digests), and the sender (package id and version code)
//   becomes known.
// - For a call of a known sender (package id, version code, controller and action) the ids of
//   every millisecond of the window are kept as short fingerprints, worked out once and then
//   only for the milliseconds that pass: any id, in the window or not (an old replay, an id of
//   no time), is then found or refused by a scan of the fingerprints and a digest or two.
// - An id of an unknown sender that is not near the arrival is searched through the whole window,
//   one such search at a time; calls wait for their turn rather than being refused.
//
// So a valid request is never refused because the server was busy: its age counts from its
// arrival, and any id of the window is found; a flood of invalid ids of a known sender costs a
// scan each, and one of unknown senders never more than one worker. Thread-safe.
class SignatureCheck
{
public:
    explicit SignatureCheck(SigningKeys keys);
    ~SignatureCheck();
    SignatureCheck(const SignatureCheck &) = delete;
    SignatureCheck &operator=(const SignatureCheck &) = delete;

    const SigningKeys &keys() const { return m_keys; }

    // The time (ms since the epoch) the request id was made at, when the headers sign a call of
    // ctrl/act: Ctrl and Act name it, the token belongs to the id, and the id was made for the
    // package and version named within the window around arrivedMs. None otherwise.
    std::optional<qint64> timeOf(const SignedHeaders &headers, const QByteArray &ctrl, const QByteArray &act,
                                 qint64 arrivedMs);

    // What the checks have cost so far, for tests and benchmarks.
    struct Counts
    {
        qint64 digests = 0;     // MD5 digests worked out (tokens, ids, fingerprints)
        qint64 tablesBuilt = 0; // fingerprint tables worked out whole
        qint64 wholeSearches = 0;
        int tables = 0; // fingerprint tables kept
    };
    Counts counts() const;

    // Fingerprint tables kept at most, and senders known at most.
    static constexpr int kMaxTables = 128;
    static constexpr int kMaxKnownSenders = 16;

    struct Table;

private:
    std::shared_ptr<Table> tableOf(const QByteArray &call, qint64 nowMs);
    // A new table of the call's fingerprints, worked out for [first, last] and kept.
    std::shared_ptr<Table> makeTable(const QByteArray &call, const QByteArray &head, qint64 base,
                                     const QByteArray &tail, qint64 first, qint64 last);
    bool isKnownSender(const QByteArray &sender, qint64 nowMs);
    void knowSender(const QByteArray &sender, qint64 nowMs);

    const SigningKeys m_keys;
    mutable QMutex m_mutex; // guards the maps below
    QHash<QByteArray, std::shared_ptr<Table>> m_tables;
    QHash<QByteArray, qint64> m_knownSenders; // package id and version → last valid request
    QMutex m_tableGate;                       // one whole table worked out at a time
    QMutex m_searchGate;                      // one whole search for an unknown sender at a time
    std::atomic<qint64> m_digests = 0;
    std::atomic<qint64> m_tablesBuilt = 0;
    std::atomic<qint64> m_wholeSearches = 0;
};
