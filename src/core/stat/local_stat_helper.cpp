#include "core/stat/local_stat_helper.h"

#include "core/account/account_manager.h"
#include "core/bean/bill_stat_item.h"
#include "core/bean/book_config.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/category/category_presenter.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/identity/current_user.h"
#include "core/stat/sliced_read.h"
#include "core/utils/clock.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace {

constexpr int kMaxDayRowsDays = 365;

// The rows of one tree (spending or income): first-level rows in the order of first use, and
// under each the second-level rows in the order of first use.
struct CateTree
{
    QList<CategoryStat> parents;
    QHash<qint64, qsizetype> parentIndex;
    QList<QList<CategoryStat>> children; // beside parents
    QList<QHash<qint64, qsizetype>> childIndex;

    qsizetype parentRow(qint64 id, const std::function<Category()> &make)
    {
        const auto it = parentIndex.constFind(id);
        if (it != parentIndex.constEnd())
            return *it;
        CategoryStat row;
        row.category = make();
        parents.append(std::move(row));
        children.append(QList<CategoryStat>());
        childIndex.append(QHash<qint64, qsizetype>());
        parentIndex.insert(id, parents.size() - 1);
        return parents.size() - 1;
    }

    CategoryStat &childRow(qsizetype parent, qint64 id, const Category &category)
    {
        auto &index = childIndex[parent];
        const auto it = index.constFind(id);
        if (it != index.constEnd())
            return children[parent][*it];
        CategoryStat row;
        row.category = category;
        children[parent].append(std::move(row));
        index.insert(id, children[parent].size() - 1);
        return children[parent].last();
    }

    QList<CategoryStat> output()
    {
        for (qsizetype i = 0; i < parents.size(); ++i) {
            if (!children[i].isEmpty())
                parents[i].sublist = children[i];
        }
        return parents;
    }
};

// Adds an amount to a category row: spend for a spending bill or a reimbursed reimbursement,
// else income for an income bill.
void addToCateRow(CategoryStat &row, int billType, double amount)
{
    if (billType == Bill::SPEND || billType == Bill::INTEREST_EXPENSE || billType == Bill::BAOXIAO)
        row.addSpend(amount);
    else if (billType == Bill::INCOME || billType == Bill::INTEREST_INCOME)
        row.addIncome(amount);
    if (amount != 0 && row.category && row.category->isParent())
        row.addSelfValue(amount);
    row.addCount();
}

Category emptyParentCategory(qint64 parentId, bool spending)
{
    Category c;
    c.id = parentId;
    c.name = QString::number(parentId);
    c.parentid = Category::NON_PARENT_ID;
    c.level = 1;
    c.type = spending ? 0 : 1;
    return c;
}

// One row under construction (day or month).
struct OpenRow
{
    double spend = 0, income = 0, baoxiaoincome = 0, transfee = 0;
    int count = 0;

    void closeInto(BaseStat &row) const
    {
        row.spend = spend;
        row.income = income;
        row.baoxiaoincome = baoxiaoincome;
        row.transfee = transfee;
        row.count = count;
    }
};

struct MemberRows
{
    QList<MemberStat> rows;
    QHash<QString, qsizetype> index;
    QString loginId;
    QString loginName;

    MemberStat *row(const Bill &bill)
    {
        if (!bill.userid)
            return nullptr;
        auto it = index.constFind(*bill.userid);
        qsizetype i;
        if (it == index.constEnd()) {
            MemberStat row;
            row.userid = *bill.userid;
            row.spend = 0.0;
            row.income = 0.0;
            row.baoxiaoincome = 0.0;
            row.transfee = 0.0;
            rows.append(std::move(row));
            i = rows.size() - 1;
            index.insert(*bill.userid, i);
        } else {
            i = *it;
        }
        MemberStat &m = rows[i];
        if (bill.userName && !bill.userName->isEmpty())
            m.name = bill.userName;
        else if (!loginId.isEmpty() && *bill.userid == loginId && !loginName.isEmpty())
            m.name = loginName;
        else
            m.name = std::nullopt;
        m.addCount();
        return &m;
    }
};

QDate localDate(qint64 seconds)
{
    return Clock::fromSeconds(seconds).date();
}

// The statistics of a period built from its bills one at a time, newest first: the totals,
// the open day or month row, the category trees and the member rows.
class StatAccumulator
{
public:
    StatAccumulator(const DateFilter &date, const BookFilter &books)
        : s(LocalStatHelper::emptyStatistics()),
          range(BookConfig::getTimeRangeByDateFilter(date, books.getBookConfig())), shape(date.shape())
    {
        if (shape == DateFilter::Shape::Month) {
            mode = Mode::Day;
        } else if (shape == DateFilter::Shape::Range) {
            const qint64 days = date.start().daysTo(date.end()) + 1;
            mode = days <= kMaxDayRowsDays ? Mode::Day : Mode::None;
        } else if (shape == DateFilter::Shape::Year) {
            mode = Mode::Month;
        }
        members.loginId = CurrentUser::id();
        if (!members.loginId.isEmpty()) {
            const auto &user = AccountManager::instance().user();
            if (user && user->name)
                members.loginName = *user->name;
        }
    }

    void add(const Bill &bill)
    {
        const qint64 time = bill.time.value_or(0);
        if (!oldest || time < *oldest)
            oldest = time;
        if (mode == Mode::Day) {
            const QDate day = localDate(time);
            if (!hasOpen || day != openDay) {
                closeRow();
                openDay = day;
                openDayRow = DayStat();
                openDayRow.date = day.toString(QStringLiteral("MM-dd"));
                openDayRow.datetime = time;
                open = OpenRow();
                hasOpen = true;
            }
        } else if (mode == Mode::Month) {
            const QDate day = localDate(time);
            const int key = day.year() * 100 + day.month();
            if (!hasOpen || key != openMonthKey) {
                closeRow();
                openMonthKey = key;
                openMonthRow = MonthStat();
                openMonthRow.title = QString::number(day.month()) + QStringLiteral("月");
                openMonthRow.monthint = day.month();
                openMonthRow.isaverage = false;
                open = OpenRow();
                hasOpen = true;
            }
        }

        const BillStatItem item = BillStatItem::fromBill(bill);
        const int type = bill.type.value_or(-1);
        switch (type) {
        case Bill::SPEND:
        case Bill::INTEREST_EXPENSE:
            if (item.spend > 0) {
                totalspend += item.spend;
                open.spend += item.spend;
                fileCategory(bill, true, item.spend);
                if (MemberStat *m = members.row(bill))
                    m->addSpend(item.spend);
                ++spendcount;
                ++open.count;
            }
            if (item.refundSurplus > 0) {
                refundincome += item.refundSurplus;
                ++incomecount;
            }
            break;
        case Bill::INCOME:
        case Bill::INTEREST_INCOME:
            if (item.income > 0) {
                totalincome += item.income;
                open.income += item.income;
                fileCategory(bill, false, item.income);
                if (MemberStat *m = members.row(bill))
                    m->addIncome(item.income);
                ++incomecount;
                ++open.count;
            }
            break;
        case Bill::TRANSFER:
        case Bill::CREDIT_REPAY:
            if (type == Bill::TRANSFER)
                totaltransfer += item.transfer;
            else
                totalhuankuan += item.repay;
            totaltransfee += item.fee;
            open.transfee += item.fee;
            if (item.fee > 0) {
                if (MemberStat *m = members.row(bill))
                    m->transfee = m->transfee.value_or(0.0) + item.fee;
            }
            break;
        case Bill::BAOXIAO:
            totalbaoxiao += item.baoxiao;
            if (item.baoxiaoSurplus > 0) {
                totalbaoxiaoincome += item.baoxiaoSurplus;
                open.baoxiaoincome += item.baoxiaoSurplus;
                if (MemberStat *m = members.row(bill))
                    m->baoxiaoincome = m->baoxiaoincome.value_or(0.0) + item.baoxiaoSurplus;
            }
            if (item.baoxiaoRemain > 0) {
                totalspend += item.baoxiaoRemain;
                open.spend += item.baoxiaoRemain;
                fileCategory(bill, true, item.baoxiaoRemain);
                if (MemberStat *m = members.row(bill))
                    m->addSpend(item.baoxiaoRemain);
            }
            break;
        default:
            break;
        }
        totalrefund += item.refund;
        totalcoupon += item.coupon;
        totalflag += item.notCountIncome - item.notCountSpend;
    }

    TimeRangeStatistics finish()
    {
        closeRow();

        s.totalspend = totalspend;
        s.totalincome = totalincome;
        s.totaltransfer = totaltransfer;
        s.totalcredithuankuan = totalhuankuan;
        s.totaltransfee = totaltransfee;
        s.totalcoupon = totalcoupon;
        s.totalbaoxiao = totalbaoxiao;
        s.totalbaoxiaoincome = totalbaoxiaoincome;
        s.totalrefund = totalrefund;
        s.refundincome = refundincome;
        s.totalflag = totalflag;
        s.spendcount = spendcount;
        s.incomecount = incomecount;
        if (mode == Mode::Day)
            s.daybills = dayRows;

        const double spendSide = totalspend + totaltransfee;
        const double incomeSide = totalincome + totalbaoxiaoincome + refundincome;
        if (shape == DateFilter::Shape::Year) {
            const int n = int(monthRows.size());
            if (n > 0) {
                MonthStat avg;
                avg.title = QStringLiteral("平均");
                avg.isaverage = true;
                avg.spend = totalspend / n;
                avg.income = totalincome / n;
                avg.baoxiaoincome = totalbaoxiaoincome / n;
                avg.transfee = totaltransfee / n;
                avg.count = (incomecount + spendcount) / n;
                monthRows.append(avg);
                s.monthbills = monthRows;
                s.monthaveragespend = spendSide / n;
            }
        } else {
            // Calendar days of the program's zone from the first day of the period (the oldest
            // bill's for a period without a start) through today or the period's last day.
            const QDate today = Clock::now().date();
            QDate first;
            if (range.start > 0)
                first = localDate(range.start);
            else if (oldest)
                first = localDate(*oldest);
            const QDate last = std::min(today, localDate(range.end));
            const qint64 days = first.isValid() ? first.daysTo(last) + 1 : 0;
            if (days > 0) {
                s.dayaveragespend = spendSide / double(days);
                s.dayaverageincome = incomeSide / double(days);
            }
        }

        s.catebills = spendTree.output();
        s.incatebills = incomeTree.output();
        s.memberdata = members.rows;
        return s;
    }

    // Categories the bills name that the device does not hold, by book.
    const LocalStatHelper::MissingCategories &missingCategories() const { return missing; }

private:
    enum class Mode { None, Day, Month };

    void closeRow()
    {
        if (!hasOpen)
            return;
        if (mode == Mode::Day) {
            open.closeInto(openDayRow);
            dayRows.append(openDayRow);
        } else if (mode == Mode::Month) {
            open.closeInto(openMonthRow);
            monthRows.append(openMonthRow);
        }
        hasOpen = false;
    }

    void fileCategory(const Bill &bill, bool spending, double amount)
    {
        if (!bill.category) {
            if (bill.cateid.value_or(0) > 0)
                missing[bill.bookId].insert(*bill.cateid);
            return;
        }
        const Category &c = *bill.category;
        CateTree &tree = spending ? spendTree : incomeTree;
        const int billType = bill.type.value_or(-1);
        if (c.level == 2 && c.parentid.value_or(0) > 0) {
            const qint64 parentId = *c.parentid;
            const qsizetype p = tree.parentRow(parentId, [&] {
                auto it = parentCache.find(parentId);
                if (it == parentCache.end())
                    it = parentCache.insert(parentId, categoryDao.findById(parentId));
                if (it.value())
                    return *it.value();
                missing[bill.bookId].insert(parentId);
                return emptyParentCategory(parentId, spending);
            });
            addToCateRow(tree.childRow(p, bill.cateid.value_or(c.id.value_or(0)), c), billType, amount);
            CategoryStat &parent = tree.parents[p];
            if (billType == Bill::SPEND || billType == Bill::INTEREST_EXPENSE || billType == Bill::BAOXIAO)
                parent.addSpend(amount);
            else if (billType == Bill::INCOME || billType == Bill::INTEREST_INCOME)
                parent.addIncome(amount);
            parent.addCount();
        } else if (c.isParent()) {
            const qint64 id = bill.cateid.value_or(c.id.value_or(0));
            const qsizetype p = tree.parentRow(id, [&] { return c; });
            addToCateRow(tree.parents[p], billType, amount);
        }
    }

    TimeRangeStatistics s;
    const TimeRangeInSec range;
    const DateFilter::Shape shape;
    Mode mode = Mode::None;
    std::optional<qint64> oldest;

    double totalspend = 0, totalincome = 0, totaltransfer = 0, totalhuankuan = 0, totaltransfee = 0;
    double totalcoupon = 0, totalbaoxiao = 0, totalbaoxiaoincome = 0, totalrefund = 0, refundincome = 0;
    double totalflag = 0;
    int spendcount = 0, incomecount = 0;

    QList<DayStat> dayRows;
    QList<MonthStat> monthRows;
    OpenRow open;
    bool hasOpen = false;
    QDate openDay;
    int openMonthKey = -1;
    DayStat openDayRow;
    MonthStat openMonthRow;

    CateTree spendTree, incomeTree;
    QHash<qint64, std::optional<Category>> parentCache;
    const CategoryDao categoryDao;
    MemberRows members;
    LocalStatHelper::MissingCategories missing;
};

} // namespace

TimeRangeStatistics LocalStatHelper::emptyStatistics()
{
    TimeRangeStatistics s;
    s.totalincome = 0.0;
    s.totalspend = 0.0;
    s.dayaveragespend = 0.0;
    s.dayaverageincome = 0.0;
    s.incomecount = 0;
    s.spendcount = 0;
    s.monthaveragespend = 0.0;
    s.totaltransfer = 0.0;
    s.totaltransfee = 0.0;
    s.totalcoupon = 0.0;
    s.totalbaoxiao = 0.0;
    s.totalbaoxiaoincome = 0.0;
    s.totalcredithuankuan = 0.0;
    s.totalrefund = 0.0;
    s.refundincome = 0.0;
    s.totalflag = 0.0;
    return s;
}

QCoro::Task<TimeRangeStatistics> LocalStatHelper::stat(QList<const BaseFilter *> filters,
                                                       std::function<bool()> superseded)
{
    const DateFilter *date = nullptr;
    const BookFilter *books = nullptr;
    const BookMemberFilter *members = nullptr;
    for (const BaseFilter *f : filters) {
        if (auto *d = dynamic_cast<const DateFilter *>(f))
            date = d;
        else if (auto *b = dynamic_cast<const BookFilter *>(f))
            books = b;
        else if (auto *m = dynamic_cast<const BookMemberFilter *>(f))
            members = m;
    }
    if (!date || !books || books->books().isEmpty())
        co_return emptyStatistics();
    const QStringList memberIds = members ? members->asSet() : QStringList();
    // Copies before any wait: the caller's filters may change or go while this runs.
    const DateFilter dateCopy(*date);
    const BookFilter booksCopy(*books);
    const QString userId = CurrentUser::id();
    const TimeRangeInSec range = BookConfig::getTimeRangeByDateFilter(dateCopy, booksCopy.getBookConfig());
    BillTimeListOptions options;
    if (!memberIds.isEmpty())
        options.filter = [memberIds](const Bill &bill) { return bill.userid && memberIds.contains(*bill.userid); };

    const BillDao dao;
    const std::optional<TimeRangeInSec> bounds = dao.timeBounds(userId, booksCopy, range);
    if (!bounds)
        co_return StatAccumulator(dateCopy, booksCopy).finish();

    // A second pass, after the trees of books with categories the device lacked came, names them.
    for (int pass = 0;; ++pass) {
        StatAccumulator acc(dateCopy, booksCopy);
        // Newest slice first; each slice is read and counted in one go.
        auto walk = SlicedRead::newestFirst(
            *bounds,
            [&](const TimeRangeInSec &slice) {
                QList<Bill> bills = dao.listByPeriod(userId, booksCopy, slice, options);
                if (booksCopy.books().size() > 1) {
                    std::stable_sort(bills.begin(), bills.end(), [](const Bill &a, const Bill &b) {
                        return a.time.value_or(0) > b.time.value_or(0);
                    });
                }
                for (const Bill &bill : std::as_const(bills))
                    acc.add(bill);
                return bills.size();
            },
            superseded);
        const bool whole = co_await walk;
        if (!whole || (superseded && superseded()))
            co_return emptyStatistics();
        if (pass > 0 || acc.missingCategories().isEmpty())
            co_return acc.finish();
        const bool fetched = co_await ManagePresenter::fetchMissing(acc.missingCategories());
        if (!fetched)
            co_return acc.finish();
    }
}

QCoro::Task<TimeRangeStatistics> LocalStatHelper::processStat(DateFilter date, BookFilter books, QList<Bill> bills)
{
    MissingCategories missing;
    TimeRangeStatistics statistics = compute(date, books, bills, &missing);
    if (missing.isEmpty())
        co_return statistics;
    const bool fetched = co_await ManagePresenter::fetchMissing(std::move(missing));
    if (fetched)
        statistics = compute(date, books, bills);
    co_return statistics;
}

TimeRangeStatistics LocalStatHelper::compute(const DateFilter &date, const BookFilter &books, const QList<Bill> &bills,
                                             MissingCategories *missing)
{
    StatAccumulator acc(date, books);
    for (const Bill &bill : bills)
        acc.add(bill);
    if (missing)
        *missing = acc.missingCategories();
    return acc.finish();
}
