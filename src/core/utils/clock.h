#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// The program's wall clock, monotonic clock and time zone. Everything that reads the time
// or works with local days goes through here, so tests can pin all three.
class Clock
{
public:
    // Milliseconds since the epoch.
    static qint64 nowMs();
    // Seconds since the epoch.
    static qint64 nowSeconds() { return nowMs() / 1000; }
    // The current time in the program's time zone.
    static QDateTime now();
    // The program's time zone (the system's unless pinned).
    static QTimeZone zone();
    // A monotonic millisecond count, unaffected by changes of the system clock.
    static qint64 monotonicMs();

    // A local date and time of the program's zone as a QDateTime.
    static QDateTime localDateTime(const QDate &date, const QTime &time = QTime(0, 0));
    // Seconds since the epoch of a local date and time; a time inside a daylight-saving gap
    // moves forward as the zone rules say.
    static qint64 toSeconds(const QDate &date, const QTime &time = QTime(0, 0));
    // The local date and time of a moment given in seconds.
    static QDateTime fromSeconds(qint64 seconds);
    static QDateTime fromMs(qint64 ms);

    // Test controls. Unset values fall back to the system.
    static void setNowMs(std::optional<qint64> ms);
    static void advanceMs(qint64 ms); // moves the pinned wall and monotonic clocks together
    static void setZone(std::optional<QTimeZone> zone);
    static void setMonotonicMs(std::optional<qint64> ms);
    static void resetForTests();
};
