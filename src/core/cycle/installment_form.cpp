/*
 * Builds the explanatory texts of an installment form from an amount, a number of periods and rule
 * codes. Both tips share splitTip, which words a split by whether the odd share falls on the first
 * or the last period. The functions keep no state, and a rule code they cannot place gives "--".
 */
#include "core/cycle/installment_form.h"

#include "core/i18n/s.h"
#include "core/installment/installment_utils.h"
#include "core/money/money_formatter.h"

namespace {
// "first" and "rndf" differ in how the shares are worked out, not in which period gets the odd
// one, so they share a wording; "last" and "rnd" pair up likewise.
bool firstRule(const QString &rule)
{
    return rule == u"first" || rule == u"rndf";
}

bool lastRule(const QString &rule)
{
    return rule == u"last" || rule == u"rnd";
}

// The split of an amount as a tip: the even share, or the share of the first or the last
// period and that of the others.
QString splitTip(double amount, int count, const QString &lefttype, const QString &average, const QString &first1,
                 const QString &first2, const QString &last1, const QString &last2)
{
    // The first value is the odd share, the second that of each other period. Over 12 periods,
    // 83.37 and 83.33 make 83.37 + 11 × 83.33 = 1000. value() gives 0 for an index the list does
    // not have.
    const QList<double> split = getInstallmentLeftValue(amount, count, lefttype);
    const double a = split.value(0);
    const double b = split.value(1);
    // Equal shares leave no odd period to name, so this comes before the rule is looked at.
    if (a == b)
        return average + u' ' + formatMoney(a);
    if (firstRule(lefttype))
        return first1 + u' ' + formatMoney(a) + u' ' + first2 + u' ' + formatMoney(b);
    if (lastRule(lefttype))
        return last1 + u' ' + formatMoney(a) + u' ' + last2 + u' ' + formatMoney(b);
    return QStringLiteral("--");
}
} // namespace

QString InstallmentForm::moneyTip(double principal, int count, const QString &lefttype)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // amounts.
    if (count <= 0 || !(principal > 0))
        return QString();
    return splitTip(principal, count, lefttype, S::installment_ave_money_tips_average(),
                    S::installment_ave_money_tips_first_1(), S::installment_ave_money_tips_first_2(),
                    S::installment_ave_money_tips_last_1(), S::installment_ave_money_tips_last_2());
}

QString InstallmentForm::feeTip(double fee, int count, const QString &feetype, const QString &lefttype)
{
    if (count <= 0 || !(fee > 0))
        return QString();
    // The whole fee falls on one period here, so neither count nor lefttype affects the text; only
    // "ave" needs a split.
    if (feetype == u"first")
        return S::installment_ave_fee_tips_first_1() + u' ' + formatMoney(fee) + u' ' +
               S::installment_ave_fee_tips_first_2();
    // Here the amount follows both text parts, while the "first" wording has it between them.
    if (feetype == u"last")
        return S::installment_ave_fee_tips_last_1() + S::installment_ave_fee_tips_last_2() + u' ' + formatMoney(fee);
    if (feetype == u"ave")
        return splitTip(fee, count, lefttype, S::installment_ave_fee_tips_average(),
                        S::installment_ave_fee_tips_average_first_1(), S::installment_ave_fee_tips_average_first_2(),
                        S::installment_ave_fee_tips_average_last_1(), S::installment_ave_fee_tips_average_last_2());
    return QStringLiteral("--");
}

QString InstallmentForm::feeTypeLabel(const QString &feetype)
{
    if (feetype == u"ave")
        return S::installment_fee_type_average();
    if (feetype == u"first")
        return S::installment_fee_type_first();
    if (feetype == u"last")
        return S::installment_fee_type_last();
    return QStringLiteral("--");
}

// Unlike the tips, the labels tell all four remainder rules apart.
QString InstallmentForm::leftTypeLabel(const QString &lefttype)
{
    if (lefttype == u"first")
        return S::installment_left_ave_first();
    if (lefttype == u"last")
        return S::installment_left_ave_last();
    if (lefttype == u"rndf")
        return S::installment_left_round_first();
    if (lefttype == u"rnd")
        return S::installment_left_round_last();
    return QStringLiteral("--");
}
