#pragma once

#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/statistics/time_range_statistics.h"
#include "core/db/read_lane.h"

#include <QObject>

#include <QCoroTask>

#include <optional>

// What the statistics page shows of its presenter's work.
class StatView
{
public:
    virtual ~StatView() = default;
    // New statistics to show; none when the server's load failed (the shown ones stay).
    virtual void onGetData(const std::optional<TimeRangeStatistics> &statistics) = 0;
};

// Loads the statistics of the page's filters: from the device first, then, for a logged-in
// user, from the server when the period's stamp is older than a day, or at once for a range,
// several books or chosen members (no stamp is kept for those). The device's figures are
// computed on a reading thread (LocalStatHelper::stat), so the page stays live while they
// are read. Only the newest load counts: a newer load stops the device read of an older one,
// and the answers of a load overtaken by a newer one, or arriving after the presenter is
// gone, are dropped, device results and server results alike.
class StatPresenterImpl : public QObject
{
    Q_OBJECT
public:
    explicit StatPresenterImpl(StatView *view, QObject *parent = nullptr);

    static constexpr qint64 kRefreshIntervalMs = 86400000;

    // "stat_refresh_", the book ids joined by ",", "_" and the period's filter value, with "_"
    // and the books' period setting for a month filter of books that share one; none for a
    // complete range, several books or any chosen member.
    static std::optional<QString> refreshKey(const DateFilter &date, const BookFilter &books,
                                             const BookMemberFilter &members);
    // A complete range, several books or chosen members always ask the server.
    static bool forcesServer(const DateFilter &date, const BookFilter &books, const BookMemberFilter &members);
    static bool needRefresh(const DateFilter &date, const BookFilter &books, const BookMemberFilter &members);

    // One load (see the class); forced skips the device for a logged-in user.
    QCoro::Task<void> refresh(DateFilter date, BookFilter books, BookMemberFilter members, bool force);

    // Loads started so far.
    quint64 generation() const { return m_generation; }

private:
    QCoro::Task<void> loadFromAPI(DateFilter date, BookFilter books, BookMemberFilter members, quint64 generation);

    StatView *m_view;
    quint64 m_generation = 0;
    ReadLane m_reads;
};
