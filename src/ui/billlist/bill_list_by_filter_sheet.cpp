/*
 * Fills sheets with the bills of a date range, chosen books and members, narrowed by type, by fee
 * or coupon, by flag, or by refunds beyond the bill. The base class loads through the steps
 * overridden here: loadFromDB reads the local rows using the subclass's localChoice(), needRefresh
 * decides whether the server is asked, and loadFromAPI fetches its list and stores it. onGetData
 * then drops the rows of other members, and placeRows passes the sheet's items to a single list
 * view rather than building a widget for each bill.
 */
#include "ui/billlist/bill_list_by_filter_sheet.h"

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/money/money_formatter.h"
#include "core/network/api/bill_api.h"
#include "core/utils/date_utils.h"
#include "ui/billview/bill_list_view.h"
#include "ui/responsive/compat_scroll_controller.h"
#include "ui/responsive/responsive.h"

#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace {
// The sheet works on copies, so it does not depend on how long the caller's filters live. A null
// filter becomes a default one; the two overloads below do the same for books and members.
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

// As tall as the sheet lets it be, as the sheet's scrolling rows were.
constexpr int kExpandedHeight = 4000;

// The bill list of a sheet: it asks for all the height the sheet gives and scrolls within it.
class SheetBillListView : public BillListView
{
public:
    using BillListView::BillListView;
    QSize sizeHint() const override { return QSize(BillListView::sizeHint().width(), kExpandedHeight); }
    // With a minimum of zero the layout can shrink the list from the height it asks for to what
    // the sheet really has.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    // The same height for any width, so a layout that asks by width gets the same answer as from
    // sizeHint().
    int heightForWidth(int) const override { return kExpandedHeight; }
};

// The base class needs only the two titles; the filters are kept in this class's own members.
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
    // Rows need the year only if the range begins and ends in different years: December 2023 to
    // January 2024 gives true, March to May 2024 gives false.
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
    // A failed read returns nullopt, which keeps it apart from a successful read that found no
    // bills.
    if (error)
        co_return std::nullopt;
    co_return bills;
}

QCoro::Task<std::optional<QList<Bill>>> AbsBillListByFilterState::loadFromAPI()
{
    co_return std::nullopt;
}

// The base never asks the server. A subclass with a server list overrides this together with
// loadFromAPI.
QCoro::Task<bool> AbsBillListByFilterState::needRefresh(QList<Bill>)
{
    co_return false;
}

void AbsBillListByFilterState::onGetData(const std::optional<QList<Bill>> &rows)
{
    const QStringList members = m_members.asSet();
    // A failed load is passed on as it is, and with no members chosen every row stays.
    if (!rows || members.isEmpty()) {
        AbsListSheetState<Bill>::onGetData(rows);
        return;
    }
    // A set makes the test for each bill a hash lookup instead of a walk through the member list.
    const QSet<QString> ids(members.begin(), members.end());
    QList<Bill> kept;
    for (const Bill &bill : *rows) {
        if (ids.contains(bill.userid.value_or(QString())))
            kept << bill;
    }
    // The order of the rows is kept: with only member A chosen, bills of A, B and A become the two
    // bills of A.
    AbsListSheetState<Bill>::onGetData(kept);
}

AbsBillListByFilterState::~AbsBillListByFilterState() = default;

// No widget is made for a bill; the list view shows the bills from its model.
QWidget *AbsBillListByFilterState::buildItem(const Bill &, int)
{
    return nullptr;
}

// Until this has run m_listView is null, which is why placeRows and keyPressEvent check it.
QWidget *AbsBillListByFilterState::buildRowsArea()
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("billSheetRows"));
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_placeholderBox = new QVBoxLayout;
    m_placeholderBox->setContentsMargins(0, 0, 0, 0);
    m_placeholderBox->setSpacing(0);
    column->addLayout(m_placeholderBox);
    m_listView = new SheetBillListView;
    m_listView->setObjectName(QStringLiteral("billSheetList"));
    m_listView->setProperty("pnPrimaryScroll", true);
    m_listView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    CompatScrollController::adaptive(m_listView);
    column->addWidget(m_listView, 1);
    // Under an empty list's placeholder.
    column->addStretch(0);
    // One list object serves the area: placeRows refills it and hands it to the model.
    m_shown = std::make_shared<RangeBillListFlat>();
    return area;
}

void AbsBillListByFilterState::placeRows(const QList<QWidget *> &rows)
{
    if (!m_listView)
        return;
    for (QWidget *row : rows)
        m_placeholderBox->addWidget(row);
    m_listView->setSlideRatio(Responsive::getItemSlideRatio(this));
    // An empty list view would still claim the height of the sheet, so it is hidden and the
    // placeholder has the area to itself.
    m_listView->setVisible(!m_items.isEmpty());
    // The same items again (the load's end after the local rows): the list stays as it is laid
    // out. New or sorted items are another list (the copy kept here is shared until they change).
    if (m_listView->billModel()->list() && m_shownItems.constData() == m_items.constData() &&
        m_shownItems.size() == m_items.size())
        return;
    // QList shares its data between copies until one is changed, so equal data pointers mean equal
    // items. Holding the copy also keeps the old data alive, so its address cannot turn up again
    // for a different list.
    m_shownItems = m_items;
    // The items in the sheet's order (by time or by money).
    m_shown->refresh(m_items, false);
    BillRowOptions options;
    options.showDate = true;
    options.fullDate = m_fullDate;
    // The model already holds this same object after the first time; it is set again after each
    // refill, along with the options.
    m_listView->billModel()->setList(m_shown, options);
}

void AbsBillListByFilterState::keyPressEvent(QKeyEvent *event)
{
    // From the sheet, the arrow keys put the keyboard on the first or the last bill; within the
    // list they move from bill to bill.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    // Only plain arrows count, and only while the list is visible without the focus.
    if (arrow && event->modifiers() == Qt::NoModifier && m_listView && m_listView->isVisible() &&
        !m_listView->hasFocus()) {
        BillListModel *model = m_listView->billModel();
        const int count = model->rowCount();
        const bool down = event->key() == Qt::Key_Down;
        for (int i = 0; i < count; ++i) {
            // Down tries the rows from the top and Up from the bottom: with 5 rows, Up tries 4, 3,
            // 2, 1, 0.
            const int row = down ? i : count - 1 - i;
            // Rows that have no bill are passed over, so the current row is always a bill.
            if (model->billAt(row)) {
                m_listView->setFocus(Qt::TabFocusReason);
                m_listView->setCurrentIndex(model->index(row));
                m_listView->scrollTo(model->index(row));
                event->accept();
                return;
            }
        }
    }
    // Other keys, and arrows when no row has a bill, are left to the base class.
    AbsListSheetState<Bill>::keyPressEvent(event);
}

// Stores the server's bills and then stamps the key, which needRefresh looks at the next time. An
// empty key stores the bills without a stamp.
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

// The key is made of the date, the type and the book, so each combination has its own stamp. With
// more than one book there is no key.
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
    // Without a login the sheet stays with its local rows.
    if (!CurrentUser::isLogin())
        co_return false;
    const std::optional<QString> key = refreshKey();
    // Several books share no stamp: their list is asked for each time.
    co_return !key || isExpired(*key, ThrottleIntervals::billSheets);
}

QCoro::Task<std::optional<QList<Bill>>> BillListByTypeSheet::loadFromAPI()
{
    QPointer guard(this);
    // The key is read before the wait, because it is built from members and the sheet may be
    // closed in the meantime.
    const std::optional<QString> key = refreshKey();
    APIResult result = co_await BillAPI::listbyType(CurrentUser::id(), &m_date, m_books, m_type);
    if (!result.isSuccess())
        co_return std::nullopt;
    // A successful answer without a list counts as an empty list; only a failed request gives
    // nullopt.
    const QList<Bill> *bills = result.dataAs<QList<Bill>>();
    const QList<Bill> list = bills ? *bills : QList<Bill>();
    keepServerList(list, key.value_or(QString()));
    if (!guard)
        co_return std::nullopt;
    co_return list;
}

// ---- fee or coupon

namespace {
// Takes the fields by value and sets the title on that copy. It runs in the constructor's
// initializer list, because the base constructor already reads the title.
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
    // The key takes the opposite of m_isFee, and that first argument keeps the fee sheet's stamp
    // apart from the coupon sheet's.
    return ThrottleKeys::feeOrCouponBills(!m_isFee, m_date.getStartDayInSec(), m_date.getEndDayInSec());
}

BillTimeListOptions BillListByTransfeeSheet::localChoice() const
{
    BillTimeListOptions options;
    options.withExtraOnly = true; // the fee or coupon is kept in the extra
    // Copied into a local, so that the filter holds the value itself and no pointer to the sheet.
    const bool fee = m_isFee;
    options.filter = [fee](const Bill &bill) {
        // One signed number holds both kinds: 2.5 is a fee, -3 is a coupon, and 0 or a missing
        // value belongs to neither list.
        const double value = bill.extra ? bill.extra->transfee.value_or(0) : 0;
        return fee ? value > 0 : value < 0;
    };
    return options;
}

QCoro::Task<bool> BillListByTransfeeSheet::needRefresh(QList<Bill>)
{
    if (!CurrentUser::isLogin())
        co_return false;
    // There is a key for any choice of books here, so the stamp alone decides for a logged-in
    // user.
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
    // If the sheet was closed during the request there is nobody to show the rows to, so nullopt
    // is returned.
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
    // The flag is kept in the extra, so leaving out bills without one loses no match.
    options.withExtraOnly = true;
    // Any bit is enough: flags 1, 2 and 3 all match.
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
    // Refunds have to exceed the bill's amount: for a bill of 100, refunds of 120 match and
    // refunds of exactly 100 do not. Both sides go through formatDouble so that they are compared
    // in the same form, and a missing amount counts as 0.
    options.filter = [](const Bill &bill) {
        return bill.extra && formatDouble(bill.extra->getTotalRefundMoney()) > formatDouble(bill.money.value_or(0));
    };
    return options;
}
