// Who may do what with a book, the clearing period and order of days, and taking a left or
// deleted book off the device.
#include "bill_fixtures.h"
#include "book_fixtures.h"
#include "core/bean/budget/user_budget.h"
#include "core/book/book_clear.h"
#include "core/book/book_rights.h"
#include "core/db/bill_dao.h"
#include "core/db/book_dao.h"
#include "core/db/book_member_dao.h"
#include "core/db/user_budget_dao.h"
#include "core/i18n/message_catalogue.h"
#include "core/utils/clock.h"
#include "test_env.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using Action = BookRights::Action;

// Lets the enum travel through the QVariant-based columns of addColumn and QFETCH.
Q_DECLARE_METATYPE(Action)

namespace {
// Turns an ISO time with its offset into epoch seconds, the unit of the period bounds it is
// compared with.
qint64 at(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toSecsSinceEpoch();
}

// The id doubles as the name, which is enough here because the role text is decided by comparing
// the member with the book's owner.
BookMember member(const QString &id, qint64 book)
{
    BookMember m;
    m.id = id;
    m.name = id;
    m.bookid = book;
    return m;
}

// Starts from the shared spend fixture of 10 and overrides the fields that decide whether a bill
// survives a removal: user, book and status.
Bill billOf(qint64 id, const QString &user, qint64 book, int status, const QString &iso)
{
    Bill b = BillFixtures::bill(id, Bill::SPEND, 10, iso);
    b.userid = user;
    b.bookId = book;
    b.status = status;
    return b;
}
} // namespace

// The rights and refusal checks get the user as an argument, so these tests install no CurrentUser
// provider. Apart from the removal test at the end, which goes through the DAOs, each test feeds a
// table of rows to one or more BookRights or BookClear functions.
class TstBookRights : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // The expected toasts and role names below are Chinese literals, so the catalogue has to
        // be loaded before a test compares them.
        MessageCatalogue::load(QStringLiteral("zh"));
    }
    void cleanup()
    {
        // clearPeriod() sets a zone for each row. Without this reset a Berlin row would leave its
        // zone behind for the tests that follow.
        Clock::setZone(std::nullopt);
        env.reset();
    }

    // u1 owns book 7 and the default book; u2 is a member of book 7. A null toast: the action
    // goes ahead.
    void whoMayDoWhat_data()
    {
        QTest::addColumn<qint64>("book");
        QTest::addColumn<QString>("user");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("toast");
        // A default-constructed QString is null, which is how refusal() says that the action may
        // go ahead. An empty but non-null string would not count as permission.
        const QString none;
        const QString owner = u"u1"_s, memberId = u"u2"_s;
        QTest::newRow("owner edits") << qint64(7) << owner << Action::Edit << none;
        QTest::newRow("member edits") << qint64(7) << memberId << Action::Edit << u"暂不支持修改他人账本"_s;
        QTest::newRow("member opens categories") << qint64(7) << memberId << Action::Categories << none;
        QTest::newRow("owner hides") << qint64(7) << owner << Action::Hide << none;
        // Owning the default book is not enough: hiding, deleting and inviting are refused for id
        // -1 even to its owner, each with its own text, while clearing it is allowed.
        QTest::newRow("default book hides") << qint64(-1) << owner << Action::Hide << u"默认账本不支持隐藏"_s;
        QTest::newRow("owner clears") << qint64(7) << owner << Action::Clear << none;
        QTest::newRow("owner clears the default book") << qint64(-1) << owner << Action::Clear << none;
        QTest::newRow("member clears") << qint64(7) << memberId << Action::Clear << u"只有账本拥有者才能清除账单"_s;
        QTest::newRow("owner deletes") << qint64(7) << owner << Action::Delete << none;
        QTest::newRow("member deletes") << qint64(7) << memberId << Action::Delete << u"不能删除他人账本"_s;
        QTest::newRow("default book deletes") << qint64(-1) << owner << Action::Delete << u"暂不支持删除默认账本"_s;
        QTest::newRow("owner invites") << qint64(7) << owner << Action::Invite << none;
        QTest::newRow("member invites") << qint64(7) << memberId << Action::Invite << u"只有账本创建者才能邀请成员"_s;
        QTest::newRow("default book invites")
            << qint64(-1) << owner << Action::Invite << u"默认账本属于私人所有，暂不支持共享"_s;
    }
    // The book belongs to u1 in every row, so the user column alone decides between owner and
    // member.
    void whoMayDoWhat()
    {
        QFETCH(qint64, book);
        QFETCH(QString, user);
        QFETCH(Action, action);
        QFETCH(QString, toast);
        const Book b = testBook(book, u"u1"_s);
        const QString refusal = BookRights::refusal(action, b, user);
        // QString treats null and empty as equal, so the comparison on the next line would accept
        // an empty refusal where null is expected. The nullness is therefore compared separately.
        QCOMPARE(refusal.isNull(), toast.isNull());
        QCOMPARE(refusal, toast);
    }

    // The member rows' buttons: the owner removes everyone but themselves; a member quits
    // only from their own row.
    void memberButtons_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("quit");
        QTest::addColumn<QString>("role");
        QTest::newRow("owner, own row") << u"u1"_s << u"u1"_s << false << false << u"创建者"_s;
        QTest::newRow("owner, member's row") << u"u1"_s << u"u2"_s << true << false << u"普通成员"_s;
        QTest::newRow("member, own row") << u"u2"_s << u"u2"_s << false << true << u"普通成员"_s;
        QTest::newRow("member, owner's row") << u"u2"_s << u"u1"_s << false << false << u"创建者"_s;
        QTest::newRow("member, other member's row") << u"u2"_s << u"u3"_s << false << false << u"普通成员"_s;
    }
    // For owner u1 looking at the row of u2, remove is true and quit false. For u2 on their own
    // row it is the reverse, and for u2 on the row of u3 both are false.
    void memberButtons()
    {
        QFETCH(QString, user);
        QFETCH(QString, row);
        QFETCH(bool, remove);
        QFETCH(bool, quit);
        QFETCH(QString, role);
        const Book b = testBook(7, u"u1"_s);
        QCOMPARE(BookRights::canRemoveMember(b, user, row), remove);
        QCOMPARE(BookRights::canQuit(b, user, row), quit);
        // Editing depends on the user alone, so the answer stays the same whichever row is shown.
        QCOMPARE(BookRights::canEditBook(b, user), user == u"u1"_s);
        // The role describes the member in the row, not the user looking at it: u2 sees u1 as the
        // creator.
        QCOMPARE(BookRights::getMemberName(b, member(row, 7)), role);
    }

    // A clearing covers its first day from midnight and its last day to 23:59:59, on days of
    // 23 and 25 hours too.
    void clearPeriod_data()
    {
        // A plain day spans 86399 seconds from first to last second. In Berlin, 30 March 2025
        // spans 82799 and 26 October 89999. Adding a fixed 86399 to midnight would end the short
        // day at 00:59:59 on the next date and the long one at 22:59:59, so the end has to be
        // worked out from its own date.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const QByteArray shanghai("Asia/Shanghai"), berlin("Europe/Berlin");
        QTest::newRow("one day") << shanghai << QDate(2025, 3, 5) << QDate(2025, 3, 5) << u"2025-03-05T00:00:00+08:00"_s
                                 << u"2025-03-05T23:59:59+08:00"_s;
        QTest::newRow("a year") << shanghai << QDate(2024, 1, 1) << QDate(2024, 12, 31)
                                << u"2024-01-01T00:00:00+08:00"_s << u"2024-12-31T23:59:59+08:00"_s;
        QTest::newRow("short day") << berlin << QDate(2025, 3, 30) << QDate(2025, 3, 30)
                                   << u"2025-03-30T00:00:00+01:00"_s << u"2025-03-30T23:59:59+02:00"_s;
        QTest::newRow("long day") << berlin << QDate(2025, 10, 26) << QDate(2025, 10, 26)
                                  << u"2025-10-26T00:00:00+02:00"_s << u"2025-10-26T23:59:59+01:00"_s;
    }
    void clearPeriod()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // Has to come before period(), which turns the dates into seconds in the zone the Clock
        // holds at that moment.
        Clock::setZone(QTimeZone(zone));
        const BookClear::Period period = BookClear::period(start, end);
        QCOMPARE(period.start, at(from));
        // The end is the last second that still belongs to the period, not the midnight after it,
        // so whoever uses the period must treat it as inclusive.
        QCOMPARE(period.end, at(to));
    }

    // A start after the end, or an end before the start, is not taken; the same day is.
    void dateOrder_data()
    {
        // An invalid QDate in this column stands for a bound that has not been picked yet; any
        // date is then taken.
        QTest::addColumn<bool>("pickingStart");
        QTest::addColumn<QDate>("other"); // the end when picking the start, else the start
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<bool>("taken");
        const QDate d(2025, 3, 5);
        QTest::newRow("start, no end") << true << QDate() << d << true;
        QTest::newRow("start before the end") << true << d << d.addDays(-1) << true;
        QTest::newRow("start on the end's day") << true << d << d << true;
        QTest::newRow("start after the end") << true << d << d.addDays(1) << false;
        QTest::newRow("end, no start") << false << QDate() << d << true;
        QTest::newRow("end after the start") << false << d << d.addDays(1) << true;
        QTest::newRow("end on the start's day") << false << d << d << true;
        QTest::newRow("end before the start") << false << d << d.addDays(-1) << false;
    }
    void dateOrder()
    {
        QFETCH(bool, pickingStart);
        QFETCH(QDate, other);
        QFETCH(QDate, picked);
        QFETCH(bool, taken);
        // The table cannot hold an empty optional directly, so the invalid date is translated
        // here. Passing it on as a real date would test a different case.
        const std::optional<QDate> set = other.isValid() ? std::optional<QDate>(other) : std::nullopt;
        // Both functions take the start first and the end second, so the picked date changes
        // places: it is the first argument for acceptsStart and the second for acceptsEnd.
        QCOMPARE(pickingStart ? BookClear::acceptsStart(picked, set) : BookClear::acceptsEnd(set, picked), taken);
    }

    // The refusals of a clearing come in this order: book, owner, days.
    void clearRefusalOrder_data()
    {
        // Each of the first two rows fails more than one check, which is what pins down the order.
        // With no book and no days the text asks for the book, and with a book of u2 and no days
        // it names the owner rule.
        QTest::addColumn<bool>("hasBook");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("hasStart");
        QTest::addColumn<bool>("hasEnd");
        QTest::addColumn<QString>("toast");
        QTest::newRow("nothing") << false << QString() << false << false << u"请选择要清除的账本"_s;
        QTest::newRow("another's book, no days") << true << u"u2"_s << false << false << u"只有账本拥有者才能清除账单"_s;
        QTest::newRow("own book, no days") << true << u"u1"_s << false << false << u"请选择日期范围"_s;
        // One missing bound gives the same text as two, whichever of them it is.
        QTest::newRow("own book, no end") << true << u"u1"_s << true << false << u"请选择日期范围"_s;
        QTest::newRow("own book, no start") << true << u"u1"_s << false << true << u"请选择日期范围"_s;
        QTest::newRow("ready") << true << u"u1"_s << true << true << QString();
    }
    void clearRefusalOrder()
    {
        QFETCH(bool, hasBook);
        QFETCH(QString, owner);
        QFETCH(bool, hasStart);
        QFETCH(bool, hasEnd);
        QFETCH(QString, toast);
        // Without a book the owner column is unused, which is why the first row leaves it null.
        const std::optional<Book> book = hasBook ? std::optional<Book>(testBook(7, owner)) : std::nullopt;
        const QDate d(2025, 3, 5);
        // The acting user is u1 in every row, so the owner column decides whether the book is
        // their own. Start and end share one date, which is a valid period of a single day.
        const QString refusal = BookClear::refusal(book, u"u1"_s, hasStart ? std::optional<QDate>(d) : std::nullopt,
                                                   hasEnd ? std::optional<QDate>(d) : std::nullopt);
        QCOMPARE(refusal.isNull(), toast.isNull());
        QCOMPARE(refusal, toast);
    }

    // A left or deleted book goes with its synced bills (of every member), its members and
    // its budgets; bills waiting for upload and other books stay.
    void removingABookKeepsPendingBills()
    {
        // Book 7 belongs to u2 with u1 as a member, the case of leaving a book. Book 8 is the
        // control that has to come through untouched.
        QVERIFY(BookDao().saveAll({testBook(7, u"u2"_s, u"u1"_s), testBook(8, u"u1"_s)}));
        const QString t = u"2025-03-05T10:00:00+08:00"_s;
        // Inserted one by one: a bulk save stores bills as a server list, all synced.
        for (const Bill &b : {billOf(1, u"u1"_s, 7, Bill::STATUS_SYNCED, t), billOf(2, u"u2"_s, 7, Bill::STATUS_SYNCED, t),
                              billOf(3, u"u1"_s, 7, Bill::STATUS_PENDING, t),
                              billOf(4, u"u1"_s, 7, Bill::STATUS_DELETED, t),
                              billOf(5, u"u1"_s, 8, Bill::STATUS_SYNCED, t)})
            QVERIFY(BillDao().insert(b));
        QVERIFY(BookMemberDao().saveAll({member(u"u1"_s, 7), member(u"u2"_s, 7), member(u"u1"_s, 8)}));
        UserBudget left(7, UserBudget::FLAG_FULL, 100, UserBudget::TYPE_MONTH, u"2025,3"_s, u"u1"_s);
        // The ids are set by hand so that exist() can look up each budget after the removal.
        left.budgetId = 71;
        UserBudget kept(8, UserBudget::FLAG_FULL, 100, UserBudget::TYPE_MONTH, u"2025,3"_s, u"u1"_s);
        kept.budgetId = 81;
        QVERIFY(UserBudgetDao().saveAll({left, kept}));

        QVERIFY(BookClear::removeFromDevice(7));
        QVERIFY(!BookDao().exist(7));
        QVERIFY(BookDao().exist(8));
        // Of the five bills, 1 and 2 go because they are synced in book 7, whoever owns them. Bill
        // 3 is pending and bill 4 is marked deleted, so both stay although their book is gone, and
        // 5 belongs to book 8. Sorting by id keeps the comparison independent of the order of the
        // rows.
        QList<qint64> bills;
        for (const Bill &b : BillDao().listAll({}, {}, {.orderCols = {{u"id"_s}}}))
            bills << b.id.value_or(0);
        QCOMPARE(bills, (QList<qint64>{3, 4, 5}));
        // Both members of book 7 are gone, while u1 keeps the membership in book 8: rows are
        // removed by book, not by user.
        QCOMPARE(BookMemberDao().listByBook(7).size(), 0);
        QCOMPARE(BookMemberDao().listByBook(8).size(), 1);
        QVERIFY(!UserBudgetDao().exist(71));
        QVERIFY(UserBudgetDao().exist(81));
    }
};

QTEST_GUILESS_MAIN(TstBookRights)
#include "tst_book_rights.moc"
