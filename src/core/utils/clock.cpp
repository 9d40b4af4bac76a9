/*
 * Answers time queries from one process-wide set of optional pins, and asks the system for a value
 * that has none. The conversions take their zone from zone(), so pinning it changes local dates
 * and the seconds computed from them together.
 */
#include "core/utils/clock.h"

#include <QElapsedTimer>

namespace {
struct ClockState
{
    std::optional<qint64> nowMs;
    std::optional<QTimeZone> zone;
    std::optional<qint64> monotonicMs;
};

ClockState &state()
{
    static ClockState s;
    return s;
}

QElapsedTimer &monotonic()
{
    // The timer starts at the first call, so its count has no fixed origin and only differences
    // between two readings mean anything.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
} // namespace

qint64 Clock::nowMs()
{
    if (state().nowMs)
        return *state().nowMs;
    return QDateTime::currentMSecsSinceEpoch();
}

QDateTime Clock::now()
{
    return fromMs(nowMs());
}

QTimeZone Clock::zone()
{
    if (state().zone)
        return *state().zone;
    // Read once and kept: a later change of the system's zone is not seen in the same run.
    static const QTimeZone system = QTimeZone::systemTimeZone();
    return system;
}

qint64 Clock::monotonicMs()
{
    if (state().monotonicMs)
        return *state().monotonicMs;
    return monotonic().elapsed();
}

QDateTime Clock::localDateTime(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, zone());
}

qint64 Clock::toSeconds(const QDate &date, const QTime &time)
{
    return localDateTime(date, time).toSecsSinceEpoch();
}

QDateTime Clock::fromSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, zone());
}

QDateTime Clock::fromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, zone());
}

void Clock::setNowMs(std::optional<qint64> ms)
{
    state().nowMs = ms;
}

void Clock::advanceMs(qint64 ms)
{
    // Going through the getters pins a clock that was still running; afterwards both stand still
    // until they are set, advanced or reset.
    state().nowMs = nowMs() + ms;
    state().monotonicMs = monotonicMs() + ms;
}

void Clock::setZone(std::optional<QTimeZone> zone)
{
    state().zone = std::move(zone);
}

void Clock::setMonotonicMs(std::optional<qint64> ms)
{
    state().monotonicMs = ms;
}

void Clock::resetForTests()
{
    state() = ClockState{};
}
