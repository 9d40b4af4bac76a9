#pragma once

#include "core/bean/bill.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/bill_dao.h"
#include "ui/widget/abs_list_sheet.h"

#include <memory>
#include <optional>

class BillListView;
class RangeBillListFlat;
class QVBoxLayout;

// What every filtered bill-list sheet is opened with: its title and subtitle, and the period,
// books and members of the figure behind it.
struct AbsBillListByFilterSheet
{
    QString title;
    QString subTitle;
    const DateFilter *dateFilter = nullptr;
    const BookFilter *bookFilter = nullptr;
    const BookMemberFilter *memberFilter = nullptr;
};

// A flat list of bill rows for one figure: the local bills of the period and books that the
// sheet's choice keeps (each book's newest first), then, for the sheets with a server source,
// the server's list once its 12-hour key has expired. The member filter narrows both lists.
// Rows write the year in their dates only when the period spans more than one year.
//
// The rows are those of a bill list view, as in the month list: a tap opens the bill, a right
// click its menu; Down or Up from the sheet puts the keyboard on the first or last bill, Enter
// opens it and Delete deletes it. Only the rows in view are painted, however many there are.
class AbsBillListByFilterState : public AbsListSheetState<Bill>
{
    Q_OBJECT
public:
    ~AbsBillListByFilterState() override;
    // The list of the bills shown, in their order.
    BillListView *listView() const { return m_listView; }
    const DateFilter &dateFilter() const { return m_date; }
    const BookFilter &bookFilter() const { return m_books; }
    const BookMemberFilter &memberFilter() const { return m_members; }
    // Whether rows write the year in their dates.
    bool fullDate() const { return m_fullDate; }

protected:
    explicit AbsBillListByFilterState(const AbsBillListByFilterSheet &fields, QWidget *parent = nullptr);

    // The sheet's choice of local bills, as options of the local query.
    virtual BillTimeListOptions localChoice() const = 0;

    QCoro::Task<std::optional<QList<Bill>>> loadFromDB() override;
    // No server source by default.
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<Bill> localRows) override;
    void onGetData(const std::optional<QList<Bill>> &rows) override;
    // No row widgets: the list view shows the items.
    QWidget *buildItem(const Bill &bill, int index) override;
    QWidget *buildRowsArea() override;
    void placeRows(const QList<QWidget *> &rows) override;
    void keyPressEvent(QKeyEvent *event) override;

    // Stores a server list (pending rows stay as they are) and records the key.
    static void keepServerList(const QList<Bill> &bills, const QString &key);

    DateFilter m_date;
    BookFilter m_books;
    BookMemberFilter m_members;
    bool m_fullDate = false;

private:
    std::shared_ptr<RangeBillListFlat> m_shown;
    // The items the list shows.
    QList<Bill> m_shownItems;
    BillListView *m_listView = nullptr;
    // Where the empty placeholder goes, above the (then hidden) list.
    QVBoxLayout *m_placeholderBox = nullptr;
};

// The bills of one type (20 refunds, 2 transfers, 3 repayments). The type is a condition of
// the local query. The server is asked under "type_bill_list_<period>_<type><books>"; a sheet
// over several books has no key and, for a logged-in user, asks the server every time.
class BillListByTypeSheet : public AbsBillListByFilterState
{
    Q_OBJECT
public:
    BillListByTypeSheet(int type, const AbsBillListByFilterSheet &fields, QWidget *parent = nullptr);
    int type() const { return m_type; }
    // The refresh key; none with more than one book.
    std::optional<QString> refreshKey() const;

protected:
    BillTimeListOptions localChoice() const override;
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<Bill> localRows) override;

private:
    int m_type;
};

// The bills with a fee (isFee) or with a coupon: the fee-or-coupon value of the bill's extra
// above 0, or below 0. Titled "含手续费账单" or "含优惠账单"; the key covers the period only.
class BillListByTransfeeSheet : public AbsBillListByFilterState
{
    Q_OBJECT
public:
    BillListByTransfeeSheet(bool isFee, AbsBillListByFilterSheet fields, QWidget *parent = nullptr);
    bool isFee() const { return m_isFee; }
    QString refreshKey() const;

protected:
    BillTimeListOptions localChoice() const override;
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<Bill> localRows) override;

private:
    bool m_isFee;
};

// The bills with any statistics flag bit set; local only.
class BillListByBillFlag : public AbsBillListByFilterState
{
    Q_OBJECT
public:
    explicit BillListByBillFlag(const AbsBillListByFilterSheet &fields, QWidget *parent = nullptr);

protected:
    BillTimeListOptions localChoice() const override;
};

// The bills whose refunds exceed their amount; local only.
class BillListByRefundIncome : public AbsBillListByFilterState
{
    Q_OBJECT
public:
    explicit BillListByRefundIncome(const AbsBillListByFilterSheet &fields, QWidget *parent = nullptr);

protected:
    BillTimeListOptions localChoice() const override;
};
