#pragma once

#include "core/bean/bill.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/mvp/notifier.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The weekly card of the phone home: the day sums of this week (Monday to Sunday) or of the
// latest seven days, as spending, income or balance. The per-book setting value picks which:
//   -1 hidden; 1, 12, 13 this week's spending, income, balance; 2, 22, 23 the latest seven
//   days' spending, income, balance.

// The first and the last moment of a weekly range: 00:00:00 of its first day and 23:59:59 of
// its last day, local time.
struct WeeklyDateRange
{
    QDateTime start;
    QDateTime end;
};

class WeeklyEntryData
{
public:
    int type = -1;
    RangeBillListDay billList;
    // One point per day of the range: "index", "type" ("spend", "income", "balance"),
    // "value", "day" ("周一" … "周日").
    QList<QVariantMap> chartData;

    // Groups the bills (in the order given) and computes the points.
    void refresh(int value, QList<Bill> bills);
    // Whether the bill falls in the range of the type now (the bill is then added); the
    // caller reloads the card on true.
    bool add(const Bill &bill);
    // Replaces the held bill with the bill's id; false when none is held.
    bool update(const Bill &bill);
    // Removes the held bill with the bill's id; false when none is held.
    bool remove(const Bill &bill);
};

namespace WeeklyEntryHelper {
// The setting key of a book: "main_week_entry_" and the book id (a user key).
QString settingKey(qint64 bookId);
// The book's stored setting value, 1 when none is stored.
int showWeeklyEntry(qint64 bookId);
void setWeeklyEntry(qint64 bookId, int value);
// The range of the value from now: seven calendar days, whatever clock change lies in them.
// None for a value outside the known ones.
std::optional<WeeklyDateRange> getWeeklyDateRange(int value);
// The range's bills of the book from the local tables (all members' of a shared book, the
// user's own of the default book), oldest first. None for -1 and after a read error (set in
// error).
std::optional<WeeklyEntryData> loadData(int value, qint64 bookId, QString *error = nullptr);
// The chart points of the value over the grouping: one per day of the range.
QList<QVariantMap> processData(int value, const RangeBillListDay &billList);
// The card's title of the value; empty for a value outside the known ones.
QString titleOf(int value);
// 0 spending, 1 income, 2 balance; -1 for a value outside the known ones.
int seriesOf(int value);
// Spending or income side of the sums, or the balance, by the value's series.
double seriesTotal(int value, const StatSet &stat);
// (range index, series index) of the settings sheet for a value, and back.
QPair<int, int> indexesOf(int value);
int valueOf(int rangeIndex, int seriesIndex);
} // namespace WeeklyEntryHelper

// The card's parameters: the value in force (-1 hidden) and a reload counter.
struct WeeklyEntryStatParams
{
    int type = -1;
    int flag = 0;
    bool operator==(const WeeklyEntryStatParams &) const = default;
};

// Holds the card's parameters and publishes replacements; every publication reloads the
// card's data.
class WeeklyEntryStatNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    const WeeklyEntryStatParams &params() const { return m_params; }
    // Publishes (type, flag + 1).
    void refresh();
    // Publishes (value, flag) unless value is the type in force.
    void refreshType(int value);
    // Builds the parameters again from the shown month and the stored setting (flag 0) and
    // publishes them: -1 while now lies outside the current book's period of that month.
    void rebuild(int year, int month);

    // The parameters for the shown month (year, month) of the current book.
    static WeeklyEntryStatParams buildParams(int year, int month);

private:
    void publish(WeeklyEntryStatParams params);

    WeeklyEntryStatParams m_params;
};

// The application's card parameters, built on first use from the shown month (see
// setWeeklyEntryMonthSource; the calendar month of today without one).
WeeklyEntryStatNotifier &weeklyEntryParamProvider();
// Where the shown month comes from: the notifier whose changes rebuild the parameters (asked
// for when the parameters are first used) and the month function.
void setWeeklyEntryMonthSource(std::function<ChangeNotifier *()> changes, std::function<QPair<int, int>()> month);

// The card's data, loaded again after every publication of the parameters while a card
// watches it. A load runs on the next turn of the event loop; one that a newer publication
// overtook, or that finds no card watching any more, is dropped.
class WeeklyEntryDataProvider : public ChangeNotifier
{
    Q_OBJECT
public:
    enum class State { None, Loading, Ready, Error };

    State state() const { return m_state; }
    // The data of the last load; null while loading, after an error and for a hidden card.
    const std::shared_ptr<WeeklyEntryData> &data() const { return m_data; }
    const QString &error() const { return m_error; }
    // Loads started so far (tests follow the reloads with it).
    int generation() const { return m_generation; }

    // A card starts or stops watching; the data is discarded once no card watches.
    void watch();
    void unwatch();
    int watchers() const { return m_watchers; }

    // Starts a load for the parameters in force.
    void reload();
    // Forgets the data and drops any load under way.
    void reset();

private:
    friend WeeklyEntryDataProvider &weeklyEntryDataProvider();
    WeeklyEntryDataProvider();
    void finishLoad(int generation);

    State m_state = State::None;
    std::shared_ptr<WeeklyEntryData> m_data;
    QString m_error;
    int m_generation = 0;
    int m_watchers = 0;
};

WeeklyEntryDataProvider &weeklyEntryDataProvider();
