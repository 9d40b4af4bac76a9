#pragma once

#include "core/bean/bill.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/statistics/base_stat.h"
#include "core/bean/book_config.h"
#include "core/bean/category.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/read_lane.h"

#include <QObject>

#include <QCoroTask>

#include <memory>
#include <optional>

// The rows per category of the bills in their order (a category's row where its first bill
// stands), with the amounts each bill counts on its side and the counts; plus the number of
// bills counted on the spending and the income side.
struct CategoryRows
{
    QList<CategoryStat> rows;
    int spendCount = 0;
    int incomeCount = 0;
};
CategoryRows categoryRowsOf(const QList<Bill> &bills);

// What the category statistics page shows of its presenter's work.
class CategoryStatView
{
public:
    virtual ~CategoryStatView() = default;
    // The bills to show, newest first (none: keep the shown ones), and whether this is the
    // load's last answer.
    virtual void onGetData(std::optional<QList<Bill>> bills, bool isFinal) = 0;
    // The device's bills grouped as the page groups them (by day for a month, else by month)
    // with their category rows, both made on the reading thread; by default the grouped bills
    // go to onGetData.
    virtual void onGetGrouped(std::shared_ptr<AbsRangeBillList> grouping, CategoryRows rows, bool isFinal)
    {
        Q_UNUSED(rows);
        onGetData(grouping->bills(), isFinal);
    }
};

// Loads the bills of one category (its sub-categories included) for a period: the device's
// first (read on a reading thread, see readLocal), then the server's when forced, when the device has none, or when the period's stamp
// is older than a day. The server is asked with or without a login. Server bills are stored
// through BillDao::saveAll, so bills waiting for upload stay as they are. Only the newest load
// is shown: a load overtaken by a newer one, or whose presenter is gone, stops its device
// read (its bills reach no view); its server answer reaches no view (the bills are stored all
// the same).
class CategoryStatPresenterImpl : public QObject
{
    Q_OBJECT
public:
    explicit CategoryStatPresenterImpl(CategoryStatView *view, QObject *parent = nullptr);

    static constexpr qint64 kRefreshIntervalMs = 86400000;

    // "refresh_cate_<id>_time_<filter value>".
    static QString refreshKey(qint64 categoryId, const DateFilter &filter);

    QCoro::Task<void> refresh(DateFilter filter, Category category, bool force);

    // The device's bills of the category (and its second-level categories) in the range:
    // those of BillDao::listByCategory (the category's newest first, then each sub-category's)
    // sorted newest first, the bills of one second kept in that order, as the page's grouping
    // sorts them. Read on a reading thread of the lane; none when a newer read of the lane
    // began meanwhile or the lane was stopped.
    static QCoro::Task<std::optional<QList<Bill>>> readLocal(QString userId, Category category, TimeRangeInSec range,
                                                             ReadLane &lane);
    // The same read without a thread of its own (on the thread that calls it).
    static QList<Bill> readBills(const QString &userId, const Category &category, const TimeRangeInSec &range);

    // Loads started so far.
    quint64 generation() const { return m_generation; }

private:
    CategoryStatView *m_view;
    quint64 m_generation = 0;
    ReadLane m_reads;
};
