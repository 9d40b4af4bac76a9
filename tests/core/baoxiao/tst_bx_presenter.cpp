/*
 * Runs the reimbursement presenter against a local fake server and a real test database. A test
 * stores bills and accounts, calls the presenter, and then compares three sides: the form fields
 * the server received, the rows and balances left in the database, and the local events sent. The
 * server has to accept a post before anything changes locally, and bills and balances then change
 * together or not at all. The list tests follow the paging mark, which passes from one load to the
 * next inside a presenter. The last test covers the selection the user picks bills from.
 */
#include "bill_fixtures.h"
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/baoxiao/bx_presenter.h"
#include "core/baoxiao/select_bill_notifier.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/utils/clock.h"
#include "platform/host_channel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>

namespace {
const QString kList = QStringLiteral("bill/listbaox3");
const QString kApply = QStringLiteral("bill/baoxiaov3");
const QString kUndo = QStringLiteral("bill/unbaoxiao");
const QString kUid = QStringLiteral("u1");
// The present moment of these tests, in seconds. Bill times are given as distances from it, so a
// smaller distance is a newer bill.
constexpr qint64 kNowSec = 1716170000;

// A bill still to be reimbursed, owned by the user that init() logs in. Its book id of -1 is the
// one the tests pass to loadBaoxiao() and expect in the list request.
Bill bxBill(qint64 id, double money, qint64 time, int status = Bill::STATUS_SYNCED)
{
    Bill b = BillFixtures::bill(id, Bill::BAOXIAO, money);
    b.userid = kUid;
    b.bookId = -1;
    b.time = time;
    b.status = status;
    b.updatetime = 100;
    return b;
}

// The same bill already reimbursed. The amount may differ from the bill's money, and an intoAsset
// of -1 says that no account received it.
Bill reimbursedBill(qint64 id, double money, qint64 time, double amount, qint64 intoAsset)
{
    Bill b = bxBill(id, money, time);
    BillFixtures::reimbursed(b, amount, intoAsset);
    return b;
}

Asset account(qint64 id, double money)
{
    Asset a;
    a.assetId = id;
    a.userId = kUid;
    a.name = QStringLiteral("账户%1").arg(id);
    a.icon = QString();
    a.money = money;
    a.type = 1;
    a.stype = 11;
    a.createtime = 1700000000;
    return a;
}

// A missing account gives -999, which no test expects, so it cannot pass for an account with a
// balance of 0.
double balance(qint64 id)
{
    const std::optional<Asset> a = AssetDao().findById(id);
    return a ? a->money.value_or(0) : -999;
}

QJsonObject page(const QList<Bill> &bills, std::optional<int> hasMore)
{
    QJsonArray list;
    for (const Bill &b : bills)
        list.append(b.toJson().toJsonObject());
    QJsonObject data{{QStringLiteral("list"), list}};
    // Without a value the key is left out of the reply altogether, which is not the same input as
    // a 0.
    if (hasMore)
        data.insert(QStringLiteral("hasmore"), *hasMore);
    return data;
}

// Keeps the order of the list, so comparing the text checks the sorting as well as the members.
QString ids(const QList<Bill> &bills)
{
    QStringList out;
    for (const Bill &b : bills)
        out << QString::number(b.id.value_or(0));
    return out.join(u',');
}

// "id:reimbursed/amount/time/target" of a stored bill.
QString storedMark(qint64 id)
{
    const std::optional<Bill> b = BillDao().findById(id);
    if (!b)
        return QStringLiteral("none");
    // A dash stands for an amount that was never set. It tells a bill that was never reimbursed,
    // "0/-/0/-1", from one whose reimbursement was undone, "0/-1/0/-1".
    const std::optional<BillExtra> &e = b->extra;
    return QStringLiteral("%1/%2/%3/%4")
        .arg(e ? e->baoxiaoed.value_or(0) : 0)
        .arg(e && e->baoxiaov ? QString::number(*e->baoxiaov) : QStringLiteral("-"))
        .arg(e && e->baoxiaotime ? *e->baoxiaotime : 0)
        .arg(b->targetid.value_or(-1));
}
} // namespace

// The server is declared after the environment, and cleanup() drops them in that order too: first
// the server, then what it ran in.
class TstBxPresenter : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;
    QStringList events;

    // Records the names in the order they arrive. Each init() adds its own listeners, so the
    // counts in the tests hold only when those of an earlier test are gone.
    void watchEvents()
    {
        for (const char *name : {Events::assetRefreshLocal, Events::billMainRefreshLocal, Events::billBaoxiaoChange}) {
            const QString n = QLatin1String(name);
            eventBus().addListener(n, [this, n](const QVariant &) { events << n; });
        }
    }
    // When applying, the field "v" is a JSON object from bill id to share. When undoing it is a
    // plain array of ids, which is why that test reads the field directly.
    static QJsonObject sentAmounts(const RecordedRequest &r)
    {
        return QJsonDocument::fromJson(r.formValue(QStringLiteral("v")).toUtf8()).object();
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // The extra 123 ms show whether a request carries milliseconds or a rounded second.
        Clock::setNowMs(kNowSec * 1000 + 123);
        HostChannel::setInstance(std::make_unique<FakeHostChannel>());
        server = std::make_unique<FakeServer>();
        // The server must be listening before its address is handed to Configs, and the address
        // must be set before a test sends its first request.
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        BookManager::instance().init();
        // Both posts are accepted by default, so a test sets a reply of its own only where it
        // needs a refusal.
        server->reply(kApply, FakeReply::envelope({{QStringLiteral("list"), QJsonArray{1}}}));
        server->reply(kUndo, FakeReply::envelope({{QStringLiteral("list"), QJsonArray{1}}}));
        // The listeners come last, so events of the login and of the book setup do not end up in
        // the list.
        events.clear();
        watchEvents();
    }
    void cleanup()
    {
        server.reset();
        HostChannel::setInstance(nullptr);
        // Clock and zone are shared by the whole process, so the fixed values are taken back here
        // and do not reach beyond the test.
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
        env.reset();
    }

    // Bills of 30 (newest), 20 and 10: the newest are covered first, each up to its money, the
    // oldest takes what is left.
    void spreadsTheAmount_data()
    {
        QTest::addColumn<QList<double>>("moneys");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QList<double>>("shares");
        const QList<double> three{30, 20, 10};
        // The amount may exceed the bills: after 30 and 20 are covered, 50 of the 100 are left and
        // go to the bill of 10.
        QTest::newRow("above the total") << three << 100.0 << QList<double>{30, 20, 50};
        QTest::newRow("equal to the total") << three << 60.0 << QList<double>{30, 20, 10};
        // 40 covers the 30 in full, the next bill takes the remaining 10 of its 20, and the last
        // one gets 0.
        QTest::newRow("below: 40") << three << 40.0 << QList<double>{30, 10, 0};
        QTest::newRow("below: 25") << three << 25.0 << QList<double>{25, 0, 0};
        QTest::newRow("zero") << three << 0.0 << QList<double>{0, 0, 0};
        QTest::newRow("one bill") << QList<double>{30} << 12.34 << QList<double>{12.34};
        // Tenths have no exact binary form. The last share is 0.7 - 0.1 - 0.2, so the sum is
        // compared in whole cents further down.
        QTest::newRow("cents add up") << QList<double>{0.1, 0.2, 0.3} << 0.7 << QList<double>{0.1, 0.2, 0.4};
    }
    void spreadsTheAmount()
    {
        QFETCH(QList<double>, moneys);
        QFETCH(double, amount);
        QFETCH(QList<double>, shares);
        QList<Bill> bills;
        // Ids count up from 10 while the times go back by 100 seconds, so bill 10 is the newest
        // and shares.at(i) belongs to id 10 + i.
        for (int i = 0; i < moneys.size(); ++i)
            bills << bxBill(10 + i, moneys.at(i), kNowSec - 100 * (i + 1));
        std::reverse(bills.begin(), bills.end()); // the order of the selection does not count
        // The bills are not in the database here, as only the request is looked at.
        const BxOutcome outcome = QCoro::waitFor(BxPresenterImpl::doBaoxiao(std::nullopt, bills, amount, std::nullopt));
        QCOMPARE(outcome, BxOutcome::Done);
        const QJsonObject sent = sentAmounts(server->last());
        // A missing id would also read as 0 below. The size check makes sure that a bill with a
        // share of 0 is still sent.
        QCOMPARE(sent.size(), moneys.size());
        double sum = 0;
        for (int i = 0; i < shares.size(); ++i) {
            QCOMPARE(sent.value(QString::number(10 + i)).toDouble(), shares.at(i));
            sum += sent.value(QString::number(10 + i)).toDouble();
        }
        QCOMPARE(qRound64(sum * 100), qRound64(amount * 100));
    }

    void sendsAccountAndDateOnlyWhenSet_data()
    {
        QTest::addColumn<qint64>("assetId");
        QTest::addColumn<bool>("withDate");
        QTest::addColumn<QString>("did");
        QTest::addColumn<QString>("bxtime");
        QTest::newRow("both") << qint64(7) << true << "7" << "1715000000";
        // An id of -1 stands for no account: the request then has no "did" and the balance stays
        // at 100.
        QTest::newRow("no account") << qint64(-1) << true << QString() << "1715000000";
        QTest::newRow("no date") << qint64(7) << false << "7" << QString();
    }
    void sendsAccountAndDateOnlyWhenSet()
    {
        QFETCH(qint64, assetId);
        QFETCH(bool, withDate);
        QFETCH(QString, did);
        QFETCH(QString, bxtime);
        QVERIFY(AssetDao().saveAll({account(7, 100)}));
        QVERIFY(BillDao().saveAll({bxBill(11, 30, kNowSec - 10)}));
        std::optional<Asset> asset;
        if (assetId > 0)
            asset = account(assetId, 100);
        std::optional<QDateTime> date;
        if (withDate)
            date = QDateTime::fromSecsSinceEpoch(1715000000);
        QCOMPARE(QCoro::waitFor(BxPresenterImpl::doBaoxiao(asset, {bxBill(11, 30, kNowSec - 10)}, 30, date)),
                 BxOutcome::Done);
        const RecordedRequest r = server->last();
        QCOMPARE(r.formValue(QStringLiteral("did")), did);
        QCOMPARE(r.formValue(QStringLiteral("bxtime")), bxtime);
        // Without a chosen date the bill is stored with the present moment, although the request
        // leaves the date out. With both set the mark is "1/30/1715000000/7".
        QCOMPARE(storedMark(11), QStringLiteral("1/30/%1/%2")
                                     .arg(withDate ? 1715000000 : kNowSec)
                                     .arg(assetId > 0 ? assetId : -1));
        QCOMPARE(balance(7), assetId > 0 ? 130.0 : 100.0);
        // The order counts too: the accounts are announced first, the reimbursement last.
        QCOMPARE(events, (QStringList{"asset.refresh_local", "bill.main_refresh_local", "bill.baoxiao_change"}));
    }

    // Apply 100 over bills of two accounts' worth, then undo bills reimbursed into two accounts
    // and one without: each account gives back what it received for its bills.
    void applyAndUndoOverTwoAccounts()
    {
        QVERIFY(AssetDao().saveAll({account(7, 100), account(8, 50)}));
        const QList<Bill> bills{bxBill(11, 30, kNowSec - 10), bxBill(12, 20, kNowSec - 20), bxBill(13, 10, kNowSec - 30)};
        QVERIFY(BillDao().saveAll(bills));
        QCOMPARE(QCoro::waitFor(BxPresenterImpl::doBaoxiao(account(7, 100), bills, 100, std::nullopt)),
                 BxOutcome::Done);
        // The account gets the whole amount, 100 + 100, and not the 60 that the bills are worth
        // together.
        QCOMPARE(balance(7), 200.0);
        // The oldest bill stores its share of 50, although its money is 10. The undo below depends
        // on this, as it gives back shares and not the bills' money.
        QCOMPARE(storedMark(13), QStringLiteral("1/50/%1/7").arg(kNowSec));

        // Bill 14 cost 40 but brought 25 into account 8, so taking back the bill's money would
        // leave 10 there instead of the expected 25.
        const Bill intoEight = reimbursedBill(14, 40, kNowSec - 40, 25, 8);
        const Bill noAccount = reimbursedBill(15, 5, kNowSec - 50, -1, -1);
        QVERIFY(BillDao().saveAll({intoEight, noAccount}));
        QList<Bill> undo = BillDao().loadBaoxiao(kUid, -1, true);
        QCOMPARE(ids(undo), QStringLiteral("11,12,13,14,15"));
        // Drops the three events of the apply, so the size checked at the end belongs to the undo
        // alone.
        events.clear();
        QCOMPARE(QCoro::waitFor(BxPresenterImpl::unDoBaoxiao(undo)), BxOutcome::Done);
        QCOMPARE(server->last().formValue(QStringLiteral("v")), QStringLiteral("[11,12,13,14,15]"));
        QCOMPARE(balance(7), 100.0); // 30 + 20 + 50 back
        QCOMPARE(balance(8), 25.0);  // 25 back
        for (qint64 id : {11, 12, 13, 14, 15})
            QCOMPARE(storedMark(id), QStringLiteral("0/-1/0/-1"));
        QCOMPARE(events.size(), 3);
    }

    void aRefusedPostChangesNothing_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::newRow("apply") << false;
        QTest::newRow("undo") << true;
    }
    void aRefusedPostChangesNothing()
    {
        QFETCH(bool, undo);
        server->reply(undo ? kUndo : kApply, FakeReply::envelope({}, 409, QStringLiteral("账单已经报销")));
        QVERIFY(AssetDao().saveAll({account(7, 100)}));
        // The bill to undo was reimbursed into account 7, so an undo carried out in spite of the
        // refusal would show in that balance.
        const Bill bill = undo ? reimbursedBill(11, 30, kNowSec - 10, -1, 7) : bxBill(11, 30, kNowSec - 10);
        QVERIFY(BillDao().saveAll({bill}));
        const QString before = storedMark(11);
        const BxOutcome outcome =
            QCoro::waitFor(undo ? BxPresenterImpl::unDoBaoxiao({bill})
                                : BxPresenterImpl::doBaoxiao(account(7, 100), {bill}, 30, std::nullopt));
        QCOMPARE(outcome, BxOutcome::Refused);
        QCOMPARE(storedMark(11), before);
        QCOMPARE(balance(7), 100.0);
        QVERIFY(events.isEmpty());
        // The user sees the server's own message, once.
        QCOMPARE(env->toasts().texts(), QStringList{"账单已经报销"});
    }

    // Accepted by the server, but the bills cannot be stored: the account's credit is rolled back
    // with them, nothing is announced, and the caller learns that the post must not be repeated.
    void aStorageFailureAfterAcceptanceRollsBackAndSaysSo()
    {
        QVERIFY(AssetDao().saveAll({account(7, 100)}));
        QVERIFY(BillDao().saveAll({bxBill(11, 30, kNowSec - 10)}));
        // The trigger is made after the rows are stored, so it only meets the presenter's update.
        // In SQLite, RAISE(ABORT) undoes the failing statement and leaves the transaction open.
        // The account's credit therefore disappears only when the presenter rolls the transaction
        // back.
        QSqlQuery q(DBProvider::database());
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON user_bill "
                                      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
        const BxOutcome outcome = QCoro::waitFor(
            BxPresenterImpl::doBaoxiao(account(7, 100), {bxBill(11, 30, kNowSec - 10)}, 30, std::nullopt));
        QCOMPARE(outcome, BxOutcome::NotStored);
        // One post and no second try: the server has already booked the reimbursement, so sending
        // it again would be a mistake.
        QCOMPARE(server->count(kApply), 1);
        QCOMPARE(balance(7), 100.0);
        QCOMPARE(storedMark(11), QStringLiteral("0/-/0/-1"));
        QVERIFY(events.isEmpty());
    }

    void loadsTheLocalStateNewestFirst()
    {
        QVERIFY(BillDao().saveAll({bxBill(11, 30, kNowSec - 10), bxBill(12, 20, kNowSec - 20),
                                   reimbursedBill(13, 10, kNowSec - 5, -1, -1)}));
        QVERIFY(BillDao().saveAll({bxBill(14, 30, kNowSec - 1)}));
        // Bill 14 is the newest, so it would head the list if pending rows were not left out.
        BillDao().updateFields(14, {{QStringLiteral("status"), Bill::STATUS_PENDING}});
        BxPresenterImpl presenter;
        const BxLoad local = presenter.loadLocalList(false);
        QCOMPARE(ids(local.bills), QStringLiteral("11,12"));
        // The mark is the time of the oldest bill loaded, bill 12, and the next page is to start
        // from there.
        QCOMPARE(presenter.pageTime, kNowSec - 20);
        QCOMPARE(ids(presenter.loadLocalList(true).bills), QStringLiteral("13"));
    }

    // The first page asks with the moment in milliseconds, the next with the oldest bill's
    // seconds; a reply without "hasmore" is the last page.
    void pagesByTheMark()
    {
        BxPresenterImpl presenter;
        // The older of the two bills, at kNowSec - 200, sets the mark that the second request has
        // to carry.
        server->reply(kList, FakeReply::envelope(page({bxBill(21, 1, kNowSec - 100), bxBill(22, 2, kNowSec - 200)}, 1)));
        const BxLoad first = QCoro::waitFor(presenter.refreshFromAPI(false));
        QCOMPARE(first.status, BxLoad::Loaded);
        QCOMPARE(ids(first.bills), QStringLiteral("21,22"));
        RecordedRequest r = server->last();
        QCOMPARE(r.formValue(QStringLiteral("mt")), QString::number(kNowSec * 1000 + 123));
        // Thirteen digits mean milliseconds. The following page sends 1716169800, ten digits, in
        // the same field.
        QCOMPARE(r.formValue(QStringLiteral("mt")).size(), 13);
        QCOMPARE(r.formValue(QStringLiteral("t")), QStringLiteral("0"));
        QCOMPARE(r.formValue(QStringLiteral("bookid")), QStringLiteral("-1"));
        QVERIFY(presenter.hasMore);

        server->reply(kList, FakeReply::envelope(page({bxBill(23, 3, kNowSec - 300)}, std::nullopt)));
        const BxLoad next = QCoro::waitFor(presenter.loadMoreFromAPI(false));
        QCOMPARE(ids(next.bills), QStringLiteral("23"));
        QCOMPARE(server->last().formValue(QStringLiteral("mt")), QString::number(kNowSec - 200));
        QVERIFY(!presenter.hasMore);
        QCOMPARE(presenter.pageTime, kNowSec - 300);
        // The second page was added to the first one in the database, though loadMoreFromAPI()
        // returned only its own bill.
        QCOMPARE(ids(BillDao().loadBaoxiao(kUid, -1, false)), QStringLiteral("21,22,23"));

        // A failed page changes neither the mark nor the paging.
        server->reply(kList, FakeReply::envelope({}, 500, QStringLiteral("失败")));
        QCOMPARE(QCoro::waitFor(presenter.refreshFromAPI(false)).status, BxLoad::Failed);
        QCOMPARE(presenter.pageTime, kNowSec - 300);
        QVERIFY(!presenter.hasMore);
    }

    // A first page replaces the synced rows of its state; pending and deleted-pending rows and
    // the other state's rows stay. A later page only adds.
    void aFirstPageKeepsPendingRows()
    {
        // Four rows for four fates: 11 is synced and gets replaced, 12 belongs to the reimbursed
        // state, and 13 and 14 are turned into pending and deleted rows below.
        QVERIFY(BillDao().saveAll({bxBill(11, 30, kNowSec - 10), reimbursedBill(12, 20, kNowSec - 20, -1, -1),
                                   bxBill(13, 5, kNowSec - 30), bxBill(14, 6, kNowSec - 40)}));
        BillDao().updateFields(13, {{QStringLiteral("status"), Bill::STATUS_PENDING}});
        BillDao().updateFields(14, {{QStringLiteral("status"), Bill::STATUS_DELETED}});
        server->reply(kList, FakeReply::envelope(page({bxBill(21, 1, kNowSec - 100)}, 0)));
        BxPresenterImpl presenter;
        QCOMPARE(QCoro::waitFor(presenter.refreshFromAPI(false)).status, BxLoad::Loaded);
        QStringList left;
        // Lists the table without a filter, since loadBaoxiao() would show only one of the two
        // states. The text pairs id and status: 1 is synced, 2 pending, 0 deleted.
        for (const Bill &b : BillDao().listAll({}, {}, {.orderCols = {{QStringLiteral("id"), true}}}))
            left << QStringLiteral("%1/%2").arg(b.id.value_or(0)).arg(b.status.value_or(-1));
        QCOMPARE(left, (QStringList{"12/1", "13/2", "14/0", "21/1"}));
    }

    // A page that returns after a newer load began changes nothing: no rows, no mark.
    void anOvertakenLoadChangesNothing()
    {
        BxPresenterImpl presenter;
        // The reply is slow on purpose, which leaves time to start the second load before the
        // first has its page.
        server->reply(kList, FakeReply::drip(FakeReply::envelope(page({bxBill(21, 1, kNowSec - 100)}, 1)).body, 40, 16));
        auto slow = presenter.loadMoreFromAPI(false);
        // Waits until the request has reached the server, so the first load is really under way
        // when the local one overtakes it.
        QTRY_COMPARE(server->count(kList), 1);
        const BxLoad local = presenter.loadLocalList(false);
        QCOMPARE(local.status, BxLoad::Loaded);
        const BxLoad overtaken = QCoro::waitFor(std::move(slow));
        QCOMPARE(overtaken.status, BxLoad::Overtaken);
        QVERIFY(BillDao().loadBaoxiao(kUid, -1, false).isEmpty());
        QVERIFY(presenter.hasMore);
        // Had the late page been taken in, the mark would be kNowSec - 100, the time of its bill.
        QCOMPARE(presenter.pageTime, qint64(0));
    }

    void selectionTotals()
    {
        SelectBillNotifier selection;
        int notices = 0;
        connect(&selection, &ChangeNotifier::changed, this, [&] { ++notices; });
        selection.toggle(bxBill(11, 30.1, kNowSec));
        selection.addAll({bxBill(12, 20.2, kNowSec), reimbursedBill(13, 10, kNowSec, 4.5, 7)});
        QCOMPARE(selection.length(), 3);
        // A reimbursed bill counts with its amount and not with its money: 30.1 + 20.2 + 4.5, not
        // + 10.
        QCOMPARE(selection.total(), 54.8);
        // This is a new object with the same id, and it still takes the bill out, so the selection
        // goes by id.
        selection.toggle(bxBill(11, 30.1, kNowSec));
        QVERIFY(!selection.contains(11));
        QVERIFY(!selection.remove(99));
        QVERIFY(selection.remove(12));
        QCOMPARE(selection.total(), 4.5);
        selection.clear();
        // One notice per change: the first toggle, addAll() for its two bills together, the second
        // toggle, remove(12) and clear(). Removing the unknown 99 sends none.
        QCOMPARE(notices, 5);
    }
};

// The moc include must stay below the class, because Q_OBJECT stands in this .cpp file.
QTEST_GUILESS_MAIN(TstBxPresenter)
#include "tst_bx_presenter.moc"
