/*
 * Builds a synthetic bill database in which each bill is computed from its number and the seed.
 * prepareDatabase copies a kept file if there is one; otherwise it points the program at the data
 * folder and calls fill, which saves books, categories and budgets before the bills, in batches.
 * bill and newMonthBills derive a random value and a time, then share fillBill for the remaining
 * content. Ids are arithmetic rather than looked up, so books, categories, accounts and members
 * must keep their numbering in step across the tables and the bills that refer to them. Random
 * draws are taken in a fixed order, so adding, removing or moving one changes the generated data
 * and calls for a new kVersion.
 */
#include "bench_data_generator.h"

#include "core/bean/budget/user_budget.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/db/category_dao.h"
#include "core/db/db_provider.h"
#include "core/db/user_budget_dao.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <iostream>

#include <array>

namespace {

// Bills held in memory and saved by one call, so memory use does not grow with the size of the
// data set.
constexpr int kBatch = 20000;

// A well-mixed 64-bit value of a number (splitmix64).
quint64 mix(quint64 x)
{
    // Unsigned arithmetic wraps at 64 bits, which the mixing relies on. Each step can be undone,
    // so two different inputs never give the same result, and neighbouring bill numbers end up far
    // apart.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Draws from one bill's random value, a few bits at a time.
class Draw
{
public:
    explicit Draw(quint64 value) : m_value(value) {}
    // A number from 0 to n - 1.
    int below(int n)
    {
        // One value holds four parts of 16 bits. Once they are used up the value is mixed again,
        // so a bill may take as many draws as it needs and still be repeatable.
        if (m_used >= 4) {
            m_value = mix(m_value);
            m_used = 0;
        }
        const quint64 part = (m_value >> (16 * m_used++)) & 0xffff;
        // Scales the part from 0..65535 down to 0..n-1 without a division: for n = 1000 the part
        // 32768 gives 32768 * 1000 / 65536 = 500. With n above 65536 some results could never come
        // up; the largest n used here is 16 * 3600 = 57600.
        return int(part * quint64(n) >> 16);
    }
    // True in perMille of a thousand draws.
    bool chance(int perMille) { return below(1000) < perMille; }

private:
    quint64 m_value;
    int m_used = 0;
};

// The twelve types in the shares people record them, in thousandths.
struct TypeShare
{
    int type;
    int perMille;
};
// The shares add up to exactly 1000, the range drawType draws from. Raise one only by lowering
// another, or the last entries get cut off or the fallback to SPEND starts to take a share.
constexpr std::array<TypeShare, 12> kTypeShares = {{
    {Bill::SPEND, 720},
    {Bill::INCOME, 100},
    {Bill::TRANSFER, 60},
    {Bill::CREDIT_REPAY, 25},
    {Bill::REFUND, 20},
    {Bill::BAOXIAO, 20},
    {Bill::DEBT_COLLECT, 10},
    {Bill::DEBT_BORROW, 10},
    {Bill::DEBT_LEND, 10},
    {Bill::DEBT_REPAY, 10},
    {Bill::INTEREST_EXPENSE, 8},
    {Bill::INTEREST_INCOME, 7},
}};

int drawType(Draw &d)
{
    // Walks the table, taking each share off x until x falls inside one. For x = 850: less 720
    // leaves 130, less 100 leaves 30, and 30 is below 60, so the type is TRANSFER.
    int x = d.below(1000);
    for (const TypeShare &share : kTypeShares) {
        if (x < share.perMille)
            return share.type;
        x -= share.perMille;
    }
    // Reached only if the shares add up to less than 1000.
    return Bill::SPEND;
}

// Categories: 20 spending and 10 income parents (ids 1 to 30), each with four children
// (ids 31 to 110 spending, 111 to 150 income).
constexpr int kSpendParents = 20;
constexpr int kIncomeParents = 10;
constexpr int kChildrenEach = 4;
// The first id after the parents, 20 + 10 + 1 = 31.
constexpr qint64 kFirstChild = kSpendParents + kIncomeParents + 1;

const char16_t *const kSpendNames[kSpendParents] = {u"餐饮", u"交通", u"购物", u"居住", u"娱乐", u"医疗", u"教育",
                                                    u"通讯", u"服饰", u"美容", u"运动", u"旅行", u"宠物", u"人情",
                                                    u"数码", u"家居", u"汽车", u"保险", u"办公", u"其他"};
const char16_t *const kIncomeNames[kIncomeParents] = {u"工资",   u"奖金", u"兼职", u"理财", u"红包",
                                                      u"报销款", u"租金", u"退税", u"分红", u"其他收入"};
const char16_t *const kChildNames[kChildrenEach] = {u"日常", u"网购", u"外出", u"杂项"};

// Remarks as people type them: Chinese, Latin, both, with numbers; about a third are empty.
const char16_t *const kRemarks[] = {
    u"午饭",
    u"星巴克咖啡",
    u"瑞幸咖啡 latte",
    u"地铁 Line 2",
    u"超市买菜",
    u"房租 2月",
    u"打车回家 Didi",
    u"Amazon order",
    u"Netflix subscription",
    u"电费 electricity",
    u"给妈妈的生日礼物",
    u"健身房月卡 gym",
    u"Uber to airport",
    u"火锅 with friends",
    u"京东 618 耳机",
    u"Coffee beans 1kg",
    u"停车费",
    u"药店 pharmacy",
    u"book: Clean Code",
    u"年终奖 bonus",
};
constexpr int kRemarkCount = int(sizeof(kRemarks) / sizeof(kRemarks[0]));

// An account's id is its index plus one; fillBill depends on this when it writes both the id and
// the name.
const char16_t *const kAccounts[] = {u"现金",     u"招商银行", u"支付宝", u"微信钱包",
                                     u"工商银行", u"信用卡",   u"花呗",   u"余额宝"};
constexpr int kAccountCount = int(sizeof(kAccounts) / sizeof(kAccounts[0]));

// Shares its index with kMemberNames, so both arrays need the same order and length. The first
// entry is also the user that userId returns.
const char16_t *const kMembers[] = {u"10001", u"10002", u"10003"};
const char16_t *const kMemberNames[] = {u"我", u"Alice", u"小王"};

qint64 childOf(qint64 parent, int k)
{
    // Spending children come first, so income children start at 31 + 20 * 4 = 111. Parent 2 has
    // children 35 to 38, parent 21 has 111 to 114 and parent 30 ends at 150.
    const qint64 firstOfKind = parent <= kSpendParents ? kFirstChild : kFirstChild + kSpendParents * kChildrenEach;
    const qint64 index = parent <= kSpendParents ? parent - 1 : parent - 1 - kSpendParents;
    return firstOfKind + index * kChildrenEach + k;
}

// A category of the kind: a child in three of four bills, else a parent.
qint64 drawCategory(Draw &d, bool income)
{
    const int parents = income ? kIncomeParents : kSpendParents;
    // Income parents follow the 20 spending ones, so a draw of 0 gives parent 21 for income and
    // parent 1 for spending.
    const qint64 parent = 1 + d.below(parents) + (income ? kSpendParents : 0);
    return d.chance(750) ? childOf(parent, d.below(kChildrenEach)) : parent;
}

} // namespace

const QString &BenchDataGenerator::userId()
{
    static const QString id = QString::fromUtf16(kMembers[0]);
    return id;
}

QList<Book> BenchDataGenerator::books()
{
    QList<Book> out;
    for (int i = 0; i < kBooks; ++i) {
        Book book;
        // The shared books get ids 1001 to 1004. bill computes the same ids from its drawn book
        // number, so the two must change together.
        book.bookid = i == 0 ? Book::DEFAULT_BOOK_ID : 1000 + i;
        book.userid = userId();
        book.name = i == 0 ? QStringLiteral("默认账本") : QStringLiteral("Shared book %1").arg(i);
        book.createtimeInSec = Clock::toSeconds(QDate(kFirstYear, 1, 1));
        book.sort = i;
        book.type = 0;
        book.membercount = i == 0 ? 1 : 3;
        out << book;
    }
    return out;
}

const Book &BenchDataGenerator::defaultBook()
{
    static const Book book = books().first();
    return book;
}

QList<Category> BenchDataGenerator::categories()
{
    QList<Category> out;
    // The level follows from the parent: 1 without a parent, 2 with one.
    auto make = [](qint64 id, const QString &name, int type, qint64 parent, int sort) {
        Category c;
        c.id = id;
        c.name = name;
        c.type = type;
        c.sort = sort;
        c.icon = QStringLiteral("cate_%1").arg(id);
        c.userid = userId();
        c.editable = 1;
        c.parentid = parent;
        c.level = parent == Category::NON_PARENT_ID ? 1 : 2;
        c.bookId = Book::DEFAULT_BOOK_ID;
        return c;
    };
    // Parents are numbered from 1 and the name arrays from 0: parent 1 reads kSpendNames[0] and
    // parent 21 reads kIncomeNames[0].
    for (qint64 parent = 1; parent <= kSpendParents + kIncomeParents; ++parent) {
        const bool income = parent > kSpendParents;
        const QString name =
            QString::fromUtf16(income ? kIncomeNames[parent - 1 - kSpendParents] : kSpendNames[parent - 1]);
        out << make(parent, name, income ? 1 : 0, Category::NON_PARENT_ID, int(parent));
        for (int k = 0; k < kChildrenEach; ++k)
            out << make(childOf(parent, k), name + u'·' + QString::fromUtf16(kChildNames[k]), income ? 1 : 0, parent,
                        k);
    }
    return out;
}

DateFilter BenchDataGenerator::middleMonth()
{
    DateFilter month;
    // The integer division 5 / 2 gives 2, so this is July 2023.
    month.setMonthFilter(kFirstYear + kYears / 2, 7, false);
    return month;
}

// The span runs to the first second of the year after the last one, so the end is exclusive:
// 2021-01-01 up to 2026-01-01.
BenchDataGenerator::BenchDataGenerator(qint64 billCount, quint64 seed)
    : m_count(billCount), m_seed(seed), m_start(Clock::toSeconds(QDate(kFirstYear, 1, 1))),
      m_span(Clock::toSeconds(QDate(kFirstYear + kYears, 1, 1)) - m_start)
{}

// Gives the bill its type first, since category, accounts and extras depend on it. It overwrites
// the status with STATUS_SYNCED, so a caller that wants another status must set it afterwards.
void BenchDataGenerator::fillBill(Bill &b, quint64 random, qint64 time) const
{
    Draw d(random);
    const int type = drawType(d);
    b.type = type;
    b.time = time;
    b.createtime = time + d.below(600);
    b.updatetime = *b.createtime;
    b.status = Bill::STATUS_SYNCED;
    b.remark =
        d.chance(330) ? std::nullopt : std::optional<QString>(QString::fromUtf16(kRemarks[d.below(kRemarkCount)]));
    // Cents, mostly small amounts, now and then a large one.
    const int cents = d.chance(950) ? 100 + d.below(20000) : 10000 + d.below(30000) * 50;
    b.money = cents / 100.0;
    const qint64 account = 1 + d.below(kAccountCount);
    b.assetid = account;
    b.descinfo = QString::fromUtf16(kAccounts[account - 1]);
    switch (type) {
    case Bill::SPEND:
    case Bill::REFUND:
    case Bill::BAOXIAO:
    case Bill::INTEREST_EXPENSE:
        b.cateid = drawCategory(d, false);
        break;
    case Bill::INCOME:
    case Bill::INTEREST_INCOME:
        b.cateid = drawCategory(d, true);
        break;
    default: {
        b.cateid = 0;
        // Adds 0 to 6 to the account and wraps around the eight accounts, so the target is never
        // the source. Account 3 with a draw of 6 gives 1 + 9 % 8 = 2; only a draw of 7 would lead
        // back to 3.
        const qint64 target = 1 + (account + d.below(kAccountCount - 1)) % kAccountCount;
        // Moves between two accounts carry them in fromid and targetid, so the single account set
        // above is replaced, as is its description.
        b.assetid = -1;
        b.fromid = account;
        b.targetid = target;
        b.fromact = QString::fromUtf16(kAccounts[account - 1]);
        b.targetact = QString::fromUtf16(kAccounts[target - 1]);
        b.descinfo = *b.fromact + QStringLiteral("->") + *b.targetact;
    }
    }
    // Half of the bills of this type are marked as reimbursed, seven days after the bill's own
    // time.
    if (type == Bill::BAOXIAO && d.chance(500)) {
        BillExtra extra;
        extra.baoxiaoed = 1;
        extra.baoxiaotime = time + 86400 * 7;
        b.extra = extra;
        b.targetid = 2;
    }
    if (Bill::isAllTransfer(type) && d.chance(200))
        b.setFeeOrCoupon(d.below(500) / 100.0 + 0.5);
    if (type == Bill::SPEND && d.chance(10)) {
        CurrencyExtra curr;
        curr.ss = QStringLiteral("USD");
        curr.sv = *b.money / 7.1;
        curr.bs = QStringLiteral("CNY");
        curr.bv = *b.money;
        b.setCurrencyExtra(curr);
    }
    if (d.chance(10))
        b.images = QStringList{QStringLiteral("bill/%1/%2.jpg").arg(time / 86400).arg(random % 100000)};
    b.packId = -1;
    b.platform = 0;
}

Bill BenchDataGenerator::bill(qint64 n) const
{
    // Mixing the number before it meets the seed keeps consecutive bills from sharing bits, and
    // makes bill(n) independent of which bills were built before it.
    const quint64 random = mix(m_seed ^ mix(quint64(n)));
    Draw d(mix(random));
    Bill b;
    b.id = kFirstBillId + n;
    // Bills follow their number through the five years; within its day a bill is recorded
    // between 7:00 and 23:00.
    const qint64 dayStart = m_start + (qint64(n) * (m_span / 86400) / qMax<qint64>(m_count, 1)) * 86400;
    // The start of the day rises with n, but the second within the day is drawn, so bills are in
    // order by day and not within one. With 1,000,000 bills over 1826 days, bill 500,000 falls on
    // day 913.
    const qint64 time = dayStart + 7 * 3600 + d.below(16 * 3600);
    const int book = d.below(kBooks);
    b.bookId = book == 0 ? Book::DEFAULT_BOOK_ID : 1000 + book;
    // The default book belongs to the first member alone. In a shared book that member records
    // half of the bills and the other two share the rest.
    const int member = book == 0 || d.chance(500) ? 0 : 1 + d.below(2);
    b.userid = QString::fromUtf16(kMembers[member]);
    if (book != 0)
        b.userName = QString::fromUtf16(kMemberNames[member]);
    // Must come before the status is changed below, because fillBill sets it to STATUS_SYNCED.
    fillBill(b, random, time);
    // Some bills were recorded or deleted on the device and wait for upload.
    if (d.chance(5))
        b.status = d.chance(800) ? Bill::STATUS_PENDING : Bill::STATUS_DELETED;
    return b;
}

// The ids must lie outside those of the data set, which start at kFirstBillId, or the new bills
// would stand for stored ones.
QList<Bill> BenchDataGenerator::newMonthBills(const DateFilter &month, int count, qint64 firstId) const
{
    const qint64 start = Clock::toSeconds(QDate(month.year(), month.month(), 1));
    const qint64 days = QDate(month.year(), month.month(), 1).daysInMonth();
    QHash<qint64, Category> byId;
    for (const Category &c : categories())
        byId.insert(*c.id, c);
    QList<Bill> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Seeded by the bill's id, so the same firstId gives the same bills and another one gives
        // different content.
        const quint64 random = mix(m_seed ^ mix(quint64(firstId + i)));
        Bill b;
        b.id = firstId + i;
        b.bookId = Book::DEFAULT_BOOK_ID;
        b.userid = userId();
        // Spreads the bills evenly over the days: 310 bills in a month of 31 days put ten on each.
        fillBill(b, random, start + (qint64(i) * days / count) * 86400 + 7 * 3600 + qint64(random % (16 * 3600)));
        // Moves between accounts have category id 0 and so get no category object.
        if (b.cateid.value_or(0) > 0)
            b.category = byId.value(*b.cateid);
        out << b;
    }
    return out;
}

bool BenchDataGenerator::fill(QString *error)
{
    DbError dbError;
    // Lets each step report its name with the database's message in one return statement; error
    // may be null here.
    auto failed = [&](const QString &what) {
        if (error)
            *error = what + QStringLiteral(": ") + dbError.message();
        return false;
    };
    if (!BookDao().saveAll(books(), &dbError))
        return failed(QStringLiteral("books"));
    if (!CategoryDao().saveAll(categories(), &dbError))
        return failed(QStringLiteral("categories"));

    // A whole-book budget and five category budgets for every book and month.
    const UserBudgetDao budgetDao;
    // All budgets go through one transaction: 5 books * 60 months * 6 budgets = 1800 rows in 300
    // lists. The inner return false leaves all the loops at the first failed list.
    const bool budgetsSaved = TableAccess::runInTransaction(
        [&] {
            qint64 budgetId = 1;
            for (const Book &book : books()) {
                for (int year = kFirstYear; year < kFirstYear + kYears; ++year) {
                    for (int month = 1; month <= 12; ++month) {
                        DateFilter filter;
                        filter.setMonthFilter(year, month, false);
                        QList<UserBudget> list;
                        for (int k = 0; k <= 5; ++k) {
                            UserBudget budget(*book.bookid, k == 0 ? UserBudget::FLAG_FULL : UserBudget::FLAG_CATEGORY,
                                              k == 0 ? 8000.0 : 1000.0, UserBudget::TYPE_MONTH,
                                              UserBudget::buildTypeInfo(filter), userId());
                            // Counts on across books and months, so no two budgets share an id.
                            budget.budgetId = budgetId++;
                            // Ids 1 to 5 are the first spending parents, so categories must keep
                            // these numbers.
                            if (k > 0)
                                budget.cateid = k;
                            budget.createtimeInSec = Clock::toSeconds(QDate(year, month, 1));
                            list << budget;
                        }
                        if (!budgetDao.saveBudgetList(userId(), *book.bookid, filter, list, &dbError))
                            return false;
                    }
                }
            }
            return true;
        },
        &dbError);
    if (!budgetsSaved)
        return failed(QStringLiteral("budgets"));

    const BillDao billDao;
    QList<Bill> batch;
    batch.reserve(kBatch);
    for (qint64 n = 0; n < m_count; ++n) {
        batch << bill(n);
        // The second condition saves the last, partly filled batch: 50,000 bills go out as 20,000,
        // 20,000 and 10,000.
        if (batch.size() == kBatch || n + 1 == m_count) {
            // The generic bulk save keeps each bill's status (a few wait for upload); the bill
            // table's own stores a server list, whose bills are all in step.
            if (!billDao.BaseDao<Bill>::saveAll(batch, &dbError))
                return failed(QStringLiteral("bills"));
            batch.clear();
        }
    }
    return true;
}

bool BenchDataGenerator::prepareDatabase(qint64 billCount, const QString &cacheDir, const QString &dataDir,
                                         QString *error)
{
    const QString file = QDir(dataDir).filePath(QLatin1String(DBProvider::FILE_NAME));
    QString kept;
    if (!cacheDir.isEmpty()) {
        QDir().mkpath(cacheDir);
        // The name holds the bill count and the version, so a file of another size or version is
        // not picked up.
        kept = QDir(cacheDir).filePath(QStringLiteral("bills-%1-v%2.db").arg(billCount).arg(kVersion));
        if (QFile::exists(kept)) {
            std::cerr << "copying the kept database " << kept.toStdString() << '\n';
            // QFile::copy does not overwrite, so dataDir must not hold a database file yet. Unlike
            // in fill, error must not be null here.
            if (!QFile::copy(kept, file)) {
                *error = QStringLiteral("cannot copy ") + kept;
                return false;
            }
            return true;
        }
    }

    // Has to come before the first table access, so that the database is created in dataDir.
    AppPaths::setDataDir(dataDir);
    std::cerr << "filling a database of " << billCount << " bills...\n";
    QElapsedTimer timer;
    timer.start();
    BenchDataGenerator generator(billCount);
    if (!generator.fill(error))
        return false;
    std::cerr << "filled in " << timer.elapsed() << " ms\n";
    // Closed, so that the file holds everything before it is kept.
    DBProvider::resetForTests();
    if (!kept.isEmpty()) {
        // Copied under another name and renamed at the end, so an interrupted copy is never taken
        // for a complete database. A leftover part is removed first because QFile::copy would
        // refuse to replace it.
        const QString part = kept + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(file, part) || !QFile::rename(part, kept))
            std::cerr << "could not keep the database in " << kept.toStdString() << '\n';
    }
    // A failure to keep the copy is only reported, since the database in dataDir is complete.
    return true;
}
