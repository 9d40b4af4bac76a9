// The date and period helpers with any integers, in several time zones. Properties:
//   - a book month lasts 27 to 32 days, and the next book month starts one second after it;
//   - a period's first second is not after its last (book months, month and year filters, and
//     day ranges whose first day is not after their last);
//   - a time within the years 1 to 9999 lies between the start and the end of its day, and is
//     written with a four-digit year;
//   - a statement month is 1 to 12 or none, a month has 28 to 31 days, a user has been
//     registered for at least one day;
//   - a grouped list has one last bill per group.

#include "core/bean/bill.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/book_config.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/user.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "fuzz_support.h"

#include <QRegularExpression>

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <limits>

namespace {

// LLVMFuzzerTestOneInput picks a zone by its index here, so adding, removing or reordering entries
// changes what a saved input replays.
constexpr std::array<const char *, 7> kZones = {
    "UTC",
    "Asia/Shanghai",
    "Europe/Berlin",
    "America/New_York",
    "Australia/Lord_Howe", // clocks move by half an hour
    "Pacific/Apia",        // skipped a whole day in 2011
    "America/St_Johns",    // an offset of hours and a half
};

// A double, because a clock change makes a month a fraction of a day longer or shorter: 31 days
// plus one hour is about 31.04.
constexpr double kDay = 86400.0;

// Mostly numbers near the calendar, sometimes any integer.
int yearOf(FuzzedDataProvider &in)
{
    // The narrow range steps just past both ends of the years 1 to 9999, where the limits are most
    // likely to matter.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange(-3, 10003) : in.ConsumeIntegral<int>();
}

int monthOf(FuzzedDataProvider &in)
{
    // The narrow range goes more than a year past 1 to 12 on both sides, so months that carry into
    // another year come up often.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange(-14, 27) : in.ConsumeIntegral<int>();
}

qint64 timeOf(FuzzedDataProvider &in)
{
    // The two large numbers are the first second of year 1 and the last of year 9999 in UTC. The
    // margin of 200000 seconds is a little over two days, more than any zone's offset.
    if (in.ConsumeBool()) // between the years 1 and 9999, with a margin
        return in.ConsumeIntegralInRange<qint64>(-62135596800 - 200000, 253402300799 + 200000);
    return in.ConsumeIntegral<qint64>();
}

// Gives one of four kinds of setting: none, "m" with any 64-bit number, "m" with a number near the
// days of a month, or arbitrary text.
std::optional<BookConfig> configOf(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return std::nullopt;
    case 1: {
        BookConfig config;
        config.setRangeValue(QStringLiteral("m") + QString::number(in.ConsumeIntegral<qint64>()));
        return config;
    }
    case 2: {
        BookConfig config;
        // From -2 to 40 covers every day from 1 to 31 and a few refused values on each side.
        config.setRangeValue(QStringLiteral("m") + QString::number(in.ConsumeIntegralInRange(-2, 40)));
        return config;
    }
    default: {
        BookConfig config;
        // The bytes need not be valid UTF-8; fromUtf8 puts replacement characters where they are
        // not.
        config.setRangeValue(QString::fromUtf8(in.ConsumeRandomLengthString(12)));
        return config;
    }
    }
}

QString describe(const TimeRangeInSec &r)
{
    return QStringLiteral("[%1, %2]").arg(r.start).arg(r.end);
}

// Works out one month through BookConfig and again through DateFilter, and requires both to agree
// whenever the filter takes the month.
void bookMonths(FuzzedDataProvider &in)
{
    const int year = yearOf(in);
    const int month = monthOf(in);
    const std::optional<BookConfig> config = configOf(in);
    const QString what = QStringLiteral("%1-%2 %3 in %4")
                             .arg(year)
                             .arg(month)
                             .arg(config ? config->range() : QStringLiteral("calendar"), Clock::zone().id());
    // Whatever the setting's text was, the start day is either -1 or a day from 1 to 31.
    if (config)
        FUZZ_CHECK(config->startDay() == -1 || (config->startDay() >= 1 && config->startDay() <= 31), what);

    const TimeRangeInSec r = BookConfig::getTimeRangeInSec(year, month, config);
    FUZZ_CHECK(r.start <= r.end, what + describe(r));
    // The end is the period's last second, so one is added: 30 plain days give 2592000 / 86400 =
    // 30. A 28-day month that loses an hour gives about 27.96, hence the lower limit of 27.
    const double days = double(r.end + 1 - r.start) / kDay;
    FUZZ_CHECK(days >= 27 && days <= 32, what + describe(r));

    const QDate first = firstDayOfMonth(year, month);
    // The first condition keeps month + 1 from overflowing an int. The other two leave out the
    // edges of the calendar, so November 9999 is the last month compared with its successor.
    if (month < std::numeric_limits<int>::max() && first > QDate(1, 1, 1) && first < QDate(9999, 12, 1)) {
        // For month 12 this asks for month 13, which must start right after December ends.
        const TimeRangeInSec next = BookConfig::getTimeRangeInSec(year, month + 1, config);
        FUZZ_CHECK(next.start == r.end + 1, what + describe(r) + describe(next));
    }
    if (config && config->isCustomMonth())
        FUZZ_CHECK(BookConfig::getRangDisplay(config, year, month).contains(QStringLiteral(" ~ ")), what);

    const int length = getLastDateOfMonth(year, month);
    FUZZ_CHECK(length >= 28 && length <= 31, what);

    DateFilter filter;
    filter.setMonthFilter(year, month, false);
    const TimeRangeInSec byFilter = BookConfig::getTimeRangeByDateFilter(filter, config);
    // The year and month may be any integers, so the shape tells whether the filter took them;
    // these checks apply only if it did.
    if (filter.shape() == DateFilter::Shape::Month) {
        FUZZ_CHECK(byFilter == r, what + describe(byFilter));
        const double calendarDays = double(filter.getEndDayInSec() + 1 - filter.getStartDayInSec()) / kDay;
        FUZZ_CHECK(calendarDays >= 27 && calendarDays <= 32, what);
        const int dayCount = filter.getDayCountOfMonthFilter();
        FUZZ_CHECK(dayCount >= 1 && dayCount <= 31, what);
    }
    FUZZ_CHECK(byFilter.start <= byFilter.end || filter.shape() != DateFilter::Shape::Month, what);
    FUZZ_CHECK(!DateFilter::getTitle(filter).isEmpty() && !DateFilter::getTitleForStat(filter).isEmpty(), what);
    (void)filter.getValue();

    // The same filter is reused, so the year has to replace the month set above.
    filter.setYearFilter(year, false);
    if (filter.shape() == DateFilter::Shape::Year) {
        // A year that skips a whole day, as 2011 does in Apia, lasts 364 days, so 365 would be too
        // strict a lower limit.
        const double yearDays = double(filter.getEndDayInSec() + 1 - filter.getStartDayInSec()) / kDay;
        FUZZ_CHECK(yearDays >= 364 && yearDays <= 367, what);
        FUZZ_CHECK(!DateFilter::getTitle(filter).isEmpty(), what);
    }
}

void dayRanges(FuzzedDataProvider &in)
{
    // Any Julian days, valid or not.
    const QDate from = QDate::fromJulianDay(in.ConsumeIntegral<qint64>() % 10000000);
    // The remainder keeps its sign, so both numbers lie between -9999999 and 9999999, a span that
    // passes the years 1 to 9999 on both sides.
    const QDate to = QDate::fromJulianDay(in.ConsumeIntegral<qint64>() % 10000000);
    DateFilter filter;
    filter.setTimeRangeFilter(in.ConsumeBool() ? from : QDate(), to, false);
    const qint64 start = filter.getStartDayInSec();
    const qint64 end = filter.getEndDayInSec();
    // True unless a valid bound lies outside the years 1 to 9999; a missing bound does not count
    // against it.
    const bool calendar = [&] {
        for (const QDate &d : {filter.start(), filter.end()})
            if (d.isValid() && (d.year() < 1 || d.year() > 9999))
                return false;
        return true;
    }();
    // A range entered backwards is left out here, but it must still have a title.
    if (calendar && filter.shape() == DateFilter::Shape::Range && filter.start() <= filter.end())
        FUZZ_CHECK(start <= end, QStringLiteral("%1 to %2").arg(filter.start().toString(), filter.end().toString()));
    FUZZ_CHECK(!DateFilter::getTitle(filter).isEmpty(), filter.getValue());
    (void)DateFilter::getTitleForStat(filter);
}

void times(FuzzedDataProvider &in)
{
    const qint64 t = timeOf(in);
    const QString what = QString::number(t) + QStringLiteral(" in ") + QString::fromUtf8(Clock::zone().id());
    const QString dateTime = time2DateTime(t);
    (void)time2Date(t, QStringLiteral("/"));
    (void)time2DateTimeNoSecond(t, in.ConsumeBool());
    (void)time2ShortDate(t);
    (void)isToday(t);
    (void)isYesterday(t);
    (void)isTheDayBeforeYesterday(t);
    (void)getWeekInCN(Clock::fromSeconds(t).date());
    // The calls above take any time and only have to return; the limits below hold just for
    // calendar times.
    if (isCalendarTime(t)) {
        const qint64 start = getStartOfDay(t);
        const qint64 end = getEndOfDay(t);
        FUZZ_CHECK(start <= t && t <= end + 1, what); // + 1: a day whose 23:59:59 is skipped ends earlier
        FUZZ_CHECK(isSameDay(t, start), what);
        // Nineteen characters are ten for the date, one between and eight for the time, so a
        // five-digit year would show.
        FUZZ_CHECK(dateTime.size() == 19, what + QStringLiteral(" is written ") + dateTime);
    }

    const int stateDay = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 33) : in.ConsumeIntegral<int>();
    const bool stateIn = in.ConsumeBool();
    const int month = RangeBillListCredit::getStartCreditMonth(t, stateDay, stateIn);
    FUZZ_CHECK(month == -1 || (month >= 1 && month <= 12), what);
    // Month and cycle must report "none" for exactly the same inputs.
    FUZZ_CHECK((month == -1) == (RangeBillListCredit::getCreditCycle(t, stateDay, stateIn) == -1), what);
    const BillGroupCredit group(t, stateDay, stateIn);
    (void)group.getTitle();
    const QString period = group.getSubTitle();
    static const QRegularExpression periodForm(QStringLiteral("^\\d\\d/\\d\\d - \\d\\d/\\d\\d$"));
    // A period is either empty or of a form such as "03/05 - 04/04".
    FUZZ_CHECK(period.isEmpty() || periodForm.match(period).hasMatch(),
               what + QStringLiteral(" has the period ") + period);

    User user;
    user.time = timeOf(in);
    // This must hold even for a registration time in the future.
    FUZZ_CHECK(user.dayCount() >= 1, QString::number(*user.time));
}

void groupedLists(FuzzedDataProvider &in)
{
    QList<Bill> bills;
    const int count = in.ConsumeIntegralInRange(1, 8);
    for (int i = 0; i < count; ++i) {
        Bill bill;
        bill.id = i + 1;
        bill.type = in.ConsumeIntegralInRange(-1, 12);
        // Amounts are finite but reach the limits of double, so a group's total may go beyond
        // them.
        bill.money = in.ConsumeFloatingPoint<double>();
        // About half the bills keep no time, and the lists must still give each of them a row.
        if (in.ConsumeBool())
            bill.time = timeOf(in);
        bills << bill;
    }
    Asset card;
    card.assetId = 7;
    CreditInfo credit;
    credit.statedate = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 33) : in.ConsumeIntegral<int>();
    credit.statein = in.ConsumeIntegralInRange(-1, 2);
    card.creditInfo = credit;
    const bool sorted = in.ConsumeBool();

    RangeBillListDay days;
    RangeBillListMonth months;
    RangeBillListCredit cycles(card);
    for (AbsRangeBillList *list : std::initializer_list<AbsRangeBillList *>{&days, &months, &cycles}) {
        list->refresh(bills, sorted);
        // Each group adds one header row: 3 bills in 2 groups make 5 rows.
        FUZZ_CHECK(list->size() == count + list->groupCount(), QStringLiteral("rows"));
        qsizetype last = 0;
        for (qsizetype row = 0; row < list->size(); ++row) {
            // A row is a header or a bill; billAt is dereferenced only where groupAt gives null.
            if (const AbsBillGroup *header = list->groupAt(row)) {
                (void)header->getTitle();
                (void)header->getTotal();
            } else if (list->billAt(row)->isGroupLast) {
                ++last;
            }
        }
        FUZZ_CHECK(last == list->groupCount(),
                   QStringLiteral("%1 last bills, %2 groups").arg(last).arg(list->groupCount()));
        for (const Bill &bill : bills)
            (void)list->getGroupIndex(bill.time.value_or(0));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Set for every input, before any helper runs, because the zone outlives a call and would
    // otherwise depend on the input before.
    Clock::setZone(QTimeZone(kZones.at(in.ConsumeIntegralInRange<size_t>(0, kZones.size() - 1))));
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        bookMonths(in);
        break;
    case 1:
        dayRanges(in);
        break;
    case 2:
        times(in);
        break;
    default:
        groupedLists(in);
        break;
    }
    return 0;
}
