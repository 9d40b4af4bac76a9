#include "base/request_ids.h"

#include <QCryptographicHash>

QByteArray RequestIds::key(const QByteArray &requestId, const QByteArray &deviceId, const QByteArray &token)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(requestId);
    hash.addData("\n");
    hash.addData(deviceId);
    hash.addData("\n");
    hash.addData(token);
    return hash.result().left(16);
}

RequestIds::Claim RequestIds::claim(const QByteArray &key, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    forget(nowMs);
    const auto it = m_entries.constFind(key);
    if (it != m_entries.constEnd())
        return it->answered ? Claim{Seen::Answered, it->answer} : Claim{Seen::UnderWay, QByteArray()};
    const qint64 until = nowMs + kRememberMs;
    m_entries.insert(key, Entry{until, false, QByteArray()});
    m_order.emplace_back(until, key);
    return Claim{Seen::New, QByteArray()};
}

void RequestIds::answered(const QByteArray &key, const QByteArray &answer)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || it->answered)
        return;
    it->answered = true;
    if (answer.size() <= kKeptAnswerBytes && m_keptBytes + answer.size() <= kKeptAnswersTotalBytes) {
        it->answer = answer;
        m_keptBytes += answer.size();
    }
}

int RequestIds::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

void RequestIds::forget(qint64 nowMs)
{
    while (!m_order.empty() && m_order.front().first <= nowMs) {
        const auto it = m_entries.find(m_order.front().second);
        if (it != m_entries.end() && it->until == m_order.front().first) {
            m_keptBytes -= it->answer.size();
            m_entries.erase(it);
        }
        m_order.pop_front();
    }
}
