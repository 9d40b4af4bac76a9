/*
 * Holds the selected bills by id, tells the listeners when the selection changes, and adds up its
 * total afresh on each call.
 */
#include "core/baoxiao/select_bill_notifier.h"

#include "core/utils/decimal.h"

void SelectBillNotifier::toggle(const Bill &bill)
{
    const qint64 id = bill.id.value_or(0);
    if (!m_bills.remove(id))
        m_bills.insert(id, bill);
    notifyListeners();
}

void SelectBillNotifier::addAll(const QList<Bill> &bills)
{
    for (const Bill &bill : bills)
        m_bills.insert(bill.id.value_or(0), bill);
    notifyListeners();
}

void SelectBillNotifier::clear()
{
    m_bills.clear();
    notifyListeners();
}

bool SelectBillNotifier::remove(qint64 id)
{
    // An id that is not selected changes nothing, so the listeners are not called.
    if (!m_bills.remove(id))
        return false;
    notifyListeners();
    return true;
}

double SelectBillNotifier::total() const
{
    double sum = 0.0;
    // A reimbursed bill counts with the amount paid back, any other with its own money.
    for (const Bill &bill : m_bills)
        sum = Decimal::add(sum, bill.hasBaoxiaoed() ? bill.getBaoXiaoedMoney() : bill.money.value_or(0.0));
    return sum == 0 ? 0.0 : sum;
}
