#pragma once

#include "core/bean/bill.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/book.h"
#include "core/mvp/notifier.h"

#include <memory>
#include <optional>

class DateFilter;

// Whether a bill belongs to a month of a book: it is the book's bill (for the default book,
// one of the user's bills) and its time lies in the book's period of that month, both ends
// included.
bool isBillOfMonth(const Bill &bill, const DateFilter &month, const std::optional<Book> &book, const QString &userId);

// The desktop home's loaded month: the shown month's bills of the current book, grouped by
// day, with the month's budgets when they were loaded. Bill events patch it in place; every
// change notifies its watchers.
class HomePageData : public ChangeNotifier
{
    Q_OBJECT
public:
    explicit HomePageData(QObject *parent = nullptr);

    const MonthBillList &list() const { return m_list; }

    // Adds a bill of the shown month of the current book; false (and nothing changes) for any
    // other bill.
    bool append(const Bill &bill);
    // Replaces a held bill that still belongs to the shown month, removes one that no longer
    // does, adds one that now does. False when nothing changed.
    bool update(const Bill &bill);
    // Removes a held bill of the shown month; false when nothing changed.
    bool remove(const Bill &bill);
    // Takes the stored rows of the held bills among the ids again (their status after an
    // upload), in one read of those rows only and one change: a bill whose row is gone or
    // deleted leaves the list. False when none of them is held or the rows cannot be read.
    bool reread(const QList<qint64> &ids);
    // Replaces the whole list.
    void updateBillList(MonthBillList list);
    // Gives the list the month's budgets (read after the month came without them).
    void setBudgets(BudgetSetV2 budgets);

private:
    bool belongs(const Bill &bill) const;

    MonthBillList m_list;
};

// The holder of the desktop home's month: made when a page first asks for it and released
// when the last page holding it is gone, so a new desktop home starts with an empty month.
std::shared_ptr<HomePageData> homeDataProvider();
