#pragma once

#include "core/bean/bill.h"
#include "core/bean/stat_set.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/filter/money_filter.h"
#include "core/bean/filter/types_filter.h"
#include "core/mvp/mvp.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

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
    // A server page of the newest server search, as stored on the device.
    virtual void onGetListFromServer(const QList<Bill> &bills, bool hasMore) = 0;
    // The newest server page failed (the request layer has told the user): nothing shown
    // changes.
    virtual void onServerPageFailed() = 0;
};

// Finds bills for the search page: on the device on every edit (edits close together are
// coalesced, so typing never waits for the table), and on the server page by page. Only the
// newest search counts: a result of an older keyword or older filters, or one that arrives
// when the page has gone, is dropped; the bills of a server page are stored all the same.
class SearchPresenterImpl : public QObject, public IPresenter<SearchView>
{
    Q_OBJECT
public:
    // The quiet time after an edit before the device is searched.
    static constexpr int kCoalesceMs = 120;

    explicit SearchPresenterImpl(SearchView *view, QObject *parent = nullptr);

    // The device's bills of the query (an empty keyword finds none, at once), for the
    // logged-in user or, with nobody logged in, the bills recorded without a login.
    void searchFromLocal(SearchQuery query);
    // One server page of the query after the mark; nothing is asked for an empty keyword.
    // The page's bills go into the local table (BillDao::saveAll) and the view gets the
    // stored rows of their ids: a bill deleted on the device and not yet uploaded is left out,
    // one edited on the device shows as edited.
    QCoro::Task<void> searchFromServer(SearchQuery query, qint64 mark);

    // A later page's mark: the oldest shown bill's time in seconds; the current time in
    // milliseconds for a first page or an empty list.
    static qint64 pageMark(const QList<Bill> &shown, bool firstPage);

    // The summary of the found bills: "支出:", "收入:", "报销:" and "转账&还款:", each with its
    // amount and a blank, each only when its amount is above 0.
    static QString summaryText(const StatSet &stat);

    // Whether a device search waits for its quiet time to end.
    bool isLocalPending() const { return m_timer.isActive(); }
    // Runs a waiting device search now.
    void flushLocal();

private:
    void runLocal();

    QTimer m_timer;
    SearchQuery m_pending;
    quint64 m_generation = 0;
    bool m_indexFolded = false;
};
