#include "base/guess_limits.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace {
constexpr qint64 kMinute = 60 * 1000;
// Entries are looked over for old ones at most this often.
constexpr qint64 kSweepIntervalMs = kMinute;
} // namespace

// Five free tries, then 1 s, 2 s, 4 s … up to a quarter of an hour between two tries: a
// password of six characters is out of reach, and a person who mistyped waits seconds.
const GuessLimits::Rule GuessLimits::kAccount{5, 1000, 15 * kMinute, 60 * kMinute, true, true};
// Many people may share an address (a household behind one router, every account of a machine
// on its loopback address): more free tries, the same growth.
const GuessLimits::Rule GuessLimits::kAddress{20, 1000, 15 * kMinute, 60 * kMinute, false, false};
// A person finds an address of their own registered now and then; a list of addresses tried one
// by one is slowed down.
const GuessLimits::Rule GuessLimits::kLookups{10, 1000, 15 * kMinute, 60 * kMinute, false, false};
// A person's own device or address: the account's rule, counted apart.
const GuessLimits::Rule GuessLimits::kOwnCount{5, 1000, 15 * kMinute, 60 * kMinute, true, true};
// Fifty failures an hour at one account from addresses that each keep their own count.
const GuessLimits::Rule GuessLimits::kAccountCeiling{50, 1000, 15 * kMinute, 60 * kMinute, false, true};

GuessLimits::Try::Try(GuessLimits &limits, QList<Key> keys, qint64 nowMs)
    : m_limits(&limits), m_keys(std::move(keys)), m_nowMs(nowMs)
{}

GuessLimits::Try::Try(Try &&other) noexcept
    : m_limits(std::exchange(other.m_limits, nullptr)), m_keys(std::move(other.m_keys)), m_nowMs(other.m_nowMs)
{}

GuessLimits::Try::~Try()
{
    if (m_limits)
        m_limits->end(m_keys, m_nowMs, false);
}

void GuessLimits::Try::succeeded()
{
    if (m_limits)
        std::exchange(m_limits, nullptr)->end(m_keys, m_nowMs, true);
}

qint64 GuessLimits::delayAfter(const Rule &rule, int failures)
{
    // The first failure past the free ones waits firstDelayMs; each further one doubles it.
    const int steps = failures - rule.freeTries;
    if (steps < 0)
        return 0;
    qint64 delay = rule.firstDelayMs;
    for (int i = 0; i < steps && delay < rule.maxDelayMs; ++i)
        delay *= 2;
    return qMin(delay, rule.maxDelayMs);
}

qint64 GuessLimits::waitFor(const QList<Key> &keys, qint64 nowMs, bool *heldByUnderWay)
{
    forgetOld(nowMs);
    qint64 wait = 0;
    bool onlyUnderWay = true;
    for (const Key &key : keys) {
        if (!key.blocks)
            continue;
        const auto it = m_entries.find(key.name);
        if (it == m_entries.end())
            continue;
        const Entry &entry = it.value();
        if (entry.inFlight == 0 && nowMs - entry.lastFailureMs > key.rule->forgetMs) {
            m_entries.erase(it);
            continue;
        }
        const int underWay = key.rule->countsUnderWay ? entry.inFlight : 0;
        if (entry.failures + underWay < key.rule->freeTries)
            continue;
        // Past the free tries, one try at a time, each after the delay of the failures so far.
        const qint64 readyAt = entry.lastFailureMs + delayAfter(*key.rule, entry.failures);
        if (underWay > 0) {
            wait = qMax(wait, qMax<qint64>(readyAt - nowMs, key.rule->firstDelayMs));
            // Without the tries under way this key would let the try start: their outcome decides.
            if (entry.failures >= key.rule->freeTries && readyAt > nowMs)
                onlyUnderWay = false;
        } else if (readyAt > nowMs) {
            wait = qMax(wait, readyAt - nowMs);
            onlyUnderWay = false;
        }
    }
    if (heldByUnderWay)
        *heldByUnderWay = wait > 0 && onlyUnderWay;
    return wait;
}

std::optional<GuessLimits::Try> GuessLimits::begin(const QList<Key> &keys, qint64 nowMs, qint64 *waitMs)
{
    QMutexLocker lock(&m_mutex);
    const qint64 wait = waitFor(keys, nowMs, nullptr);
    if (waitMs)
        *waitMs = wait;
    if (wait > 0)
        return std::nullopt;
    for (const Key &key : keys)
        ++m_entries[key.name].inFlight;
    return Try(*this, keys, nowMs);
}

std::optional<GuessLimits::Try> GuessLimits::beginWhenFree(const QList<Key> &keys, const std::function<qint64()> &now,
                                                           qint64 maxWaitMs, qint64 *waitMs)
{
    QMutexLocker lock(&m_mutex);
    const QDeadlineTimer deadline(qMax<qint64>(0, maxWaitMs));
    for (;;) {
        const qint64 nowMs = now();
        bool heldByUnderWay = false;
        const qint64 wait = waitFor(keys, nowMs, &heldByUnderWay);
        if (wait == 0) {
            for (const Key &key : keys)
                ++m_entries[key.name].inFlight;
            if (waitMs)
                *waitMs = 0;
            return Try(*this, keys, nowMs);
        }
        if (!heldByUnderWay || deadline.hasExpired() || !m_tryEnded.wait(&m_mutex, deadline)) {
            if (waitMs)
                *waitMs = wait;
            return std::nullopt;
        }
    }
}

void GuessLimits::end(const QList<Key> &keys, qint64 nowMs, bool success)
{
    QMutexLocker lock(&m_mutex);
    for (const Key &key : keys) {
        const auto it = m_entries.find(key.name);
        if (it == m_entries.end())
            continue;
        Entry &entry = it.value();
        entry.inFlight = qMax(0, entry.inFlight - 1);
        if (!success) {
            ++entry.failures;
            entry.lastFailureMs = qMax(entry.lastFailureMs, nowMs);
        } else if (key.rule->successForgets && key.blocks) {
            entry.failures = 0;
        }
        if (entry.failures == 0 && entry.inFlight == 0)
            m_entries.erase(it);
    }
    m_tryEnded.wakeAll();
}

int GuessLimits::failures(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.value(key).failures;
}

void GuessLimits::forgetOld(qint64 nowMs)
{
    if (nowMs - m_lastSweepMs < kSweepIntervalMs && nowMs >= m_lastSweepMs)
        return;
    m_lastSweepMs = nowMs;
    // Rules differ in their quiet time; the longest one is used for every entry.
    const qint64 forget = qMax(kAccount.forgetMs, qMax(kAddress.forgetMs, kLookups.forgetMs));
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->inFlight == 0 && nowMs - it->lastFailureMs > forget)
            it = m_entries.erase(it);
        else
            ++it;
    }
}
