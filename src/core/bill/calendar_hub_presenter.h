#pragma once

#include "core/bean/bill.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/mvp/mvp.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// The calendar view of a month.
class CalenderHubView : public IView
{
public:
    // The month's bills grouped by local day, with the selected day's bills (none when the
    // month has no bills).
    virtual void onGetData(int year, int month, RangeBillListDay grouping, std::optional<QList<Bill>> dayBills) = 0;
    virtual void onGetBillsOfDay(int year, int month, int day, QList<Bill> bills) = 0;
    // The server's month could not be had; the view keeps what it shows.
    virtual void onLoadFailed(int year, int month)
    {
        Q_UNUSED(year);
        Q_UNUSED(month);
    }
};

class CalenderHubPresenter
{
public:
    virtual ~CalenderHubPresenter() = default;
    virtual QCoro::Task<void> loadMonthData(bool force, int year, int month, int day) = 0;
    virtual QCoro::Task<void> loadBillsByDay(int year, int month, int day) = 0;
};

// Loads a calendar month of the current book: the local tables first, then, for a logged-in
// user, the server's month list when forced or when the month's 24-hour stamp (shared with the
// home page's month list) has expired. The server's month replaces the synced bills of that
// calendar month; bills waiting for upload stay as they are.
class CalendarHubPresenterImpl : public QObject, public IPresenter<CalenderHubView>, public CalenderHubPresenter
{
    Q_OBJECT
public:
    static constexpr qint64 kRefreshIntervalMs = 24LL * 60 * 60 * 1000;

    explicit CalendarHubPresenterImpl(CalenderHubView *view, QObject *parent = nullptr);

    QCoro::Task<void> loadMonthData(bool force, int year, int month, int day) override;
    QCoro::Task<void> loadBillsByDay(int year, int month, int day) override;

    // "main_bill_refresh_" + the current book's id (-1 without one) + "_" + year + "_" + month.
    static QString _getRefreshTimeKey(int year, int month);

private:
    void _loadFromDBOfMonth(int year, int month, int day);
    QList<Bill> _loadFromDBOfDay(int year, int month, int day);
    QCoro::Task<void> _loadFromAPI(int year, int month, int day);
    bool _saveBillList(const QString &userId, qint64 bookId, const QList<Bill> &bills, int year, int month);
};
