#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <functional>
#include <queue>
#include <utility>
#include <vector>

// The signed requests answered within the signing window. A request id is valid from its time
// to the end of the window after it; a request that comes again in that time is not carried out
// again: byte for byte the same, it gets the answer of the first (kept up to a size), or is
// refused; with the same signed parts but other unsigned ones (the device id, the session token
// of a call that looks at none, the body) it is refused. A replay of a caught request, changed or
// not, so changes nothing, and a request the client's HTTP stack sends again after a connection
// closed before its answer (the first was carried out) gets that answer, waiting for it while
// the first is under way. Requests are told apart by what is signed (the request id) and by the
// session of a call that looks at one: two sessions that happen to make the same request id in
// the same millisecond are two requests, while a header the signature does not cover makes no
// new one.
class RequestIds
{
public:
    // The longest a request may wait in the server between its arrival and its turn: a key is
    // remembered this long past the end of its id's window, so that a repeat that arrived within
    // the window still finds it.
    static constexpr qint64 kLateMs = 120000;
    // Answers kept for repeats: each up to this size, and all of them up to the total.
    static constexpr qsizetype kKeptAnswerBytes = 64 * 1024;
    static constexpr qint64 kKeptAnswersTotalBytes = 32 * 1024 * 1024;
    // Repeats that wait at once for the answer of a first still under way (each holds a worker).
    static constexpr int kMaxWaiting = 4;

    enum class Seen {
        New,      // now counted as under way: answered() follows
        UnderWay, // the first is being carried out
        Answered, // answer holds its answer, or nothing when it was not kept
        Altered,  // the key is known with other unsigned parts: not the same request, refused
    };
    struct Claim
    {
        Seen seen = Seen::New;
        QByteArray answer;
    };

    // The key of a request: its signed id with the session token of a call that looks at its
    // session (for one that does not, a digest of its body), digested.
    static QByteArray key(const QByteArray &requestId, const QByteArray &sessionOrBody);
    // A digest of what the signature does not cover (headers, body): a repeat gets the first
    // answer only when its digest is the same.
    static QByteArray digestOfRest(const QList<QByteArray> &parts);
    // What is known of a key; a new key is remembered as under way until untilMs (the end of
    // its id's window and kLateMs), with the digest of its unsigned parts. Keys remembered until
    // nowMs or before are forgotten.
    Claim claim(const QByteArray &key, qint64 untilMs, qint64 nowMs, const QByteArray &rest = QByteArray());
    // For a key under way: waits up to waitMs for its answer (Answered), unless kMaxWaiting
    // others wait already; UnderWay when none came.
    Claim awaitAnswer(const QByteArray &key, int waitMs);
    // The answer of a request claimed as new, kept for its repeats when it is small enough.
    void answered(const QByteArray &key, const QByteArray &answer);
    int size() const;

private:
    struct Entry
    {
        qint64 until = 0;
        bool answered = false;
        QByteArray answer;
        QByteArray rest;
    };
    void forget(qint64 nowMs);

    mutable QMutex m_mutex;
    QWaitCondition m_answeredOne;
    int m_waiting = 0;
    QHash<QByteArray, Entry> m_entries;
    // (until, key), the soonest first.
    using Expiry = std::pair<qint64, QByteArray>;
    std::priority_queue<Expiry, std::vector<Expiry>, std::greater<Expiry>> m_order;
    qint64 m_keptBytes = 0;
};
