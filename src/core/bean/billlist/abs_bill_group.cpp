/*
 * Builds the header texts of the grouped lists: titles from the group's time read as a local date,
 * totals from the sums in stat. The list adds bills to stat after creating the group, so totals
 * are formatted anew on each call. Month and credit titles are kept from the first call; a later
 * setStateIn no longer changes them.
 */
#include "core/bean/billlist/abs_bill_group.h"

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/money/currency_signs.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"

namespace {

QString amount(double value, const QString &sign)
{
    MoneyFormat format;
    format.currencySign = sign;
    return formatMoney(value, format);
}

} // namespace

// The empty entry at 0 lets QDate::dayOfWeek, which starts at 1, index directly; an invalid date
// gives 0 and so no weekday.
const std::array<QString, 8> BillGroupDay::WEEKDAYS = {
    QString(),
    QStringLiteral("一"),
    QStringLiteral("二"),
    QStringLiteral("三"),
    QStringLiteral("四"),
    QStringLiteral("五"),
    QStringLiteral("六"),
    QStringLiteral("日"),
};

QString AbsBillGroup::getTotal() const
{
    const QString sign = CurrencySigns::getBaseCurrencySign();
    QString text;
    if (const double spend = getTotalSpend(); spend > 0)
        text += QStringLiteral("支:") + amount(spend, sign);
    // groupShortTotals repeats these labels with their leading spaces and compares texts, so both
    // places must change together.
    if (const double income = getTotalIncome(); income > 0)
        text += QStringLiteral(" 收:") + amount(income, sign);
    if (stat.baoxiaoTotal > 0)
        text += QStringLiteral(" 报销:") + amount(stat.baoxiaoTotal, sign);
    return text;
}

QString BillGroupDay::getTitle() const
{
    const QDate date = Clock::fromSeconds(m_time).date();
    QString title = twoDigits(date.month()) + u'.' + twoDigits(date.day());
    if (isToday(m_time))
        return title + QStringLiteral(" 今天");
    if (isYesterday(m_time))
        return title + QStringLiteral(" 昨天");
    if (isTheDayBeforeYesterday(m_time))
        return title + QStringLiteral(" 前天");
    return title + QStringLiteral(" 星期") + WEEKDAYS.at(date.dayOfWeek());
}

QString BillGroupMonth::getTitle() const
{
    if (!m_title) {
        const QDate date = Clock::fromSeconds(m_time).date();
        const QString month = twoDigits(date.month()) + QStringLiteral("月");
        // The current year is read on the first call only, as the text is then kept.
        m_title = date.year() == Clock::now().date().year() ? month : QString::number(date.year()) + u'-' + month;
    }
    return *m_title;
}

QString BillGroupCredit::getTitle() const
{
    if (!m_title) {
        const int month = RangeBillListCredit::getStartCreditMonth(m_time, m_stateDay, m_stateIn.value_or(false));
        m_title = twoDigits(month) + QStringLiteral("月");
    }
    return *m_title;
}

QString BillGroupCredit::getSubTitle() const
{
    if (!m_subTitle)
        m_subTitle = getDateRange();
    return *m_subTitle;
}

QString BillGroupCredit::getDateRange() const
{
    // Day 1 also stands for a card without a statement day; with stateIn off its end day would
    // come out as 0.
    if (m_stateDay <= 1)
        return QString();
    const bool stateIn = m_stateIn.value_or(false);
    const int month = RangeBillListCredit::getStartCreditMonth(m_time, m_stateDay, stateIn);
    if (month < 1) // a bill without time has no statement
        return QString();
    // Statement day 15, month 6: 05/15 - 06/14 with stateIn off, 05/16 - 06/15 with it on, as the
    // statement day then closes the cycle.
    const int startDay = stateIn ? m_stateDay + 1 : m_stateDay;
    const int endDay = stateIn ? m_stateDay : m_stateDay - 1;
    // A January statement starts in December of the year before.
    const int startMonth = month == 1 ? 12 : month - 1;
    return twoDigits(startMonth) + u'/' + twoDigits(startDay) + QStringLiteral(" - ") + twoDigits(month) + u'/' +
           twoDigits(endDay);
}

QString BillGroupCredit::getTotal() const
{
    // Both parts appear even at 0, and without a currency sign.
    return QStringLiteral("流入:") + amount(stat.inflow(), QString()) + QStringLiteral(" 流出:") +
           amount(stat.outflow(), QString());
}
