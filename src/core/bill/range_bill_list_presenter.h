#pragma once

#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/read_lane.h"
#include "core/mvp/mvp.h"

#include <QObject>

#include <QCoroTask>

#include <optional>

class BookConfig;

// A view of one book month of bills: the home page's phone list and its desktop arrangement.
class RangeBillListView : public IView
{
public:
    // list: the month read from the local tables (fromLocal) or the server's month; none when
    // the server load failed (the list on screen stays).
    virtual void onGetData(std::optional<MonthBillList> list, bool fromLocal) = 0;
};

class RangeBillListPresenter
{
public:
    virtual ~RangeBillListPresenter() = default;
    virtual QCoro::Task<void> startRefresh(DateFilter filter, bool force, bool isInitRefresh) = 0;
    virtual void refreshWidget(const DateFilter &filter) = 0;
    virtual qint64 getRefreshInterval(const DateFilter &filter) const = 0;
};

// Loads the home page's month of the current book: the local tables first (read on a reading
// thread, so that a switch of the month never holds the window), then the server when the user
// forces it, bills wait for upload, a shared book loads for the first time on
// iOS, or the month's throttle has expired. The server's month is stored for the user and
// book the request was made for; pending rows it did not answer for stay pending.
//
// Refreshes are not queued: each runs to its end and stores what the server gave, but a
// result reaches the view only while no newer refresh has begun and the view is alive. A
// refresh still reading the device when a newer one begins stops there; a device read begun
// before a server answer is shown is dropped (the answer is newer).
class RangeBillListPresenterImpl : public QObject,
                                   public IPresenter<RangeBillListView>,
                                   public RangeBillListPresenter
{
    Q_OBJECT
public:
    explicit RangeBillListPresenterImpl(RangeBillListView *view, QObject *parent = nullptr);

    QCoro::Task<void> startRefresh(DateFilter filter, bool force, bool isInitRefresh) override;
    // Hands the home-screen gadget new figures when now lies in the filter's month of the
    // current book. Returns at once.
    void refreshWidget(const DateFilter &filter) override;
    qint64 getRefreshInterval(const DateFilter &filter) const override;

    // The month's throttle key for a book (-1: no book) and its period setting.
    // The window's thread changed a bill of the tables (the page shows the change itself): a
    // device read or a server request under way began before the change, so the month is read
    // from the tables again once it ends instead of showing what it brings.
    void localChanged() { ++m_localChanges; }

    static QString _getRefreshTimeKey(qint64 bookId, int year, int month, const std::optional<BookConfig> &config);

private:
    // Reads the month from the local tables (on a reading thread) and hands it to the view;
    // false when the tables cannot be read (the view keeps what it shows) or a newer refresh
    // began meanwhile.
    QCoro::Task<bool> _loadFromDB(bool withBudget, DateFilter filter);
    QCoro::Task<void> _loadFromAPI(bool withBudget, DateFilter filter, quint64 generation);
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

    quint64 m_generation = 0;
    // The user, book and month of the last refresh.
    struct LastList
    {
        QString userId;
        qint64 bookId;
        DateFilter filter;
    };
    std::optional<LastList> m_lastList;
    // Refreshes started so far; the device reads of the month.
    quint64 m_started = 0;
    ReadLane m_reads;
    // Changes told by localChanged so far.
    quint64 m_localChanges = 0;
};
