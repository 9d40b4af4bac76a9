// The entry page's state without widgets: first values and tabs, where the keypad's text goes,
// the fee and coupon hints, the bill time, the account and book choice, the currency chip and
// the transfer form's state.
#include "bill_entry_fixture.h"

#include "core/bill/transfer_state.h"
#include "core/config/user_api_configs.h"
#include "core/db/book_dao.h"
#include "core/kv/kv.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"

#include <QCoroTimer>
#include <QTimer>

using namespace BillEntry;

namespace {

// 2025-03-10 12:00:00 in Shanghai.
const QTimeZone kZone("Asia/Shanghai");

// The text is parsed first and its date and time fields are then rebuilt in kZone, so "09:05"
// means 09:05 in Shanghai whatever zone the machine runs in.
QDateTime at(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QDateTime(t.date(), t.time(), kZone);
}

// Gives a stored-looking spending bill of amount 1 with no book and, by default, no account (-1),
// in category 11 and synced. Tests override just the fields they are about. The time text is read
// in Shanghai and kept as whole seconds.
Bill dayBill(qint64 id, const QString &time, int status = Bill::STATUS_SYNCED, qint64 cateid = 11, qint64 assetid = -1)
{
    Bill b;
    b.id = id;
    b.userid = kUid;
    b.type = 0;
    b.money = 1;
    b.status = status;
    b.time = at(time).toSecsSinceEpoch();
    b.bookId = -1;
    b.cateid = cateid;
    b.assetid = assetid;
    return b;
}

} // namespace

// Drives SubmitBillState the way the page would, through chip taps, keypad keys and page changes,
// and reads the outcome from the form's providers, the keypad text, the toasts and the calls noted
// by the fixture's view. Settings, logins and stored rows that a test depends on are put in place
// before f->open() creates the state.
class TstSubmitBillState : public QObject
{
    Q_OBJECT

    std::unique_ptr<Fixture> f;

private Q_SLOTS:
    // Qt Test calls this before each test and again before each data row, so rows share no login,
    // table or settings through the fixture.
    void init()
    {
        f = std::make_unique<Fixture>();
        Clock::setZone(kZone);
        // The tables for printDate and pickedDay are written against this instant: "today" is
        // 2025-03-10. Moving it breaks their expected texts.
        Clock::setNowMs(at(QStringLiteral("2025-03-10 12:00:00")).toMSecsSinceEpoch());
        f->logIn();
        f->storeAccounts();
    }
    // Destroys the fixture here and not by the assignment in init(), which would build the next
    // one while the old one was still alive.
    void cleanup() { f.reset(); }

    // ---- start and tabs

    void tabs_data()
    {
        QTest::addColumn<bool>("login");
        // The number is the bill type asked for: 0 spending, 1 income, 2 transfer, the same order
        // as the tabs.
        QTest::addColumn<int>("initType");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("type");
        QTest::newRow("logged in") << true << 0 << QStringList{"支出", "收入", "转账"} << 0 << 0;
        QTest::newRow("income") << true << 1 << QStringList{"支出", "收入", "转账"} << 1 << 1;
        QTest::newRow("transfer") << true << 2 << QStringList{"支出", "收入", "转账"} << 2 << 2;
        QTest::newRow("logged out") << false << 0 << QStringList{"支出", "收入"} << 0 << 0;
        // Type 2 has no tab in the logged-out list, so both the index and the type fall back to 0
        // instead of pointing past the last tab.
        QTest::newRow("a transfer without accounts starts as spending")
            << false << 2 << QStringList{"支出", "收入"} << 0 << 0;
    }
    void tabs()
    {
        QFETCH(bool, login);
        QFETCH(int, initType);
        QFETCH(QStringList, titles);
        QFETCH(int, index);
        QFETCH(int, type);
        if (!login)
            f->logOut();
        SubmitBillParams p;
        p.initType = initType;
        SubmitBillState &s = f->open(p);
        QCOMPARE(s.tabTitles(), titles);
        QCOMPARE(s.initialTabIndex(), index);
        QCOMPARE(s.form().billTypeProvider.value(), type);
        QCOMPARE(s.title(), QString());
        // A new bill may be followed by another one; editStart checks that an edited bill may not.
        QVERIFY(s.keypad().againEnabled());
    }

    // An edited bill stores the net amount and one signed number for fee or coupon. The form has
    // to take them apart again: money 12.5 with -2.5 becomes an amount of 15.00 and a coupon of
    // 2.50.
    void editStart()
    {
        Bill b = dayBill(7, QStringLiteral("2025-03-01 08:00:00"));
        b.type = 3;
        b.money = 12.5;
        b.fromid = A;
        b.targetid = C;
        b.remark = QStringLiteral("还款");
        // The sign tells the two apart: a negative number is a coupon, so the fee field is
        // expected to stay at 0.00.
        b.setFeeOrCoupon(-2.5);
        SubmitBillParams p;
        p.editBill = b;
        SubmitBillState &s = f->open(p);
        // Editing leaves a single tab for both transfer kinds, while the form keeps the exact type
        // 3, so that a repayment does not turn into a plain transfer.
        QCOMPARE(s.tabTitles(), QStringList{QStringLiteral("转账/还款")});
        QCOMPARE(s.title(), QStringLiteral("修改账单"));
        QCOMPARE(s.form().billTypeProvider.value(), 3);
        QCOMPARE(s.form().moneyProvider.value(), QStringLiteral("15.00"));
        QCOMPARE(s.form().couponValueProvider.value(), QStringLiteral("2.50"));
        QCOMPARE(s.form().feeValueProvider.value(), QStringLiteral("0.00"));
        // The keypad starts on the total before the coupon, the same text as the amount field, and
        // not on the stored 12.5.
        QCOMPARE(s.keypad().inputText(), QStringLiteral("15.00"));
        QCOMPARE(s.form().remark.value(), QStringLiteral("还款"));
        QCOMPARE(s.form().dateNotifier.value().toSecsSinceEpoch(), *b.time);
        QVERIFY(!s.keypad().againEnabled());
    }

    // ---- keypad routing, fee and coupon

    void keypadRouting()
    {
        // The keypad has one target at a time: the amount, or whichever of coupon and fee is open.
        // The test walks through the targets and checks that keys reach one field and that the
        // others keep their text.
        SubmitBillParams p;
        p.initType = 2;
        SubmitBillState &s = f->open(p);
        tapKeys(s.keypad(), QStringLiteral("100"));
        QCOMPARE(s.form().moneyProvider.value(), QStringLiteral("100"));
        s.onCouponChipTap();
        // With the coupon open the key starts a new text there; if it still went to the amount,
        // that would read 1004.
        tapKeys(s.keypad(), QStringLiteral("4"));
        QCOMPARE(s.form().couponValueProvider.value(), QStringLiteral("4"));
        // Opening the fee closes the coupon; typing the fee zeroes the coupon.
        s.onFeeChipTap();
        QVERIFY(!s.form().couponCheckProvider.value());
        // The keypad now shows the fee's own text, not the 4 typed for the coupon.
        QCOMPARE(s.keypad().inputText(), QStringLiteral("0"));
        tapKeys(s.keypad(), QStringLiteral("2"));
        QCOMPARE(s.form().feeValueProvider.value(), QStringLiteral("2"));
        QCOMPARE(s.form().couponValueProvider.value(), QStringLiteral("0"));
        QCOMPARE(s.form().moneyProvider.value(), QStringLiteral("100"));
        // Income closes the fee input; its text stays and the keypad edits the amount again.
        s._onPageChange(1);
        QVERIFY(!s.form().feeCheckProvider.value());
        QCOMPARE(s.form().feeValueProvider.value(), QStringLiteral("2"));
        QCOMPARE(s.keypad().inputText(), QStringLiteral("100"));
        // Going from coupon to fee shows the line a second time with no hide in between; the one
        // hide comes last, from leaving the transfer page.
        QCOMPARE(f->view.calls, (QStringList{"coupon tips", "show line", "show line", "hide line"}));
        // The coupon tips show once per user.
        s.onCouponChipTap();
        // The second tap only closes the input again. The tips were already given at the start of
        // the test, so the count must stay at 1 after three coupon taps in all.
        s.onCouponChipTap();
        QCOMPARE(f->view.calls.count(QStringLiteral("coupon tips")), 1);
        QVERIFY(KV::getUserBool(SubmitBillState::KEY_COUPON_TIPS));
    }

    void imagePanelClosesTheInputs()
    {
        SubmitBillState &s = f->open();
        s.onCouponChipTap();
        QVERIFY(s.form().couponCheckProvider.value());
        // The image panel and the amount inputs exclude each other: opening the panel has to close
        // the coupon, or the keypad would still be writing to a field the user has left.
        s.setImagePanelOpen(true);
        QVERIFY(!s.form().couponCheckProvider.value());
        QVERIFY(s.form().imageCheckNotifier.value());
        // The flag dialog hands its bits and may switch the flag chip off.
        QVERIFY(s.billFlagOn());
        // The first argument is the new state of the chip and the second the bits to keep. The
        // bits are stored even though the chip goes off.
        s.onBillFlagConfirmed(false, 2);
        QCOMPARE(s.form().billFlagNotifier.value(), 2);
        QVERIFY(!s.billFlagOn());
    }

    // A bill that carries refund data is refused as a reimbursement: the call returns false, the
    // user gets a toast and the type stays at spending.
    void refundedBillIsNoReimbursement()
    {
        Bill b = dayBill(7, QStringLiteral("2025-03-01 08:00:00"));
        b.extra = BillExtra();
        b.extra->refundid = 99;
        b.extra->refundv = 3;
        SubmitBillParams p;
        p.editBill = b;
        SubmitBillState &s = f->open(p);
        QVERIFY(!s.onBaoxiaoSelected(true));
        QCOMPARE(f->env->toasts().texts(), QStringList{QStringLiteral("已退款的账单，不能标记为报销")});
        QCOMPARE(s.form().billTypeProvider.value(), 0);
    }

    // With a fee the paying side gives the total and the other side gets total minus fee. With a
    // coupon the paying side gives total minus coupon and the other side gets the total. A value
    // of 0 shows the formula in words instead of numbers.
    void hints_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("fee");
        QTest::addColumn<QString>("hint");
        QTest::newRow("transfer fee") << 2 << 100.0 << 1.0 << true << "实际转出100.00, 转入99.00";
        // 1000 - 4 = 996 leaves the paying account and the full 1,000.00 arrives, the reverse of
        // the fee row above.
        QTest::newRow("repayment coupon") << 3 << 1000.0 << 4.0 << false << "实际转出996.00, 转入1,000.00";
        // A fee larger than the amount is still calculated, 1 - 2 = -1, whereas a coupon larger
        // than the amount gets a message.
        QTest::newRow("fee above the amount") << 2 << 1.0 << 2.0 << true << "实际转出1.00, 转入-1.00";
        QTest::newRow("no coupon") << 2 << 100.0 << 0.0 << false << "转入金额 = 转出金额 + 优惠金额";
        QTest::newRow("no fee") << 2 << 100.0 << 0.0 << true << "转入金额 = 转出金额 - 手续费";
        QTest::newRow("transfer coupon above") << 2 << 1.0 << 2.0 << false << "优惠金额不能大于总金额";
        QTest::newRow("spending coupon above") << 0 << 3.0 << 5.0 << false << "优惠金额不能大于总金额";
        QTest::newRow("spending coupon") << 0 << 100.0 << 1.0 << false << "实际支出99.00";
        // A coupon of 1 is also above a total of 0, but the formula wins: a missing amount is
        // considered before the comparison.
        QTest::newRow("spending without amount") << 0 << 0.0 << 1.0 << false << "实际支出 = 总金额 - 优惠金额";
        QTest::newRow("income has no line") << 1 << 100.0 << 1.0 << false << "";
    }
    void hints()
    {
        QFETCH(int, type);
        QFETCH(double, total);
        QFETCH(double, value);
        QFETCH(bool, fee);
        QFETCH(QString, hint);
        // Digit grouping is a user setting and the repayment row expects 1,000.00, so the switch
        // is turned on and the cached settings are dropped before the hint is built.
        UserApiConfigs::updateUserSwitch(QStringLiteral("thousands"), 1);
        UserApiConfigs::resetUserCaches();
        QCOMPARE(SubmitBillState::getFeeOrCouponHint(type, total, value, fee), hint);
    }

    // ---- bill time

    void printDate_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << "2025-03-10 09:05:00" << false << "今天";
        QTest::newRow("today with time") << "2025-03-10 09:05:00" << true << "今天 09:05";
        QTest::newRow("yesterday") << "2025-03-09 23:00:00" << false << "昨天";
        QTest::newRow("two days ago") << "2025-03-08 10:00:00" << false << "前天";
        // Only three day names exist, so the third day back is already printed as month and day.
        QTest::newRow("three days ago") << "2025-03-07 10:00:00" << false << "03-07";
        QTest::newRow("exactly midnight falls through") << "2025-03-10 00:00:00" << false << "03-10";
        // The year appears once it differs from the current one; 2024-12-30 is just 70 days back.
        QTest::newRow("an earlier year") << "2024-12-30 10:00:00" << false << "2024-12-30";
    }
    void printDate()
    {
        QFETCH(QString, time);
        QFETCH(bool, withTime);
        QFETCH(QString, text);
        // The present moment is passed in, so the function needs no page and its result depends on
        // its arguments alone.
        QCOMPARE(SubmitBillState::printDate(at(time), withTime, Clock::now()), text);
    }

    // When times of day are switched off, a picked day gets a time just behind its last synced
    // bill, which keeps new bills of that day in the order they were entered. Without such a bill
    // the picked time stays.
    void pickedDay_data()
    {
        QTest::addColumn<QList<Bill>>("stored");
        QTest::addColumn<bool>("timeOn");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("result");
        // The pending bill at 22:00 is the latest of the three. Were it counted, the first row
        // would give 22:00:02 instead of 20:15:07 + 2 s = 20:15:09.
        const QList<Bill> yesterday{dayBill(1, "2025-03-09 20:15:07"), dayBill(2, "2025-03-09 08:00:00"),
                                    dayBill(3, "2025-03-09 22:00:00", Bill::STATUS_PENDING)};
        QTest::newRow("two seconds after the day's latest synced bill") << yesterday << false << "2025-03-09 12:00:00"
                                                                        << "2025-03-09 20:15:09";
        QTest::newRow("pending bills do not count")
            << QList<Bill>{dayBill(3, "2025-03-08 22:00:00", Bill::STATUS_PENDING)} << false << "2025-03-08 12:00:00"
            << "2025-03-08 12:00:00";
        // 23:59:59 plus two seconds is 00:00:01 of the 6th. The result is not held back to the
        // picked day.
        QTest::newRow("the seconds carry past midnight")
            << QList<Bill>{dayBill(4, "2025-03-05 23:59:59")} << false << "2025-03-05 12:00:00"
            << "2025-03-06 00:00:01";
        QTest::newRow("today is taken as picked") << yesterday << false << "2025-03-10 07:00:00"
                                                  << "2025-03-10 07:00:00";
        // Same stored bills and same day as the first row; the switch alone makes the difference.
        QTest::newRow("with times of day the pick is taken") << yesterday << true << "2025-03-09 06:30:00"
                                                             << "2025-03-09 06:30:00";
    }
    void pickedDay()
    {
        QFETCH(QList<Bill>, stored);
        QFETCH(bool, timeOn);
        QFETCH(QString, picked);
        QFETCH(QString, result);
        for (const Bill &b : stored)
            QVERIFY(BillDao().insert(b));
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), timeOn ? 1 : 0);
        SubmitBillState &s = f->open();
        // Picking a date is a coroutine because of the lookup; waitFor runs the event loop until
        // it has finished, so the date can be compared right after.
        QCoro::waitFor(s.onDatePicked(at(picked)));
        QCOMPARE(s.form().dateNotifier.value(), at(result));
    }

    // Two date picks can overlap, and the later pick must win even if its lookup answers first.
    // The stub lookup makes that order certain.
    void lateLookupIsDropped()
    {
        SubmitBillState &s = f->open();
        const QDateTime before = s.form().dateNotifier.value();
        // The first lookup answers after 50 ms, the second at once.
        s.setDayLookup([](QString, qint64 dayStart) -> QCoro::Task<std::optional<Bill>> {
            // Only 1 March is slow. The lambda captures nothing, so the suspended coroutine does
            // not depend on the lambda object.
            if (dayStart == at(QStringLiteral("2025-03-01 00:00:00")).toSecsSinceEpoch()) {
                QTimer timer;
                timer.start(50);
                co_await timer;
            }
            Bill b;
            // The pretended last bill lies one hour into the day, so an accepted lookup shows up
            // as 01:00:02 of its day.
            b.time = dayStart + 3600;
            co_return b;
        });
        // The task runs at once up to the timer and is left hanging there while the next pick
        // starts and finishes.
        auto slow = s.onDatePicked(at(QStringLiteral("2025-03-01 12:00:00")));
        QCoro::waitFor(s.onDatePicked(at(QStringLiteral("2025-03-02 12:00:00"))));
        QCOMPARE(s.form().dateNotifier.value(), at(QStringLiteral("2025-03-02 01:00:02")));
        // Lets the older lookup end. Had its answer been applied, the date would now be 2025-03-01
        // 01:00:02.
        QCoro::waitFor(slow);
        QCOMPARE(s.form().dateNotifier.value(), at(QStringLiteral("2025-03-02 01:00:02")));

        // A lookup ending after the page closed changes nothing either.
        auto late = s.onDatePicked(at(QStringLiteral("2025-03-01 12:00:00")));
        // Closing comes while the lookup is still waiting on its timer, so the coroutine resumes
        // on a closed state and must leave the form alone.
        s.close();
        QCoro::waitFor(late);
        QCOMPARE(s.form().dateNotifier.value(), at(QStringLiteral("2025-03-02 01:00:02")));
        // Shows that the date did move during the test; otherwise a state that ignored both picks
        // could look right.
        QVERIFY(before != s.form().dateNotifier.value());
    }

    // The end of a day has to come from the calendar, not from adding 24 hours. In this test the
    // bill lies 24.5 hours, or 88,200 s, after midnight, and the next midnight comes after 90,000
    // s.
    void lastBillOfAClockChangeDay()
    {
        // 2025-10-26 in Berlin has 25 hours: a bill at 23:30 is more than 86,400 s after midnight.
        const QTimeZone berlin("Europe/Berlin");
        Clock::setZone(berlin);
        Bill b = dayBill(5, QStringLiteral("2025-10-26 00:00:00"));
        // dayBill reads its text in Shanghai, so the time is replaced by one built in Berlin.
        b.time = QDateTime(QDate(2025, 10, 26), QTime(23, 30), berlin).toSecsSinceEpoch();
        QVERIFY(BillDao().insert(b));
        const qint64 dayStart = Clock::toSeconds(QDate(2025, 10, 26));
        QCOMPARE(BillDao().findLastBillOfDay(kUid, dayStart)->id, std::optional<qint64>(5));
        // The same bill must not be counted for the next day either.
        QVERIFY(!BillDao().findLastBillOfDay(kUid, Clock::toSeconds(QDate(2025, 10, 27))));
    }

    // ---- account and book

    void initialAccount()
    {
        SubmitBillParams p;
        p.initAssetId = B;
        SubmitBillState &s = f->open(p);
        QCOMPARE(s.form().outAssetProvider.value()->assetId, std::optional<qint64>(B));
        // An account handed in by the caller counts as the user's own choice, which is what stops
        // the categories from replacing it.
        QVERIFY(s.assetChosenByHand());
        // A page opened from an account keeps it whatever category is chosen.
        QVERIFY(BillDao().insert(dayBill(1, QStringLiteral("2025-03-09 10:00:00"), 1, 11, A)));
        s._loadAssetByChooseCategory(category(11, 0));
        QCOMPARE(s.form().outAssetProvider.value()->assetId, std::optional<qint64>(B));
    }

    // Choosing a category suggests the account of its latest synced bill. The stored bills give
    // each category one case: 11 a newer pending bill, 12 a bill without an account, 13 a hidden
    // account.
    void accountSuggestedByCategory()
    {
        Asset hidden = account(8, 0);
        hidden.status = 2;
        QVERIFY(AssetDao().insert(hidden));
        for (const Bill &b :
             {dayBill(1, "2025-03-09 10:00:00", 1, 11, A), dayBill(2, "2025-03-09 11:00:00", 2, 11, B),
              dayBill(3, "2025-03-09 10:00:00", 1, 12, -1), dayBill(4, "2025-03-09 10:00:00", 1, 13, 8)})
            QVERIFY(BillDao().insert(b));
        SubmitBillState &s = f->open();
        s._loadAssetByChooseCategory(category(11, 0));
        QCOMPARE(s.form().outAssetProvider.value()->assetId, std::optional<qint64>(A)); // B's bill is pending
        s._loadAssetByChooseCategory(category(12, 0));
        // The latest bill of category 12 has no account, and that clears the earlier suggestion
        // instead of leaving A in place.
        QVERIFY(!s.form().outAssetProvider.value());
        // Brings A back first, so that the empty account after category 13 is the work of that
        // category and not left over from category 12.
        s._loadAssetByChooseCategory(category(11, 0));
        s._loadAssetByChooseCategory(category(13, 0));
        QVERIFY(!s.form().outAssetProvider.value()); // hidden accounts are never suggested
        // Once the user picked an account, categories leave it.
        s.onAssetChosen(AssetDao().findById(B));
        s._loadAssetByChooseCategory(category(11, 0));
        QCOMPARE(s.form().outAssetProvider.value()->assetId, std::optional<qint64>(B));
    }

    void accountChecks()
    {
        QVERIFY(AssetDao().insert(account(9, 10, 1, QStringLiteral("u2"))));
        SubmitBillState &s = f->open();
        s.form().inAssetProvider.set(AssetDao().findById(B));
        // Account 9 belongs to another user. It is refused with a toast and the field stays empty.
        QVERIFY(!s._onSetAsset(AssetDao().findById(9)));
        QCOMPARE(f->env->toasts().texts(), QStringList{QStringLiteral("资产错误!!!")});
        QVERIFY(!s.form().outAssetProvider.value());
        // The receiving account is cleared when it becomes the account.
        QVERIFY(s._onSetAsset(AssetDao().findById(B)));
        QVERIFY(!s.form().inAssetProvider.value());
        s._showChooseAssetSheet();
        s._onPageChange(1);
        s._showChooseAssetSheet();
        // The chooser's title follows the type: the account to charge for spending, the account to
        // credit for income.
        QCOMPARE(f->view.calls, (QStringList{"chooser 选择扣款账户 2", "chooser 选择入账账户 2"}));
    }

    void reimbursedBillKeepsItsAccount()
    {
        Bill b = dayBill(7, QStringLiteral("2025-03-01 08:00:00"), 1, 11, A);
        b.type = 5;
        b.extra = BillExtra();
        // Once a reimbursement bill has been paid back, its account is fixed. The tap gives a
        // toast and the chooser is never asked for.
        b.extra->baoxiaoed = 1;
        SubmitBillParams p;
        p.editBill = b;
        SubmitBillState &s = f->open(p);
        s._showChooseAssetSheet();
        QCOMPARE(f->env->toasts().texts(), QStringList{QStringLiteral("已经报销账单，暂不支持修改资产")});
        QVERIFY(f->view.calls.isEmpty());
    }

    // The page keeps the edited bill's book as long as it is stored, even when it is the single
    // visible one, and falls back to -1 when it is gone.
    void editedBillKeepsItsBook_data()
    {
        QTest::addColumn<int>("visibleBooks");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("selected");
        QTest::newRow("two visible books") << 2 << true << qint64(70);
        QTest::newRow("one visible book") << 1 << true << qint64(70);
        QTest::newRow("a book no longer stored") << 1 << false << qint64(-1);
    }
    void editedBillKeepsItsBook()
    {
        QFETCH(int, visibleBooks);
        QFETCH(bool, stored);
        QFETCH(qint64, selected);
        for (int i = 0; i < visibleBooks; ++i) {
            Book book;
            book.bookid = 70 + i;
            book.userid = kUid;
            book.name = QStringLiteral("账本%1").arg(i);
            book.visible = i == 0 && !stored ? 0 : 1;
            // Book 70 is the bill's own and is left out in the last row, where the table then
            // stays empty. The two-book row adds 71 as an alternative the page must not choose.
            if (i > 0 || stored)
                QVERIFY(BookDao().insert(book));
        }
        Bill b = dayBill(7, QStringLiteral("2025-03-01 08:00:00"));
        b.bookId = 70;
        SubmitBillParams p;
        p.editBill = b;
        SubmitBillState &s = f->open(p);
        QCOMPARE(s.selectedBookId(), selected);
    }

    // ---- currency chip

    void currencyChip()
    {
        SubmitBillParams p;
        p.initType = 2;
        SubmitBillState &s = f->open(p);
        // A transfer takes its currencies from its two accounts, so the chip asks for the paying
        // one, then the receiving one, and finally finds that no conversion is needed.
        s.onCurrencyChipTap();
        s.form().outAssetProvider.set(AssetDao().findById(A));
        s.onCurrencyChipTap();
        s.form().inAssetProvider.set(AssetDao().findById(B));
        s.onCurrencyChipTap();
        QCOMPARE(f->env->toasts().texts(), (QStringList{"请选择转出账户", "请选择转入账户", "无需转换汇率"}));
        QVERIFY(f->view.calls.isEmpty());
        // Spending opens the currency list; a chosen currency starts the dialog with the coupon.
        s._onPageChange(0);
        tapKeys(s.keypad(), QStringLiteral("100"));
        s.onCouponChipTap();
        tapKeys(s.keypad(), QStringLiteral("5"));
        // The second tap closes the coupon, and its 5 stays in the form for the dialog to pick up.
        s.onCouponChipTap();
        // Drops the tips and line calls of the steps above, so that the exact comparison below
        // sees the currency steps alone.
        f->view.calls.clear();
        s.onCurrencyChipTap();
        s.onChooseCurrency(QStringLiteral("USD"));
        QCOMPARE(f->view.calls, (QStringList{"currency list", "dialog 0"}));
        QCOMPARE(f->view.dialogValues->srcSymbol, std::optional<QString>(QStringLiteral("USD")));
        QCOMPARE(f->view.dialogValues->srcValue, std::optional<double>(100));
        // The dialog uses the signed form: the coupon of 5 travels as -5, next to the full amount
        // of 100.
        QCOMPARE(f->view.dialogValues->srcFeeOrCoupon, -5.0);
        // The confirmed values come back with the coupon's amount; the fee stays.
        CurrencyValues confirmed = *f->view.dialogValues;
        confirmed.srcValue = 99.5;
        confirmed.srcFeeOrCoupon = -4;
        // A fee of 7 is planted to show that a confirmed negative value writes the coupon alone:
        // -4 becomes "4" and the 7 survives.
        s.form().feeValueProvider.set(QStringLiteral("7"));
        s._onSetCurrency(confirmed);
        QCOMPARE(s.form().moneyProvider.value(), QStringLiteral("99.50"));
        QCOMPARE(s.form().couponValueProvider.value(), QStringLiteral("4"));
        QCOMPARE(s.form().feeValueProvider.value(), QStringLiteral("7"));
        // The keypad must take over the new amount as well, or the next key would edit the old
        // 100.
        QCOMPARE(s.keypad().inputText(), QStringLiteral("99.50"));
        // With values the chip reopens the dialog on them.
        f->view.calls.clear();
        s.onCurrencyChipTap();
        QCOMPARE(f->view.calls, QStringList{QStringLiteral("dialog 0")});
    }

    // ---- transfer form

    void transferForm()
    {
        SubmitBillState &s = f->open();
        QList<bool> told;
        int tips = 0;
        // The transfer state works on the page's own form, so both see the same accounts. It
        // starts with no preselected account and no edited bill, and reports the repayment mark
        // and the tips through the two callbacks.
        TransferState t(s.form(), {-1, std::nullopt, [&](bool mark) { told << mark; }, [&] { ++tips; }});
        // The flag names the side: true sets the paying account, false the receiving one.
        QVERIFY(t._onSetAsset(AssetDao().findById(A), true));
        QVERIFY(t._onSetAsset(AssetDao().findById(C), false));
        QVERIFY(t.canHuanKuan() && t.isHuanKuan());
        QCOMPARE(tips, 1);
        // The user may switch the mark off although the two accounts still allow a repayment.
        t._toggleIsHunaKuan();
        QVERIFY(!t.isHuanKuan());
        // The same account on both sides is refused; the side keeps its account.
        QVERIFY(!t._onSetAsset(AssetDao().findById(C), true));
        QCOMPARE(f->env->toasts().texts(), QStringList{QStringLiteral("转入和转出资产不能相同")});
        QCOMPARE(s.form().outAssetProvider.value()->assetId, std::optional<qint64>(A));
        // Swapping moves the card to the paying side: no repayment.
        t._switchAsset();
        QCOMPARE(s.form().outAssetProvider.value()->assetId, std::optional<qint64>(C));
        QCOMPARE(s.form().inAssetProvider.value()->assetId, std::optional<qint64>(A));
        QVERIFY(!t.canHuanKuan());
        t._switchAsset();
        // Swapping back judges the accounts afresh, so the mark returns even though it was
        // switched off by hand before.
        QVERIFY(t.isHuanKuan());
        QCOMPARE(tips, 1); // once per device
        // The callback also hears a mark that has not changed: four falses in a row lie between
        // the two trues.
        QCOMPARE(told, (QList<bool>{false, true, false, false, false, false, true}));
    }

    void transferPreselection_data()
    {
        QTest::addColumn<int>("editType"); // -1 a new transfer
        QTest::addColumn<qint64>("initIn");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("mark");
        QTest::newRow("a new transfer into a card") << -1 << C << qint64(-1) << C << true;
        QTest::newRow("a new transfer into funds") << -1 << B << qint64(-1) << B << false;
        QTest::newRow("a missing account") << -1 << qint64(99) << qint64(-1) << qint64(-1) << false;
        // Compare with the next row: for an edited bill the saved type decides the mark, not the
        // receiving account. Type 3 into A is marked, while type 2 into C is not, though a new
        // transfer into C is.
        QTest::newRow("an edited repayment") << 3 << qint64(-1) << B << A << true;
        QTest::newRow("an edited transfer into a card") << 2 << qint64(-1) << A << C << false;
    }
    void transferPreselection()
    {
        QFETCH(int, editType);
        QFETCH(qint64, initIn);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, mark);
        std::optional<Bill> edited;
        if (editType >= 0) {
            edited = dayBill(7, QStringLiteral("2025-03-01 08:00:00"));
            edited->type = editType;
            edited->fromid = from;
            edited->targetid = to;
        }
        // The page is opened as a new one just for its form; the edited bill goes to the transfer
        // state alone.
        SubmitBillState &s = f->open();
        std::optional<bool> told;
        TransferState t(s.form(), {initIn, edited, [&](bool m) { told = m; }, {}});
        t._loadInitAsset();
        // Turns a missing account into -1, the value the table uses for an empty side.
        auto idOf = [](const std::optional<Asset> &a) { return a ? a->assetId.value_or(-1) : qint64(-1); };
        QCOMPARE(idOf(s.form().outAssetProvider.value()), from);
        QCOMPARE(idOf(s.form().inAssetProvider.value()), to);
        QCOMPARE(t.isHuanKuan(), mark);
        // A callback that was never called counts as "not marked", hence the optional.
        QCOMPARE(told.value_or(false), mark);
        // Only a new transfer offers the tips.
        QCOMPARE(KV::getSysBool(TransferState::KEY_HUANKUAN_TIPS), mark && editType < 0);
    }
};

// Runs the tests under a QCoreApplication: there are no widgets, but timers and waitFor need an
// event loop.
QTEST_GUILESS_MAIN(TstSubmitBillState)
#include "tst_submit_bill_state.moc"
