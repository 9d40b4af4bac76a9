/*
 * Turns a per-book setting value into the figures of the weekly card and keeps them current for
 * the cards on screen. Control starts with the parameter notifier, which is rebuilt whenever the
 * shown month's source changes. Each publication makes the data provider either reload, while a
 * card watches, or drop what it holds. A load turns the value into a date range, reads the bills
 * of that range and folds the day groups into seven chart points. Both notifiers and the month
 * source are function-local statics created on demand, and a generation counter keeps an outdated
 * load from landing over a newer one.
 */
#include "ui/home_page/weekly/weekly_entry_helper.h"

#include "core/bean/billlist/abs_bill_group.h"
#include "core/bean/book_config.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/book/book_manager.h"
#include "core/db/bill_dao.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "core/utils/test_reset.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {
const QString kSpend = QStringLiteral("spend");
const QString kIncome = QStringLiteral("income");
const QString kBalance = QStringLiteral("balance");

// 1 this week, 2 the latest seven days, 0 for any other value.
int rangeOf(int value)
{
    switch (value) {
    case 1:
    case 12:
    case 13: return 1;
    case 2:
    case 22:
    case 23: return 2;
    default: return 0;
    }
}

// Qt numbers days from 1 for Monday to 7 for Sunday, hence the shift by one. An invalid date has
// day 0 and looks up index -1, for which value() returns an empty string.
QString weekdayName(const QDate &date)
{
    static const QStringList names{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                   QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                   QStringLiteral("周日")};
    return names.value(date.dayOfWeek() - 1);
}

// Packs a date into one decimal number to serve as a hash key: the 5th of March 2024 becomes
// 20240000 + 300 + 5 = 20240305. Two moments of the same day share a key.
qint64 dayKey(const QDate &date)
{
    return qint64(date.year()) * 10000 + date.month() * 100 + date.day();
}

// The range is taken from the clock at each call, so the answer for one bill can change after
// midnight. Both ends count as inside, compared in whole seconds, and a bill without a time is
// never in range.
bool inRange(int type, const Bill &bill)
{
    const auto range = WeeklyEntryHelper::getWeeklyDateRange(type);
    if (!range || !bill.time)
        return false;
    return range->start.toSecsSinceEpoch() <= *bill.time && *bill.time <= range->end.toSecsSinceEpoch();
}

// Where the shown month comes from, plus the live connection to its notifier. The connection is
// kept so that replacing the source can cut the old one first.
struct MonthSource
{
    std::function<ChangeNotifier *()> changes;
    std::function<QPair<int, int>()> month;
    QMetaObject::Connection connection;
};

MonthSource &monthSource()
{
    static MonthSource source;
    return source;
}

// Without a month function the calendar month of today is used.
QPair<int, int> shownMonth()
{
    if (monthSource().month)
        return monthSource().month();
    const QDate today = Clock::now().date();
    return {today.year(), today.month()};
}
} // namespace

// ---- WeeklyEntryData

void WeeklyEntryData::refresh(int value, QList<Bill> bills)
{
    type = value;
    billList.refresh(std::move(bills), false);
    // The points are computed from billList, so the list has to be filled before this call.
    chartData = WeeklyEntryHelper::processData(value, billList);
}

bool WeeklyEntryData::add(const Bill &bill)
{
    if (!inRange(type, bill))
        return false;
    billList.append({bill});
    // The points are computed anew rather than patched, because the range follows the current date
    // and may have moved since the last computation.
    chartData = WeeklyEntryHelper::processData(type, billList);
    return true;
}

bool WeeklyEntryData::update(const Bill &bill)
{
    if (!billList.update(bill))
        return false;
    chartData = WeeklyEntryHelper::processData(type, billList);
    return true;
}

bool WeeklyEntryData::remove(const Bill &bill)
{
    if (!billList.remove(bill))
        return false;
    chartData = WeeklyEntryHelper::processData(type, billList);
    return true;
}

// ---- WeeklyEntryHelper

QString WeeklyEntryHelper::settingKey(qint64 bookId)
{
    return QStringLiteral("main_week_entry_") + QString::number(bookId);
}

int WeeklyEntryHelper::showWeeklyEntry(qint64 bookId)
{
    // The 1 appears twice: as the default handed to the store, and for the case where the store
    // still returns no value.
    return int(KV::getUserInt(settingKey(bookId), 1).value_or(1));
}

void WeeklyEntryHelper::setWeeklyEntry(qint64 bookId, int value)
{
    KV::saveUserInt(settingKey(bookId), value);
}

std::optional<WeeklyDateRange> WeeklyEntryHelper::getWeeklyDateRange(int value)
{
    const QDate today = Clock::now().date();
    QDate first;
    QDate last;
    switch (rangeOf(value)) {
    case 1:
        // On Wednesday the 15th dayOfWeek is 3, so the week runs from two days back, Monday the
        // 13th, to four days ahead, Sunday the 19th. The latest seven days would run from the 9th
        // to the 15th. Counting in QDate days keeps the length at seven even when a day has 23 or
        // 25 hours.
        first = today.addDays(-(today.dayOfWeek() - 1));
        last = today.addDays(7 - today.dayOfWeek());
        break;
    case 2:
        first = today.addDays(-6);
        last = today;
        break;
    default: return std::nullopt;
    }
    return WeeklyDateRange{Clock::localDateTime(first, QTime(0, 0, 0)), Clock::localDateTime(last, QTime(23, 59, 59))};
}

// An empty result has two meanings, told apart by the error text: a hidden card leaves error
// untouched, a failed read fills it. finishLoad relies on that difference.
std::optional<WeeklyEntryData> WeeklyEntryHelper::loadData(int value, qint64 bookId, QString *error)
{
    if (value == -1)
        return std::nullopt;
    const auto range = getWeeklyDateRange(value);
    if (!range) {
        // A value the card does not know: no range, nothing to read.
        WeeklyEntryData data;
        data.refresh(value, {});
        return data;
    }
    DateFilter date;
    date.setTimeRangeFilter(range->start.date(), range->end.date(), false);
    Book book;
    book.bookid = bookId;
    const std::optional<Book> &current = BookManager::instance().currentBook();
    // When the wanted book is the current one, its full record goes to the filter; any other book
    // is represented by its id alone. A current book without an id counts as the default book.
    if (current && current->bookid.value_or(Book::DEFAULT_BOOK_ID) == bookId)
        book = *current;
    const BookFilter books(&book);
    BillTimeListOptions options;
    options.oldestFirst = true;
    DbError dbError;
    QList<Bill> bills = BillDao().listByTime(CurrentUser::id(), books, date, std::nullopt, options, &dbError);
    if (dbError) {
        if (error)
            *error = dbError.message();
        return std::nullopt;
    }
    WeeklyEntryData data;
    data.refresh(value, std::move(bills));
    return data;
}

// Walks the days of the range rather than the bills, so a day without bills still gets a point and
// the chart keeps its seven slots. The group pointers are borrowed from billList and used only
// during this call.
QList<QVariantMap> WeeklyEntryHelper::processData(int value, const RangeBillListDay &billList)
{
    const auto range = getWeeklyDateRange(value);
    if (!range)
        return {};
    QHash<qint64, const BillGroupDay *> groups;
    for (qsizetype row = 0; row < billList.size(); ++row) {
        // Rows for which dayGroupAt gives null are skipped. If several rows lead to the same day,
        // the last one stays in the hash.
        if (const BillGroupDay *group = billList.dayGroupAt(row))
            groups.insert(dayKey(Clock::fromSeconds(group->time()).date()), group);
    }
    const int series = seriesOf(value);
    QList<QVariantMap> points;
    const QDate first = range->start.date();
    const qint64 days = first.daysTo(range->end.date()) + 1;
    for (int j = 0; j < days; ++j) {
        const QDate date = first.addDays(j);
        const BillGroupDay *group = groups.value(dayKey(date));
        const StatSet stat = group ? group->stat : StatSet();
        QVariantMap point;
        point.insert(QStringLiteral("index"), j);
        point.insert(QStringLiteral("day"), weekdayName(date));
        // A known range implies a known series, so kSpend here stands for series 0 and not for an
        // unknown value.
        point.insert(QStringLiteral("type"), series == 1 ? kIncome : series == 2 ? kBalance : kSpend);
        point.insert(QStringLiteral("value"), seriesTotal(value, stat));
        points << point;
    }
    return points;
}

QString WeeklyEntryHelper::titleOf(int value)
{
    switch (value) {
    case 1: return S::weekly_stat_title_week_spend();
    case 12: return S::weekly_stat_title_week_income();
    case 13: return S::weekly_stat_title_week_balance();
    case 2: return S::weekly_stat_title_latest7days_spend();
    case 22: return S::weekly_stat_title_latest7days_income();
    case 23: return S::weekly_stat_title_latest7days_balance();
    default: return QString();
    }
}

int WeeklyEntryHelper::seriesOf(int value)
{
    switch (value) {
    case 1:
    case 2: return 0;
    case 12:
    case 22: return 1;
    case 13:
    case 23: return 2;
    default: return -1;
    }
}

double WeeklyEntryHelper::seriesTotal(int value, const StatSet &stat)
{
    switch (seriesOf(value)) {
    case 0: return stat.spend + stat.baoxiaoSpend + stat.transFee;
    case 1: return stat.income + stat.baoxiaoIncome + stat.refundIncome;
    case 2: return stat.jieYu();
    default: return 0.0;
    }
}

// Hidden and unknown values both become (0, 0), the "none" position of the range switch. The value
// 23 becomes (2, 2).
QPair<int, int> WeeklyEntryHelper::indexesOf(int value)
{
    const int range = rangeOf(value);
    if (range == 0)
        return {0, 0};
    return {range, seriesOf(value)};
}

// Inverse of indexesOf: the first series is the bare range digit, the others append series + 1.
// Range 2 with series 2 gives 2 * 10 + 2 + 1 = 23, and range 1 with series 0 gives 1. A range
// index other than 1 or 2 gives -1, whatever the series; a series index out of bounds is clamped
// to 0..2.
int WeeklyEntryHelper::valueOf(int rangeIndex, int seriesIndex)
{
    if (rangeIndex != 1 && rangeIndex != 2)
        return -1;
    const int series = qBound(0, seriesIndex, 2);
    return series == 0 ? rangeIndex : rangeIndex * 10 + series + 1;
}

// ---- parameters

void WeeklyEntryStatNotifier::refresh()
{
    publish({m_params.type, m_params.flag + 1});
}

void WeeklyEntryStatNotifier::refreshType(int value)
{
    // Choosing the value already in force publishes nothing and so causes no reload.
    if (value == m_params.type)
        return;
    publish({value, m_params.flag});
}

void WeeklyEntryStatNotifier::rebuild(int year, int month)
{
    publish(buildParams(year, month));
}

WeeklyEntryStatParams WeeklyEntryStatNotifier::buildParams(int year, int month)
{
    const std::optional<Book> &book = BookManager::instance().currentBook();
    const TimeRangeInSec range = BookConfig::getTimeRangeInSec(year, month, book ? book->config : std::nullopt);
    const qint64 now = Clock::nowSeconds();
    // Both ends of the period count as inside. Outside it the card is hidden without looking at
    // the stored setting.
    if (now < range.start || now > range.end)
        return {-1, 0};
    const qint64 bookId = book ? book->bookid.value_or(Book::DEFAULT_BOOK_ID) : Book::DEFAULT_BOOK_ID;
    return {WeeklyEntryHelper::showWeeklyEntry(bookId), 0};
}

void WeeklyEntryStatNotifier::publish(WeeklyEntryStatParams params)
{
    // Stored before listeners are told, since they read params() again from within the
    // notification. There is no comparison with the old parameters: equal ones are published too.
    m_params = params;
    notifyListeners();
}

namespace {
// Gives access to the pointer itself, so callers can see whether the notifier exists without
// creating it.
WeeklyEntryStatNotifier *&paramSlot()
{
    static WeeklyEntryStatNotifier *provider = nullptr;
    return provider;
}

// Follows the shown month's source: the parameters are built again on each of its changes.
void followMonthSource(WeeklyEntryStatNotifier *params)
{
    MonthSource &source = monthSource();
    // Without this, a replaced source would go on triggering rebuilds. Disconnecting a connection
    // that was never made does nothing.
    QObject::disconnect(source.connection);
    ChangeNotifier *changes = source.changes ? source.changes() : nullptr;
    if (changes) {
        // With params as the context object the connection ends when the notifier is deleted, so
        // the captured pointer cannot outlive it.
        source.connection = QObject::connect(changes, &ChangeNotifier::changed, params, [params] {
            const QPair<int, int> shown = shownMonth();
            params->rebuild(shown.first, shown.second);
        });
    }
    const QPair<int, int> shown = shownMonth();
    params->rebuild(shown.first, shown.second);
}
} // namespace

WeeklyEntryStatNotifier &weeklyEntryParamProvider()
{
    WeeklyEntryStatNotifier *&provider = paramSlot();
    if (!provider) {
        // The slot is filled before the source's callbacks run, so a callback that asks for the
        // notifier gets this one instead of creating a second.
        provider = new WeeklyEntryStatNotifier;
        followMonthSource(provider);
    }
    return *provider;
}

void setWeeklyEntryMonthSource(std::function<ChangeNotifier *()> changes, std::function<QPair<int, int>()> month)
{
    MonthSource &source = monthSource();
    source.changes = std::move(changes);
    source.month = std::move(month);
    // Before the first use the source is only stored; followMonthSource picks it up when the
    // notifier is created.
    if (WeeklyEntryStatNotifier *provider = paramSlot())
        followMonthSource(provider);
}

// ---- data

WeeklyEntryDataProvider::WeeklyEntryDataProvider()
{
    // With no card watching, a change of parameters discards the data instead of loading it. The
    // state is then None, which is what makes the next watch() load afresh.
    connect(&weeklyEntryParamProvider(), &ChangeNotifier::changed, this, [this] {
        if (m_watchers > 0)
            reload();
        else
            reset();
    });
}

namespace {
WeeklyEntryDataProvider *&dataSlot()
{
    static WeeklyEntryDataProvider *provider = nullptr;
    return provider;
}
} // namespace

WeeklyEntryDataProvider &weeklyEntryDataProvider()
{
    WeeklyEntryDataProvider *&provider = dataSlot();
    if (!provider)
        provider = new WeeklyEntryDataProvider;
    return *provider;
}

// All three go together: the data provider connects to the parameter notifier only in its
// constructor, so one that survived would never hear the notifier created next.
PN_REGISTER_TEST_RESET(WeeklyEntry, [] {
    delete dataSlot();
    dataSlot() = nullptr;
    delete paramSlot();
    paramSlot() = nullptr;
    monthSource() = MonthSource();
})

void WeeklyEntryDataProvider::watch()
{
    ++m_watchers;
    // A card that returns before the deferred reset has run finds the state still set, and keeps
    // the loaded data or the pending load.
    if (m_watchers == 1 && m_state == State::None)
        reload();
}

void WeeklyEntryDataProvider::unwatch()
{
    m_watchers = qMax(0, m_watchers - 1);
    if (m_watchers > 0)
        return;
    // A list rebuilding its rows lets go of the old card just before the new one watches:
    // the data goes only when no card has come back by the next turn of the loop.
    QTimer::singleShot(0, this, [this] {
        if (m_watchers == 0)
            reset();
    });
}

void WeeklyEntryDataProvider::reload()
{
    // The new number invalidates every finishLoad still queued with an older one.
    const int generation = ++m_generation;
    m_data.reset();
    m_error.clear();
    m_state = weeklyEntryParamProvider().params().type == -1 ? State::None : State::Loading;
    // Listeners hear of the cleared data at once and again when the load ends, so a card can show
    // its indicator in between.
    notifyListeners();
    if (m_state == State::None)
        return;
    QTimer::singleShot(0, this, [this, generation] { finishLoad(generation); });
}

void WeeklyEntryDataProvider::reset()
{
    // Raised even when there is nothing to clear, so that a queued load cannot bring data back
    // after the reset.
    ++m_generation;
    const bool changed = m_state != State::None || m_data;
    m_state = State::None;
    m_data.reset();
    m_error.clear();
    if (changed)
        notifyListeners();
}

void WeeklyEntryDataProvider::finishLoad(int generation)
{
    if (generation != m_generation || m_watchers == 0)
        return; // overtaken by a newer publication, or no card any more
    // The type and book are read now, not when the load was queued.
    const int type = weeklyEntryParamProvider().params().type;
    const qint64 bookId = BookManager::instance().currentBookId();
    QString error;
    std::optional<WeeklyEntryData> data = WeeklyEntryHelper::loadData(type, bookId, &error);
    if (data) {
        // Each load makes a new object. A chart still holding the previous pointer keeps its own
        // points until it is deleted.
        m_data = std::make_shared<WeeklyEntryData>(std::move(*data));
        m_state = State::Ready;
    } else if (!error.isEmpty()) {
        m_error = error;
        m_state = State::Error;
    } else {
        m_state = State::None;
    }
    notifyListeners();
}
