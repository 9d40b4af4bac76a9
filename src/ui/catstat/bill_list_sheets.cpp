/*
 * Three bill lists for a statistics page, by category, by day and by member, share one base for
 * the title, sorting and refresh rules. Each sheet supplies loadFromDB for the stored rows,
 * loadFromAPI for the server's rows and a refreshKey. That key links the steps: needRefresh checks
 * whether it has expired, and loadFromAPI hands it to keepAnswer together with the reply. Rows
 * from either source arrive in onGetData, which applies the chosen order and then refreshes the
 * title, because both the count and the sort button depend on the rows.
 */
#include "ui/catstat/bill_list_sheets.h"

#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/bill_api.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/catstat/category_stat_page.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"

#include <QPointer>
#include <QVBoxLayout>

// ---- the shared part

StatBillListSheet::StatBillListSheet(const AbsBillListByFilterSheet &fields, QWidget *parent)
    : AbsBillListByFilterState(fields, parent)
{
}

// The limit of 5 matches the size() > 4 test in buildActions, so the count and the sort switch
// appear together; change both or neither. Four bills give the plain title, five give the title
// followed by （5）.
QString StatBillListSheet::countedTitle(const QString &title, qsizetype count)
{
    if (count < 5)
        return title;
    return title + QStringLiteral("（") + QString::number(count) + QStringLiteral("）");
}

QCoro::Task<bool> StatBillListSheet::needRefresh(QList<Bill>)
{
    // Without a login the sheet stays with its local rows.
    if (!CurrentUser::isLogin())
        co_return false;
    // The key is built from the query's own values, so another period or category has its own
    // expiry and is not held back by this one.
    co_return isExpired(refreshKey(), ThrottleIntervals::billSheets);
}

void StatBillListSheet::onGetData(const std::optional<QList<Bill>> &rows)
{
    // The money order is applied again to each set of rows, so a server answer that follows the
    // local rows does not undo the user's choice. In time order, and for a failed load (no rows),
    // the value is passed on untouched.
    if (rows && m_sortByMoney) {
        QList<Bill> sorted = *rows;
        Bill::sortByMoney(sorted);
        AbsBillListByFilterState::onGetData(sorted);
    } else {
        AbsBillListByFilterState::onGetData(rows);
    }
    // Runs after the base has taken the rows, since the title reads its count from m_items and the
    // sort button appears only from a certain size.
    rebuildTitle();
}

void StatBillListSheet::toggleSort()
{
    // Only the rows already held are reordered, in place and without a new load. The flag is
    // flipped first because the sort below and the button label built by rebuildTitle both read
    // it.
    m_sortByMoney = !m_sortByMoney;
    if (m_sortByMoney)
        Bill::sortByMoney(m_items);
    else
        Bill::sortByTime(m_items);
    rebuild();
    rebuildTitle();
}

TextStyle StatBillListSheet::getTitleStyle() const
{
    return ThemeManager::current().textTheme.bodyMedium.withSize(16).withWeight(600);
}

QWidget *StatBillListSheet::buildTitle(const QString &title, const QString &)
{
    // The subtitle is not shown.
    return AbsBillListByFilterState::buildTitle(countedTitle(title, m_items.size()), QString());
}

// The label names the order in force, not the one a tap would bring: buildActions passes
// m_sortByMoney as it stands, so a fresh sheet shows the time label.
QString StatBillListSheet::sortLabel(bool byMoney) const
{
    return byMoney ? S::money() : S::time();
}

QList<ActionItem> StatBillListSheet::buildActions()
{
    QList<ActionItem> actions;
    if (m_items.size() > 4) {
        // The callback is stored in the title row's action and checks this pointer, which turns
        // null once the sheet is destroyed.
        QPointer<StatBillListSheet> self(this);
        actions << ActionItem{sortLabel(m_sortByMoney), PNIcons::sort(),
                              [self] {
                                  if (self)
                                      self->toggleSort();
                              },
                              sortSemantics(m_sortByMoney)};
    }
    return actions;
}

QWidget *StatBillListSheet::buildEmptyPlaceHolder()
{
    // A null result means no placeholder; the member sheet takes this way because its hasEmptyText
    // is false.
    if (!hasEmptyText())
        return nullptr;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("statBillListEmpty"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 48, 24, 48);
    auto *text = new StyledLabel(S::common_no_bills(), [] { return buildHintTextStyle(); });
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return box;
}

// A failure returns before keepServerList, so nothing is stored under the key for it. A success
// whose data is not a bill list counts as an empty list and is kept like any other answer.
std::optional<QList<Bill>> StatBillListSheet::keepAnswer(const APIResult &result, const QString &key)
{
    if (!result.isSuccess())
        return std::nullopt;
    const QList<Bill> *bills = result.dataAs<QList<Bill>>();
    const QList<Bill> list = bills ? *bills : QList<Bill>();
    keepServerList(list, key);
    return list;
}

// ---- by category

namespace {
// The fields hold the addresses of filter and members, not copies, so both objects must stay alive
// while the base reads them.
AbsBillListByFilterSheet categoryFields(const QString &title, const DateFilter &filter,
                                        const BookMemberFilter *members)
{
    AbsBillListByFilterSheet fields;
    fields.title = title;
    fields.dateFilter = &filter;
    fields.memberFilter = members;
    return fields;
}
} // namespace

BillListByCategorySheet::BillListByCategorySheet(const QString &title, std::optional<BookConfig> bookConfig,
                                                 Category category, bool includeSub, const DateFilter &filter,
                                                 const BookMemberFilter *members, QWidget *parent)
    : StatBillListSheet(categoryFields(title, filter, members), parent), m_title(title),
      m_bookConfig(std::move(bookConfig)), m_category(std::move(category)), m_includeSub(includeSub)
{
    setObjectName(QStringLiteral("billListByCategorySheet"));
    setAccessibleName(title + u' ' + S::bill_list_title());
}

// includeSub is part of the key, so the lists with and without sub-categories of the same category
// expire separately.
QString BillListByCategorySheet::refreshKey() const
{
    return ThrottleKeys::billsByCategory(m_includeSub, categoryId(), m_date.getValue(),
                                         m_bookConfig ? m_bookConfig->range() : QString());
}

QCoro::Task<std::optional<QList<Bill>>> BillListByCategorySheet::loadFromDB()
{
    DbError error;
    // A category without a book id or id is looked up as -1. The error is reported apart from the
    // rows, so a failed read gives no value while a category without bills gives an empty list.
    QList<Bill> bills = BillDao().listByCategory(CurrentUser::id(), m_category.bookId.value_or(-1), categoryId(),
                                                 m_date, m_bookConfig, m_includeSub, &error);
    if (error)
        co_return std::nullopt;
    co_return bills;
}

QCoro::Task<std::optional<QList<Bill>>> BillListByCategorySheet::loadFromAPI()
{
    QPointer guard(this);
    // Taken before the wait, so the answer is filed under the query that was sent.
    const QString key = refreshKey();
    std::optional<QString> range;
    // An empty range counts as no setting: the request then gets an absent value, not an empty
    // string.
    if (m_bookConfig && !m_bookConfig->range().isEmpty())
        range = m_bookConfig->range();
    APIResult result;
    if (m_includeSub) {
        APIResult reply = co_await BillAPI::listByParentCategory(CurrentUser::id(), categoryId(), m_date, range);
        result = std::move(reply);
    } else {
        APIResult reply = co_await BillAPI::listByCategory(CurrentUser::id(), categoryId(), m_date, range);
        result = std::move(reply);
    }
    std::optional<QList<Bill>> list = keepAnswer(result, key);
    if (!guard)
        co_return std::nullopt;
    co_return list;
}

QList<ActionItem> BillListByCategorySheet::buildActions()
{
    // The base's sort action comes first, so the statistics action stands after it, or alone when
    // there are fewer than 5 bills.
    QList<ActionItem> actions = StatBillListSheet::buildActions();
    if (m_category.id) {
        QPointer<BillListByCategorySheet> self(this);
        actions << ActionItem{S::stat_title_category(), PNIcons::statistics(),
                              [self] {
                                  // Category and colour positions are read when the tap happens,
                                  // so positions set after the title row was built still reach the
                                  // statistics page.
                                  if (self)
                                      gotoPage(self, new CategoryStatPage(self->m_category, self->m_colorPositions));
                              },
                              S::a11y_goto_category_stat()};
    }
    return actions;
}

QString BillListByCategorySheet::sortSemantics(bool byMoney) const
{
    return byMoney ? S::a11y_sort_by_money() : S::a11y_sort_by_time();
}

// ---- by day

BillListByDay::BillListByDay(const AbsBillListByFilterSheet &fields, QWidget *parent)
    : StatBillListSheet(fields, parent)
{
    setObjectName(QStringLiteral("billListByDay"));
}

// The member filter is left out because the request does not carry it; the same server rows serve
// every choice of members.
QString BillListByDay::refreshKey() const
{
    return ThrottleKeys::billsByDay(m_date.getValue(), m_books.getValue());
}

QCoro::Task<std::optional<QList<Bill>>> BillListByDay::loadFromDB()
{
    DbError error;
    QList<Bill> bills = BillDao().listByDay(CurrentUser::id(), m_date, m_books, true, &error);
    if (error)
        co_return std::nullopt;
    co_return bills;
}

QCoro::Task<std::optional<QList<Bill>>> BillListByDay::loadFromAPI()
{
    QPointer guard(this);
    // Built before the wait, from the same period and books that the request below uses.
    const QString key = refreshKey();
    APIResult result = co_await BillAPI::listByDay(CurrentUser::id(), m_date, &m_books);
    // The member filter of the base narrows these rows as it does the local ones.
    std::optional<QList<Bill>> list = keepAnswer(result, key);
    if (!guard)
        co_return std::nullopt;
    co_return list;
}

QString BillListByDay::sortLabel(bool byMoney) const
{
    return byMoney ? QStringLiteral("金额") : QStringLiteral("时间");
}

// ---- by member

BillListByMemberSheet::BillListByMemberSheet(const QString &memberId, std::optional<BookConfig> bookConfig,
                                             const AbsBillListByFilterSheet &fields, QWidget *parent)
    : StatBillListSheet(fields, parent), m_memberId(memberId), m_bookConfig(std::move(bookConfig))
{
    setObjectName(QStringLiteral("billListByMemberSheet"));
}

// With the member id in the key, two members of the same books and period are refreshed
// independently.
QString BillListByMemberSheet::refreshKey() const
{
    return ThrottleKeys::billsByMember(m_memberId, m_date.getValue(), m_books.getValue(),
                                       m_bookConfig ? m_bookConfig->range() : QString());
}

QCoro::Task<std::optional<QList<Bill>>> BillListByMemberSheet::loadFromDB()
{
    DbError error;
    QList<Bill> bills = BillDao().listByMember(CurrentUser::id(), m_memberId, m_date, m_books, &error);
    if (error)
        co_return std::nullopt;
    co_return bills;
}

QCoro::Task<std::optional<QList<Bill>>> BillListByMemberSheet::loadFromAPI()
{
    QPointer guard(this);
    const QString key = refreshKey();
    APIResult result = co_await BillAPI::listByMember(CurrentUser::id(), m_memberId, m_books, m_date);
    std::optional<QList<Bill>> list = keepAnswer(result, key);
    if (!guard)
        co_return std::nullopt;
    co_return list;
}
