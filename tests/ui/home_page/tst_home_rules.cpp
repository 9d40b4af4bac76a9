/*
 * Checks the rules behind the home page without opening it: which month counts as the current one,
 * which bills belong to the shown month, which side items and arrangement a window gets, and how
 * the feature switches follow the account. The tests that depend on a period pin the clock, log in
 * and set the current book's range, in that order, and then work on the shared month provider or a
 * HomePageData. The side item and arrangement rules are plain functions of their arguments and
 * need none of this. Each test gets a fresh environment from init().
 */
#include "bill_fixtures.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/book_config.h"
#include "core/bean/user.h"
#include "core/book/book_manager.h"
#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/utils/clock.h"
#include "ui/home_page/home_page.h"
#include "ui/home_page/home_page_data.h"
#include "core/account/home_switches.h"
#include "ui/home_page/home_time_provider.h"
#include "ui/home_page/main_left_side.h"
#include "ui/home_page/main_right_content.h"

#include <QTest>

namespace {
// A fixed zone, so that the day and month borders in the tables don't move with the zone of the
// machine.
const QTimeZone kZone("Asia/Shanghai");

// Pins "now" to a wall time in kZone. The parsed string has no offset, so Qt reads it in the
// machine's zone; only its date and time are used, and Clock builds the instant from them.
void pinNow(const QString &isoLocal)
{
    // Set before the conversion below, which depends on it.
    Clock::setZone(kZone);
    const QDateTime local = QDateTime::fromString(isoLocal, Qt::ISODate);
    Clock::setNowMs(Clock::localDateTime(local.date(), local.time()).toMSecsSinceEpoch());
}

// Gives the epoch seconds of a wall time, the unit of Bill::time. The tests call pinNow() first,
// so that the zone is already set.
qint64 at(const QString &isoLocal)
{
    const QDateTime local = QDateTime::fromString(isoLocal, Qt::ISODate);
    return Clock::toSeconds(local.date(), local.time());
}

// Logs in a user who has only an id and a fixed token, then initialises the books, so that a
// current book exists for useBook(). A failed QVERIFY leaves only this helper, not the calling
// test.
void logIn(const QString &id)
{
    User user;
    user.id = id;
    QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    BookManager::instance().init();
}

// Makes the current book the book of the id (-1: the default book) with the period setting.
void useBook(qint64 bookId, const QString &range)
{
    // The default book is copied from the current one, so logIn() has to come first; any other id
    // starts from a blank Book. The owner is set to u1 in both cases, which ties this helper to
    // tests that log in as u1.
    Book book = bookId == Book::DEFAULT_BOOK_ID ? *BookManager::instance().currentBook() : Book();
    book.bookid = bookId;
    book.userid = QStringLiteral("u1");
    BookConfig config;
    config.setRangeValue(range);
    // An empty range stores no config at all rather than a config with an empty value; the
    // calendar month row relies on this.
    book.config = range.isEmpty() ? std::nullopt : std::optional<BookConfig>(config);
    // Switching is needed only when the id differs. The update afterwards runs in both cases and
    // is what puts the range on a default book that is already current.
    if (bookId != BookManager::instance().currentBookId())
        QVERIFY(BookManager::instance().switchBook(book, false));
    QVERIFY(BookManager::instance().updateCurrentBook(book));
}

// Starts from the shared fixture and overrides the fields that decide whether a bill belongs to
// the shown month: book, owner and time.
Bill billOf(qint64 id, qint64 bookId, const QString &user, qint64 time, double money = 10)
{
    Bill b = BillFixtures::bill(id, 0, money);
    b.bookId = bookId;
    b.userid = user;
    b.time = time;
    return b;
}
} // namespace

class TstHomeRules : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Qt Test runs init() and cleanup() around every data row, so logins, books and switches don't
    // carry over from one row to the next.
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void checkMonth_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::newRow("calendar month") << QString() << "2025-01-01T08:00:00" << 2025 << 1;
        // A month is named after the calendar month it starts in. With day 2, 1 January 2025 is
        // still in the month that began on 2 December, so the answer is December 2024 and the year
        // steps back as well.
        QTest::newRow("day 2, 1 January: December before") << "m2"
                                                           << "2025-01-01T23:59:59" << 2024 << 12;
        // The start day belongs to the new month from 00:00:00 on.
        QTest::newRow("day 2, on the 2nd") << "m2"
                                           << "2025-01-02T00:00:00" << 2025 << 1;
        QTest::newRow("day 2, 31 December") << "m2"
                                            << "2024-12-31T12:00:00" << 2024 << 12;
        // The 13th is before the 15th, so the month that began on 15 November is still running.
        QTest::newRow("day 15, on the 13th") << "m15"
                                             << "2024-12-13T12:00:00" << 2024 << 11;
        QTest::newRow("day 15, on the 15th") << "m15"
                                             << "2024-12-15T00:00:00" << 2024 << 12;
        QTest::newRow("day 28, on the 28th") << "m28"
                                             << "2025-03-28T09:00:00" << 2025 << 3;
        // A yearly range has no start day within the month, so the calendar month is used.
        QTest::newRow("yearly setting") << "y"
                                        << "2025-01-01T08:00:00" << 2025 << 1;
        // Day 31: January's month runs from 31 January to 2 March (February lacks the 31st, so
        // February's month starts on 3 March).
        QTest::newRow("day 31, on 1 March: January") << "m31"
                                                     << "2025-03-01T12:00:00" << 2025 << 1;
        QTest::newRow("day 31, on 3 March: February") << "m31"
                                                      << "2025-03-03T00:00:00" << 2025 << 2;
        QTest::newRow("day 31, on 31 March") << "m31"
                                             << "2025-03-31T00:00:00" << 2025 << 3;
        // February 2024 has 29 days, so day 31 runs over by two and February's month starts on 2
        // March; 1 March is still January's.
        QTest::newRow("day 31, on 1 March of a leap year: January") << "m31"
                                                                    << "2024-03-01T12:00:00" << 2024 << 1;
        // Day 30 runs over by only one day, so 1 March is already the first day of February's
        // month.
        QTest::newRow("day 30, on 1 March of a leap year: February") << "m30"
                                                                     << "2024-03-01T12:00:00" << 2024 << 2;
    }
    void checkMonth()
    {
        QFETCH(QString, range);
        QFETCH(QString, now);
        QFETCH(int, year);
        QFETCH(int, month);
        pinNow(now);
        logIn(QStringLiteral("u1"));
        useBook(Book::DEFAULT_BOOK_ID, range);
        const QDate today = Clock::now().date();
        // The leading :: is needed because this test slot has the same name and hides the free
        // function.
        QCOMPARE(::checkMonth(today.year(), today.month()), qMakePair(year, month));
        // The shown month starts there, and resetMonth puts it back there with notification.
        QCOMPARE(homeTimeProvider().year(), year);
        QCOMPARE(homeTimeProvider().month(), month);
        // Moves the shown month to one that no row expects, so the checks after resetMonth() can't
        // pass by accident.
        homeTimeProvider().setMonthFilter(2020, 5, false);
        int notified = 0;
        connect(&homeTimeProvider(), &ChangeNotifier::changed, this, [&] { ++notified; });
        resetMonth();
        // Year and month may both change, yet listeners hear of it once.
        QCOMPARE(notified, 1);
        QCOMPARE(homeTimeProvider().year(), year);
        QCOMPARE(homeTimeProvider().month(), month);
    }

    // The shown month is December 2024 of a book whose month starts on the 15th: from
    // 15 December 00:00:00 to 14 January 23:59:59.
    void dataPatchingByBookAndPeriod_data()
    {
        QTest::addColumn<qint64>("bookId");
        QTest::addColumn<qint64>("billBook");
        QTest::addColumn<QString>("billUser");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("added");
        // The bill is u2's while u1 is logged in: in a book other than the default one the owner
        // doesn't matter. The last row shows the opposite for the default book.
        QTest::newRow("first second") << qint64(81) << qint64(81) << "u2"
                                      << "2024-12-15T00:00:00" << true;
        QTest::newRow("last second") << qint64(81) << qint64(81) << "u1"
                                     << "2025-01-14T23:59:59" << true;
        // January by the calendar, but before the 15th, so it still counts towards December's
        // month.
        QTest::newRow("next calendar month, same period") << qint64(81) << qint64(81) << "u1"
                                                          << "2025-01-05T10:00:00" << true;
        QTest::newRow("a second after") << qint64(81) << qint64(81) << "u1"
                                        << "2025-01-15T00:00:00" << false;
        QTest::newRow("a second before") << qint64(81) << qint64(81) << "u1"
                                         << "2024-12-14T23:59:59" << false;
        // December by the calendar, but before the 15th, so it belongs to the month that began on
        // 15 November.
        QTest::newRow("same calendar month, period before") << qint64(81) << qint64(81) << "u1"
                                                            << "2024-12-05T10:00:00" << false;
        QTest::newRow("another book") << qint64(81) << qint64(82) << "u1"
                                      << "2024-12-20T10:00:00" << false;
        QTest::newRow("default book, own bill") << qint64(-1) << qint64(-1) << "u1"
                                                << "2024-12-20T10:00:00" << true;
        QTest::newRow("default book, other user's bill") << qint64(-1) << qint64(-1) << "u2"
                                                         << "2024-12-20T10:00:00" << false;
    }
    // Sends one bill through append() and then remove(). Both report whether the bill falls within
    // the shown book and month, and a refused bill must neither change the list nor notify.
    void dataPatchingByBookAndPeriod()
    {
        QFETCH(qint64, bookId);
        QFETCH(qint64, billBook);
        QFETCH(QString, billUser);
        QFETCH(QString, time);
        QFETCH(bool, added);
        pinNow(QStringLiteral("2024-12-20T12:00:00"));
        logIn(QStringLiteral("u1"));
        useBook(bookId, QStringLiteral("m15"));
        // Sets the shown month explicitly, after the book, so the rule is tested against December
        // whatever month the provider held.
        homeTimeProvider().setMonthFilter(2024, 12, false);
        HomePageData data;
        int notified = 0;
        connect(&data, &ChangeNotifier::changed, this, [&] { ++notified; });
        const Bill bill = billOf(1, billBook, billUser, at(time));
        QCOMPARE(data.append(bill), added);
        QCOMPARE(data.list().dayList.bills().size(), added ? 1 : 0);
        QCOMPARE(notified, added ? 1 : 0);
        // Deleting follows the same rule.
        QCOMPARE(data.remove(bill), added);
        QCOMPARE(data.list().dayList.bills().size(), 0);
    }

    void editsMoveBillsInAndOut_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("newTime");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QList<double>>("moneys");
        // The list runs from newest to oldest, so the edited bill of 10 January (20) comes before
        // its neighbour of 18 December (5).
        QTest::newRow("held, still in") << true << "2025-01-10T08:00:00" << true << QList<double>{20, 5};
        // 15 January is the first day of the next month, so the edit takes the bill out of the
        // list and still counts as a change.
        QTest::newRow("held, moved out") << true << "2025-01-15T08:00:00" << true << QList<double>{5};
        // An edit can also bring in a bill the list never held; 16 December places it after the
        // one of the 18th.
        QTest::newRow("not held, moved in") << false << "2024-12-16T08:00:00" << true << QList<double>{5, 20};
        // Neither held before nor inside the month now, so update() reports no change.
        QTest::newRow("not held, still out") << false << "2024-12-01T08:00:00" << false << QList<double>{5};
    }
    void editsMoveBillsInAndOut()
    {
        QFETCH(bool, held);
        QFETCH(QString, newTime);
        QFETCH(bool, changed);
        QFETCH(QList<double>, moneys);
        pinNow(QStringLiteral("2024-12-20T12:00:00"));
        logIn(QStringLiteral("u1"));
        useBook(81, QStringLiteral("m15"));
        homeTimeProvider().setMonthFilter(2024, 12, false);
        HomePageData data;
        // A fixed neighbour, bill 2, makes the position of the edited bill visible and not only
        // its presence.
        QVERIFY(data.append(billOf(2, 81, QStringLiteral("u1"), at(QStringLiteral("2024-12-18T08:00:00")), 5)));
        if (held)
            QVERIFY(data.append(billOf(1, 81, QStringLiteral("u1"), at(QStringLiteral("2024-12-20T08:00:00")), 10)));
        // Same id 1 with a new time and the amount 20, so an old copy left behind would show up as
        // 10.
        QCOMPARE(data.update(billOf(1, 81, QStringLiteral("u1"), at(newTime), 20)), changed);
        QList<double> shown;
        for (const Bill &b : data.list().dayList.bills())
            shown << b.money.value_or(0);
        QCOMPARE(shown, moneys);
    }

    void sideItems_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("assetOn");
        QTest::addColumn<bool>("baoxiaoOn");
        QTest::addColumn<int>("os");
        QTest::addColumn<QStringList>("keys");
        const int linux = int(OsKind::Linux);
        // An upright phone has no bills or assets item but gets search; the same phone on its
        // side, in the next row, is the reverse.
        QTest::newRow("phone portrait") << QSize(375, 812) << true << true << false << linux
                                        << QStringList{"budgets", "search", "cards", "install_repeat", "settings"};
        QTest::newRow("phone landscape") << QSize(812, 375) << true << true << false << linux
                                         << QStringList{"bills", "assets",         "budgets",
                                                        "cards", "install_repeat", "settings"};
        QTest::newRow("800 x 600") << QSize(800, 600) << true << true << false << linux
                                   << QStringList{"bills", "assets", "budgets", "cards", "install_repeat", "settings"};
        // Turning 800 x 600 upright adds search and keeps bills and assets, unlike on a phone.
        QTest::newRow("600 x 800") << QSize(600, 800) << true << true << false << linux
                                   << QStringList{"bills", "assets",         "budgets", "search",
                                                  "cards", "install_repeat", "settings"};
        // The baoxiao switch is on here, but without a login neither baoxiao nor install_repeat is
        // listed.
        QTest::newRow("desktop, logged out") << QSize(1200, 700) << false << true << true << linux
                                             << QStringList{"bills", "assets", "budgets", "cards", "settings"};
        QTest::newRow("desktop, accounts off")
            << QSize(1200, 700) << true << false << false << linux
            << QStringList{"bills", "budgets", "cards", "install_repeat", "settings"};
        QTest::newRow("desktop portrait")
            << QSize(1200, 1400) << true << true << true << linux
            << QStringList{"bills", "assets", "budgets", "baoxiao", "cards", "install_repeat", "settings"};
        // Logged out on macOS, budgets is missing too, although the Linux row above keeps it.
        QTest::newRow("macOS, logged out") << QSize(1200, 700) << false << true << false << int(OsKind::MacOS)
                                           << QStringList{"bills", "assets", "cards", "settings"};
        // Feedback appears in this row only, the one for Android.
        QTest::newRow("Android, logged in")
            << QSize(375, 812) << true << true << true << int(OsKind::Android)
            << QStringList{"budgets", "baoxiao", "search", "cards", "feedback", "install_repeat", "settings"};
        QTest::newRow("iOS, logged out") << QSize(375, 812) << false << true << true << int(OsKind::IOS)
                                         << QStringList{"budgets", "search", "cards", "settings"};
    }
    void sideItems()
    {
        QFETCH(QSize, window);
        QFETCH(bool, login);
        QFETCH(bool, assetOn);
        QFETCH(bool, baoxiaoOn);
        QFETCH(int, os);
        QFETCH(QStringList, keys);
        // Every input is passed in, so no login, switch or device has to be set up, and comparing
        // whole lists checks the order as well.
        QCOMPARE(sideItemKeys(
                     {.window = window, .login = login, .assetOn = assetOn, .baoxiaoOn = baoxiaoOn, .os = OsKind(os)}),
                 keys);
    }

    void arrangementsBySize_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("arrangement");
        QTest::addColumn<int>("bills");
        QTest::newRow("1200 x 700") << QSize(1200, 700) << int(HomeArrangement::Desktop) << int(BillsPageKind::Desktop);
        // Taller than wide but still Desktop in both columns: at this width the orientation
        // changes nothing.
        QTest::newRow("1100 x 1400") << QSize(1100, 1400) << int(HomeArrangement::Desktop)
                                     << int(BillsPageKind::Desktop);
        QTest::newRow("800 x 600") << QSize(800, 600) << int(HomeArrangement::Tablet) << int(BillsPageKind::Desktop);
        // Same arrangement as 800 x 600, but the upright window gets the tablet bills page: the
        // two functions decide separately.
        QTest::newRow("600 x 800") << QSize(600, 800) << int(HomeArrangement::Tablet) << int(BillsPageKind::Tablet);
        QTest::newRow("500 x 400") << QSize(500, 400) << int(HomeArrangement::Tablet) << int(BillsPageKind::Desktop);
        // One pixel narrower than the row above: 500 is the smallest tablet width in this
        // landscape case, and the bills page changes with it.
        QTest::newRow("499 x 400") << QSize(499, 400) << int(HomeArrangement::NarrowLandscape)
                                   << int(BillsPageKind::Tablet);
        QTest::newRow("375 x 812") << QSize(375, 812) << int(HomeArrangement::Phone) << int(BillsPageKind::None);
    }
    void arrangementsBySize()
    {
        QFETCH(QSize, window);
        QFETCH(int, arrangement);
        QFETCH(int, bills);
        QCOMPARE(int(homeArrangement(window)), arrangement);
        QCOMPARE(int(billsPageKind(window)), bills);
    }

    // One user's feature switches never show for another.
    void switchesFollowTheUser()
    {
        logIn(QStringLiteral("u1"));
        // Each switch is set to the opposite of its default (assets on, baoxiao off), so a value
        // left over from u1 can't be mistaken for a default below.
        UserApiConfigs::updateUserSwitch(QStringLiteral("asseton2"), 0);
        UserApiConfigs::updateUserSwitch(QStringLiteral("baoxiaoon"), 1);
        // The switches are expected to take their new values by the time this event has been sent,
        // as the checks follow without waiting.
        EventBus::instance().sendEvent(QString::fromLatin1(Events::accountRefresh), true);
        QCOMPARE(assetSwitchProvider().value(), false);
        QCOMPARE(baoxiaoSwitchProvider().value(), true);

        AccountManager::instance().onLogout();
        // Logging out may finish later, so the account change is announced only once the login is
        // really gone.
        QTRY_VERIFY(!AccountManager::instance().isLogin());
        EventBus::instance().sendEvent(QString::fromLatin1(Events::accountChange), false);
        QCOMPARE(assetSwitchProvider().value(), true);
        QCOMPARE(baoxiaoSwitchProvider().value(), false);

        // A second user with no stored switches has to see the defaults, not what u1 had set.
        logIn(QStringLiteral("u2"));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::accountChange), true);
        QCOMPARE(assetSwitchProvider().value(), true);
        QCOMPARE(baoxiaoSwitchProvider().value(), false);
    }
};

QTEST_MAIN(TstHomeRules)
#include "tst_home_rules.moc"
