#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>

#include <deque>
#include <utility>

// The signed requests answered within the signing window. A signed request stays valid for
// two minutes; one that comes again in that time, byte for byte the same, is not carried out
// again: it gets the answer of the first (kept up to a size), or is refused. A replay of a
// caught request so changes nothing, and a request the client's HTTP stack sends again after
// a connection closed before its answer (the first was carried out) gets that answer. Two
// devices, or two sessions, that happen to make the same request id in the same millisecond
// are told apart by their device id and token.
class RequestIds
{
public:
    // How long a request is remembered: as long as its id is accepted at all.
    static constexpr qint64 kRememberMs = 130000;
    // Answers kept for repeats: each up to this size, and all of them up to the total.
    static constexpr qsizetype kKeptAnswerBytes = 64 * 1024;
    static constexpr qint64 kKeptAnswersTotalBytes = 32 * 1024 * 1024;

    enum class Seen {
        New,      // now counted as under way: answered() follows
        UnderWay, // the first is being carried out
        Answered, // answer() holds its answer, or nothing when it was not kept
    };
    struct Claim
    {
        Seen seen = Seen::New;
        QByteArray answer;
    };

    // The key of a request: its id with the device and the session it came from (digested).
    static QByteArray key(const QByteArray &requestId, const QByteArray &deviceId, const QByteArray &token);
    // What is known of a key within kRememberMs; a new key is remembered as under way.
    Claim claim(const QByteArray &key, qint64 nowMs);
    // The answer of a request claimed as new, kept for its repeats when it is small enough.
    void answered(const QByteArray &key, const QByteArray &answer);
    int size() const;

private:
    struct Entry
    {
        qint64 until = 0;
        bool answered = false;
        QByteArray answer;
    };
    void forget(qint64 nowMs);

    mutable QMutex m_mutex;
    QHash<QByteArray, Entry> m_entries;
    std::deque<std::pair<qint64, QByteArray>> m_order;
    qint64 m_keptBytes = 0;
};
