#pragma once

#include "core/bean/bill.h"
#include "core/mvp/notifier.h"

#include <QList>
#include <QMap>

// The bills ticked in one reimbursement tab, by id. Every change notifies once.
class SelectBillNotifier : public ChangeNotifier
{
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    const QMap<qint64, Bill> &bills() const { return m_bills; }
    QList<Bill> values() const { return m_bills.values(); }

    // Removes the bill when it is ticked, adds it otherwise.
    void toggle(const Bill &bill);
    void addAll(const QList<Bill> &bills);
    void clear();
    // Removes the bill when it is ticked; false (and no notice) otherwise.
    bool remove(qint64 id);
    bool contains(qint64 id) const { return m_bills.contains(id); }
    qsizetype length() const { return m_bills.size(); }
    bool isEmpty() const { return m_bills.isEmpty(); }

    // The total of the ticked bills: what was reimbursed for a reimbursed bill, the money of
    // any other; at 2 decimals.
    double total() const;

private:
    QMap<qint64, Bill> m_bills;
};
