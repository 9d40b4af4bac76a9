/*
 * Pins down the exact results of small helpers used across the program: refresh throttles,
 * generated ids, upload keys, digests and text functions. Every test starts with a new TestEnv and
 * no user; where time or user matters, the test sets them through Clock and the uid member, so the
 * expected values can be written out as constants. Functions ending in _data fill a table, and the
 * slot of the same name runs once per row, with init() and cleanup() around each run.
 */
#include "core/identity/current_user.h"
#include "core/identity/upload_file_key.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "core/utils/digest.h"
#include "core/utils/id_generator.h"
#include "core/utils/text_utils.h"
#include "platform/device_info.h"
#include "test_env.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class TstSharedFunctions : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // The provider set in init() reads this at the time of the call, so a test changes the user by
    // assigning it. Null means logged out.
    QString uid;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        uid.clear();
        CurrentUser::setProvider([this] { return uid; });
    }
    void cleanup() { env.reset(); }

    // ---- throttles ------------------------------------------------------------------------

    void throttleExpiresStrictlyAfterTheInterval_data()
    {
        // Since -1 is the mark for a missing stamp, a clock set back by exactly one millisecond
        // cannot be a row; the set-back case uses -5000.
        QTest::addColumn<qint64>("elapsed"); // -1: never recorded
        QTest::addColumn<bool>("expired");
        QTest::newRow("never recorded") << qint64(-1) << true;
        QTest::newRow("just recorded") << qint64(0) << false;
        // The interval is 6 hours: 6 * 3600 * 1000 = 21600000 ms. Only an elapsed time greater
        // than that counts as expired, so the equal case is still held back.
        QTest::newRow("exactly one interval") << qint64(21600000) << false;
        QTest::newRow("one millisecond more") << qint64(21600001) << true;
        // A stamp that lies in the future gives a negative elapsed time, which is below any
        // interval, so the refresh stays held back.
        QTest::newRow("clock set back") << qint64(-5000) << false;
    }
    void throttleExpiresStrictlyAfterTheInterval()
    {
        QFETCH(qint64, elapsed);
        QFETCH(bool, expired);
        const QString key = ThrottleKeys::mainBillRefresh(-1, 2025, 3);
        Clock::setNowMs(1741319130123);
        if (elapsed != -1) {
            recordExpire(key);
            Clock::advanceMs(elapsed);
        }
        QCOMPARE(isExpired(key, 21600000), expired);
    }

    // The stamp is stored under the user id, an underscore and the key. One user's refresh
    // therefore never holds back another's, nor the logged-out state, even at the same moment.
    void throttleStampsBelongToTheUser()
    {
        Clock::setNowMs(1741319130123);
        uid = u"u1"_s;
        recordExpire(ThrottleKeys::currencyList);
        QCOMPARE(KV::getSysInt(u"u1_currency_list_refresh"_s), std::optional<qint64>(1741319130123));
        QVERIFY(!isExpired(ThrottleKeys::currencyList, ThrottleIntervals::currencyList));

        uid.clear(); // logged out: the bare key, never recorded
        QVERIFY(isExpired(ThrottleKeys::currencyList, ThrottleIntervals::currencyList));
        uid = u"u2"_s;
        QVERIFY(isExpired(ThrottleKeys::currencyList, ThrottleIntervals::currencyList));
    }

    // The forms are fixed because stamps are stored under them: after a change, an old stamp would
    // no longer be found and would count as never recorded. The keys are built while the table is
    // filled, before init() runs, and hold no part for the current user; that is added on storing.
    void throttleKeyForms_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("month list, calendar")
            << ThrottleKeys::mainBillRefresh(101, 2025, 3) << u"main_bill_refresh_101_2025_3"_s;
        // The optional last argument adds its own underscore and text; left out, as in the row
        // above, it leaves no trailing underscore.
        QTest::newRow("month list, shifted")
            << ThrottleKeys::mainBillRefresh(101, 2025, 3, u"m10"_s) << u"main_bill_refresh_101_2025_3_m10"_s;
        QTest::newRow("debts") << ThrottleKeys::debtLoanHome(2, 0) << u"last_refresh_debtloan_home_2_0"_s;
        QTest::newRow("statistics of a shifted month")
            << ThrottleKeys::statistics(u"101"_s, u"2025,3"_s, u"m10"_s) << u"stat_refresh_101_2025,3_m10"_s;
        QTest::newRow("coupon sheet") << ThrottleKeys::feeOrCouponBills(true, 100, 200) << u"coupon_bill_100_200"_s;
        // Here the shift follows the period without a separator ("2025,3m10"), unlike the
        // statistics key, which puts an underscore between them.
        QTest::newRow("category sheet with children")
            << ThrottleKeys::billsByCategory(true, 7, u"2025,3"_s, u"m10"_s) << u"cate_bill_list_sub_7_2025,3m10"_s;
        QTest::newRow("reimbursement") << ThrottleKeys::reimbursement(true) << u"refresh_bx_type_1"_s;
        QTest::newRow("reimbursement, other mode") << ThrottleKeys::reimbursement(false) << u"refresh_bx_type_0"_s;
        QTest::newRow("books by visibility") << ThrottleKeys::bookList(1) << u"book_refresh_1"_s;
        QTest::newRow("categories of a book") << ThrottleKeys::categories(101, 2) << u"refresh_cate_101_2"_s;
        QTest::newRow("budgets") << ThrottleKeys::budgets(u"2025,3"_s) << u"budget_refresh_time_2025,3"_s;
        QTest::newRow("hidden accounts") << ThrottleKeys::hiddenAssets(u"1"_s) << u"time_last_refresh_asset_1"_s;
        QTest::newRow("account detail") << ThrottleKeys::assetDetail(555) << u"time_last_refresh_asset_detail_555"_s;
        QTest::newRow("plan or task bills") << ThrottleKeys::installmentBills(9) << u"installment_bills_ref_time_9"_s;
        QTest::newRow("category statistics")
            << ThrottleKeys::categoryStatistics(7, u"2025"_s) << u"refresh_cate_7_time_2025"_s;
        QTest::newRow("statistics of several books")
            << ThrottleKeys::statistics(u"101,102"_s, u"2025"_s) << u"stat_refresh_101,102_2025"_s;
        QTest::newRow("fee sheet") << ThrottleKeys::feeOrCouponBills(false, 100, 200) << u"fee_bill_100_200"_s;
        // Type and book run together: 0 and "101" give "0101".
        QTest::newRow("type sheet") << ThrottleKeys::billsByType(u"2025,3"_s, 0, u"101"_s)
                                    << u"type_bill_list_2025,3_0101"_s;
        QTest::newRow("category sheet") << ThrottleKeys::billsByCategory(false, 7, u"2025,3"_s, QString())
                                        << u"cate_bill_list_7_2025,3"_s;
        // The period and the book are joined directly: "2025,3" and "101" give "2025,3101".
        QTest::newRow("day sheet") << ThrottleKeys::billsByDay(u"2025,3"_s, u"101"_s) << u"day_bill_list_2025,3101"_s;
        QTest::newRow("member sheet") << ThrottleKeys::billsByMember(u"u2"_s, u"2025,3"_s, u"101"_s, u"Ann"_s)
                                      << u"member_bill_list_u2_2025,3_101Ann"_s;
    }
    void throttleKeyForms()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(key, expected);
    }

    void monthListIntervalIsLongerOnTheFirstDayOfTheMonth_data()
    {
        QTest::addColumn<QString>("today");
        QTest::addColumn<int>("month");
        QTest::addColumn<qint64>("interval");
        // 12 hours apply only when today is the first and the shown month is the current one; the
        // other two rows each break one of these conditions and get 6 hours.
        QTest::newRow("first day of the shown month") << u"2025-03-01T08:00:00+08:00"_s << 3 << qint64(43200000);
        QTest::newRow("second day") << u"2025-03-02T08:00:00+08:00"_s << 3 << qint64(21600000);
        QTest::newRow("first day, another month shown") << u"2025-03-01T08:00:00+08:00"_s << 2 << qint64(21600000);
    }
    void monthListIntervalIsLongerOnTheFirstDayOfTheMonth()
    {
        QFETCH(QString, today);
        QFETCH(int, month);
        QFETCH(qint64, interval);
        // The day is a local one, so the zone must be fixed: 08:00 at +08:00 is midnight UTC, and
        // any zone behind UTC would still have 28 February.
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(QDateTime::fromString(today, Qt::ISODate).toMSecsSinceEpoch());
        QCOMPARE(ThrottleIntervals::mainBillRefresh(2025, month), interval);
    }

    void accountListIntervalIsLongerOnPhones_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<qint64>("interval");
        // 43200000 ms are 12 hours for the phone systems, 7200000 ms are 2 hours for the desktop
        // ones.
        QTest::newRow("Android") << int(OsKind::Android) << qint64(43200000);
        QTest::newRow("iOS") << int(OsKind::IOS) << qint64(43200000);
        QTest::newRow("Windows") << int(OsKind::Windows) << qint64(7200000);
        QTest::newRow("Linux") << int(OsKind::Linux) << qint64(7200000);
    }
    void accountListIntervalIsLongerOnPhones()
    {
        QFETCH(int, os);
        QFETCH(qint64, interval);
        // The system is set before the move, since the pointer is handed over to DeviceInfo and is
        // empty here afterwards.
        auto fake = std::make_unique<FakeDeviceInfo>();
        fake->osKind = OsKind(os);
        DeviceInfo::setInstance(std::move(fake));
        QCOMPARE(ThrottleIntervals::assetList(), interval);
    }

    // ---- ids and keys ---------------------------------------------------------------------

    void generatedIdsAreTimeAndRandomSuffix()
    {
        Clock::setNowMs(1741319130123);
        const qint64 id = generateId();
        const QString text = QString::number(id);
        // Thirteen digits of milliseconds and five of suffix: 1741319130123 with suffix 10000
        // gives 174131913012310000, well inside qint64. A suffix from 10000 up always has five
        // digits, so the length stays the same.
        QCOMPARE(text.size(), 18);
        QVERIFY(text.startsWith(u"1741319130123"_s));
        const int suffix = text.mid(13).toInt();
        QVERIFY(suffix >= 10000 && suffix <= 19999);
    }

    // With the clock standing still, random suffixes alone would repeat and come out of order, so
    // each id has to depend on the one before it.
    void generatedIdsNeverRepeatAndKeepRising()
    {
        Clock::setNowMs(1741319130123);
        QSet<qint64> seen;
        qint64 last = 0;
        for (int i = 0; i < 3000; ++i) { // far more than the random suffixes of one millisecond
            const qint64 id = generateId();
            QVERIFY(id > last);
            seen.insert(id);
            last = id;
        }
        QCOMPARE(seen.size(), 3000);

        Clock::setNowMs(1741319130124);
        QVERIFY(generateId() > last);
        Clock::setNowMs(1741319130000); // the clock went back
        // An id built from this earlier time alone would be smaller than the last one, so the
        // order must not rest on the clock.
        QVERIFY(generateId() > last);
    }

    void uploadKeys_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pattern"); // empty: no key
        QTest::newRow("import file") << u"u1"_s << 3 << u"^importfile/u1_[0-9a-f]{32}$"_s;
        QTest::newRow("bill image") << u"u1"_s << 1 << u"^u1_[0-9a-f]{32}$"_s;
        QTest::newRow("cover") << u"u1"_s << 2 << u"^u1_[0-9a-f]{32}$"_s;
        // Without a user the prefix is the local time, 2025-03-07 09:05:30 written as
        // 20250307090530; in UTC it would read 20250307010530, hence the fixed zone below.
        QTest::newRow("logged out: local date and time") << QString() << 1 << u"^20250307090530_[0-9a-f]{32}$"_s;
        QTest::newRow("unknown kind") << u"u1"_s << 4 << QString();
        QTest::newRow("no kind") << u"u1"_s << 0 << QString();
    }
    void uploadKeys()
    {
        QFETCH(QString, user);
        QFETCH(int, kind);
        QFETCH(QString, pattern);
        uid = user;
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(QDateTime::fromString(u"2025-03-07T09:05:30+08:00"_s, Qt::ISODate).toMSecsSinceEpoch());
        const QString key = getUploadFileKey(kind);
        if (pattern.isEmpty()) {
            // A refused kind must give a null string, not merely an empty one.
            QVERIFY(key.isNull());
            return;
        }
        QVERIFY2(QRegularExpression(pattern).match(key).hasMatch(), qPrintable(key));
        // User, kind and time are unchanged between the two calls, so only the 32 hex digits can
        // make the keys differ.
        QVERIFY(getUploadFileKey(kind) != key);
    }

    void digests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << u""_s << u"d41d8cd98f00b204e9800998ecf8427e"_s;
        QTest::newRow("ascii") << u"abc"_s << u"900150983cd24fb0d6963f7d28e17f72"_s;
        QTest::newRow("utf-8 bytes") << u"中文密码"_s << u"3d4acf94adca8562b4990599b15488de"_s;
        QTest::newRow("blanks and signs") << u"Pa ss+/"_s << u"6646a232a840fd24af59fe701fb66b29"_s;
    }
    void digests()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(md5_encode(text), digest);
        // The password digest must equal the plain digest of the same text, for the blank and the
        // signs as well.
        QCOMPARE(encodePwd(text), digest);
    }

    // ---- texts ----------------------------------------------------------------------------

    void validateInput_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("emptyError"); // null: optional field
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected"); // null: accepted
        const QString empty = u"名称不能为空"_s;
        const QString tooLong = u"名称不能超过20个字符"_s;
        QTest::newRow("blanks, required") << u"  "_s << empty << 20 << empty;
        QTest::newRow("blanks, optional") << u"  "_s << QString() << 20 << QString();
        QTest::newRow("null, required") << QString() << empty << 20 << empty;
        QTest::newRow("null, optional") << QString() << QString() << 20 << QString();
        // The outer blanks are not counted: the value has eight characters, six after trimming,
        // which is over 5 but allowed at 6.
        QTest::newRow("six letters, max 5") << u" abcdef "_s << empty << 5 << tooLong;
        QTest::newRow("six letters, max 6") << u" abcdef "_s << empty << 6 << QString();
        QTest::newRow("Chinese counts characters") << u"中文名称"_s << empty << 4 << QString();
    }
    void validateInput()
    {
        QFETCH(QString, value);
        QFETCH(QString, emptyError);
        QFETCH(int, max);
        QFETCH(QString, expected);
        // The leading :: is needed because the slot has the same name and would hide the free
        // function. The message is passed in and returned as it is, so it says 20 even in rows
        // with another limit.
        const QString error = ::validateInput(value, emptyError, u"名称不能超过20个字符"_s, max);
        QCOMPARE(error, expected);
        // QString compares null and empty as equal, so the check above cannot tell "accepted"
        // (null) from an empty error text.
        QCOMPARE(error.isNull(), expected.isNull());
    }

    // A text of any length shown whole keeps its first characters and ends in "…".
    void clipDisplayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString emoji = u"😀"_s; // two code units
        QTest::newRow("short") << u"余额不足"_s << u"余额不足"_s;
        QTest::newRow("exactly the limit") << QString(300, u'x') << QString(300, u'x');
        QTest::newRow("one over") << QString(301, u'x') << QString(300, u'x') + u'…';
        QTest::newRow("five megabytes") << QString(5 * 1024 * 1024, u'字') << QString(300, u'字') + u'…';
        // The limit counts UTF-16 units. The emoji takes units 300 and 301, so the cut would split
        // it; the whole pair is dropped and 299 letters remain before the "…".
        QTest::newRow("a pair across the cut") << QString(299, u'x') + emoji + u"tail"_s << QString(299, u'x') + u'…';
        // Here the emoji takes units 299 and 300 and just fits, so it is kept.
        QTest::newRow("a pair before the cut")
            << QString(298, u'x') + emoji + u"tail"_s << QString(298, u'x') + emoji + u'…';
        QTest::newRow("empty") << u""_s << u""_s;
    }
    void clipDisplayText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::clipDisplayText(text, 300), expected);
    }

    void smallTextHelpers()
    {
        QCOMPARE(getCategoryFirstChar(u"餐饮"_s), u"餐"_s);
        QCOMPARE(getCategoryFirstChar(u"😀 fun"_s), u"😀"_s); // outside the basic plane: two code units
        QCOMPARE(getCategoryFirstChar(QString()), u"-"_s);
        QCOMPARE(getCategoryFirstChar(u""_s), u"-"_s);

        QCOMPARE(getFileName(u"/tmp/export/bills.csv"_s), u"bills.csv"_s);
        QCOMPARE(getFileName(u"bills.csv"_s), u"bills.csv"_s);
        // The name is what follows the last separator, so a path ending in one gives an empty
        // name.
        QCOMPARE(getFileName(u"dir/"_s), u""_s);
        QCOMPARE(getFileName(u"C:\\Users\\ann\\bills.csv"_s), u"bills.csv"_s);
        // A backslash separates on every path, even one with forward slashes, so only the part
        // after it is left.
        QCOMPARE(getFileName(u"/home/ann/odd\\name.csv"_s), u"name.csv"_s);

        QVERIFY(strEquals(u"a"_s, u"a"_s));
        QVERIFY(!strEquals(u"a"_s, u"b"_s));
        QVERIFY(strEquals(u""_s, u""_s));
        // Null equals nothing here, not even another null, unlike QString's own ==, which also
        // takes null and empty as equal.
        QVERIFY(!strEquals(QString(), QString()));
        QVERIFY(!strEquals(QString(), u""_s));
    }
};

QTEST_GUILESS_MAIN(TstSharedFunctions)
#include "tst_shared_functions.moc"
