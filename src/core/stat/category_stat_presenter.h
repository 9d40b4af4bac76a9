#pragma once

#include "core/bean/bill.h"
#include "core/bean/book_config.h"
#include "core/bean/category.h"
#include "core/bean/filter/date_filter.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>

// What the category statistics page shows of its presenter's work.
class CategoryStatView
{
public:
    virtual ~CategoryStatView() = default;
    // The bills to show, newest first (none: keep the shown ones), and whether this is the
    // load's last answer.
    virtual void onGetData(std::optional<QList<Bill>> bills, bool isFinal) = 0;
};

// Loads the bills of one category (its sub-categories included) for a period: the device's
// first (read in slices, see readLocal), then the server's when forced, when the device has none, or when the period's stamp
// is older than a day. The server is asked with or without a login. Server bills are stored
// through BillDao::saveAll, so bills waiting for upload stay as they are. Only the newest load
// is shown: a load overtaken by a newer one, or whose presenter is gone, stops between two
// slices of the device read; its server answer reaches no view (the bills are stored all the
// same).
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
    // sorts them. Read in slices with the event loop running between them; none when
    // superseded answers true between two slices.
    // A category's bills lie scattered over the table and cost more each than the statistics'
    // bills read in time order: a slice aims at fewer of them.
    static constexpr qsizetype kSliceBills = 2000;
    static QCoro::Task<std::optional<QList<Bill>>> readLocal(QString userId, Category category, TimeRangeInSec range,
                                                             std::function<bool()> superseded = {});

    // Loads started so far.
    quint64 generation() const { return m_generation; }

private:
    CategoryStatView *m_view;
    quint64 m_generation = 0;
};
