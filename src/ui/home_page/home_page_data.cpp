/*
 * Patches the loaded month as single bills change and tells the listeners after the list has taken
 * the change. Single bills first pass belongs(), which reads the home month, the current book and
 * the user at the time of the call; a whole new list or new budgets skip that test. Pages share
 * one instance through homeDataProvider() for as long as one of them holds it.
 */
#include "ui/home_page/home_page_data.h"

#include "core/account/account_manager.h"
#include "core/bean/book_config.h"
#include "core/bean/filter/date_filter.h"
#include "core/book/book_manager.h"
#include "core/db/bill_dao.h"
#include "ui/home_page/home_time_provider.h"

#include <QHash>
#include <QSet>

bool isBillOfMonth(const Bill &bill, const DateFilter &month, const std::optional<Book> &book, const QString &userId)
{
    // No book, or a book without an id, counts as the default book, where the id alone does not
    // settle it and the user is compared too.
    const qint64 bookId = book ? book->bookid.value_or(Book::DEFAULT_BOOK_ID) : Book::DEFAULT_BOOK_ID;
    if (bill.bookId != bookId)
        return false;
    if (bookId == Book::DEFAULT_BOOK_ID && bill.userid.value_or(QString()) != userId)
        return false;
    if (!bill.time)
        return false;
    const TimeRangeInSec range =
        BookConfig::getTimeRangeByDateFilter(month, book ? book->config : std::optional<BookConfig>());
    return *bill.time >= range.start && *bill.time <= range.end;
}

HomePageData::HomePageData(QObject *parent) : ChangeNotifier(parent)
{}

bool HomePageData::belongs(const Bill &bill) const
{
    return isBillOfMonth(bill, homeTimeProvider(), BookManager::instance().currentBook(),
                         AccountManager::instance().userId());
}

bool HomePageData::append(const Bill &bill)
{
    if (!belongs(bill) || !m_list.append(bill))
        return false;
    notifyListeners();
    return true;
}

bool HomePageData::update(const Bill &bill)
{
    bool changed;
    // append() is reached only when update() returns false, so a bill taken as an update is not
    // added a second time.
    if (belongs(bill))
        changed = m_list.update(bill) || m_list.append(bill);
    else
        changed = m_list.remove(bill);
    if (changed)
        notifyListeners();
    return changed;
}

bool HomePageData::remove(const Bill &bill)
{
    if (!belongs(bill) || !m_list.remove(bill))
        return false;
    notifyListeners();
    return true;
}

bool HomePageData::reread(const QList<qint64> &ids)
{
    const QSet<qint64> wanted(ids.cbegin(), ids.cend());
    QList<qint64> held;
    for (const Bill &bill : m_list.dayList.bills()) {
        if (bill.id && wanted.contains(*bill.id))
            held << *bill.id;
    }
    if (held.isEmpty())
        return false;
    DbError error;
    const QList<Bill> rows = BillDao().listByIds(held, &error);
    if (error) {
        qWarning().noquote() << "home month: the uploaded bills cannot be read again:" << error.message();
        return false;
    }
    // Points into rows, which is const and outlives the hash, so the pointers stay valid.
    QHash<qint64, const Bill *> stored;
    for (const Bill &row : rows)
        stored.insert(*row.id, &row);
    // The month regrouped once, whatever the number of rows.
    QList<Bill> bills;
    bills.reserve(m_list.dayList.bills().size());
    for (const Bill &bill : m_list.dayList.bills()) {
        if (!bill.id || !wanted.contains(*bill.id)) {
            bills << bill;
            continue;
        }
        const Bill *row = stored.value(*bill.id);
        // With 3, 4 and 5 held, 3 and 5 wanted and only 3 found, the new list is the stored 3 and
        // the untouched 4; 5 drops out.
        if (row && belongs(*row))
            bills << *row;
    }
    m_list.refresh(std::move(bills), m_list.year, m_list.month);
    notifyListeners();
    return true;
}

void HomePageData::updateBillList(MonthBillList list)
{
    m_list = std::move(list);
    notifyListeners();
}

void HomePageData::setBudgets(BudgetSetV2 budgets)
{
    m_list.budgets = std::move(budgets);
    notifyListeners();
}

std::shared_ptr<HomePageData> homeDataProvider()
{
    // A weak pointer, since a shared one here would keep the month alive after its last page.
    static std::weak_ptr<HomePageData> shared;
    std::shared_ptr<HomePageData> data = shared.lock();
    if (!data) {
        data = std::make_shared<HomePageData>();
        shared = data;
    }
    return data;
}
