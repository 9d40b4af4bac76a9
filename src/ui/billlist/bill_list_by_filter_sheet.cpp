#include "ui/billlist/bill_list_by_filter_sheet.h"

#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/money/money_formatter.h"
#include "core/network/api/bill_api.h"
#include "core/utils/date_utils.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/responsive/responsive.h"

#include <QPointer>
#include <QSet>

namespace {
DateFilter copyOf(const DateFilter *filter)
{
    return filter ? DateFilter(*filter) : DateFilter();
}
BookFilter copyOf(const BookFilter *filter)
{
    return filter ? BookFilter(*filter) : BookFilter();
}
BookMemberFilter copyOf(const BookMemberFilter *filter)
{
    return filter ? BookMemberFilter(*filter) : BookMemberFilter();
}

AbsListSheetWidget<Bill> templateFields(const AbsBillListByFilterSheet &fields)
{
    AbsListSheetWidget<Bill> widget;
    widget.title = fields.title;
    widget.subTitle = fields.subTitle;
    return widget;
}
} // namespace

// ---- the shared base

AbsBillListByFilterState::AbsBillListByFilterState(const AbsBillListByFilterSheet &fields, QWidget *parent)
    : AbsListSheetState<Bill>(templateFields(fields), parent), m_date(copyOf(fields.dateFilter)),
      m_books(copyOf(fields.bookFilter)), m_members(copyOf(fields.memberFilter))
{
    m_fullDate = !isSameYear(m_date.getStartDayInSec(), m_date.getEndDayInSec());
}

QCoro::Task<std::optional<QList<Bill>>> AbsBillListByFilterState::loadFromDB()
{
    DbError error;
    // The rows' columns only: what acts on a row reads its bill whole.
    BillTimeListOptions options = localChoice();
    options.columns = BillColumns::Row;
    QList<Bill> bills =
        BillDao().listByTime(CurrentUser::id(), m_books, m_date, m_books.getBookConfig(), options, &error);
    if (error)
        co_return std::nullopt;
    co_return bills;
}

QCoro::Task<std::optional<QList<Bill>>> AbsBillListByFilterState::loadFromAPI()
{
    co_return std::nullopt;
}

QCoro::Task<bool> AbsBillListByFilterState::needRefresh(QList<Bill>)
{
    co_return false;
}

void AbsBillListByFilterState::onGetData(const std::optional<QList<Bill>> &rows)
{
    const QStringList members = m_members.asSet();
    if (!rows || members.isEmpty()) {
        AbsListSheetState<Bill>::onGetData(rows);
        return;
    }
    const QSet<QString> ids(members.begin(), members.end());
    QList<Bill> kept;
    for (const Bill &bill : *rows) {
        if (ids.contains(bill.userid.value_or(QString())))
            kept << bill;
    }
    AbsListSheetState<Bill>::onGetData(kept);
}

QWidget *AbsBillListByFilterState::buildItem(const Bill &bill, int index)
{
    return buildBillItemRow(index, &bill, Responsive::getItemSlideRatio(this),
                            {.fullDate = m_fullDate, .showDate = true});
}

void AbsBillListByFilterState::keepServerList(const QList<Bill> &bills, const QString &key)
{
    BillDao().saveAll(bills); // rows waiting for upload stay as they are
    if (!key.isEmpty())
        recordExpire(key);
}

// ---- by type

BillListByTypeSheet::BillListByTypeSheet(int type, const AbsBillListByFilterSheet &fields, QWidget *parent)
    : AbsBillListByFilterState(fields, parent), m_type(type)
{
    setObjectName(QStringLiteral("billListByTypeSheet"));
}

std::optional<QString> BillListByTypeSheet::refreshKey() const
{
    if (m_books.books().size() > 1)
        return std::nullopt;
    return ThrottleKeys::billsByType(m_date.getValue(), m_type, m_books.getValue());
}

BillTimeListOptions BillListByTypeSheet::localChoice() const
{
    BillTimeListOptions options;
    options.type = m_type;
    return options;
}

QCoro::Task<bool> BillListByTypeSheet::needRefresh(QList<Bill>)
{
    if (!CurrentUser::isLogin())
        co_return false;
    const std::optional<QString> key = refreshKey();
    // Several books share no stamp: their list is asked for each time.
    co_return !key || isExpired(*key, ThrottleIntervals::billSheets);
}

QCoro::Task<std::optional<QList<Bill>>> BillListByTypeSheet::loadFromAPI()
{
    QPointer guard(this);
    const std::optional<QString> key = refreshKey();
    APIResult result = co_await BillAPI::listbyType(CurrentUser::id(), &m_date, m_books, m_type);
    if (!result.isSuccess())
        co_return std::nullopt;
    const QList<Bill> *bills = result.dataAs<QList<Bill>>();
    const QList<Bill> list = bills ? *bills : QList<Bill>();
    keepServerList(list, key.value_or(QString()));
    if (!guard)
        co_return std::nullopt;
    co_return list;
}

// ---- fee or coupon

namespace {
AbsBillListByFilterSheet withFeeTitle(AbsBillListByFilterSheet fields, bool isFee)
{
    fields.title = isFee ? QStringLiteral("含手续费账单") : QStringLiteral("含优惠账单");
    return fields;
}
} // namespace

BillListByTransfeeSheet::BillListByTransfeeSheet(bool isFee, AbsBillListByFilterSheet fields, QWidget *parent)
    : AbsBillListByFilterState(withFeeTitle(std::move(fields), isFee), parent), m_isFee(isFee)
{
    setObjectName(QStringLiteral("billListByTransfeeSheet"));
}

QString BillListByTransfeeSheet::refreshKey() const
{
    return ThrottleKeys::feeOrCouponBills(!m_isFee, m_date.getStartDayInSec(), m_date.getEndDayInSec());
}

BillTimeListOptions BillListByTransfeeSheet::localChoice() const
{
    BillTimeListOptions options;
    options.withExtraOnly = true; // the fee or coupon is kept in the extra
    const bool fee = m_isFee;
    options.filter = [fee](const Bill &bill) {
        const double value = bill.extra ? bill.extra->transfee.value_or(0) : 0;
        return fee ? value > 0 : value < 0;
    };
    return options;
}

QCoro::Task<bool> BillListByTransfeeSheet::needRefresh(QList<Bill>)
{
    if (!CurrentUser::isLogin())
        co_return false;
    co_return isExpired(refreshKey(), ThrottleIntervals::billSheets);
}

QCoro::Task<std::optional<QList<Bill>>> BillListByTransfeeSheet::loadFromAPI()
{
    QPointer guard(this);
    const QString key = refreshKey();
    APIResult result = co_await BillAPI::listbyFee(CurrentUser::id(), &m_date, &m_books, m_isFee);
    if (!result.isSuccess())
        co_return std::nullopt;
    const QList<Bill> *bills = result.dataAs<QList<Bill>>();
    const QList<Bill> list = bills ? *bills : QList<Bill>();
    keepServerList(list, key);
    if (!guard)
        co_return std::nullopt;
    co_return list;
}

// ---- flagged bills

BillListByBillFlag::BillListByBillFlag(const AbsBillListByFilterSheet &fields, QWidget *parent)
    : AbsBillListByFilterState(fields, parent)
{
    setObjectName(QStringLiteral("billListByBillFlag"));
}

BillTimeListOptions BillListByBillFlag::localChoice() const
{
    BillTimeListOptions options;
    options.withExtraOnly = true;
    options.filter = [](const Bill &bill) { return bill.extra && bill.extra->flag != 0; };
    return options;
}

// ---- refunds beyond the bill

BillListByRefundIncome::BillListByRefundIncome(const AbsBillListByFilterSheet &fields, QWidget *parent)
    : AbsBillListByFilterState(fields, parent)
{
    setObjectName(QStringLiteral("billListByRefundIncome"));
}

BillTimeListOptions BillListByRefundIncome::localChoice() const
{
    BillTimeListOptions options;
    options.withExtraOnly = true;
    options.filter = [](const Bill &bill) {
        return bill.extra && formatDouble(bill.extra->getTotalRefundMoney()) > formatDouble(bill.money.value_or(0));
    };
    return options;
}
