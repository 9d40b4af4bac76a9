/*
 * Fills a database with two demo users, a shared book, accounts, a year of bills and a month's
 * budgets. DemoSeed::run does this once, inside one transaction, and hands the work to Seeder.
 * Seeder keeps the ids of what it has made in its fields, so its steps must run in order: users,
 * book, accounts, then the bills that refer to them. Each bill is also applied to the account
 * balances, which later bills read. Amounts and chances come from a generator with a fixed seed,
 * while the dates follow the current day.
 */
#include "demo/demo_seed.h"

#include "base/api_call.h"
#include "base/ids.h"
#include "base/passwords.h"
#include "controllers/balances.h"
#include "controllers/books.h"
#include "controllers/budgets.h"
#include "controllers/categories.h"
#include "controllers/static_urls.h"
#include "controllers/users.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>

namespace {
// Gives the MD5 of the password as 32 lower-case hex digits. Passwords::hash is fed this text
// instead of the plain password, so a sign-in check has to be given the same digest.
QString clientDigest(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The demo users registered this many days ago, with their books and accounts.
constexpr qint64 kRegisteredDaysAgo = 400;

// Writes the demo data through an ApiCall of its own, so that the controllers' helpers work as
// they do for a request. It opens no transaction; the caller must do that. One object is meant for
// one run, since the ids, the sort counter and the category cache carry over.
class Seeder
{
public:
    explicit Seeder(ServerContext &context) : m_call(context, QStringLiteral("demo"), QStringLiteral("seed"), {}, {}) {}

    void run()
    {
        const QString hash =
            Passwords::hash(clientDigest(DemoSeed::kPassword), m_call.context().options().passwordIterations);
        // The result of parseAccount is used unchecked, so both account constants must be valid
        // e-mail addresses or phone numbers. The two users share one hash and therefore one
        // password.
        m_demo = Users::create(m_call, *Users::parseAccount(DemoSeed::kAccount), QStringLiteral("小安"),
                               StaticUrls::avatarPath(1), hash);
        m_friend = Users::create(m_call, *Users::parseAccount(DemoSeed::kFriendAccount), QStringLiteral("小林"),
                                 StaticUrls::avatarPath(6), hash);
        // They registered when their books and accounts were made, before the year of bills.
        for (const QString &user : {m_demo, m_friend})
            m_call.db().exec(QStringLiteral("UPDATE users SET time=? WHERE id=?"),
                             {m_call.nowSec() - kRegisteredDaysAgo * 86400, user});
        // Users::create took its users without a session; from here on the call acts for the demo
        // user.
        m_call.setSession(m_demo, 0);
        m_family = makeSharedBook();
        makeAccounts();
        makeBills();
        makeBudgets();
    }

private:
    qint64 makeSharedBook()
    {
        const qint64 bookid = Ids::newRecordId(m_call.db(), "books", "bookid", m_call.nowMs());
        m_call.db().exec(QStringLiteral("INSERT INTO books (bookid, userid, name, cover, createtime, sort, type) "
                                        "VALUES (?, ?, ?, ?, ?, 1, 1)"),
                         {bookid, m_demo, QStringLiteral("家庭账本"),
                          StaticUrls::coverPath(QStringLiteral("cover_forest")),
                          m_call.nowSec() - kRegisteredDaysAgo * 86400});
        // The owner gets a member row too, not just the friend.
        for (const QString &member : {m_demo, m_friend})
            m_call.db().exec(QStringLiteral("INSERT INTO book_members (bookid, userid, jointime) VALUES (?, ?, ?)"),
                             {bookid, member, m_call.nowSec() - kRegisteredDaysAgo * 86400});
        // Must come before makeBills, because category() finds the shared book's categories by
        // name.
        Categories::createDefaults(m_call, bookid, m_demo, 1);
        return bookid;
    }

    // Inserts one account and returns its id. The money is the opening balance, which later bills
    // move. Sort numbers follow the order of the calls, across both owners: the demo user's eight
    // accounts get 0 to 7 and the friend's gets 8.
    qint64 account(const QString &owner, const QString &name, const QString &icon, int type, int stype, double money,
                   const QVariant &credit = QVariant(), const QVariant &loan = QVariant(),
                   const QVariant &extra = QVariant())
    {
        const qint64 id = Ids::newRecordId(m_call.db(), "assets", "id", m_call.nowMs());
        m_call.db().exec(
            QStringLiteral("INSERT INTO assets (id, userid, name, icon, money, type, stype, credit, loan, "
                           "extra, createtime, sort, currency) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'CNY')"),
            {id, owner, name, StaticUrls::iconPath(icon), money, type, stype, credit, loan, extra,
             m_call.nowSec() - kRegisteredDaysAgo * 86400, m_sort++});
        return id;
    }

    // Debts are negative and claims positive: the credit card opens at -1800, the borrowed money
    // at -2000 and the lent money at 1000. Only accounts that bills use have their ids kept in
    // fields. The two loans name the wage card and the online payment account in their JSON, so
    // those must be made first.
    void makeAccounts()
    {
        m_cash = account(m_demo, QStringLiteral("现金"), QStringLiteral("cash"), 1, 11, 800);
        // "initmoney" repeats the opening balance passed just before it; change both together.
        m_card = account(m_demo, QStringLiteral("工资卡"), QStringLiteral("card"), 1, 12, 26000, {}, {},
                         QStringLiteral(R"({"initmoney":26000,"bank":"招商银行"})"));
        m_pay = account(m_demo, QStringLiteral("网络支付"), QStringLiteral("netpay"), 1, 13, 3000);
        m_credit = account(m_demo, QStringLiteral("信用卡"), QStringLiteral("creditcard"), 2, 21, -1800,
                           QStringLiteral(R"({"statedate":5,"paydate":24,"limit":30000,"statein":0})"), {},
                           QStringLiteral(R"({"initmoney":-1800,"bank":"中国银行"})"));
        m_transit = account(m_demo, QStringLiteral("交通卡"), QStringLiteral("transport"), 3, 31, 150);
        m_stock = account(m_demo, QStringLiteral("股票"), QStringLiteral("invest"), 4, 41, 18000);
        // addMonths falls back to the month's last day when needed: 31 August gives the end of
        // February.
        const QString start = QDate::currentDate().addMonths(-6).toString(Qt::ISODate);
        account(
            m_demo, QStringLiteral("向小李借款"), QStringLiteral("debt"), 5, 51, -2000, {},
            QStringLiteral(
                R"({"accountId":%1,"startdate":"%2","enddate":null,"remark":"装修周转","money":-2000,"totalpay":0})")
                .arg(m_card)
                .arg(start));
        account(
            m_demo, QStringLiteral("借给小王"), QStringLiteral("debt"), 5, 52, 1000, {},
            QStringLiteral(R"({"accountId":%1,"startdate":"%2","enddate":null,"remark":"","money":1000,"totalpay":0})")
                .arg(m_pay)
                .arg(start));
        account(m_friend, QStringLiteral("现金"), QStringLiteral("cash"), 1, 11, 600);
    }

    // Finds a category id by name and remembers it, so the year of bills asks the database once
    // for each book, owner and name. In the default book each user has categories of their own, so
    // the owner is part of the search. In the shared book the book id is enough, and the friend's
    // bills find the categories created under the demo user.
    qint64 category(qint64 bookid, const QString &owner, const QString &name)
    {
        const QString key = QString::number(bookid) + u'/' + owner + u'/' + name;
        if (!m_categories.contains(key)) {
            const QVariant id = bookid == Books::kDefaultBookId
                                    ? m_call.db().value(QStringLiteral("SELECT id FROM categories WHERE bookid=-1 AND "
                                                                       "userid=? AND name=? ORDER BY level LIMIT 1"),
                                                        {owner, name})
                                    : m_call.db().value(QStringLiteral("SELECT id FROM categories WHERE bookid=? AND "
                                                                       "name=? ORDER BY level LIMIT 1"),
                                                        {bookid, name});
            // A name that is not found gives 0, the same value a bill without a category gets, and
            // the 0 is remembered too. A misspelt name therefore shows up as uncategorised bills,
            // not as an error.
            m_categories.insert(key, id.toLongLong());
        }
        return m_categories.value(key);
    }

    // Stores one bill and moves the balances. As used below, type 0 is spending, 1 income, 2 a
    // transfer and 3 a credit card repayment. Spending and income name a category and perhaps an
    // asset; transfers and repayments leave both out and give from and target instead.
    void bill(const QString &owner, qint64 bookid, int type, double money, const QDateTime &at, const QString &cate,
              qint64 asset, const QString &remark = QString(), qint64 from = 0, qint64 target = 0)
    {
        // The loop includes today, so bills for a later hour of today are left out. Seeding at
        // 10:00 stores breakfast but no lunch for today.
        if (at > QDateTime::currentDateTime())
            return;
        // The id is made from the bill's own time, not from the time of seeding.
        const qint64 id = Ids::newRecordId(m_call.db(), "bills", "id", at.toMSecsSinceEpoch());
        const qint64 time = at.toSecsSinceEpoch();
        // An asset of 0 or below is stored as -1, while a missing from or target becomes null. The
        // three times lie in the past, but changed_ms is the moment of seeding.
        m_call.db().exec(QStringLiteral("INSERT INTO bills (id, userid, bookid, type, remark, money, cateid, time, "
                                        "createtime, updatetime, assetid, fromid, targetid, changed_ms) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {id, owner, bookid, type, remark.isEmpty() ? QVariant() : QVariant(remark), money,
                          cate.isEmpty() ? 0 : category(bookid, owner, cate), time, time, time, asset > 0 ? asset : -1,
                          from ? QVariant(from) : QVariant(), target ? QVariant(target) : QVariant(), m_call.nowMs()});
        // The bill is read back so that Balances::apply gets a full row as the table holds it.
        Balances::apply(m_call, *m_call.db().row(QStringLiteral("SELECT * FROM bills WHERE id=?"), {id}), +1);
    }

    // Draws evenly between the limits and rounds to one decimal: for 5 to 16, a draw of 0.123
    // gives 6.353 and then 6.4.
    double amount(double low, double high)
    {
        return std::round((low + m_random.generateDouble() * (high - low)) * 10.0) / 10.0;
    }
    // Each call uses up one draw, as amount() does, so adding or removing a call changes the
    // random bills after it.
    bool chance(double p) { return m_random.generateDouble() < p; }

    // Walks the year day by day, oldest first. The order matters because the repayment on the 24th
    // reads a balance built up by the bills before it.
    void makeBills()
    {
        const QDate today = QDate::currentDate();
        const auto at = [](const QDate &day, int hour, int minute) { return QDateTime(day, QTime(hour, minute)); };
        const qint64 home = Books::kDefaultBookId;
        // Starts the day after the same date last year, so that date is not covered twice: 16
        // March 2024 to 15 March 2025 is 365 days.
        for (QDate day = today.addYears(-1).addDays(1); day <= today; day = day.addDays(1)) {
            const bool weekday = day.dayOfWeek() <= 5;
            if (chance(0.8))
                bill(m_demo, home, 0, amount(5, 16), at(day, 8, 10), QStringLiteral("早餐"),
                     chance(0.5) ? m_cash : m_pay, chance(0.3) ? QStringLiteral("包子豆浆") : QString());
            if (chance(0.9))
                bill(m_demo, home, 0, amount(15, 42), at(day, 12, 20), QStringLiteral("午餐"), m_pay);
            // At most one dinner a day. At weekends a shared one comes in 60% of cases, the demo
            // user's own in 0.4 × 0.6 = 24%, and none in 16%; on weekdays only the second branch
            // can apply.
            if (!weekday && chance(0.6))
                bill(m_demo, m_family, 0, amount(60, 260), at(day, 18, 40), QStringLiteral("晚餐"), m_credit,
                     QStringLiteral("一家人吃饭"));
            else if (chance(0.6))
                bill(m_demo, home, 0, amount(18, 65), at(day, 19, 0), QStringLiteral("晚餐"), m_pay);
            if (weekday && chance(0.85))
                bill(m_demo, home, 0, amount(3, 8), at(day, 8, 40), QStringLiteral("公交地铁"), m_transit);
            if (chance(0.1))
                bill(m_demo, home, 0, amount(15, 60), at(day, 22, 10), QStringLiteral("打车"), m_pay);
            if (chance(0.25))
                bill(m_demo, home, 0, amount(4, 25), at(day, 15, 30), QStringLiteral("饮料"), m_pay);
            if (chance(0.08))
                bill(m_demo, home, 0, amount(20, 150), at(day, 20, 30), QStringLiteral("日用品"), m_pay);
            if (chance(0.04))
                bill(m_demo, home, 0, amount(99, 480), at(day, 21, 0), QStringLiteral("服饰"), m_credit);
            if (chance(0.03))
                bill(m_demo, home, 0, amount(40, 90), at(day, 20, 0), QStringLiteral("电影"), m_pay);
            // Saturday shopping is paid by either member and names no account, so this one call
            // suits both users.
            if (day.dayOfWeek() == 6)
                bill(chance(0.5) ? m_demo : m_friend, m_family, 0, amount(120, 420), at(day, 10, 30),
                     QStringLiteral("日用品"), 0, QStringLiteral("超市采购"));
            if (day.dayOfWeek() == 7 && chance(0.5))
                bill(m_friend, m_family, 0, amount(30, 120), at(day, 16, 0), QStringLiteral("零食"), -1);

            // Fixed dates carry the regular payments. Wages of 9800 arrive on the 10th, before the
            // 4500 moved off the wage card on the 11th; with rent and cash on the 1st, 8100 a
            // month leaves it before the credit card is paid.
            switch (day.day()) {
            case 1:
                bill(m_demo, home, 0, 3500, at(day, 9, 0), QStringLiteral("房租"), m_card);
                bill(m_friend, m_family, 0, 280, at(day, 0, 5), QStringLiteral("物业"), -1, QStringLiteral("物业费"));
                bill(m_demo, home, 2, 100, at(day, 9, 5), QString(), -1, QStringLiteral("取现"), m_card, m_cash);
                break;
            case 10:
                bill(m_demo, home, 1, 9800, at(day, 10, 0), QStringLiteral("工资"), m_card);
                break;
            case 11:
                bill(m_demo, home, 2, 2500, at(day, 9, 30), QString(), -1, QString(), m_card, m_pay);
                bill(m_demo, home, 2, 2000, at(day, 9, 40), QString(), -1, QStringLiteral("定投"), m_card, m_stock);
                // Keeps pace with the fares: about 21 weekdays × 0.85 × 5.5 on average is roughly
                // 98 a month.
                bill(m_demo, home, 2, 100, at(day, 9, 35), QString(), -1, QStringLiteral("交通卡充值"), m_pay,
                     m_transit);
                break;
            case 15:
                bill(m_demo, m_family, 0, amount(150, 320), at(day, 20, 0), QStringLiteral("水电燃气"), m_pay);
                break;
            case 20:
                bill(m_demo, home, 0, 58, at(day, 10, 0), QStringLiteral("话费"), m_pay);
                break;
            case 24: {
                // The card's whole debt is paid back each month.
                const double owed =
                    -m_call.db().value(QStringLiteral("SELECT money FROM assets WHERE id=?"), {m_credit}).toDouble();
                // The debt is stored as a negative balance, so -1800 gives 1800 owed. With nothing
                // owed no repayment is made. Rounding to cents removes the traces of adding many
                // doubles.
                if (owed > 0)
                    bill(m_demo, home, 3, std::round(owed * 100) / 100, at(day, 11, 0), QString(), -1,
                         QStringLiteral("还信用卡"), m_card, m_credit);
                break;
            }
            default:
                break;
            }
            // A bonus in March, June, September and December; every month has a 28th.
            if (day.day() == 28 && day.month() % 3 == 0)
                bill(m_demo, home, 1, amount(1500, 4000), at(day, 17, 0), QStringLiteral("奖金"), m_card);
        }
    }

    // Sets budgets for the current month of the demo user's default book: one of 6000 for the
    // whole (flag 1) and three for single categories (flag 2), which add up to 4200 and so stay
    // within it.
    void makeBudgets()
    {
        const QDate today = QDate::currentDate();
        const Books::Access home{Books::kDefaultBookId, m_demo, true};
        const Budgets::Period period = Budgets::monthPeriod(m_call, today.year(), today.month(), QString());
        QJsonArray budgets{QJsonObject{{QStringLiteral("flag"), 1}, {QStringLiteral("money"), 6000}}};
        for (const auto &[name, money] :
             {std::pair{QStringLiteral("餐饮"), 2500}, std::pair{QStringLiteral("交通"), 500},
              std::pair{QStringLiteral("购物"), 1200}})
            budgets.append(QJsonObject{{QStringLiteral("flag"), 2},
                                       {QStringLiteral("cateid"), category(Books::kDefaultBookId, m_demo, name)},
                                       {QStringLiteral("money"), money}});
        Budgets::replace(m_call, home, period, budgets);
    }

    ApiCall m_call;
    // The fixed seed repeats the same draws on each run, but weekends and weekdays use them
    // differently, so the bills also depend on the day of seeding.
    QRandomGenerator m_random{20250101};
    QString m_demo;
    QString m_friend;
    qint64 m_family = 0;
    qint64 m_cash = 0;
    qint64 m_card = 0;
    qint64 m_pay = 0;
    qint64 m_credit = 0;
    qint64 m_transit = 0;
    qint64 m_stock = 0;
    int m_sort = 0;
    // Category ids by "bookid/owner/name", filled by category().
    QHash<QString, qint64> m_categories;
};
} // namespace

// Returns true when the demo data is there, whether just made or found. On an ApiError it returns
// false and writes the message to error, which must not be null.
bool DemoSeed::run(ServerContext &context, QString *error)
{
    Database &db = context.db();
    const QString credentials = QStringLiteral("演示账号: %1 密码: %2（共享账本的另一位成员: %3 密码: %2）")
                                    .arg(kAccount, kPassword, kFriendAccount);
    try {
        // The first demo user stands for the whole set. The constant is compared as written while
        // Users::create stores the normalised form, so it has to be a lower-case e-mail address
        // without blanks around it.
        if (db.exists(QStringLiteral("SELECT 1 FROM users WHERE email=?"), {kAccount})) {
            context.console(credentials);
            return true;
        }
        db.begin();
        // Any exception undoes the whole seeding, so the check above never meets half a set. The
        // outer handler turns only ApiError into a result; other exceptions go on to the caller.
        try {
            Seeder(context).run();
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
    } catch (const ApiError &e) {
        *error = e.em;
        return false;
    }
    qInfo().noquote() << "demo: the demo users and a year of bills are stored";
    // Shown only after the commit, when the accounts can really be used.
    context.console(credentials);
    return true;
}
