// Bills saved offline, uploaded by the client's DataSyncer, read back with the month list, by
// a second client database of the same user, and uploaded again after a lost reply; two
// devices that change the same bill offline, and the replaced version restored.

#include "cutting_proxy.h"
#include "e2e_helpers.h"
#include "test_env.h"

#include "core/account/login_completion.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/filter/date_filter.h"
#include "core/bill/range_bill_list_presenter.h"
#include "core/bill/replaced_bill_restore.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/network/api/bill_api.h"
#include "core/sync/data_syncer.h"
#include "core/sync/sync_batch.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {
const int kYear = 2025;
const int kMonth = 3;

Bill offlineBill(qint64 id, const QString &userid, double money, int day, const QString &remark, qint64 cateid = 0)
{
    const qint64 time = QDateTime(QDate(kYear, kMonth, day), QTime(12, 0)).toSecsSinceEpoch();
    Bill bill;
    bill.id = id;
    bill.userid = userid;
    bill.bookId = -1;
    bill.type = Bill::SPEND;
    bill.money = money;
    bill.status = Bill::STATUS_PENDING;
    bill.cateid = cateid;
    bill.time = time;
    bill.createtime = time;
    bill.updatetime = time;
    bill.remark = remark;
    return bill;
}

// The month's bills as the server lists them, and the month's spending.
struct ServerMonth
{
    QList<Bill> bills;
    double spend = 0;
};

std::optional<ServerMonth> monthFromServer(const QString &uid)
{
    const APIResult result = QCoro::waitFor(BillAPI::list(uid, -1, kYear, kMonth, std::nullopt, {}, {}, false));
    const auto *month = result.dataAs<std::shared_ptr<MonthBillList>>();
    if (!month || !*month)
        return std::nullopt;
    return ServerMonth{(*month)->dayList.bills(), (*month)->totalSpend()};
}

QStringList remarks(const QList<Bill> &bills)
{
    QStringList out;
    for (const Bill &bill : bills)
        out << bill.remark.value_or(QString());
    out.sort();
    return out;
}

int statusOf(qint64 id)
{
    const std::optional<Bill> bill = BillDao().findById(id, false);
    return bill ? bill->status.value_or(-2) : -1;
}

// "remark status" of the stored bill, or "-" without one.
QString localState(qint64 id)
{
    const std::optional<Bill> bill = BillDao().findById(id, false);
    return bill ? QStringLiteral("%1 %2").arg(bill->remark.value_or(QString())).arg(bill->status.value_or(-2))
                : QStringLiteral("-");
}

class ListView : public RangeBillListView
{
public:
    void onGetData(std::optional<MonthBillList>, bool) override {}
};
} // namespace

class TstE2eSync : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

    // The rows with the id in the server's own database.
    int serverRows(qint64 id)
    {
        const QString name = QStringLiteral("server-db-check");
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QDir(server->dataDir()).filePath(QStringLiteral("pennora-local.db")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("SELECT COUNT(*) FROM bills WHERE id=? AND deleted=0"));
                query.addBindValue(id);
                if (query.exec() && query.next())
                    count = query.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return count;
    }

    // Every bill of the server's database: id → "money|remark|images|deleted".
    QHash<qint64, QString> serverBills()
    {
        const QString name = QStringLiteral("server-db-all");
        QHash<qint64, QString> out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QDir(server->dataDir()).filePath(QStringLiteral("pennora-local.db")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT id, money, remark, images, deleted FROM bills"))) {
                    while (query.next())
                        out.insert(query.value(0).toLongLong(), QStringLiteral("%1|%2|%3|%4")
                                                                     .arg(query.value(1).toDouble())
                                                                     .arg(query.value(2).toString(),
                                                                          query.value(3).toString())
                                                                     .arg(query.value(4).toInt()));
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    E2eUser logIn(const E2eUser &user)
    {
        [&] { QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(user.user, user.token))); }();
        return user;
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void offlineBillsSyncAndASecondClientSeesThem()
    {
        // Recorded without a login, on breakfast of the tree a logged-out device reads.
        QVERIFY(BillDao().insert(offlineBill(9001, QString(), 8, 3, QStringLiteral("豆浆"), 1002)));
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        logIn(ann);
        QVERIFY(BillDao().insert(offlineBill(9002, ann.id(), 35.5, 5, QStringLiteral("午饭"))));
        QVERIFY(BillDao().insert(offlineBill(9003, ann.id(), 12, 6, QStringLiteral("删掉的"))));
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        for (qint64 id : {9001, 9002, 9003})
            QCOMPARE(statusOf(id), int(Bill::STATUS_SYNCED));

        // A deletion goes up with the next sync.
        Bill gone = *BillDao().findById(9003, false);
        gone.status = Bill::STATUS_DELETED;
        QVERIFY(BillDao().update(gone));
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        QCOMPARE(statusOf(9003), -1);

        std::optional<ServerMonth> month = monthFromServer(ann.id());
        QVERIFY(month);
        QCOMPARE(remarks(month->bills), (QStringList{"午饭", "豆浆"}));
        for (const Bill &bill : month->bills) {
            QCOMPARE(bill.userid.value_or(QString()), ann.id());
            if (bill.id == 9001) // the logged-out tree's breakfast became Ann's own
                QCOMPARE(bill.category ? bill.category->name.value_or(QString()) : QString(), QStringLiteral("早餐"));
        }
        QCOMPARE(month->spend, 43.5);

        // Another device of Ann's: a fresh database, the same user.
        env.reset();
        env = std::make_unique<TestEnv>();
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        const APIResult login =
            QCoro::waitFor(AccountAPI::login(QStringLiteral("ann@example.com"), QStringLiteral("secret1")));
        const LoginData *data = login.dataAs<LoginData>();
        QVERIFY(data && data->user && data->token);
        logIn({*data->user, *data->token});
        QCOMPARE(BillDao().findById(9002, false), std::nullopt);
        month = monthFromServer(ann.id());
        QVERIFY(month);
        QCOMPARE(remarks(month->bills), (QStringList{"午饭", "豆浆"}));
        DateFilter march;
        march.setMonthFilter(kYear, kMonth);
        QVERIFY(BillDao().saveMonthBillList(ann.id(), -1, month->bills, march, std::nullopt));
        QCOMPARE(statusOf(9002), int(Bill::STATUS_SYNCED));
        QCOMPARE(BillDao().findById(9002, false)->money.value_or(0), 35.5);
    }

    void aLostReplyAndARetryLeaveEachBillOnce()
    {
        CuttingProxy proxy(server->port());
        QVERIFY(proxy.start());
        QVERIFY(Configs::updateAPIHost(proxy.baseUrl()));
        const E2eUser ann = logIn(E2e::registerUser(*server, QStringLiteral("ann@example.com")));
        QVERIFY(BillDao().insert(offlineBill(9101, ann.id(), 10, 1, QStringLiteral("一"))));
        QVERIFY(BillDao().insert(offlineBill(9102, ann.id(), 20, 2, QStringLiteral("二"))));

        proxy.cutReplyTo("POST /bill/syncall");
        QCOMPARE(QCoro::waitFor(DataSyncer::instance().startSync()), false);
        QCOMPARE(proxy.cuts(), 1);
        // The server stored the upload; the device does not know and keeps both pending.
        QCOMPARE(serverRows(9101), 1);
        QCOMPARE(statusOf(9101), int(Bill::STATUS_PENDING));
        QCOMPARE(statusOf(9102), int(Bill::STATUS_PENDING));

        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        QCOMPARE(statusOf(9101), int(Bill::STATUS_SYNCED));
        QCOMPARE(statusOf(9102), int(Bill::STATUS_SYNCED));
        QCOMPARE(serverRows(9101), 1);
        QCOMPARE(serverRows(9102), 1);
        const std::optional<ServerMonth> month = monthFromServer(ann.id());
        QVERIFY(month);
        QCOMPARE(month->bills.size(), 2);
        QCOMPARE(month->spend, 30.0);
    }

    void aConnectionClosedWithoutAnswerIsSentAgainAndStoredOnce()
    {
        CuttingProxy proxy(server->port());
        QVERIFY(proxy.start());
        QVERIFY(Configs::updateAPIHost(proxy.baseUrl()));
        const E2eUser ann = logIn(E2e::registerUser(*server, QStringLiteral("ann@example.com")));
        QVERIFY(BillDao().insert(offlineBill(9301, ann.id(), 10, 1, QStringLiteral("一"))));
        proxy.cutReplyTo("POST /bill/syncall", false);
        // The HTTP stack sends the upload again by itself; the server keeps one bill.
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        QCOMPARE(proxy.cuts(), 1);
        QCOMPARE(statusOf(9301), int(Bill::STATUS_SYNCED));
        QCOMPARE(serverRows(9301), 1);
    }

    // A device with 20,000 bills waiting for upload (long remarks and images among them, and
    // deletions of bills never uploaded) catches up in one sync run: both sides then hold the
    // same bills, each once.
    void aBacklogOf20000BillsCatchesUpInOneRun()
    {
        const E2eUser ann = logIn(E2e::registerUser(*server, QStringLiteral("ann@example.com")));
        constexpr int kBacklog = 20000;
        constexpr qint64 kFirst = 5000001;
        QHash<qint64, QString> expected; // as serverBills() gives them
        QVERIFY(BaseDao<Bill>::runInTransaction([&] {
            for (qint64 id = kFirst; id < kFirst + kBacklog; ++id) {
                const int n = int(id - kFirst);
                Bill bill = offlineBill(id, ann.id(), n % 1000 + 0.5, 1 + n % 28,
                                        n % 13 == 0 ? QString(2000, QChar(0x957F)) : QStringLiteral("账单 %1").arg(n));
                QString images;
                if (n % 10 == 0) {
                    // Keys of the user's own uploads, the only picture names the server takes.
                    const QString first = ann.id() + QStringLiteral("_%1").arg(id, 32, 16, QChar(u'0'));
                    const QString second = ann.id() + QStringLiteral("_%1").arg(id, 32, 16, QChar(u'b'));
                    bill.images = QStringList{first, second};
                    images = QStringLiteral(R"(["%1","%2"])").arg(first, second);
                }
                if (n % 7 == 0) {
                    bill.status = Bill::STATUS_DELETED;
                    expected.insert(id, QStringLiteral("0|||1"));
                } else {
                    expected.insert(id, QStringLiteral("%1|%2|%3|0").arg(*bill.money).arg(*bill.remark, images));
                }
                if (!BillDao().insert(bill))
                    return false;
            }
            return true;
        }));

        QElapsedTimer timer;
        timer.start();
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        qInfo().noquote() << QStringLiteral("%1 bills in %2 batches, %3 ms")
                                 .arg(kBacklog)
                                 .arg(DataSyncer::instance().lastRun().batches)
                                 .arg(timer.elapsed());

        QVERIFY(BillDao().listUnSync(ann.id()).isEmpty());
        QCOMPARE(DataSyncer::instance().lastRun().bills, kBacklog);
        QVERIFY(DataSyncer::instance().lastRun().batches >= kBacklog / SyncBatchLimits::kMaxBills);
        // A deletion of a bill the server never stored leaves no mark there.
        QHash<qint64, QString> stored = expected;
        stored.removeIf([](const auto &it) { return it.value().endsWith(QLatin1String("|1")); });
        QCOMPARE(serverBills(), stored);
        // The device keeps the bills as synced, the deleted ones gone.
        int synced = 0;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const bool deleted = it.value().endsWith(QLatin1String("|1"));
            synced += deleted ? 0 : 1;
            if (deleted != (statusOf(it.key()) == -1) || (!deleted && statusOf(it.key()) != Bill::STATUS_SYNCED))
                QFAIL(qPrintable(QStringLiteral("bill %1 is stored with status %2").arg(it.key()).arg(statusOf(it.key()))));
        }
        QCOMPARE(BillDao().count({QStringLiteral("userid"), QStringLiteral("status")}, {ann.id(), int(Bill::STATUS_SYNCED)}),
                 synced);
        QVERIFY(env->toasts().texts().isEmpty());
    }

    // Ann's two devices hold the same synced bill. Offline, device A edits it and device B
    // edits it later or deletes it; then they go up in either order, the second one either by
    // the sync or with the month list. The server's rule stands (the later edit wins, a
    // deletion beats any edit), but a change that goes up after the other device's has won
    // is kept on its device, told once, and can be restored as a new edit that then stands
    // on both devices.
    void twoDevicesChangeTheSameBill_data()
    {
        QTest::addColumn<bool>("bDeletes");    // else B edits, later than A
        QTest::addColumn<bool>("aGoesFirst");  // else B's change goes up first
        QTest::addColumn<bool>("byMonthList"); // the second upload goes with the month list
        QTest::addColumn<QString>("aAfterUpload");
        QTest::addColumn<int>("replacedReason");  // of A's kept version; 0 none
        QTest::addColumn<QString>("serverState"); // "remark" or "deleted"

        QTest::newRow("edit/edit, the later edit goes up first")
            << false << false << false << "B改 1" << int(ReplacedBill::EditedElsewhere) << "B改";
        QTest::newRow("edit/edit, the later edit goes up first, then the month list")
            << false << false << true << "B改 1" << int(ReplacedBill::EditedElsewhere) << "B改";
        QTest::newRow("edit/edit, the earlier edit goes up first") << false << true << false << "A改 1" << 0 << "B改";
        QTest::newRow("edit/delete, the deletion goes up first")
            << true << false << false << "-" << int(ReplacedBill::DeletedElsewhere) << "deleted";
        QTest::newRow("edit/delete, the deletion goes up first, then the month list")
            << true << false << true << "-" << int(ReplacedBill::DeletedElsewhere) << "deleted";
        QTest::newRow("edit/delete, the edit goes up first") << true << true << false << "A改 1" << 0 << "deleted";
    }
    void twoDevicesChangeTheSameBill()
    {
        QFETCH(bool, bDeletes);
        QFETCH(bool, aGoesFirst);
        QFETCH(bool, byMonthList);
        QFETCH(QString, aAfterUpload);
        QFETCH(int, replacedReason);
        QFETCH(QString, serverState);

        const E2eUser ann = logIn(E2e::registerUser(*server, QStringLiteral("ann@example.com")));
        BookManager::instance().init();
        QDir(env->dataDir()).mkpath(QStringLiteral("a"));
        QDir(env->dataDir()).mkpath(QStringLiteral("b"));
        const QString deviceA = QDir(env->dataDir()).filePath(QStringLiteral("a"));
        const QString deviceB = QDir(env->dataDir()).filePath(QStringLiteral("b"));
        QString current;
        auto use = [&](const QString &device) {
            DBProvider::resetForTests();
            AppPaths::setDataDir(device);
            current = device;
        };
        // The notices of each device.
        QHash<QString, QList<int>> notices;
        const EventBus::ListenerId listener =
            eventBus().addListener(QLatin1String(Events::billReplacedElsewhere),
                                   [&](const QVariant &count) { notices[current] << count.toInt(); });
        const auto drop =
            qScopeGuard([&] { eventBus().removeListener(QLatin1String(Events::billReplacedElsewhere), listener); });

        const QDate today = Clock::now().date();
        const qint64 time = Clock::toSeconds(QDate(today.year(), today.month(), 1), QTime(12, 0));
        const qint64 id = 9401;
        Bill bill = offlineBill(id, ann.id(), 10, 1, QStringLiteral("原来"));
        bill.time = time;
        bill.createtime = time - 1000;
        bill.updatetime = time - 1000;
        DateFilter month;
        month.setMonthFilter(today.year(), today.month());
        auto refresh = [&] {
            const APIResult result =
                QCoro::waitFor(BillAPI::list(ann.id(), -1, today.year(), today.month(), std::nullopt, {}, {}, false));
            const auto *list = result.dataAs<std::shared_ptr<MonthBillList>>();
            QVERIFY(list && *list);
            QVERIFY(BillDao().saveMonthBillList(ann.id(), -1, (*list)->dayList.bills(), month, std::nullopt));
        };
        use(deviceA);
        QVERIFY(BillDao().insert(bill));
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        use(deviceB);
        refresh();
        QCOMPARE(localState(id), QStringLiteral("原来 1"));

        // Offline: B deletes the bill before A edits it, or edits it after A.
        use(deviceA);
        Bill mine = *BillDao().findById(id, false);
        mine.remark = QStringLiteral("A改");
        mine.money = 20;
        mine.updatetime = time + 100;
        mine.status = Bill::STATUS_PENDING;
        QVERIFY(BillDao().update(mine));
        use(deviceB);
        Bill theirs = *BillDao().findById(id, false);
        theirs.remark = QStringLiteral("B改");
        theirs.money = 30;
        theirs.updatetime = bDeletes ? time + 50 : time + 200;
        theirs.status = bDeletes ? Bill::STATUS_DELETED : Bill::STATUS_PENDING;
        QVERIFY(BillDao().update(theirs));

        for (const QString &device : aGoesFirst ? QStringList{deviceA, deviceB} : QStringList{deviceB, deviceA}) {
            use(device);
            if (byMonthList && device != (aGoesFirst ? deviceA : deviceB)) {
                ListView view;
                RangeBillListPresenterImpl presenter(&view);
                QCoro::waitFor(presenter.startRefresh(DateFilter(month), true, false));
            } else {
                QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
            }
            QVERIFY(BillDao().listUnSync(ann.id()).isEmpty());
        }

        // The server's rule.
        const QString onServer = serverBills().value(id);
        QCOMPARE(onServer.section(u'|', 3) == u"1" ? QStringLiteral("deleted") : onServer.section(u'|', 1, 1),
                 serverState);

        // A: its change told once and kept, the bill as the server has it.
        use(deviceA);
        QCOMPARE(localState(id), aAfterUpload);
        QCOMPARE(notices.value(deviceA), replacedReason ? QList<int>{1} : QList<int>());
        QCOMPARE(notices.value(deviceB), QList<int>());
        const QList<ReplacedBill> kept = ReplacedBills::list(ann.id());
        QCOMPARE(kept.size(), replacedReason ? 1 : 0);
        if (replacedReason) {
            QCOMPARE(kept.at(0).billId, id);
            QCOMPARE(kept.at(0).reason, replacedReason);
            QCOMPARE(kept.at(0).bill.remark, QStringLiteral("A改"));
            QCOMPARE(kept.at(0).bill.money, 20.0);
        }
        use(deviceB);
        QCOMPARE(ReplacedBills::list(ann.id()).size(), 0);

        // Both devices end with the server's version.
        for (const QString &device : {deviceA, deviceB}) {
            use(device);
            refresh();
            QCOMPARE(localState(id), serverState == u"deleted" ? QStringLiteral("-") : serverState + u" 1");
        }
        QCOMPARE(notices.value(deviceA).size(), replacedReason ? 1 : 0); // the refresh tells nothing more
        if (!replacedReason)
            return;

        // A restores its version: a new edit that stands on the server and on B. A bill deleted
        // elsewhere comes back under a new id.
        use(deviceA);
        const std::optional<Bill> restored = ReplacedBills::restore(id);
        QVERIFY(restored);
        QCOMPARE(restored->id == id, replacedReason == ReplacedBill::EditedElsewhere);
        QCOMPARE(restored->remark, QStringLiteral("A改"));
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        QCOMPARE(ReplacedBills::list(ann.id()).size(), 0);
        QCOMPARE(localState(*restored->id), QStringLiteral("A改 1"));
        QCOMPARE(serverBills().value(*restored->id), QStringLiteral("20|A改||0"));
        QCOMPARE(notices.value(deviceA).size(), 1);
        use(deviceB);
        refresh();
        QCOMPARE(localState(*restored->id), QStringLiteral("A改 1"));
        QCOMPARE(notices.value(deviceB), QList<int>());
        QVERIFY(env->toasts().texts().isEmpty());
    }

    void theMonthListCarriesPendingChanges()
    {
        const E2eUser ann = logIn(E2e::registerUser(*server, QStringLiteral("ann@example.com")));
        const Bill pending = offlineBill(9201, ann.id(), 66, 9, QStringLiteral("晚饭"));
        const APIResult result =
            QCoro::waitFor(BillAPI::list(ann.id(), -1, kYear, kMonth, std::nullopt, {pending}, {}, true));
        QCOMPARE(result.ec, 200);
        const auto *month = result.dataAs<std::shared_ptr<MonthBillList>>();
        QVERIFY(month && *month);
        QVERIFY((*month)->syncResult && (*month)->syncResult->bill);
        QCOMPARE((*month)->syncResult->bill->newIds.value_or(QList<qint64>()), QList<qint64>{9201});
        QCOMPARE((*month)->dayList.bills().size(), 1);
        QVERIFY(env->toasts().texts().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstE2eSync)
#include "tst_e2e_sync.moc"
