/*
 * Remembers requests by key, so that a repeat gets the first one's answer instead of being carried
 * out again. claim() enters a new key as under way, answered() marks it and wakes the repeats
 * waiting in awaitAnswer(). One mutex guards the entries, their expiry queue and the counts.
 * Entries leave only through forget(), which runs at each claim.
 */
#include "base/request_ids.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>

QByteArray RequestIds::key(const QByteArray &requestId, const QByteArray &sessionOrBody)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(requestId);
    hash.addData("\n");
    hash.addData(sessionOrBody);
    return hash.result().left(16);
}

QByteArray RequestIds::digestOfRest(const QList<QByteArray> &parts)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &part : parts) {
        // Each part with its length: no two lists of parts give the same bytes.
        hash.addData(QByteArray(QByteArray::number(part.size()) + ':'));
        hash.addData(part);
    }
    return hash.result().left(16);
}

RequestIds::Claim RequestIds::claim(const QByteArray &key, qint64 untilMs, qint64 nowMs, const QByteArray &rest)
{
    QMutexLocker lock(&m_mutex);
    // Must come before the lookup, so that an expired key counts as new.
    forget(nowMs);
    const auto it = m_entries.constFind(key);
    if (it != m_entries.constEnd()) {
        if (it->rest != rest)
            return Claim{Seen::Altered, QByteArray()};
        return it->answered ? Claim{Seen::Answered, it->answer} : Claim{Seen::UnderWay, QByteArray()};
    }
    m_entries.insert(key, Entry{untilMs, false, QByteArray(), rest});
    m_order.emplace(untilMs, key);
    return Claim{Seen::New, QByteArray()};
}

RequestIds::Claim RequestIds::awaitAnswer(const QByteArray &key, int waitMs)
{
    QMutexLocker lock(&m_mutex);
    if (m_waiting >= kMaxWaiting)
        return Claim{Seen::UnderWay, QByteArray()};
    ++m_waiting;
    const QDeadlineTimer deadline(waitMs);
    Claim out{Seen::UnderWay, QByteArray()};
    while (true) {
        // Looked up afresh after each wake: wait() releases the mutex, so the entries may have
        // changed, and the wake may be for another key.
        const auto it = m_entries.constFind(key);
        if (it == m_entries.constEnd())
            break;
        if (it->answered) {
            out = Claim{Seen::Answered, it->answer};
            break;
        }
        if (!m_answeredOne.wait(&m_mutex, deadline))
            break;
    }
    --m_waiting;
    return out;
}

void RequestIds::answered(const QByteArray &key, const QByteArray &answer)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || it->answered)
        return;
    it->answered = true;
    // An answer too large to keep still counts as answered; its repeats find it empty.
    if (answer.size() <= kKeptAnswerBytes && m_keptBytes + answer.size() <= kKeptAnswersTotalBytes) {
        it->answer = answer;
        m_keptBytes += answer.size();
    }
    if (m_waiting > 0)
        m_answeredOne.wakeAll();
}

int RequestIds::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

// The caller holds m_mutex.
void RequestIds::forget(qint64 nowMs)
{
    while (!m_order.empty() && m_order.top().first <= nowMs) {
        const auto it = m_entries.find(m_order.top().second);
        if (it != m_entries.end() && it->until == m_order.top().first) {
            // An answer that was not kept is empty here and takes nothing off the total.
            m_keptBytes -= it->answer.size();
            m_entries.erase(it);
        }
        m_order.pop();
    }
}
