#include "core/stat/local_stat_helper.h"

#include "core/account/account_manager.h"
#include "core/bean/bill_stat_item.h"
#include "core/bean/book_config.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/category/category_presenter.h"
#include "core/config/user_api_configs.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/read_lane.h"
#include "core/identity/current_user.h"
#include "core/utils/clock.h"

#include <QHash>
#include <QSet>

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

// Adds an amount of count bills to a category row: spend for a spending bill or a reimbursed
// reimbursement, else income for an income bill.
void addToCateRow(CategoryStat &row, int billType, double amount, int count)
{
    if (billType == Bill::SPEND || billType == Bill::INTEREST_EXPENSE || billType == Bill::BAOXIAO)
        row.addSpend(amount);
    else if (billType == Bill::INCOME || billType == Bill::INTEREST_INCOME)
        row.addIncome(amount);
    if (amount != 0 && row.category && row.category->isParent())
        row.addSelfValue(amount);
    row.count += count;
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

// Where a bill comes in the walk newest first (later: older, or of the same second in a
// later book).
struct WalkPos
{
    qint64 time = 0;
    int book = 0;

    bool notBefore(const WalkPos &other) const
    {
        return time < other.time || (time == other.time && book >= other.book);
    }
};

struct MemberRows
{
    QList<MemberStat> rows;
    QHash<QString, qsizetype> index;
    QList<WalkPos> named; // beside rows: where the bill that named each row came in the walk
    QString loginId;
    QString loginName;

    // The member's row with count more bills. The name is that of the member's last bill in
    // the walk (its oldest): the bill at `last`, when that does not come before the one that
    // named the row; without a place, the bill given last.
    MemberStat *row(const std::optional<QString> &userid, const std::optional<QString> &userName, int count,
                    const WalkPos *last)
    {
        if (!userid)
            return nullptr;
        auto it = index.constFind(*userid);
        qsizetype i;
        if (it == index.constEnd()) {
            MemberStat row;
            row.userid = *userid;
            row.spend = 0.0;
            row.income = 0.0;
            row.baoxiaoincome = 0.0;
            row.transfee = 0.0;
            rows.append(std::move(row));
            named.append(last ? *last : WalkPos());
            i = rows.size() - 1;
            index.insert(*userid, i);
        } else {
            i = *it;
        }
        MemberStat &m = rows[i];
        if (!last || last->notBefore(named[i])) {
            if (last)
                named[i] = *last;
            if (userName && !userName->isEmpty())
                m.name = userName;
            else if (!loginId.isEmpty() && *userid == loginId && !loginName.isEmpty())
                m.name = loginName;
            else
                m.name = std::nullopt;
        }
        m.count += count;
        return &m;
    }
};

QDate localDate(qint64 seconds)
{
    return Clock::fromSeconds(seconds).date();
}

// The statistics of a period built from its bills one at a time, newest first: the totals,
// the open day or month row, the category trees and the member rows. A group of plain bills
// (BillDao::SumGroup) counts as its bills would one by one.
class StatAccumulator
{
public:
    enum class Mode { None, Day, Month };

    StatAccumulator(const StatRequest &request)
        : s(LocalStatHelper::emptyStatistics()), range(request.range), shape(request.shape),
          baseCurrency(request.baseCurrency), bookIds(request.bookIds)
    {
        mode = modeOf(request);
        members.loginId = request.userId;
        members.loginName = request.loginName;
    }

    // Day rows for a month and a range of at most 365 days, month rows for a year.
    static Mode modeOf(const StatRequest &request)
    {
        switch (request.shape) {
        case DateFilter::Shape::Month:
            return Mode::Day;
        case DateFilter::Shape::Range:
            return request.rangeStart.daysTo(request.rangeEnd) + 1 <= kMaxDayRowsDays ? Mode::Day : Mode::None;
        case DateFilter::Shape::Year:
            return Mode::Month;
        default:
            return Mode::None;
        }
    }

    // A bill; with its place in the walk when it is not the last one given (see MemberRows).
    void add(const Bill &bill, const WalkPos *at = nullptr)
    {
        filingBook = bill.bookId;
        const qint64 time = bill.time.value_or(0);
        reach(time, time);
        const BillStatItem item = BillStatItem::fromBill2(bill, false, baseCurrency);
        const int type = bill.type.value_or(-1);
        const auto member = [&] { return members.row(bill.userid, bill.userName, 1, at); };
        const Category *category = bill.category ? &*bill.category : nullptr;
        switch (type) {
        case Bill::SPEND:
        case Bill::INTEREST_EXPENSE:
            if (item.spend > 0)
                countSpend(item.spend, 1, category, bill.cateid, type, member);
            if (item.refundSurplus > 0) {
                refundincome += item.refundSurplus;
                ++incomecount;
            }
            break;
        case Bill::INCOME:
        case Bill::INTEREST_INCOME:
            if (item.income > 0)
                countIncome(item.income, 1, category, bill.cateid, type, member);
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
                if (MemberStat *m = member())
                    m->transfee = m->transfee.value_or(0.0) + item.fee;
            }
            break;
        case Bill::BAOXIAO:
            totalbaoxiao += item.baoxiao;
            if (item.baoxiaoSurplus > 0) {
                totalbaoxiaoincome += item.baoxiaoSurplus;
                open.baoxiaoincome += item.baoxiaoSurplus;
                if (MemberStat *m = member())
                    m->baoxiaoincome = m->baoxiaoincome.value_or(0.0) + item.baoxiaoSurplus;
            }
            if (item.baoxiaoRemain > 0) {
                totalspend += item.baoxiaoRemain;
                open.spend += item.baoxiaoRemain;
                fileCategory(category, bill.cateid, type, true, item.baoxiaoRemain, 1);
                if (MemberStat *m = member())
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

    // Plain bills count their amount under their type: spending and income when above 0, the
    // totals of transfers, repayments, reimbursements (not reimbursed: no extra) and refunds.
    void add(const BillDao::SumGroup &group, const Category *category, int book)
    {
        filingBook = bookIds.value(book, Book::DEFAULT_BOOK_ID);
        reach(group.newest, group.oldest);
        const int type = group.type.value_or(-1);
        const WalkPos last{group.oldest, book};
        const auto member = [&] { return members.row(group.userid, group.userName, group.count, &last); };
        switch (type) {
        case Bill::SPEND:
        case Bill::INTEREST_EXPENSE:
            if (group.positive)
                countSpend(group.money, group.count, category, group.cateid, type, member);
            break;
        case Bill::INCOME:
        case Bill::INTEREST_INCOME:
            if (group.positive)
                countIncome(group.money, group.count, category, group.cateid, type, member);
            break;
        case Bill::TRANSFER:
            totaltransfer += group.money;
            break;
        case Bill::CREDIT_REPAY:
            totalhuankuan += group.money;
            break;
        case Bill::BAOXIAO:
            totalbaoxiao += group.money;
            break;
        case Bill::REFUND:
            totalrefund += group.money;
            break;
        default:
            break;
        }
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

    Mode rowMode() const { return mode; }
    // Categories the bills name that the device does not hold, by book.
    const LocalStatHelper::MissingCategories &missingCategories() const { return missing; }

private:
    // The walk reaches bills from newest down to oldest (one bill, or a group of one day or
    // month): the day or month row of newest is open.
    void reach(qint64 newest, qint64 oldestTime)
    {
        if (!oldest || oldestTime < *oldest)
            oldest = oldestTime;
        if (mode == Mode::Day) {
            const QDate day = localDate(newest);
            if (!hasOpen || day != openDay) {
                closeRow();
                openDay = day;
                openDayRow = DayStat();
                openDayRow.date = day.toString(QStringLiteral("MM-dd"));
                openDayRow.datetime = newest;
                open = OpenRow();
                hasOpen = true;
            }
        } else if (mode == Mode::Month) {
            const QDate day = localDate(newest);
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
    }

    template <typename Member>
    void countSpend(double amount, int count, const Category *category, const std::optional<qint64> &cateid, int type,
                    const Member &member)
    {
        totalspend += amount;
        open.spend += amount;
        fileCategory(category, cateid, type, true, amount, count);
        if (MemberStat *m = member())
            m->addSpend(amount);
        spendcount += count;
        open.count += count;
    }

    template <typename Member>
    void countIncome(double amount, int count, const Category *category, const std::optional<qint64> &cateid,
                     int type, const Member &member)
    {
        totalincome += amount;
        open.income += amount;
        fileCategory(category, cateid, type, false, amount, count);
        if (MemberStat *m = member())
            m->addIncome(amount);
        incomecount += count;
        open.count += count;
    }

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

    // Files count bills of the category with the amount in the spending or income tree.
    void fileCategory(const Category *category, const std::optional<qint64> &cateid, int billType, bool spending,
                      double amount, int count)
    {
        if (!category) {
            if (cateid.value_or(0) > 0)
                missing[filingBook].insert(*cateid);
            return;
        }
        const Category &c = *category;
        CateTree &tree = spending ? spendTree : incomeTree;
        if (c.level == 2 && c.parentid.value_or(0) > 0) {
            const qint64 parentId = *c.parentid;
            const qsizetype p = tree.parentRow(parentId, [&] {
                auto it = parentCache.find(parentId);
                if (it == parentCache.end())
                    it = parentCache.insert(parentId, categoryDao.findById(parentId));
                if (it.value())
                    return *it.value();
                missing[filingBook].insert(parentId);
                return emptyParentCategory(parentId, spending);
            });
            addToCateRow(tree.childRow(p, cateid.value_or(c.id.value_or(0)), c), billType, amount, count);
            CategoryStat &parent = tree.parents[p];
            if (billType == Bill::SPEND || billType == Bill::INTEREST_EXPENSE || billType == Bill::BAOXIAO)
                parent.addSpend(amount);
            else if (billType == Bill::INCOME || billType == Bill::INTEREST_INCOME)
                parent.addIncome(amount);
            parent.count += count;
        } else if (c.isParent()) {
            const qint64 id = cateid.value_or(c.id.value_or(0));
            const qsizetype p = tree.parentRow(id, [&] { return c; });
            addToCateRow(tree.parents[p], billType, amount, count);
        }
    }

    TimeRangeStatistics s;
    const TimeRangeInSec range;
    const DateFilter::Shape shape;
    const QString baseCurrency;
    const QList<qint64> bookIds; // the books of the request, in its order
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
    // The book of the bills being counted.
    qint64 filingBook = Book::DEFAULT_BOOK_ID;
};

// The request of compute: the filters' values and the window thread's settings.
StatRequest requestOf(const DateFilter &date, const BookFilter &books)
{
    StatRequest request;
    for (const Book &book : books.books())
        request.bookIds << book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    request.range = BookConfig::getTimeRangeByDateFilter(date, books.getBookConfig());
    request.shape = date.shape();
    request.rangeStart = date.start();
    request.rangeEnd = date.end();
    request.userId = CurrentUser::id();
    if (!request.userId.isEmpty()) {
        const auto &user = AccountManager::instance().user();
        if (user && user->name)
            request.loginName = *user->name;
    }
    request.baseCurrency = UserApiConfigs::getBaseCurrency();
    return request;
}

// The stretches the period is read in, newest first: its days for day rows, its months for
// month rows, else the whole period; each within the period.
QList<TimeRangeInSec> stretchesOf(const TimeRangeInSec &range, StatAccumulator::Mode mode)
{
    if (mode == StatAccumulator::Mode::None)
        return {range};
    QList<TimeRangeInSec> out;
    QDate first = localDate(range.end);
    if (mode == StatAccumulator::Mode::Month)
        first = QDate(first.year(), first.month(), 1);
    for (QDate from = first;; from = mode == StatAccumulator::Mode::Day ? from.addDays(-1) : from.addMonths(-1)) {
        const QDate next = mode == StatAccumulator::Mode::Day ? from.addDays(1) : from.addMonths(1);
        const qint64 start = std::max(range.start, Clock::toSeconds(from));
        const qint64 end = std::min(range.end, Clock::toSeconds(next) - 1);
        if (start <= end)
            out << TimeRangeInSec{start, end};
        if (Clock::toSeconds(from) <= range.start)
            break;
    }
    return out;
}

} // namespace

std::optional<StatRequest> StatRequest::of(const QList<const BaseFilter *> &filters)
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
        return std::nullopt;
    StatRequest request = requestOf(*date, *books);
    if (members)
        request.memberIds = members->asSet();
    return request;
}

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

namespace {

// A count of statistics and the categories it could not name.
using NamedCount = std::pair<std::optional<TimeRangeStatistics>, LocalStatHelper::MissingCategories>;

// Counts on a reading thread of the lane. When the count met categories the device lacks, the
// trees of their books are fetched and the count runs again. The page's lane may be gone by
// then: the second count runs in a lane of its own (a newer load of the page drops its result).
// None when a count was stopped or overtaken.
QCoro::Task<std::optional<TimeRangeStatistics>>
countNamingEveryCategory(ReadLane &lane, std::function<NamedCount(const ReadStop &)> count)
{
    // The lane is taken before the first wait: its owner may be gone by the time the count ends.
    auto counting = lane.run<NamedCount>(count);
    std::optional<NamedCount> counted = co_await counting;
    if (!counted)
        co_return std::nullopt;
    if (!counted->first || counted->second.isEmpty())
        co_return std::move(counted->first);
    const bool fetched = co_await ManagePresenter::fetchMissing(std::move(counted->second));
    if (!fetched)
        co_return std::move(counted->first);
    ReadLane again;
    auto recounting = again.run<NamedCount>(count);
    std::optional<NamedCount> recounted = co_await recounting;
    if (!recounted)
        co_return std::nullopt;
    co_return std::move(recounted->first);
}

} // namespace

QCoro::Task<std::optional<TimeRangeStatistics>> LocalStatHelper::stat(QList<const BaseFilter *> filters,
                                                                      ReadLane &lane)
{
    const std::optional<StatRequest> request = StatRequest::of(filters);
    if (!request)
        co_return emptyStatistics();
    std::function<NamedCount(const ReadStop &)> count = [request = *request](const ReadStop &stop) {
        NamedCount out;
        out.first = computeStored(request, stop, &out.second);
        return out;
    };
    co_return co_await countNamingEveryCategory(lane, std::move(count));
}

std::optional<TimeRangeStatistics> LocalStatHelper::computeStored(const StatRequest &request, const ReadStop &stop,
                                                                MissingCategories *missing)
{
    StatAccumulator acc(request);
    const BillDao dao;
    // One entry of the walk: a group of plain bills or a bill read whole, with its book's place.
    struct Entry
    {
        qint64 newest;
        int book;
        qsizetype group = -1; // into groups, else
        qsizetype bill = -1;  // into bills
    };
    QList<BillDao::SumGroup> groups;
    QList<Bill> bills;
    QList<Entry> walk;
    for (const TimeRangeInSec &stretch : stretchesOf(request.range, acc.rowMode())) {
        if (stop.stopped())
            return std::nullopt;
        const qsizetype from = walk.size();
        for (int book = 0; book < request.bookIds.size(); ++book) {
            DbError error;
            // The bills that stand alone come with the groups, from the same rows.
            const qsizetype firstWhole = bills.size();
            const QList<BillDao::SumGroup> found =
                dao.sumGroups(request.userId, request.bookIds.at(book), stretch, request.memberIds, &error, &bills);
            if (error)
                return std::nullopt;
            for (const BillDao::SumGroup &group : found) {
                if (group.wholeBillId > 0)
                    continue;
                walk.append({group.newest, book, groups.size(), -1});
                groups.append(group);
            }
            for (qsizetype i = firstWhole; i < bills.size(); ++i)
                walk.append({bills.at(i).time.value_or(0), book, -1, i});
        }
        // Newest first; of one second the books in their order.
        std::stable_sort(walk.begin() + from, walk.end(), [](const Entry &a, const Entry &b) {
            return a.newest != b.newest ? a.newest > b.newest : a.book < b.book;
        });
    }

    // The categories of the groups and of the bills that stand alone, each read once.
    QSet<qint64> categoryIds;
    for (const BillDao::SumGroup &group : std::as_const(groups)) {
        if (group.cateid.value_or(0) != 0)
            categoryIds.insert(*group.cateid);
    }
    QHash<qint64, Category> categories;
    if (!dao.attachCategories(bills, nullptr, std::move(categoryIds), &categories))
        return std::nullopt;

    for (const Entry &entry : std::as_const(walk)) {
        if (entry.bill >= 0) {
            const WalkPos at{entry.newest, entry.book};
            acc.add(bills.at(entry.bill), &at);
            continue;
        }
        const BillDao::SumGroup &group = groups.at(entry.group);
        const auto category = group.cateid ? categories.constFind(*group.cateid) : categories.constEnd();
        acc.add(group, category != categories.constEnd() ? &*category : nullptr, entry.book);
    }
    if (missing)
        *missing = acc.missingCategories();
    return acc.finish();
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

QCoro::Task<std::optional<TimeRangeStatistics>> LocalStatHelper::processStat(DateFilter date, BookFilter books,
                                                                             QList<Bill> bills, ReadLane &lane)
{
    std::function<NamedCount(const ReadStop &)> count = [request = requestOf(date, books),
                                                         bills = std::move(bills)](const ReadStop &) {
        NamedCount out;
        out.first = compute(request, bills, &out.second);
        return out;
    };
    co_return co_await countNamingEveryCategory(lane, std::move(count));
}

TimeRangeStatistics LocalStatHelper::compute(const DateFilter &date, const BookFilter &books, const QList<Bill> &bills,
                                             MissingCategories *missing)
{
    return compute(requestOf(date, books), bills, missing);
}

TimeRangeStatistics LocalStatHelper::compute(const StatRequest &request, const QList<Bill> &bills,
                                             MissingCategories *missing)
{
    StatAccumulator acc(request);
    for (const Bill &bill : bills)
        acc.add(bill);
    if (missing)
        *missing = acc.missingCategories();
    return acc.finish();
}
