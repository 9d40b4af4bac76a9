// Saving a bill of the entry page against SQLite: every type, new and edited, with the stored
// row, each balance and the exact events; "再记"; one save at a time; a failing account write;
// the refused checks with their messages.
#include "bill_entry_fixture.h"

#include "core/bill/bill_saver.h"
#include "core/db/db_provider.h"
#include "core/sync/data_syncer.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"

#include <QSqlQuery>

using namespace BillEntry;

namespace {

// Describes one bill as a user would enter it, and enter() replays it on the page. Accounts at -1
// are left unchosen because enter() tests for ids above 0. Amounts are kept as key strings, so the
// keypad's own parsing and arithmetic run as part of the test.
struct Entry
{
    int tab = 0;     // 0 spending, 1 income, 2 transfer; 5 spending with the reimbursement chip
    QString amount;  // keys of the amount
    QString fee;     // keys typed with the fee input open
    QString coupon;  // keys typed with the coupon input open
    qint64 out = -1; // account, or paying account
    qint64 in = -1;  // receiving account
    // Turns a transfer into a repayment: with tab 2 the saved bill gets type 3 instead of 2.
    // enter() passes the value on for spending and income too, where it stays false.
    bool huanKuan = false;
};

} // namespace

// Lets an Entry travel through the QVariant-based columns of addColumn and QFETCH. The macro
// specializes a Qt template and has to stand at global scope, which is why it follows the closing
// of the unnamed namespace.
Q_DECLARE_METATYPE(Entry)

class TstSubmitBillSave : public QObject
{
    Q_OBJECT

    std::unique_ptr<Fixture> f;
    // The ids 11 and 21 are repeated as plain numbers in storedBill() and in the cateid check of
    // newBills(), so they have to change together.
    const Category food = category(11, 0);
    const Category salary = category(21, 1);

    // Chooses a category for both spending and income before the values are entered, so that a
    // save is not refused for a missing category whichever tab the entry uses. The -1 is the
    // default book; a page on another book would not accept these choices, as
    // categoryIsReadUnderTheSelectedBook() shows.
    SubmitBillState &openWith(const Entry &e, SubmitBillParams params = {})
    {
        SubmitBillState &s = f->open(std::move(params));
        s.form().chooseCategoryProvider(0).select(food, -1);
        s.form().chooseCategoryProvider(1).select(salary, -1);
        enter(s, e);
        return s;
    }

    // Replays an entry in a fixed order: tab, accounts, repayment mark, amount, then fee and
    // coupon. Nothing is saved here; the caller presses the save key or calls _onSave(). A failed
    // QVERIFY inside returns from this helper alone, so the caller still runs on, with the test
    // already marked as failed.
    static void enter(SubmitBillState &s, const Entry &e)
    {
        // Type 5 is no tab of its own but is reached through the chip. A page that edits a bill
        // keeps its tab, hence the isEdit() test for the other values.
        if (e.tab == 5)
            s.onBaoxiaoSelected(true);
        else if (!s.isEdit())
            s._onPageChange(e.tab);
        if (e.out > 0)
            QVERIFY(s._onSetAsset(AssetDao().findById(e.out)));
        if (e.in > 0)
            s.form().inAssetProvider.set(AssetDao().findById(e.in));
        s.onHuanKuanChanged(e.huanKuan);
        // The long press on delete empties the amount first, so the new keys replace a value
        // instead of being appended to it. An empty string leaves the amount as the page has it.
        if (!e.amount.isEmpty()) {
            s.keypad().onCellLongPress(CalculatePanelState::KEY_DELETE);
            tapKeys(s.keypad(), e.amount);
        }
        // The first tap opens the fee input, so the keys that follow go there and not to the
        // amount; the second tap closes it again. The amount therefore has to be typed before this
        // point. The coupon below works the same way.
        if (!e.fee.isEmpty()) {
            s.onFeeChipTap();
            tapKeys(s.keypad(), e.fee);
            s.onFeeChipTap();
        }
        if (!e.coupon.isEmpty()) {
            s.onCouponChipTap();
            tapKeys(s.keypad(), e.coupon);
            s.onCouponChipTap();
        }
    }

    // Gives nullopt both for an empty table and for several bills, so a check that it holds a
    // value also proves that exactly one row exists.
    static std::optional<Bill> onlyBill()
    {
        const QList<Bill> all = BillDao().listAll();
        return all.size() == 1 ? std::optional<Bill>(all.first()) : std::nullopt;
    }

    // A stored bill as a new one of the page would have left it, already applied to the balances.
    static Bill storedBill(qint64 id, int type, double money, qint64 asset, qint64 from = -1, qint64 to = -1,
                           double fee = 0)
    {
        Bill b;
        b.id = id;
        b.userid = kUid;
        b.type = type;
        b.money = money;
        // Starts as synced so that editedBills() can see the save turn the row back to pending.
        b.status = Bill::STATUS_SYNCED;
        // Lies 100000 seconds before the clock set in init(), so a kept createtime and a renewed
        // updatetime cannot be mistaken for each other.
        b.time = 1735700000;
        b.createtime = b.updatetime = b.time;
        b.assetid = asset;
        b.fromid = from;
        b.targetid = to;
        b.bookId = -1;
        b.cateid = type == 1 ? 21 : 11;
        b.setFeeOrCoupon(fee);
        return b;
    }

private Q_SLOTS:
    // Runs before each data row as well, so every case starts from A 1000, B 500 and C -300 and
    // the expected balances can be worked out from these alone.
    void init()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->storeAccounts();
        // The clock is fixed, which makes the stored times exact values: 1735800000 seconds. The
        // cast comes before the multiplication because the product in milliseconds does not fit a
        // 32-bit int.
        Clock::setNowMs(qint64(1735800000) * 1000);
    }
    void cleanup()
    {
        // A save starts an upload of the pending bills; let it end before the next case.
        QTRY_VERIFY_WITH_TIMEOUT(!DataSyncer::instance().isRunning(), 10000);
        f.reset();
    }

    // The typed amount is the total before any fee or coupon. Stored money is the total minus the
    // fee or the coupon, and transfee keeps the difference with its sign. The events column lists
    // the written accounts first, then refresh, then bill.add.
    void newBills_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("transfee");
        QTest::addColumn<QString>("descinfo");
        QTest::addColumn<QString>("expectedBalances");
        QTest::addColumn<QString>("events");

        // 100 - 5 gives money 95 and transfee -5; the account pays the reduced sum, 1000 - 95 =
        // 905.
        QTest::newRow("spending 100 with a coupon of 5") << Entry{0, "100", "", "5", A} << 0 << 95.0 << -5.0 << "账户1"
                                                         << "A905 B500 C-300"
                                                         << "asset 1;refresh;bill.add";
        // With no account there is no balance to write, so the asset event is missing while
        // refresh and bill.add still come.
        QTest::newRow("spending without account") << Entry{0, "12.5", "", "", -1} << 0 << 12.5 << 0.0 << ""
                                                  << "A1000 B500 C-300"
                                                  << "refresh;bill.add";
        QTest::newRow("income") << Entry{1, "50", "", "", A} << 1 << 50.0 << 0.0 << "账户1"
                                << "A1050 B500 C-300"
                                << "asset 1;refresh;bill.add";
        QTest::newRow("reimbursement-kind spending") << Entry{5, "30", "", "", B} << 5 << 30.0 << 0.0 << "账户2"
                                                     << "A1000 B470 C-300"
                                                     << "asset 2;refresh;bill.add";
        // The limit case that is still accepted: money becomes 0 and the balance stays, yet the
        // account is written and its event raised. A coupon of 5.01 on the same total is refused
        // in refusedChecks().
        QTest::newRow("a coupon equal to the total") << Entry{0, "5", "", "5", A} << 0 << 0.0 << -5.0 << "账户1"
                                                     << "A1000 B500 C-300"
                                                     << "asset 1;refresh;bill.add";
        // In doubles 0.1 + 0.2 is 0.30000000000000004. The money check compares optionals with
        // plain ==, without the tolerance QCOMPARE has for bare doubles, so the sum passes only if
        // it was rounded before storing.
        QTest::newRow("an unrounded sum is stored at 2 decimals")
            << Entry{0, "0.1+0.2", "", "", A} << 0 << 0.3 << 0.0 << "账户1"
            << "A999.7 B500 C-300"
            << "asset 1;refresh;bill.add";
        // The fee is taken out of the typed total: A pays 100 and ends at 900, B receives 98 and
        // ends at 598.
        QTest::newRow("transfer 100 with a fee of 2")
            << Entry{2, "100", "2", "", A, B} << 2 << 98.0 << 2.0 << "账户1->账户2"
            << "A900 B598 C-300"
            << "asset 1;asset 2;refresh;bill.add";
        // A coupon helps the paying side alone: A pays 95 and ends at 905, while B still receives
        // the full 100 and ends at 600, although the stored money is 95.
        QTest::newRow("transfer 100 with a coupon of 5")
            << Entry{2, "100", "", "5", A, B} << 2 << 95.0 << -5.0 << "账户1->账户2"
            << "A905 B600 C-300"
            << "asset 1;asset 2;refresh;bill.add";
        // The whole total goes into the fee, so B receives 0 and stays at 500. It is still
        // written, as its event shows.
        QTest::newRow("a fee equal to the total")
            << Entry{2, "100", "100", "", A, B} << 2 << 0.0 << 100.0 << "账户1->账户2"
            << "A900 B500 C-300"
            << "asset 1;asset 2;refresh;bill.add";
        // The debt is a negative balance, so receiving 200 moves C from -300 to -100. The tab is 2
        // but the stored type is 3.
        QTest::newRow("repayment of a credit card")
            << Entry{2, "200", "", "", A, C, true} << 3 << 200.0 << 0.0 << "账户1->账户3"
            << "A800 B500 C-100"
            << "asset 1;asset 3;refresh;bill.add";
    }
    void newBills()
    {
        QFETCH(Entry, entry);
        QFETCH(int, type);
        QFETCH(double, money);
        QFETCH(double, transfee);
        QFETCH(QString, descinfo);
        QFETCH(QString, expectedBalances);
        QFETCH(QString, events);
        // HostChannel takes ownership below and the reference is kept just to read the recorded
        // calls. They have to be read before the instance is replaced at the end of the test.
        auto &host = *new FakeHostChannel;
        HostChannel::setInstance(std::unique_ptr<HostChannel>(&host));

        SubmitBillState &s = openWith(entry);
        // Only iOS hosts have the gadget.
        auto device = std::make_unique<FakeDeviceInfo>();
        device->osKind = OsKind::IOS;
        DeviceInfo::setInstance(std::move(device));
        // S saves and closes the page, while A, used in againTwiceOnOneAccount(), saves and leaves
        // it open. The iOS device is in place for this key alone and is taken away right after it.
        tapKeys(s.keypad(), QStringLiteral("S"));
        DeviceInfo::setInstance(nullptr);

        const auto bill = onlyBill();
        QVERIFY(bill);
        QCOMPARE(bill->type, std::optional<int>(type));
        QCOMPARE(bill->money, std::optional<double>(money));
        QCOMPARE(bill->extra->transfee, std::optional<double>(transfee));
        QCOMPARE(bill->extra->flag, 0);
        QCOMPARE(bill->status, std::optional<int>(Bill::STATUS_PENDING));
        QCOMPARE(bill->userid, std::optional<QString>(kUid));
        QCOMPARE(bill->descinfo.value_or(QString()), descinfo);
        QCOMPARE(bill->createtime, std::optional<qint64>(1735800000));
        QCOMPARE(bill->time, std::optional<qint64>(1735800000));
        QVERIFY(!bill->hasImages());
        QVERIFY(!bill->remark);
        // Transfers and repayments name their accounts in fromid and targetid and leave assetid at
        // -1. Other bills use assetid, which is also -1 when no account was chosen.
        if (Bill::isAllTransfer(type)) {
            QCOMPARE(bill->fromid, std::optional<qint64>(entry.out));
            QCOMPARE(bill->targetid, std::optional<qint64>(entry.in));
            QCOMPARE(bill->assetid, std::optional<qint64>(-1));
        } else {
            QCOMPARE(bill->cateid, std::optional<qint64>(type == 1 ? 21 : 11));
            QCOMPARE(bill->assetid, std::optional<qint64>(entry.out));
        }
        QCOMPARE(balances(), expectedBalances);
        QCOMPARE(f->events.join(u';'), events);
        QCOMPARE(f->view.closed, 1);
        QCOMPARE(host.calls(), QStringList{QStringLiteral("refreshWidgetKit")});
        HostChannel::setInstance(nullptr);
        // The upload of the pending bill was started.
        QTRY_COMPARE(f->server->count(QStringLiteral("bill/syncall")), 1);
    }

    // Two repayments on one card, the second dated 800000 seconds before the first. The later
    // payment time must survive, but the money still counts: -300 + 200 + 50 = -50.
    void repaymentMovesTheLastPaymentTimeForwardOnly()
    {
        SubmitBillState &s = openWith(Entry{2, "200", "", "", A, C, true});
        tapKeys(s.keypad(), QStringLiteral("S"));
        QCOMPARE(AssetDao().findById(C)->lastPayTime, std::optional<qint64>(1735800000));

        // An earlier repayment leaves the later payment time.
        SubmitBillParams params;
        params.billTime = Clock::fromSeconds(1735000000);
        SubmitBillState &t = openWith(Entry{2, "50", "", "", A, C, true}, params);
        tapKeys(t.keypad(), QStringLiteral("S"));
        QCOMPARE(AssetDao().findById(C)->lastPayTime, std::optional<qint64>(1735800000));
        QCOMPARE(balance(C), -50.0);
    }

    // An edit first takes back the effect of the stored bill and then applies the new one, so each
    // expected balance is the starting value with both steps done. Where no account is written,
    // the refresh event is missing too and bill.edit stands alone.
    void editedBills_data()
    {
        QTest::addColumn<Bill>("stored");
        QTest::addColumn<QString>("amount"); // keys of a new amount; empty keeps it
        QTest::addColumn<qint64>("out");     // a new account, or paying account; -1 keeps it
        QTest::addColumn<qint64>("in");      // a new receiving account
        QTest::addColumn<bool>("toBaoxiao");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("money");
        QTest::addColumn<QString>("expectedBalances");
        QTest::addColumn<QString>("events");

        // The balances A 1000, B 500, C -300 already hold the stored bill's effect.
        QTest::newRow("spending unchanged: no account written")
            << storedBill(7, 0, 100, A) << "" << qint64(-1) << qint64(-1) << false << 0 << 100.0 << "A1000 B500 C-300"
            << "bill.edit";
        // A gets its 100 back and ends at 1100; B pays the new 80 and ends at 420.
        QTest::newRow("spending moved from A to B")
            << storedBill(7, 0, 100, A) << "80" << B << qint64(-1) << false << 0 << 80.0 << "A1100 B420 C-300"
            << "asset 1;asset 2;refresh;bill.edit";
        // Both steps fall on one account: 1000 + 100 - 80 = 1020. They are merged into one write,
        // hence a single asset event.
        QTest::newRow("spending on the same account chosen again with a new amount: written once")
            << storedBill(7, 0, 100, A) << "80" << A << qint64(-1) << false << 0 << 80.0 << "A1020 B500 C-300"
            << "asset 1;refresh;bill.edit";
        QTest::newRow("income with a new amount") << storedBill(7, 1, 100, A) << "150" << qint64(-1) << qint64(-1)
                                                  << false << 1 << 150.0 << "A1050 B500 C-300"
                                                  << "asset 1;refresh;bill.edit";
        // Types 0 and 5 take the same sum from the account, so changing the type alone leaves the
        // balance as it is and writes no account.
        QTest::newRow("spending becomes reimbursement-kind")
            << storedBill(7, 0, 100, A) << "" << qint64(-1) << qint64(-1) << true << 5 << 100.0 << "A1000 B500 C-300"
            << "bill.edit";
        // Undoing the stored bill gives A 1000 + 100 = 1100 and B 500 - 98 = 402. The reversed
        // transfer then takes 100 from B, leaving 302, and adds 98 to A, giving 1198.
        QTest::newRow("transfer A to B with a fee turned into B to A")
            << storedBill(7, 2, 98, -1, A, B, 2) << "" << B << A << false << 2 << 98.0 << "A1198 B302 C-300"
            << "asset 1;asset 2;refresh;bill.edit";
        QTest::newRow("transfer with a new amount") << storedBill(7, 2, 100, -1, A, B) << "150" << qint64(-1)
                                                    << qint64(-1) << false << 2 << 150.0 << "A950 B550 C-300"
                                                    << "asset 1;asset 2;refresh;bill.edit";
        // Nothing changes in the amounts, yet both accounts are written and reported, unlike an
        // unchanged spending bill.
        QTest::newRow("a repayment with the mark off stays a repayment")
            << storedBill(7, 3, 100, -1, A, C) << "" << qint64(-1) << qint64(-1) << false << 3 << 100.0
            << "A1000 B500 C-300"
            << "asset 1;asset 3;refresh;bill.edit";
        // With baoxiaoed set, neither the old 100 nor the new 60 touches the account, so A stays
        // at 1000 although the stored money changes.
        Bill reimbursed = storedBill(7, 5, 100, A);
        reimbursed.extra->baoxiaoed = 1;
        QTest::newRow("a reimbursed bill moves no balance")
            << reimbursed << "60" << qint64(-1) << qint64(-1) << false << 5 << 60.0 << "A1000 B500 C-300"
            << "bill.edit";
    }
    void editedBills()
    {
        QFETCH(Bill, stored);
        QFETCH(QString, amount);
        QFETCH(qint64, out);
        QFETCH(qint64, in);
        QFETCH(bool, toBaoxiao);
        QFETCH(int, type);
        QFETCH(double, money);
        QFETCH(QString, expectedBalances);
        QFETCH(QString, events);
        // Writes the row alone and leaves the accounts untouched, which is why the starting
        // balances are taken to include the bill already. The page then edits the copy read back
        // from the database.
        QVERIFY(BillDao().insert(stored));
        SubmitBillParams params;
        params.editBill = BillDao().findById(*stored.id);
        SubmitBillState &s = f->open(params);
        QVERIFY(!s.keypad().againEnabled());
        s.form().chooseCategoryProvider(0).select(food, -1);
        s.form().chooseCategoryProvider(1).select(salary, -1);
        if (Bill::isAllTransfer(stored.type)) {
            // The transfer form's preselection, then the user's new sides.
            s.form().outAssetProvider.set(AssetDao().findById(*stored.fromid));
            s.form().inAssetProvider.set(AssetDao().findById(*stored.targetid));
            // For transfers the out column decides for both sides, so a row that sets out needs a
            // valid in as well.
            if (out > 0) {
                s.form().outAssetProvider.set(AssetDao().findById(out));
                s.form().inAssetProvider.set(AssetDao().findById(in));
            }
        } else {
            QCOMPARE(s.oldAsset()->assetId, stored.assetid);
            if (out > 0)
                s.onAssetChosen(AssetDao().findById(out));
        }
        if (toBaoxiao)
            QVERIFY(s.onBaoxiaoSelected(true));
        if (!amount.isEmpty()) {
            s.keypad().onCellLongPress(CalculatePanelState::KEY_DELETE);
            tapKeys(s.keypad(), amount);
        }
        tapKeys(s.keypad(), QStringLiteral("S"));

        const auto bill = onlyBill();
        QVERIFY(bill);
        QCOMPARE(bill->id, stored.id);
        QCOMPARE(bill->type, std::optional<int>(type));
        QCOMPARE(bill->money, std::optional<double>(money));
        QCOMPARE(bill->status, std::optional<int>(Bill::STATUS_PENDING));
        // An edit keeps the creation time of the stored bill, 1735700000, and moves only
        // updatetime to the clock's 1735800000.
        QCOMPARE(bill->createtime, stored.createtime);
        QCOMPARE(bill->updatetime, std::optional<qint64>(1735800000));
        QCOMPARE(balances(), expectedBalances);
        QCOMPARE(f->events.join(u';'), events);
        QCOMPARE(f->view.closed, 1);
    }

    // The monotonic clock is set by hand and moved on by 300 ms between the two saves, and both
    // are accepted as separate bills.
    void againTwiceOnOneAccount()
    {
        Clock::setMonotonicMs(5000);
        SubmitBillState &s = openWith(Entry{0, "", "", "", A});
        const QDateTime first = s.form().dateNotifier.value();
        tapKeys(s.keypad(), QStringLiteral("30A"));
        QCOMPARE(f->env->toasts().texts(), QStringList{QStringLiteral("记录成功")});
        QCOMPARE(f->view.closed, 0);
        // The form is ready for the next bill: same type, book, account and category.
        QCOMPARE(s.form().moneyProvider.value(), QStringLiteral("0"));
        // The next bill starts one second later than the first. This gives the two rows different
        // times, so the ascending sort by time below has a definite order.
        QCOMPARE(s.form().dateNotifier.value(), first.addSecs(1));
        QCOMPARE(s.form().outAssetProvider.value()->assetId, std::optional<qint64>(A));
        QCOMPARE(s.form().billTypeProvider.value(), 0);
        Clock::setMonotonicMs(5300);
        tapKeys(s.keypad(), QStringLiteral("20A"));
        QCOMPARE(billCount(), 2);
        QCOMPARE(balance(A), 950.0);
        const QList<Bill> bills = BillDao().listAll({}, {}, {{{QStringLiteral("time"), true}}});
        QCOMPARE(bills.at(0).money, std::optional<double>(30));
        QCOMPARE(bills.at(1).money, std::optional<double>(20));
        QCOMPARE(*bills.at(1).time, *bills.at(0).time + 1);
        QCOMPARE(f->events.join(u';'), QStringLiteral("asset 1;refresh;bill.add;asset 1;refresh;bill.add"));
    }

    // Five Return inputs in a row must have the effect of one: a single bill, a single close and
    // one deduction, 1000 - 42 = 958.
    void heldEnterStoresOneBill()
    {
        SubmitBillState &s = openWith(Entry{0, "42", "", "", A});
        for (int i = 0; i < 5; ++i)
            s.keypad().onKeyboardInput({int(Qt::Key_Return), false, true});
        QCOMPARE(billCount(), 1);
        QCOMPARE(f->view.closed, 1);
        QCOMPARE(balance(A), 958.0);
    }

    void failingAccountWriteStoresNothing()
    {
        QSqlQuery q(DBProvider::database());
        // The trigger rejects updates of account 2 alone, so a write to A would succeed by itself.
        // That A is still at 1000 afterwards shows that the bill and both balances are stored
        // together or not at all.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON user_asset WHEN OLD.id = 2 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
        SubmitBillState &s = openWith(Entry{2, "100", "", "", A, B});
        // Calls the save directly instead of pressing S, because the test needs its return value.
        QVERIFY(!s._onSave(false, 100));
        QCOMPARE(billCount(), 0);
        QCOMPARE(balances(), QStringLiteral("A1000 B500 C-300"));
        // Listeners must not hear of a save that was rolled back, so even the event for A is
        // absent.
        QVERIFY(f->events.isEmpty());
        QCOMPARE(f->view.closed, 0);
        // The page keeps its values and a later save goes through.
        QCOMPARE(s.form().moneyProvider.value(), QStringLiteral("100"));
        QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY(s._onSave(false, 100));
        QCOMPARE(balances(), QStringLiteral("A900 B600 C-300"));
    }

    // The red column tells the two kinds of message apart: a missing amount or category is an
    // error toast, while account, fee and coupon conflicts show a normal one.
    void refusedChecks_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("withCategory");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("red");

        QTest::newRow("no amount") << Entry{0, "", "", "", A} << true << "请输入金额" << true;
        QTest::newRow("no transfer amount") << Entry{2, "", "", "", A, B} << true << "请输入转出金额" << true;
        QTest::newRow("no category") << Entry{0, "5", "", "", A} << false << "请选择一个分类" << true;
        QTest::newRow("a coupon above the total")
            << Entry{0, "5", "", "5.01", A} << true << "优惠金额不能大于总金额" << false;
        QTest::newRow("no paying account") << Entry{2, "5", "", "", -1, B} << true << "请选择转出账户" << false;
        QTest::newRow("no receiving account") << Entry{2, "5", "", "", A, -1} << true << "请选择转入账户" << false;
        QTest::newRow("one account on both sides")
            << Entry{2, "5", "", "", A, A} << true << "转入和转出资产不能相同" << false;
        QTest::newRow("a fee above the total")
            << Entry{2, "100", "101", "", A, B} << true << "手续费不能大于转出总金额" << false;
        QTest::newRow("a transfer coupon above the total")
            << Entry{2, "100", "", "100.5", A, B} << true << "优惠金额不能大于总金额" << false;
    }
    void refusedChecks()
    {
        QFETCH(Entry, entry);
        QFETCH(bool, withCategory);
        QFETCH(QString, message);
        QFETCH(bool, red);
        // Opens the page without openWith(), which would always choose a category and make the
        // missing-category row impossible.
        SubmitBillState &s = f->open();
        if (withCategory)
            s.form().chooseCategoryProvider(0).select(food, -1);
        enter(s, entry);
        // Makes sure the page really holds A on the paying side too, so the refusal comes from
        // equal accounts and not from an empty one. The test for an id above 0 leaves out rows
        // where both are -1.
        if (entry.in == entry.out && entry.in > 0)
            QCOMPARE(s.form().outAssetProvider.value()->assetId, std::optional<qint64>(A));
        // Drops toasts shown while the values were entered, so the comparison below sees the
        // save's message alone.
        f->env->toasts().clear();
        tapKeys(s.keypad(), QStringLiteral("S"));
        QCOMPARE(f->env->toasts().texts(), QStringList{message});
        QCOMPARE(f->env->toasts().toasts().first().kind, red ? ToastKind::Error : ToastKind::Normal);
        QCOMPARE(billCount(), 0);
        QVERIFY(f->events.isEmpty());
        QCOMPARE(f->view.closed, 0);
        QCOMPARE(balances(), QStringLiteral("A1000 B500 C-300"));
    }

    void hiddenInputsAreIgnored()
    {
        // A fee typed on the transfer tab does not follow a spending bill, and a coupon does
        // not follow an income bill; each input closes when its chip is hidden.
        SubmitBillState &s = openWith(Entry{2, "100", "2", "", A});
        // enter() has left the fee input closed; this tap opens it again, so that the change of
        // tab has an open input to close.
        s.onFeeChipTap();
        QVERIFY(s.form().feeCheckProvider.value());
        s._onPageChange(0);
        QVERIFY(!s.form().feeCheckProvider.value());
        // The typed fee stays in the form but counts as 0 on the spending tab, so the bill is
        // stored with money 100 and transfee 0, not 98 and 2.
        QCOMPARE(s.form().feeValueProvider.value(), QStringLiteral("2"));
        QCOMPARE(s.getFeeOrCoupon(), 0.0);
        tapKeys(s.keypad(), QStringLiteral("S"));
        QCOMPARE(onlyBill()->money, std::optional<double>(100));
        QCOMPARE(onlyBill()->extra->transfee, std::optional<double>(0));
    }

    void categoryIsReadUnderTheSelectedBook()
    {
        Book other;
        other.bookid = 77;
        other.userid = kUid;
        other.name = QStringLiteral("旅行");
        SubmitBillState &s = f->open();
        s.form().selectBookProvider.set(other);
        // A category kept for the default book does not count in book 77.
        s.form().chooseCategoryProvider(0).select(food, -1);
        tapKeys(s.keypad(), QStringLiteral("8S"));
        QCOMPARE(f->env->toasts().texts(), QStringList{QStringLiteral("请选择一个分类")});
        // The same kind of choice made for book 77 is accepted, and the bill then carries both the
        // book and category 31.
        s.form().chooseCategoryProvider(0).select(category(31, 0, 77), 77);
        tapKeys(s.keypad(), QStringLiteral("8S"));
        QCOMPARE(onlyBill()->bookId, qint64(77));
        QCOMPARE(onlyBill()->cateid, std::optional<qint64>(31));
    }

    void loggedOutBill()
    {
        // The page state is dropped before logging out, so the page opened next starts without a
        // user.
        f->state.reset();
        f->logOut();
        SubmitBillState &s = f->open();
        s.form().chooseCategoryProvider(0).select(food, -1);
        s.form().remark.set(QStringLiteral("  午饭 "));
        tapKeys(s.keypad(), QStringLiteral("9S"));
        // A bill without a user is stored with an empty userid, not a missing one, and still waits
        // as pending. The remark loses its outer spaces on the way.
        QCOMPARE(onlyBill()->userid, std::optional<QString>(QString()));
        QCOMPARE(onlyBill()->remark, std::optional<QString>(QStringLiteral("午饭")));
        QCOMPARE(onlyBill()->status, std::optional<int>(Bill::STATUS_PENDING));
    }

    // The typed 70 is in CNY while account 9 is kept in USD. The form goes on showing 70, but the
    // converted 10 is stored as the money and taken from the account: 100 - 10 = 90.
    void currencyTargetValueIsTheMoney()
    {
        Asset usd = account(9, 100);
        usd.setCurrency(QStringLiteral("USD"));
        QVERIFY(AssetDao().insert(usd));
        SubmitBillState &s = openWith(Entry{0, "70", "", "", 9});
        // An amount for an account in another currency asks for the conversion first.
        QVERIFY(!s._onSave(false, 70));
        QCOMPARE(f->view.calls, QStringList{QStringLiteral("dialog 0")});
        QCOMPARE(f->view.dialogValues->targetSymbol, std::optional<QString>(QStringLiteral("USD")));
        QCOMPARE(billCount(), 0);
        CurrencyValues values;
        values.srcSymbol = QStringLiteral("CNY");
        values.srcValue = 70;
        values.targetSymbol = QStringLiteral("USD");
        values.targetValue = 10;
        values.baseSymbol = QStringLiteral("CNY");
        values.baseValue = 70;
        s._onSetCurrency(values);
        QCOMPARE(s.form().moneyProvider.value(), QStringLiteral("70"));
        tapKeys(s.keypad(), QStringLiteral("S"));
        QCOMPARE(onlyBill()->money, std::optional<double>(10));
        QCOMPARE(onlyBill()->extra->curr->tv, std::optional<double>(10));
        QCOMPARE(balance(9), 90.0);
    }

    // Edits a bill that has two images, so an empty result proves that the old list was replaced
    // and not merely left unset. The flag set on the form has to arrive in the bill's extra part.
    void imagesAndFlags()
    {
        SubmitBillParams params;
        Bill stored = storedBill(7, 0, 100, A);
        stored.images = QStringList{QStringLiteral("k1"), QStringLiteral("k2")};
        QVERIFY(BillDao().insert(stored));
        params.editBill = BillDao().findById(7);
        SubmitBillState &s = f->open(params);
        s.form().chooseCategoryProvider(0).select(food, -1);
        QCOMPARE(s.form().imageKeys.value().size(), 2);
        s.form().billFlagNotifier.set(3);
        // The panel closed without images clears the list.
        s.setImagePanelOpen(true);
        s.setImagePanelOpen(false, QStringList());
        tapKeys(s.keypad(), QStringLiteral("S"));
        QVERIFY(!onlyBill()->hasImages());
        QCOMPARE(onlyBill()->extra->flag, 3);
    }
};

// Runs the tests with a QCoreApplication, which needs no display but still has the event loop that
// the QTRY checks use while they wait for the upload.
QTEST_GUILESS_MAIN(TstSubmitBillSave)
#include "tst_submit_bill_save.moc"
