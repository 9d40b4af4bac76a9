/*
 * Derives shorter variants of a group header's texts, from the most to the least detailed. Totals
 * are formatted again from the group's sums, while titles are cut from the finished title. An
 * empty list means that the header has no shorter form.
 */
#include "core/bean/billlist/group_short_forms.h"

#include "core/money/currency_signs.h"
#include "core/money/money_formatter.h"
#include "core/money/short_money.h"

#include <cmath>
#include <functional>
#include <utility>

QStringList groupShortTotals(const AbsBillGroup &group)
{
    const QString total = group.getTotal();
    // The qualified call bypasses the override, so a group with a total of its own, such as
    // BillGroupCredit, gets no short forms.
    if (total.isEmpty() || total != group.AbsBillGroup::getTotal())
        return {};
    const QString sign = CurrencySigns::getBaseCurrencySign();
    const std::pair<QString, double> parts[] = {{QStringLiteral("支:"), group.getTotalSpend()},
                                                {QStringLiteral(" 收:"), group.getTotalIncome()},
                                                {QStringLiteral(" 报销:"), group.stat.baoxiaoTotal}};
    const std::function<QString(double)> amounts[] = {
        [&sign](double v) -> QString { return formatMoney(std::round(v), {.currencySign = sign, .decimals = 0}); },
        [&sign](double v) -> QString { return sign + shortMoneyText(v); },
        [&sign](double v) -> QString { return sign + shortMoneyText(v, 0); },
    };
    QStringList forms;
    QString longer = total;
    for (const auto &amount : amounts) {
        QString form;
        for (const auto &[label, value] : parts) {
            // The unrounded value is tested: 0.4 keeps its label although the first form rounds it
            // to 0.
            if (value > 0)
                form += label + amount(value);
        }
        // A form equal to the one before it is left out.
        if (form != longer)
            forms << form;
        longer = form;
    }
    return forms;
}

QStringList groupShortTitles(const AbsBillGroup &group)
{
    if (!dynamic_cast<const BillGroupDay *>(&group))
        return {};
    const QString title = group.getTitle();
    const qsizetype space = title.indexOf(u' ');
    if (space <= 0)
        return {};
    QStringList forms;
    const QString weekday = QStringLiteral("星期");
    // "03.05 星期三" gives "03.05 周三" and then "03.05"; "03.05 今天" gives only "03.05".
    if (title.mid(space + 1).startsWith(weekday))
        forms << title.left(space + 1) + u'周' + title.mid(space + 1 + weekday.size());
    forms << title.left(space);
    return forms;
}
