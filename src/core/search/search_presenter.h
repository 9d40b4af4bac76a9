#pragma once

#include "core/bean/bill.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/stat_set.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/filter/money_filter.h"
#include "core/bean/filter/types_filter.h"
#include "core/db/bill_dao.h"
#include "core/db/read_lane.h"
#include "core/mvp/mvp.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// One search: the trimmed keyword and the page's filters, copied when the search starts, so
// a later change on the page does not reach a search under way.
struct SearchQuery
{
    // The longest keyword the search field takes, in UTF-16 units.
    static constexpr int kMaxKeywordLength = 100;

    QString keyword;
    std::shared_ptr<const DateFilter> date;
    std::optional<MoneyFilter> money;
    std::optional<TypesFilter> types;
    std::shared_ptr<const BookFilter> books;

    // Copies of the filters; a null date or book filter stands for none.
    static SearchQuery of(const QString &keyword, const DateFilter *date, const MoneyFilter *money,
                          const TypesFilter *types, const BookFilter *books);
};

// What the search page is told.
class SearchView : public IView
{
public:
    // The device's bills for the newest local search.
    virtual void onGetListFromLocal(const QList<Bill> &bills) = 0;
    // The newest bills of the newest local search (SearchPresenterImpl::kFirstBills of them)
    // while the others are still read; onGetListFromLocal follows with all of them.
    virtual void onGetFirstFromLocal(const QList<Bill> &newest) { onGetListFromLocal(newest); }
    // All the bills of the newest local search after its newest ones (onGetFirstFromLocal):
    // sorted, grouped and summed on the reading thread, so that the view only shows them. The
    // view may keep and change the list; the last holder lets it go on another thread.
    virtual void onGetWholeFromLocal(std::shared_ptr<RangeBillListSingleGroup> list)
    {
        onGetListFromLocal(list->bills());
    }
    // A server page of the newest server search, as stored on the device.
    virtual void onGetListFromServer(const QList<Bill> &bills, bool hasMore) = 0;
    // The newest server page failed (the request layer has told the user): nothing shown
    // changes.
    virtual void onServerPageFailed() = 0;
    // Whether a device search is under way whose bills are not all shown yet (from the edit
    // until its last bills arrive, or until the field is emptied or the server is asked).
    virtual void onLocalSearchBusy(bool busy) { (void)busy; }
};

// Finds bills for the search page: on the device on every edit (edits close together are
// coalesced), and on the server page by page. The device is searched on a reading thread, so
// typing never waits for the table: first the newest bills found (a screenful, which a
// frequent keyword finds after reading a few of the book's bills), then all of them. Only the
// newest search counts: a new edit stops the device search under way, a result of an older
// keyword or older filters, or one that arrives when the page has gone, is dropped; the bills
// of a server page are stored all the same.
class SearchPresenterImpl : public QObject, public IPresenter<SearchView>
{
    Q_OBJECT
public:
    // The quiet time after an edit before the device is searched.
    static constexpr int kCoalesceMs = 40;
    // The newest bills found that the view gets first.
    static constexpr int kFirstBills = 100;
    // The bills noted for the remark index that join it in one transaction of the background
    // writer (after a large import they are many). Between two such transactions the writer
    // leaves the file's write lock free for as long as the last one held it, at least
    // kFoldPauseMs, so that the window's thread never waits longer than about one of them
    // (mostly a few milliseconds; up to about 100 when the index merges its parts).
    static constexpr int kFoldBills = 250;
    static constexpr int kFoldPauseMs = 2;

    explicit SearchPresenterImpl(SearchView *view, QObject *parent = nullptr);

    // The device's bills of the query (an empty keyword finds none, at once), for the
    // logged-in user or, with nobody logged in, the bills recorded without a login.
    void searchFromLocal(SearchQuery query);
    // One server page of the query after the mark; nothing is asked for an empty keyword.
    // The page's bills go into the local table (BillDao::saveAll) and the view gets the
    // stored rows of their ids: a bill deleted on the device and not yet uploaded is left out,
    // one edited on the device shows as edited.
    QCoro::Task<void> searchFromServer(SearchQuery query, qint64 mark);

    // The bills as a search result list (sorted newest first, grouped, summed), let go on a
    // pooled thread by its last holder: a list of tens of thousands of bills takes a while to
    // free, which the window's thread does not wait for.
    static std::shared_ptr<RangeBillListSingleGroup> makeResults(QList<Bill> bills);

    // A later page's mark: the oldest shown bill's time in seconds; the current time in
    // milliseconds for a first page or an empty list.
    static qint64 pageMark(const QList<Bill> &shown, bool firstPage);

    // The summary of the found bills: "支出:", "收入:", "报销:" and "转账&还款:", each with its
    // amount and a blank, each only when its amount is above 0.
    static QString summaryText(const StatSet &stat);

    // Whether a device search waits for its quiet time to end or is still read.
    bool isLocalPending() const { return m_timer.isActive() || m_reads.busy(); }
    // Runs a waiting device search now.
    void flushLocal();

    // For tests: runs on the reading thread before each device search reads, with its keyword
    // (a test holds a read there); none by default. Set it while no search runs.
    static void setReadHookForTests(std::function<void(const QString &keyword)> hook);

    // Brings the bills noted for the remark index into it, on the background writer
    // (DBProvider::startBackgroundWrite), kFoldBills at a time, until none is left, a
    // transaction fails (logged; the next search page goes on) or the file closes. One
    // catch-up runs at a time: a call while one runs does nothing. A search meanwhile reads
    // the bills still noted as well, so it finds the same bills.
    static void catchUpRemarkIndex();
    // For tests: runs on the background writer before each transaction of the catch-up.
    static void setFoldHookForTests(std::function<void()> hook);

private:
    void runLocal();
    QCoro::Task<void> readLocal(std::optional<BillDao::SearchTerms> terms, quint64 generation);
    void setBusy(bool busy);

    QTimer m_timer;
    SearchQuery m_pending;
    quint64 m_generation = 0;
    bool m_indexFolded = false;
    bool m_busy = false;
    ReadLane m_reads;
};
