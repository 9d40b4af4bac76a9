/*
 * Checks the JSON document that refreshWidgetKit() builds from the stored bills, budgets and book
 * period and hands to the host on iOS. A test pins the clock, logs in or not, stores bills, then
 * calls handOver(), which runs the hand-over and parses the text the fake host received. The
 * month, the comparison month and the days left all derive from the pinned clock, the zone and the
 * current book, so these are set before the hand-over. The amount texts, the hand-over on other
 * systems and a failing host have tests of their own.
 */
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bean/book_config.h"
#include "core/bean/filter/date_filter.h"
#include "core/bill/refresh_widget_kit.h"
#include "core/book/book_manager.h"
#include "core/config/user_api_configs.h"
#include "core/db/bill_dao.h"
#include "core/db/user_budget_dao.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

namespace {
// Used both to script the fake host's answer and to find the call again, so the two cannot drift
// apart.
const QString kMethod = QStringLiteral("refreshWidgetKit");

// Takes the zone from Clock, not a fixed one. Set the zone before building bills, or they land on
// other instants than the test's calendar days.
qint64 at(const QDate &date, int hour = 10)
{
    return QDateTime(date, QTime(hour, 0), Clock::zone()).toSecsSinceEpoch();
}

// Type 0 counts as spending and type 1 as income in the expected sums. The trailing parameters
// make bills that the document has to leave out: another user, another book or a deleted one.
Bill bill(qint64 id, int type, double money, const QDate &date, int hour = 10, const QString &user = "u1",
          qint64 bookId = -1, int status = Bill::STATUS_SYNCED)
{
    Bill b;
    b.id = id;
    b.userid = user;
    b.bookId = bookId;
    b.cateid = 10;
    b.type = type;
    b.money = money;
    b.status = status;
    b.time = at(date, hour);
    b.updatetime = 100;
    return b;
}

// Stores the bills with their own status.
void storeBills(const QList<Bill> &bills)
{
    for (const Bill &b : bills) {
        DbError error;
        QVERIFY2(BillDao().insertOrReplace(b, &error), qPrintable(error.message()));
    }
}

// A budget for the whole book, not for a category. The filter and the "year,month" text must name
// the same month.
void storeFullBudget(qint64 bookId, int year, int month, double limit)
{
    DateFilter filter;
    filter.setMonthFilter(year, month, false);
    UserBudget b(bookId, UserBudget::FLAG_FULL, limit, UserBudget::TYPE_MONTH,
                 QStringLiteral("%1,%2").arg(year).arg(month), QStringLiteral("u1"));
    b.budgetId = 7;
    DbError error;
    QVERIFY2(UserBudgetDao().saveBudgetList(QStringLiteral("u1"), bookId, filter, QList<UserBudget>{b}, &error),
             qPrintable(error.message()));
}

// One expected day entry: the sums as numbers and, beside them, the texts the gadget prints.
QJsonObject day(const QString &date, double spend, double income, const QString &spendText,
                const QString &incomeText)
{
    return {{"date", date}, {"outcome", spend}, {"outcomestr", spendText}, {"income", income},
            {"incomestr", incomeText}};
}
} // namespace

class TstRefreshWidgetKit : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Borrowed pointers to the fakes that init hands over; not valid after cleanup.
    FakeDeviceInfo *device = nullptr;
    FakeHostChannel *host = nullptr;

    void pin(const QDateTime &now) { Clock::setNowMs(now.toMSecsSinceEpoch()); }
    // Registration is counted back from the pinned clock, so pin before calling. The extra hour
    // puts it clearly past the full day: 40 days before noon on 10 May gives 31 March 11:00, and
    // the document is expected to say dayCount 40.
    void login(qint64 registeredDaysAgo = 40)
    {
        User user;
        user.id = QStringLiteral("u1");
        user.time = Clock::nowSeconds() - registeredDaysAgo * 86400 - 3600;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        BookManager::instance().init();
    }
    void useBook(qint64 id, const QString &range)
    {
        Book b;
        b.bookid = id;
        b.name = QStringLiteral("家");
        b.userid = QStringLiteral("u1");
        b.visible = 1;
        // Without a range the book gets no config at all.
        if (!range.isEmpty()) {
            BookConfig config;
            config.setRangeValue(range);
            b.config = config;
        }
        QVERIFY(BookManager::instance().switchBook(b, false));
    }
    // Runs the hand-over and returns the document the host received; an empty object when
    // nothing was sent.
    QJsonObject handOver()
    {
        QCoro::waitFor(refreshWidgetKit());
        const QVariant argument = host->lastArgument(kMethod);
        if (!argument.isValid())
            return {};
        const QVariantMap map = argument.toMap();
        // An argument of another shape comes back as a marked object, so the comparison that fails
        // prints what was really sent.
        if (map.keys() != QStringList{"data"})
            return {{"bad argument", QJsonValue::fromVariant(argument)}};
        return QJsonDocument::fromJson(map.value("data").toString().toUtf8()).object();
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // pin needs the zone set just before, since the time is built with Clock::zone().
        pin(QDateTime(QDate(2024, 5, 10), QTime(12, 0), Clock::zone()));
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = OsKind::IOS;
        device = info.get();
        DeviceInfo::setInstance(std::move(info));
        auto channel = std::make_unique<FakeHostChannel>();
        // The host answers with success unless a test scripts something else.
        channel->answer(kMethod, HostCallResult::success());
        host = channel.get();
        HostChannel::setInstance(std::move(channel));
    }
    void cleanup()
    {
        HostChannel::setInstance(nullptr);
        DeviceInfo::setInstance(nullptr);
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
        // Separators set by beautyValue apply to the whole process. Without the reset, later tests
        // would get their amount texts with a decimal comma.
        PNMoneyFormatter::resetForTests();
        env.reset();
    }

    // k stands for a thousand and w for ten thousand. Whole amounts below 100,000 keep their
    // digits unless they are full thousands: 1500 stays, 15000 is 15k, 20000 is 2w. Amounts with a
    // fraction are shortened to two decimals from 1000 on: 12345.6 / 10000 gives 1.23w.
    void beautyValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("thousands");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << false << "." << "0";
        QTest::newRow("999.5") << 999.5 << false << "." << "999.50";
        QTest::newRow("1000") << 1000.0 << false << "." << "1k";
        QTest::newRow("1500") << 1500.0 << false << "." << "1500";
        QTest::newRow("1500.5") << 1500.5 << false << "." << "1.50k";
        QTest::newRow("12345") << 12345.0 << false << "." << "12345";
        QTest::newRow("12345.6") << 12345.6 << false << "." << "1.23w";
        QTest::newRow("15000") << 15000.0 << false << "." << "15k";
        QTest::newRow("20000") << 20000.0 << false << "." << "2w";
        // From here one decimal is kept even when it is zero: 100000 gives 10.0w, while 20000
        // above gives 2w.
        QTest::newRow("100000") << 100000.0 << false << "." << "10.0w";
        QTest::newRow("123456") << 123456.0 << false << "." << "12.3w";
        QTest::newRow("1500, thousands on") << 1500.0 << true << "." << "1,500";
        // 12345678 / 10000 is 1234.5678, rounded to one decimal and then grouped: 1,234.6w.
        QTest::newRow("12345678, thousands on") << 12345678.0 << true << "." << "1,234.6w";
        QTest::newRow("999.5, decimal comma") << 999.5 << false << "," << "999,50";
        QTest::newRow("12345.6, decimal comma") << 12345.6 << false << "," << "1,23w";
    }
    void beautyValue()
    {
        QFETCH(double, value);
        QFETCH(bool, thousands);
        QFETCH(QString, decimal);
        QFETCH(QString, text);
        // With a decimal comma the grouping sign becomes a point, so the two are never the same
        // character.
        PNMoneyFormatter::setSeparators(decimal == "," ? QStringLiteral(".") : QStringLiteral(","), decimal);
        login();
        UserApiConfigs::_save(QStringLiteral("thousands"), thousands ? 1 : 0);
        QCOMPARE(WidgetKit::beautyValue(value), text);
    }

    // The document of a pinned clock: the month's sums against April, today, the last eight
    // days with bills, every day of May and the month's budget, in one call with its text.
    void theDocumentOfTheCurrentMonth()
    {
        login(40);
        // Spending in May is 30 + 250 + 20 = 300 and income is 100, from four bills. The April
        // bill serves the comparison alone.
        storeBills({bill(1, 0, 30, {2024, 5, 10}, 9), bill(2, 1, 100, {2024, 5, 10}, 8),
                    bill(3, 0, 250, {2024, 5, 5}), bill(4, 0, 20, {2024, 5, 1}), bill(5, 0, 200, {2024, 4, 20}),
                    // deleted, of another book, of another user: none of them counts
                    bill(6, 0, 999, {2024, 5, 9}, 10, "u1", -1, Bill::STATUS_DELETED),
                    bill(7, 0, 77, {2024, 5, 9}, 10, "u1", 81), bill(8, 0, 66, {2024, 5, 9}, 10, "u2")});
        storeFullBudget(-1, 2024, 5, 3000);

        const QJsonObject doc = handOver();
        QCOMPARE(host->calls(), QStringList{kMethod});
        // Built a second time from the same data and the same pinned clock, so its text has to
        // match what was sent.
        const std::optional<JsonMap> built = WidgetKit::buildDocument();
        QVERIFY(built);
        QCOMPARE(built->keys(), (QStringList{"bookrange", "summary202405", "todaysummary20240510", "xdays",
                                             "month_stat202405", "budget202405"}));
        // The text sent is the document with its members in that order.
        QCOMPARE(host->lastArgument(kMethod).toMap().value("data").toString(), built->toJsonText());

        QCOMPARE(doc.value("bookrange"), QJsonValue(""));
        // Spending rose from 200 in April to 300, (300 - 200) / 200 = 50 percent. Income had
        // nothing in April to compare with, which gives 100. The balance is 100 - 300 = -200.
        QCOMPARE(doc.value("summary202405").toObject(),
                 (QJsonObject{{"outcome", 300}, {"income", 100}, {"balance", -200}, {"outcomeIncrease", 50},
                              {"incomeIncrease", 100}, {"billCount", 4}, {"dayCount", 40}}));
        QCOMPARE(doc.value("todaysummary20240510").toObject(), (QJsonObject{{"outcome", 30}, {"income", 100}}));
        // May 1 lies before the eight days, May 9 has no bill of the book.
        QCOMPARE(doc.value("xdays").toObject(),
                 (QJsonObject{{"20240510", day("20240510", 30, 100, "30", "100")},
                              {"20240505", day("20240505", 250, 0, "250", "0")}}));
        // Unlike xdays, this array also has entries for days without bills, so the index is the
        // day of the month minus one.
        const QJsonArray days = doc.value("month_stat202405").toArray();
        QCOMPARE(days.size(), 31);
        QCOMPARE(days.at(0).toObject(), day("20240501", 20, 0, "20", "0"));
        QCOMPARE(days.at(4).toObject(), day("20240505", 250, 0, "250", "0"));
        QCOMPARE(days.at(8).toObject(), day("20240509", 0, 0, "0", "0"));
        QCOMPARE(days.at(9).toObject(), day("20240510", 30, 100, "30", "100"));
        QCOMPARE(days.at(30).toObject(), day("20240531", 0, 0, "0", "0"));
        // 2,700 left over the 22 days from today to 31 May.
        const QJsonObject budget = doc.value("budget202405").toObject();
        QCOMPARE(budget.value("cateList").toArray(), QJsonArray());
        const QJsonObject summary = budget.value("summary").toObject();
        QCOMPARE(summary.value("year"), QJsonValue(2024));
        QCOMPARE(summary.value("month"), QJsonValue(5));
        QCOMPARE(summary.value("total").toDouble(), 3000.0);
        QCOMPARE(summary.value("used").toDouble(), 300.0);
        QCOMPARE(summary.value("leftAveDay").toDouble(), 2700.0 / 22);
    }

    // The book month and the month it is compared with follow the book's period setting.
    void theBookMonth_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<double>("outcomeIncrease");
        const QTimeZone sh("Asia/Shanghai");
        // Bills of the book: 200 on 20 April, 300 on 5 May, 50 on 30 December, 75 on 2 January.
        QTest::newRow("a 31-day month") << "Asia/Shanghai" << QDateTime(QDate(2024, 5, 10), QTime(12, 0), sh) << ""
                                        << "202405" << 31 << "20240501" << "20240531" << 50.0;
        // On 5 May the month from the 10th is still April's: 10 April to 9 May, 30 days. Both 200
        // and 300 fall into it and nothing into the one before, hence 100.
        QTest::newRow("month from the 10th, before the 10th")
            << "Asia/Shanghai" << QDateTime(QDate(2024, 5, 5), QTime(12, 0), sh) << "m10" << "202404" << 30
            << "20240410" << "20240509" << 100.0;
        // Five days later the new month begins with no spending, against 500 in the month before:
        // -100.
        QTest::newRow("month from the 10th, on the 10th")
            << "Asia/Shanghai" << QDateTime(QDate(2024, 5, 10), QTime(12, 0), sh) << "m10" << "202405" << 31
            << "20240510" << "20240609" << -100.0;
        // 75 in January against 50 in December is (75 - 50) / 50 = 50 percent, across the change
        // of year.
        QTest::newRow("January compares with December")
            << "Asia/Shanghai" << QDateTime(QDate(2025, 1, 3), QTime(12, 0), sh) << "" << "202501" << 31
            << "20250101" << "20250131" << 50.0;
        // 31 March 2024 has 23 hours in Berlin, so the days of this month cannot all be taken as
        // 24 hours long. No bill falls in February or March, and the comparison still gives 100.
        QTest::newRow("a month with a clock change")
            << "Europe/Berlin" << QDateTime(QDate(2024, 3, 30), QTime(12, 0), QTimeZone("Europe/Berlin")) << ""
            << "202403" << 31 << "20240301" << "20240331" << 100.0;
    }
    void theBookMonth()
    {
        QFETCH(QString, zone);
        QFETCH(QDateTime, now);
        QFETCH(QString, range);
        QFETCH(QString, month);
        QFETCH(int, days);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(double, outcomeIncrease);
        // Set before storeBills, because at() places the bills in the clock's current zone.
        Clock::setZone(QTimeZone(zone.toUtf8()));
        pin(now);
        login();
        useBook(81, range);
        storeBills({bill(1, 0, 200, {2024, 4, 20}, 10, "u1", 81), bill(2, 0, 300, {2024, 5, 5}, 10, "u1", 81),
                    bill(3, 0, 50, {2024, 12, 30}, 10, "u1", 81), bill(4, 0, 75, {2025, 1, 2}, 10, "u1", 81)});

        const QJsonObject doc = handOver();
        QCOMPARE(doc.value("bookrange"), QJsonValue(range));
        const QJsonArray stat = doc.value("month_stat" + month).toArray();
        QCOMPARE(stat.size(), days);
        QCOMPARE(stat.first().toObject().value("date").toString(), first);
        QCOMPARE(stat.last().toObject().value("date").toString(), last);
        // Repeated dates would shrink this list, so an unchanged size proves that no day occurs
        // twice.
        QStringList dates;
        for (const QJsonValue &entry : stat)
            dates << entry.toObject().value("date").toString();
        dates.removeDuplicates();
        QCOMPARE(dates.size(), days); // one entry per calendar day
        QCOMPARE(doc.value("summary" + month).toObject().value("outcomeIncrease").toDouble(), outcomeIncrease);
    }

    // What is left of the budget is spread over the days left in the book month, today counted.
    void theBudgetLeftPerDay_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QJsonObject>("summary");
        const QTimeZone sh("Asia/Shanghai");
        // 1000 - 100 = 900 are left on 30 June, and today is the one day remaining.
        QTest::newRow("the last day divides by 1")
            << QDateTime(QDate(2024, 6, 30), QTime(20, 0), sh) << 1000.0
            << QJsonObject{{"year", 2024}, {"month", 6}, {"total", 1000}, {"used", 100}, {"leftAveDay", 900}};
        // The same 900 over the 30 days of June, the 1st included, is 30 a day.
        QTest::newRow("the first day of June at noon divides by 30")
            << QDateTime(QDate(2024, 6, 1), QTime(12, 0), sh) << 1000.0
            << QJsonObject{{"year", 2024}, {"month", 6}, {"total", 1000}, {"used", 100}, {"leftAveDay", 30}};
        // 80 - 100 is negative; the amount per day stops at 0 and does not go below it.
        QTest::newRow("overspent") << QDateTime(QDate(2024, 6, 1), QTime(12, 0), sh) << 80.0
                                   << QJsonObject{{"year", 2024}, {"month", 6}, {"total", 80}, {"used", 100},
                                                  {"leftAveDay", 0}};
        // Without a budget used is 0 too, although 100 was spent. A limit of 0 tells the test to
        // store no budget.
        QTest::newRow("no whole-book budget") << QDateTime(QDate(2024, 6, 1), QTime(12, 0), sh) << 0.0
                                              << QJsonObject{{"year", 2024}, {"month", 6}, {"total", 0},
                                                             {"used", 0}, {"leftAveDay", 0}};
    }
    void theBudgetLeftPerDay()
    {
        QFETCH(QDateTime, now);
        QFETCH(double, limit);
        QFETCH(QJsonObject, summary);
        pin(now);
        login();
        storeBills({bill(1, 0, 100, {2024, 6, 1}, 9)});
        if (limit > 0)
            storeFullBudget(-1, 2024, 6, limit);
        const QJsonObject doc = handOver();
        QCOMPARE(doc.value("budget202406").toObject().value("summary").toObject(), summary);
    }

    // With nobody logged in: the bills recorded without a login, one day of use.
    void loggedOut()
    {
        // The 99 of u1 must stay out, so the expected sum is 12 from a single bill.
        storeBills({bill(1, 0, 12, {2024, 5, 2}, 10, ""), bill(2, 0, 99, {2024, 5, 2}, 10, "u1")});
        const QJsonObject doc = handOver();
        QCOMPARE(doc.value("summary202405").toObject().value("outcome").toDouble(), 12.0);
        QCOMPARE(doc.value("summary202405").toObject().value("billCount"), QJsonValue(1));
        QCOMPARE(doc.value("summary202405").toObject().value("dayCount"), QJsonValue(1));
    }

    // Off iOS nothing is read and nothing is sent.
    void onlyIOS_data()
    {
        QTest::addColumn<OsKind>("os");
        QTest::newRow("Android") << OsKind::Android;
        QTest::newRow("Windows") << OsKind::Windows;
        QTest::newRow("macOS") << OsKind::MacOS;
        QTest::newRow("Linux") << OsKind::Linux;
    }
    void onlyIOS()
    {
        QFETCH(OsKind, os);
        device->osKind = os;
        login();
        // Turns any warning from here on into a failure. It is set after login(), so warnings
        // printed there do not count.
        QTest::failOnWarning(QRegularExpression(".*"));
        QCOMPARE(handOver(), QJsonObject());
        QCOMPARE(host->calls(), QStringList());
    }

    // A platform error of the host is printed and the document dropped; the next call sends
    // a complete new one.
    void aHostErrorIsPrinted()
    {
        login();
        host->answer(kMethod, HostCallResult::failure(QStringLiteral("no app group")));
        // The test also fails if exactly this warning is not printed.
        QTest::ignoreMessage(QtWarningMsg, "refreshWidgetKit Failed:no app group");
        // The document is not empty although the call failed, because the fake host records the
        // argument before the failure matters.
        QVERIFY(!handOver().isEmpty());
        host->answer(kMethod, HostCallResult::success());
        QVERIFY(handOver().contains("summary202405"));
        // Two calls for two hand-overs: the failed one was not repeated in between.
        QCOMPARE(host->calls().size(), 2);
    }
};

QTEST_MAIN(TstRefreshWidgetKit)
#include "tst_refresh_widget_kit.moc"
