#include "ui/billview/bill_view_helper.h"

#include "ui/theme/bill_color.h"

QString BillRowMoney::amountText() const
{
    QString out;
    for (const MoneyPart &part : amount)
        out += part.text;
    return out;
}

BillRowMoney BillViewHelper::getBillMoney(const Bill &bill)
{
    return getBillMoney(bill, BillDataHelper::getDisplayMoney(bill));
}

BillRowMoney BillViewHelper::getBillMoney(const Bill &bill, const BillMoneyItems &items)
{
    BillRowMoney out;
    QString second;
    if (!items.extraTexts.isEmpty())
        second = QLatin1Char('(') + items.extraTexts.join(QStringLiteral(", ")) + QLatin1Char(')');
    const QString desc = bill.descinfo.value_or(QString());
    if (!desc.isEmpty())
        second.prepend(desc);
    if (!second.isEmpty())
        out.secondLine = second;

    const int type = bill.type.value_or(-1);
    if (!items.baoxiaoMoneyText) {
        out.amount << MoneyPart{items.rowMoneyText, getBillColor(items.displayType)};
    } else {
        const bool more = items.baoxiaoMoney.value_or(0.0) > items.netMoney;
        out.amount << MoneyPart{*items.baoxiaoMoneyText, getBillColor(more ? Bill::INCOME : Bill::SPEND)};
        out.amount << MoneyPart{QStringLiteral("/") + items.netMoneyText, getBillColor(type)};
    }
    return out;
}
