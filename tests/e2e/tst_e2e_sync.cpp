// Bills saved offline, uploaded by the client's DataSyncer, read back with the month list, by
// a second client database of the same user, and uploaded again after a lost reply; two
// devices that change the same bill offline, and the replaced version restored.

#include "cutting_proxy.h"
#include "e2e_helpers.h"
#include "server_store.h"
#include "test_env.h"

#include "core/account/login_completion.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/bean/filter/date_filter.h"
#include "core/bill/bill_handler_rules.h"
#include "core/bill/range_bill_list_presenter.h"
#include "core/bill/replaced_bill_restore.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "core/network/api/bill_api.h"
#include "core/sync/data_syncer.h"
#include "core/sync/sync_batch.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    std::unique_ptr<ServerStore> store;
    std::unique_ptr<LocalServerProcess> server;

    // The rows with the id in the server's own database.
    int serverRows(qint64 id)
    {
        const QString name = QStringLiteral("server-db-check");
        int count = -1;
        {
            QSqlDatabase db = store->open(name, server->dataDir());
            if (db.isOpen()) {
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
            QSqlDatabase db = store->open(name, server->dataDir());
            if (db.isOpen()) {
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
        store = std::make_unique<ServerStore>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start(store->serverArguments()));
        // On PostgreSQL the data folder holds no database file.
        QCOMPARE(QFile::exists(QDir(server->dataDir()).filePath(QStringLiteral("pennora-local.db"))),
                 !ServerStore::isPostgres());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        server.reset();
        store.reset();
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

    // Ann's two devices A and B (two data folders, each with its own device id) hold the same
    // synced bill. Offline, A edits it and B edits or deletes it, each at its own time; then
    // they go up one after the other, the second one either by the sync or with the month list.
    // Between two edits the later one stands (the later upload on a tie); between an edit and a
    // deletion too, the deletion weighed by the time it was made. A device whose version loses
    // keeps it aside and is told once: with its own upload when that is what loses, otherwise
    // with its next month list (its edit deleted by a device that had not seen it, or its
    // deletion undone by a later edit). After a refresh both devices show what the server
    // holds, and the device that kept a version can restore it, which then stands everywhere.
    void twoDevicesChangeTheSameBill_data()
    {
        QTest::addColumn<bool>("bDeletes");        // else B edits
        QTest::addColumn<int>("aAt");              // seconds after the bill's time: A's edit
        QTest::addColumn<int>("bAt");              // and B's edit or deletion
        QTest::addColumn<QString>("first");        // the device that goes up first
        QTest::addColumn<bool>("byMonthList");     // the second goes up with the month list
        QTest::addColumn<QString>("stands");       // on the server: the remark, or "deleted"
        QTest::addColumn<QString>("aAfterUpload"); // "remark status" on A after its upload, "-" none
        QTest::addColumn<QString>("bAfterUpload");
        QTest::addColumn<QString>("aKept"); // "reason:remark" kept on A, or empty
        QTest::addColumn<QString>("bKept");
        QTest::addColumn<QString>("aTold"); // when A was told: "upload", "refresh", or empty
        QTest::addColumn<QString>("bTold");
        const int edited = ReplacedBill::EditedElsewhere;
        const int deleted = ReplacedBill::DeletedElsewhere;
        auto kept = [](int reason, const char *remark) { return QStringLiteral("%1:%2").arg(reason).arg(remark); };

        QTest::newRow("edit/edit, the later edit goes up first") << false << 100 << 200 << "B" << false << "B改"
                                                                 << "B改 1"
                                                                 << "B改 1" << kept(edited, "A改") << ""
                                                                 << "upload"
                                                                 << "";
        QTest::newRow("edit/edit, the later edit goes up first, then the month list")
            << false << 100 << 200 << "B" << true << "B改"
            << "B改 1"
            << "B改 1" << kept(edited, "A改") << ""
            << "upload"
            << "";
        QTest::newRow("edit/edit, the earlier edit goes up first") << false << 100 << 200 << "A" << false << "B改"
                                                                   << "A改 1"
                                                                   << "B改 1"
                                                                   << ""
                                                                   << ""
                                                                   << ""
                                                                   << "";
        QTest::newRow("edit/edit in the same second, A goes up first") << false << 100 << 100 << "A" << false << "B改"
                                                                       << "A改 1"
                                                                       << "B改 1"
                                                                       << ""
                                                                       << ""
                                                                       << ""
                                                                       << "";
        QTest::newRow("edit/edit in the same second, B goes up first") << false << 100 << 100 << "B" << false << "A改"
                                                                       << "A改 1"
                                                                       << "B改 1"
                                                                       << ""
                                                                       << ""
                                                                       << ""
                                                                       << "";

        QTest::newRow("edit/delete, the edit goes up first") << true << 100 << 200 << "A" << false << "deleted"
                                                             << "A改 1"
                                                             << "-" << kept(deleted, "A改") << ""
                                                             << "refresh"
                                                             << "";
        QTest::newRow("edit/delete, the deletion goes up first") << true << 100 << 200 << "B" << false << "deleted"
                                                                 << "-"
                                                                 << "-" << kept(deleted, "A改") << ""
                                                                 << "upload"
                                                                 << "";
        QTest::newRow("edit/delete, the deletion goes up first, then the month list")
            << true << 100 << 200 << "B" << true << "deleted"
            << "-"
            << "-" << kept(deleted, "A改") << ""
            << "upload"
            << "";

        QTest::newRow("delete/edit, the edit goes up first") << true << 100 << 50 << "A" << false << "A改"
                                                             << "A改 1"
                                                             << "A改 1"
                                                             << "" << kept(edited, "原来") << ""
                                                             << "upload";
        QTest::newRow("delete/edit, the edit goes up first, then the month list")
            << true << 100 << 50 << "A" << true << "A改"
            << "A改 1"
            << "A改 1"
            << "" << kept(edited, "原来") << ""
            << "upload";
        QTest::newRow("delete/edit, the deletion goes up first") << true << 100 << 50 << "B" << false << "A改"
                                                                 << "A改 1"
                                                                 << "-"
                                                                 << "" << kept(edited, "原来") << ""
                                                                 << "refresh";
        QTest::newRow("delete/edit, the deletion goes up first, then the month list")
            << true << 100 << 50 << "B" << true << "A改"
            << "A改 1"
            << "-"
            << "" << kept(edited, "原来") << ""
            << "refresh";
    }
    void twoDevicesChangeTheSameBill()
    {
        QFETCH(bool, bDeletes);
        QFETCH(int, aAt);
        QFETCH(int, bAt);
        QFETCH(QString, first);
        QFETCH(bool, byMonthList);
        QFETCH(QString, stands);
        QFETCH(QString, aAfterUpload);
        QFETCH(QString, bAfterUpload);
        QFETCH(QString, aKept);
        QFETCH(QString, bKept);
        QFETCH(QString, aTold);
        QFETCH(QString, bTold);

        const E2eUser ann = logIn(E2e::registerUser(*server, QStringLiteral("ann@example.com")));
        BookManager::instance().init();
        QString current;
        // Each device has a data folder and a device id of its own.
        auto use = [&](const QString &device) {
            const QString folder = QDir(env->dataDir()).filePath(device);
            QDir().mkpath(folder);
            DBProvider::resetForTests();
            AppPaths::setDataDir(folder);
            Configs::resetForTests();
            KV::saveSysString(QStringLiteral("local_device_id"), QStringLiteral("device-") + device);
            QVERIFY(Configs::updateAPIHost(server->baseUrl()));
            current = device;
        };
        // The notices of each device, and when each came.
        QHash<QString, QList<int>> notices;
        QHash<QString, QString> toldAt;
        QString stage;
        const EventBus::ListenerId listener =
            eventBus().addListener(QLatin1String(Events::billReplacedElsewhere), [&](const QVariant &count) {
                notices[current] << count.toInt();
                toldAt.insert(current, stage);
            });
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
        // The home month as the device shows it, with the upload of what is pending.
        auto refresh = [&] {
            ListView view;
            RangeBillListPresenterImpl presenter(&view);
            QCoro::waitFor(presenter.startRefresh(DateFilter(month), true, false));
        };
        auto kept = [&]() {
            const QList<ReplacedBill> versions = ReplacedBills::list(ann.id());
            QStringList out;
            for (const ReplacedBill &version : versions)
                out << QStringLiteral("%1:%2").arg(version.reason).arg(version.bill.remark.value_or(QString()));
            return out.join(u',');
        };
        use(QStringLiteral("A"));
        QVERIFY(BillDao().insert(bill));
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        use(QStringLiteral("B"));
        refresh();
        QCOMPARE(localState(id), QStringLiteral("原来 1"));

        // Offline: A edits the bill; B edits or deletes it.
        use(QStringLiteral("A"));
        Bill mine = *BillDao().findById(id, false);
        mine.remark = QStringLiteral("A改");
        mine.money = 20;
        mine.updatetime = time + aAt;
        mine.status = Bill::STATUS_PENDING;
        QVERIFY(BillDao().update(mine));
        use(QStringLiteral("B"));
        if (bDeletes) {
            Clock::setNowMs((time + bAt) * 1000);
            const std::optional<Bill> gone = BillHandlerRules::deleteBill(*BillDao().findById(id, false));
            Clock::setNowMs(std::nullopt);
            QVERIFY(gone);
        } else {
            Bill theirs = *BillDao().findById(id, false);
            theirs.remark = QStringLiteral("B改");
            theirs.money = 30;
            theirs.updatetime = time + bAt;
            theirs.status = Bill::STATUS_PENDING;
            QVERIFY(BillDao().update(theirs));
        }

        stage = QStringLiteral("upload");
        QHash<QString, QString> afterUpload;
        const QString second = first == u"A" ? QStringLiteral("B") : QStringLiteral("A");
        for (const QString &device : {first, second}) {
            use(device);
            if (byMonthList && device == second)
                refresh();
            else
                QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
            QVERIFY(BillDao().listUnSync(ann.id()).isEmpty());
            afterUpload.insert(device, localState(id));
        }
        QCOMPARE(afterUpload.value(QStringLiteral("A")), aAfterUpload);
        QCOMPARE(afterUpload.value(QStringLiteral("B")), bAfterUpload);

        const QString onServer = serverBills().value(id);
        QCOMPARE(onServer.section(u'|', 3) == u"1" ? QStringLiteral("deleted") : onServer.section(u'|', 1, 1), stands);

        // After a refresh both devices show the server's version; each was told at most once.
        stage = QStringLiteral("refresh");
        for (const QString &device : {QStringLiteral("A"), QStringLiteral("B")}) {
            use(device);
            refresh();
            QCOMPARE(localState(id), stands == u"deleted" ? QStringLiteral("-") : stands + u" 1");
        }
        for (const QString &device : {QStringLiteral("A"), QStringLiteral("B")}) {
            use(device);
            const QString told = device == u"A" ? aTold : bTold;
            QCOMPARE(notices.value(device), told.isEmpty() ? QList<int>() : QList<int>{1});
            QCOMPARE(toldAt.value(device), told);
            QCOMPARE(kept(), device == u"A" ? aKept : bKept);
        }
        QCOMPARE(notices.value(QStringLiteral("A")).size() + notices.value(QStringLiteral("B")).size(),
                 int(!aTold.isEmpty()) + int(!bTold.isEmpty()));
        const QString keeper = !aKept.isEmpty()   ? QStringLiteral("A")
                               : !bKept.isEmpty() ? QStringLiteral("B")
                                                  : QString();
        if (keeper.isEmpty()) {
            QVERIFY(env->toasts().texts().isEmpty());
            return;
        }

        // The keeper restores its version: a change that then stands on the server and on the
        // other device. A bill gone from the keeper comes back under a new id.
        stage = QStringLiteral("restore");
        use(keeper);
        const ReplacedBill version = ReplacedBills::list(ann.id()).value(0);
        const bool gone = localState(id) == u"-";
        const std::optional<Bill> restored = ReplacedBills::restore(id);
        QVERIFY(restored);
        QCOMPARE(restored->id == id, !gone);
        QCOMPARE(restored->remark, version.bill.remark);
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        QCOMPARE(ReplacedBills::list(ann.id()).size(), 0);
        const QString remark = version.bill.remark.value_or(QString());
        QCOMPARE(localState(*restored->id), remark + u" 1");
        QCOMPARE(serverBills().value(*restored->id).section(u'|', 1, 1), remark);
        QCOMPARE(serverBills().value(*restored->id).section(u'|', 3), QStringLiteral("0"));
        use(keeper == u"A" ? QStringLiteral("B") : QStringLiteral("A"));
        refresh();
        QCOMPARE(localState(*restored->id), remark + u" 1");
        QVERIFY(!toldAt.values().contains(QStringLiteral("restore")));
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
