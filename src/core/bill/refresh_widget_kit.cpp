/*
 * Reads the current book's bills and budget from the local tables, reduces them to figures and
 * texts, and passes them to the iOS host as one JSON text. refreshWidgetKit() starts the work and
 * buildDocument() does it: it settles the user, the book and the book month once and hands them to
 * the section loaders. A read that fails makes its loader return none, and that ends the build, so
 * a document is either complete or not sent. The day texts are also the keys that join the grouped
 * bills to the calendar of the month.
 */
#include "core/bill/refresh_widget_kit.h"

#include "core/account/account_manager.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/book.h"
#include "core/bean/book_config.h"
#include "core/bean/budget/budget_set_v2.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/book/book_manager.h"
#include "core/book/book_month.h"
#include "core/budget/budget_rules.h"
#include "core/db/bill_dao.h"
#include "core/db/user_budget_dao.h"
#include "core/identity/current_user.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"

#include <QDebug>
#include <QVariantMap>

#include <cmath>

namespace {
// dayEntries() stores a day under this text and buildDocument() looks it up by the same text, so
// both have to keep to one format.
QString dayText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// Padded with zeros to a fixed width: 2024 and 3 give "202403".
QString monthText(int year, int month)
{
    return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

DateFilter monthFilter(int year, int month)
{
    DateFilter filter;
    filter.setMonthFilter(year, month, false);
    return filter;
}

// The logged-in user's id, or the empty text that the bills recorded without a login carry.
QString userIdOrEmpty()
{
    // Only a null id is replaced, by a text that is empty but not null; Qt tells the two apart.
    const QString id = CurrentUser::id();
    return id.isNull() ? QString(QLatin1String("")) : id;
}

// Returns a copy, so the build goes on with the same book even if the manager's current one
// changes. Without a current book only the default id is filled in.
Book currentBookOrDefault()
{
    if (const std::optional<Book> &book = BookManager::instance().currentBook())
        return *book;
    Book fallback;
    fallback.bookid = Book::DEFAULT_BOOK_ID;
    return fallback;
}

// The day entries of grouped bills, by their "yyyyMMdd".
JsonMap dayEntries(const RangeBillListDay &days)
{
    JsonMap entries;
    // The rows mix day groups with the bills under them; only the group rows carry the day's
    // totals, so the others are skipped.
    for (qsizetype row = 0; row < days.size(); ++row) {
        const BillGroupDay *group = days.dayGroupAt(row);
        if (!days.isGroupAt(row) || !group)
            continue;
        const QString date = dayText(Clock::fromSeconds(group->time()).date());
        entries.insert(date, WidgetKit::_assembleDaily(date, group->getTotalSpend(), group->getTotalIncome()));
    }
    return entries;
}

// The change in percent: 150 after 100 gives 50, and 80 after 100 gives -20. With nothing before,
// the division has no base and the answer is 100, also when the current amount is 0.
double increase(double current, double previous)
{
    return previous > 0 ? (current - previous) / previous * 100 : 100.0;
}

// Falls back to 1 both without a login and when the logged-in user's record is not there.
int dayCountOfUser()
{
    if (!AccountManager::instance().isLogin())
        return 1;
    std::optional<User> user = AccountManager::instance().user();
    return user ? user->dayCount() : 1;
}
} // namespace

namespace WidgetKit {

// Tries ten-thousands, then thousands, then the plain amount. A whole amount is shortened below
// 100000 only if nothing is lost: 20000 gives "2w" and 15000 "15k", while 23456 passes both blocks
// and is written in full. An amount with a fraction is rounded instead, 12345.6 to "1.23w".
// Negative amounts reach the last line unshortened.
QString beautyValue(double x)
{
    const bool whole = x == std::trunc(x);
    if (x >= 10000) {
        const double b = x / 10000;
        // From 100000 on the text has one decimal, whole or not, so this test must come before the
        // others.
        if (b >= 10)
            return formatMoney(b, {.decimals = 1}) + u'w';
        if (std::fmod(x, 10000) == 0)
            return QString::number(qint64(b)) + u'w';
        if (!whole)
            return formatMoney(b) + u'w';
    }
    // Whole amounts between 10000 and 100000 that are no multiple of 10000 arrive here too, which
    // is how 15000 becomes "15k".
    if (x >= 1000) {
        if (std::fmod(x, 1000) == 0)
            return QString::number(qint64(x / 1000)) + u'k';
        if (!whole)
            return formatMoney(x / 1000) + u'k';
    }
    return formatMoney(x, {.decimals = whole ? 0 : 2});
}

JsonMap _assembleDaily(const QString &date, double spend, double income)
{
    return JsonMap{{QStringLiteral("date"), date},
                   {QStringLiteral("outcome"), spend},
                   {QStringLiteral("outcomestr"), beautyValue(spend)},
                   {QStringLiteral("income"), income},
                   {QStringLiteral("incomestr"), beautyValue(income)}};
}

std::optional<JsonMap> loadLatestXDaysData(const QString &userId, const Book &book, DbError *error)
{
    const QDateTime now = Clock::now();
    DateFilter range;
    range.setTimeRangeFilter(now.addSecs(-7 * 24 * 3600).date(), now.date(), false);
    BillTimeListOptions options;
    // The day entries need only times and amounts, so the categories are not read.
    options.loadCategory = false;
    // The caller may pass no error object, so a failure is caught in a local one first and then
    // handed on. The other loaders do the same.
    DbError local;
    QList<Bill> bills = BillDao().listByTime(userId, BookFilter(&book), range, std::nullopt, options, &local);
    if (local.passTo(error))
        return std::nullopt;
    RangeBillListDay days;
    days.refresh(std::move(bills));
    return dayEntries(days);
}

std::optional<JsonMap> _loadTodayData(const QString &userId, const Book &book, DbError *error)
{
    const QDateTime now = Clock::now();
    DateFilter today;
    today.setSingleDayFilter(now.toSecsSinceEpoch());
    DbError local;
    QList<Bill> bills = BillDao().listByDay(userId, today, BookFilter(&book), false, &local);
    if (local.passTo(error))
        return std::nullopt;
    // The month list serves only to add up the day's bills; it holds nothing but today's.
    const MonthBillList list(now.date().year(), now.date().month(), std::move(bills));
    return JsonMap{{QStringLiteral("outcome"), list.totalSpend()}, {QStringLiteral("income"), list.totalIncome()}};
}

std::optional<JsonMap> _loadBudgetData(const QString &userId, const Book &book, int year, int month,
                                       DbError *error)
{
    const DateFilter filter = monthFilter(year, month);
    DbError local;
    BudgetStat stat = UserBudgetDao().listByDateFilter(userId, book, filter, &local);
    if (local.passTo(error))
        return std::nullopt;
    BudgetSetV2 set;
    set.refresh(std::move(stat.list), &filter);
    double total = 0.0;
    double used = 0.0;
    double leftAveDay = 0.0;
    // Without a whole-book budget the spent amount stays 0 too, even if the month has bills.
    if (const UserBudget *full = set.getFullBudget()) {
        total = full->money.value_or(0);
        used = budgetCardSpent(set);
        const double left = total - used;
        if (left > 0) {
            const TimeRangeInSec range = BookConfig::getTimeRangeInSec(year, month, book.config);
            // Full days left until the month ends, plus the running one: with 10.5 days to go that
            // is 10 + 1 = 11, so 550 left gives 50 a day. The lower bound of 0 keeps the divisor
            // at 1 or more, also for a month already over.
            const qint64 days = qMax<qint64>(0, (range.end - Clock::nowSeconds()) / 86400) + 1;
            leftAveDay = left / double(days);
        }
    }
    const JsonMap summary{{QStringLiteral("year"), year},
                          {QStringLiteral("month"), month},
                          {QStringLiteral("total"), total},
                          {QStringLiteral("used"), used},
                          {QStringLiteral("leftAveDay"), leftAveDay}};
    return JsonMap{{QStringLiteral("summary"), QVariant::fromValue(summary)},
                   {QStringLiteral("cateList"), QVariantList()}};
}

std::optional<JsonMap> buildDocument(DbError *error)
{
    const QString userId = userIdOrEmpty();
    const Book book = currentBookOrDefault();
    const QDate today = Clock::now().date();
    // A book month need not match the calendar month, so today's date is mapped first. The month
    // filters and the month keys below use the mapped pair, while the key of today's summary keeps
    // the calendar date.
    const auto [year, month] = checkMonth(today.year(), today.month());

    // The book month, grouped by day.
    DbError local;
    BillDao dao;
    QList<Bill> bills = dao.listByMonth(userId, book, monthFilter(year, month), false, &local);
    if (local.passTo(error))
        return std::nullopt;
    // Counted before the list is moved into the day groups on the next lines.
    const qsizetype billCount = bills.size();
    RangeBillListDay days;
    days.refresh(std::move(bills));
    const JsonMap entries = dayEntries(days);

    // One entry per calendar day of the book month, also across a clock change.
    const TimeRangeInSec range = BookConfig::getTimeRangeInSec(year, month, book.config);
    const QDate first = Clock::fromSeconds(range.start).date();
    const QDate last = Clock::fromSeconds(range.end).date();
    QVariantList monthStat;
    for (QDate date = first; date <= last; date = date.addDays(1)) {
        const QString text = dayText(date);
        const QVariant entry = entries.value(text);
        // A day without bills gets an entry of zeros, so a month of 30 days with bills on 3 of
        // them still yields 30 entries.
        monthStat << (entry.isValid() ? entry : QVariant::fromValue(_assembleDaily(text, 0.0, 0.0)));
    }

    // The book month before it.
    const int prevYear = month == 1 ? year - 1 : year;
    const int prevMonth = month == 1 ? 12 : month - 1;
    QList<Bill> previousBills = dao.listByMonth(userId, book, monthFilter(prevYear, prevMonth), false, &local);
    if (local.passTo(error))
        return std::nullopt;
    RangeBillListDay previous;
    previous.refresh(std::move(previousBills));

    const StatSet &total = days.total();
    const JsonMap summary{
        {QStringLiteral("outcome"), total.totalSpend()},
        {QStringLiteral("income"), total.totalIncome()},
        {QStringLiteral("balance"), total.jieYu()},
        {QStringLiteral("outcomeIncrease"), increase(total.totalSpend(), previous.total().totalSpend())},
        {QStringLiteral("incomeIncrease"), increase(total.totalIncome(), previous.total().totalIncome())},
        {QStringLiteral("billCount"), qint64(billCount)},
        {QStringLiteral("dayCount"), dayCountOfUser()}};

    // Each loader runs only if the one before it succeeded, so the first error is the one kept and
    // reported. Past the check below all three results are present, which the dereferences in the
    // document rely on.
    const std::optional<JsonMap> xdays = loadLatestXDaysData(userId, book, &local);
    const std::optional<JsonMap> budget = xdays ? _loadBudgetData(userId, book, year, month, &local) : std::nullopt;
    const std::optional<JsonMap> todaySummary = budget ? _loadTodayData(userId, book, &local) : std::nullopt;
    if (local.passTo(error))
        return std::nullopt;

    const QString ym = monthText(year, month);
    JsonMap document;
    document.insert(QStringLiteral("bookrange"), book.config ? book.config->range() : QString(QLatin1String("")));
    document.insert(QStringLiteral("summary") + ym, summary);
    document.insert(QStringLiteral("todaysummary") + dayText(today), *todaySummary);
    document.insert(QStringLiteral("xdays"), *xdays);
    document.insert(QStringLiteral("month_stat") + ym, QVariant(monthStat));
    document.insert(QStringLiteral("budget") + ym, *budget);
    return document;
}

} // namespace WidgetKit

QCoro::Task<void> refreshWidgetKit()
{
    if (DeviceInfo::instance().os() != OsKind::IOS)
        co_return;
    DbError error;
    // A QCoro task starts at once, so the tables are read within the caller's call; only the
    // host's answer is waited for.
    const std::optional<JsonMap> document = WidgetKit::buildDocument(&error);
    if (!document) {
        qWarning().noquote() << QStringLiteral("refreshWidgetKit: the figures cannot be read:") << error.message();
        co_return;
    }
    const QVariantMap arguments{{QStringLiteral("data"), document->toJsonText()}};
    const HostCallResult result =
        co_await HostChannel::instance().invokeMethod(QStringLiteral("refreshWidgetKit"), QVariant(arguments));
    if (!result.ok)
        qWarning().noquote() << QStringLiteral("refreshWidgetKit Failed:") + result.error;
}
