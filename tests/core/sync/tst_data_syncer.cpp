#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/bill/bill_handler_rules.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/network/http_client.h"
#include "core/sync/data_syncer.h"
#include "core/sync/sync_batch.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

const QString kUid = QStringLiteral("u1");
const QString kSyncAll = QStringLiteral("bill/syncall");

Bill makeBill(qint64 id, const QString &userid, int status, qint64 time)
{
    Bill bill;
    bill.id = id;
    bill.userid = userid;
    bill.type = Bill::SPEND;
    bill.money = 12.5;
    bill.status = status;
    bill.time = time;
    bill.createtime = time;
    bill.updatetime = time;
    bill.remark = QStringLiteral("午饭");
    return bill;
}

// What one bill/syncall request carried: the changed bills' ids (and remarks) in order and the
// deleted bills' ids.
struct SentSet
{
    QList<qint64> changes;
    QStringList remarks;
    QList<qint64> deletions;
    bool hasChangeList = false;
    bool hasDelList = false;
};

SentSet sentSet(const RecordedRequest &request)
{
    SentSet out;
    const QJsonObject bills = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8())
                                  .object()
                                  .value(QStringLiteral("bills"))
                                  .toObject();
    const QJsonValue changelist = bills.value(QStringLiteral("changelist"));
    out.hasChangeList = changelist.isString();
    for (const QJsonValue &bill : QJsonDocument::fromJson(changelist.toString().toUtf8()).array()) {
        out.changes << bill.toObject().value(QStringLiteral("id")).toInteger();
        out.remarks << bill.toObject().value(QStringLiteral("remark")).toString();
    }
    const QJsonValue dellist = bills.value(QStringLiteral("dellist"));
    out.hasDelList = dellist.isArray();
    for (const QJsonValue &id : dellist.toArray())
        out.deletions << id.toInteger();
    return out;
}

// The ids of a backlog: all of one width, so that its bills are of one size.
constexpr qint64 kFirstBacklogId = 100001;

// A backlog of count pending bills with ids from kFirstBacklogId, one minute apart, each remark
// of remarkChars characters, two images each and every fifth a deletion; stored in one
// transaction.
bool storeBacklog(int count, int remarkChars = 0)
{
    return BaseDao<Bill>::runInTransaction([&] {
        for (qint64 i = kFirstBacklogId; i < kFirstBacklogId + count; ++i) {
            Bill bill = makeBill(i, kUid, i % 5 == 0 ? Bill::STATUS_DELETED : Bill::STATUS_PENDING, 1000000 + i * 60);
            if (remarkChars > 0)
                bill.remark = QString(remarkChars, QChar(0x996D)); // 饭
            bill.images = QStringList{QStringLiteral("bill/%1/a.jpg").arg(i), QStringLiteral("bill/%1/b.jpg").arg(i)};
            if (!BillDao().insert(bill))
                return false;
        }
        return true;
    });
}

QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray out;
    for (qint64 id : ids)
        out.append(id);
    return out;
}

// The server's answer: every change stored (those in asNew as new ones), every deletion done.
FakeReply acceptAll(const RecordedRequest &request, const QList<qint64> &asNew = {})
{
    const SentSet sent = sentSet(request);
    QList<qint64> updated;
    QList<qint64> created;
    for (qint64 id : sent.changes)
        (asNew.contains(id) ? created : updated) << id;
    const QJsonObject bill{{QStringLiteral("update_ids"), idArray(updated)},
                           {QStringLiteral("new_ids"), idArray(created)},
                           {QStringLiteral("del_ids"), idArray(sent.deletions)},
                           {QStringLiteral("has_failed"), false}};
    return FakeReply::envelope({{QStringLiteral("sync_result"), QJsonObject{{QStringLiteral("bill"), bill}}}});
}

} // namespace

class TstDataSyncer : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;
    int syncEvents = 0;

    void logIn()
    {
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }

    void store(const QList<Bill> &bills)
    {
        for (const Bill &bill : bills)
            QVERIFY(BillDao().insert(bill));
    }

    // The stored row's status; -1 when the row is gone.
    static int statusOf(qint64 id)
    {
        const std::optional<Bill> bill = BillDao().findById(id);
        return bill ? bill->status.value_or(-2) : -1;
    }

    static bool sync() { return QCoro::waitFor(dataSyncer().startSync()); }

    // Asks for a sync and records when the ask is answered.
    static QCoro::Task<void> syncRecordingTheEnd(bool *ended, bool *result)
    {
        *result = co_await dataSyncer().startSync();
        *ended = true;
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        syncEvents = 0;
        eventBus().addListener(QLatin1String(Events::billOnSyncSuccess), [this](const QVariant &) { ++syncEvents; });
        server->handle(kSyncAll, [](const RecordedRequest &r) { return acceptAll(r); });
    }

    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void loggedOutSendsNothing()
    {
        store({makeBill(1, QString(), Bill::STATUS_PENDING, 100)});
        QCOMPARE(sync(), false);
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(statusOf(1), int(Bill::STATUS_PENDING));
        QCOMPARE(syncEvents, 0);
    }

    void nothingPendingSendsNothing()
    {
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_SYNCED, 100),
               makeBill(2, QStringLiteral("u2"), Bill::STATUS_PENDING, 100)});
        QCOMPARE(sync(), true);
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(syncEvents, 0);
    }

    void uploadsTheUsersAndLoggedOutBillsInOneRequest()
    {
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100),                   // new on the server
               makeBill(2, kUid, Bill::STATUS_PENDING, 300),                   // changed
               makeBill(3, kUid, Bill::STATUS_DELETED, 200),                   // deleted
               makeBill(4, QString(), Bill::STATUS_PENDING, 400),              // recorded while logged out
               makeBill(5, QString(), Bill::STATUS_DELETED, 50),               // deleted while logged out
               makeBill(6, kUid, Bill::STATUS_SYNCED, 500),                    // in step: never sent
               makeBill(7, QStringLiteral("u2"), Bill::STATUS_PENDING, 600)}); // another user's
        server->handle(kSyncAll, [](const RecordedRequest &r) { return acceptAll(r, {1, 4}); });

        QCOMPARE(sync(), true);

        QCOMPARE(server->requests().size(), 1);
        const RecordedRequest request = server->last();
        QCOMPARE(request.formKeys(), (QStringList{"uid", "v", "fr"}));
        QCOMPARE(request.formValue(QStringLiteral("uid")), kUid);
        const SentSet sent = sentSet(request);
        QCOMPARE(sent.changes, (QList<qint64>{4, 2, 1})); // newest bill time first
        QCOMPARE(sent.deletions, (QList<qint64>{3, 5}));
        for (qint64 id : {1, 2, 4})
            QCOMPARE(statusOf(id), int(Bill::STATUS_SYNCED));
        QCOMPARE(statusOf(3), -1);
        QCOMPARE(statusOf(5), -1);
        QCOMPARE(statusOf(7), int(Bill::STATUS_PENDING));
        QCOMPARE(syncEvents, 1);
    }

    void onlyChangesOrOnlyDeletionsLeaveTheOtherListOut()
    {
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100)});
        QCOMPARE(sync(), true);
        SentSet sent = sentSet(server->last());
        QVERIFY(sent.hasChangeList);
        QVERIFY(!sent.hasDelList);

        store({makeBill(2, kUid, Bill::STATUS_DELETED, 100)});
        QCOMPARE(sync(), true);
        sent = sentSet(server->last());
        QVERIFY(!sent.hasChangeList);
        QCOMPARE(sent.deletions, QList<qint64>{2});
    }

    // A bill deleted here goes up with the time of its deletion and the update time of the
    // version deleted ("deltimes"); a deletion stored without a time (by an older version of
    // the program) goes up without one, as before.
    void aDeletionGoesUpWithItsTime()
    {
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_SYNCED, 100), makeBill(2, kUid, Bill::STATUS_SYNCED, 200),
               makeBill(3, kUid, Bill::STATUS_DELETED, 300)});
        Clock::setNowMs(qint64(1700000000) * 1000);
        const auto resetClock = qScopeGuard([] { Clock::setNowMs(std::nullopt); });
        QVERIFY(BillHandlerRules::deleteBill(*BillDao().findById(1)));
        Clock::setNowMs(qint64(1700000005) * 1000);
        QVERIFY(BillHandlerRules::deleteBill(*BillDao().findById(2)));
        Clock::setNowMs(std::nullopt);
        // The row keeps the version deleted.
        QCOMPARE(BillDao().findById(1)->updatetime, std::optional<qint64>(100));

        QCOMPARE(sync(), true);

        const RecordedRequest request = server->last();
        QCOMPARE(request.formKeys(), (QStringList{"uid", "v", "deltimes", "fr"}));
        QCOMPARE(sentSet(request).deletions, (QList<qint64>{3, 2, 1}));
        QCOMPARE(QJsonDocument::fromJson(request.formValue(QStringLiteral("deltimes")).toUtf8()).object(),
                 (QJsonObject{{"1", QJsonObject{{"deltime", 1700000000}, {"updatetime", 100}}},
                              {"2", QJsonObject{{"deltime", 1700000005}, {"updatetime", 200}}}}));
        for (qint64 id : {1, 2, 3})
            QCOMPARE(statusOf(id), -1);

        store({makeBill(4, kUid, Bill::STATUS_DELETED, 400)});
        QCOMPARE(sync(), true);
        QCOMPARE(server->last().formKeys(), (QStringList{"uid", "v", "fr"}));
    }

    void aFailedUploadLeavesEveryRowPending_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("server code") << FakeReply::envelope({}, 500, QStringLiteral("服务器忙"));
        QTest::newRow("HTTP error") << FakeReply::text("busy", 502);
        QTest::newRow("unreadable reply") << FakeReply::text("<html></html>");
    }

    void aFailedUploadLeavesEveryRowPending()
    {
        QFETCH(FakeReply, reply);
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100), makeBill(2, kUid, Bill::STATUS_DELETED, 100)});
        server->reply(kSyncAll, reply);

        QCOMPARE(sync(), false);

        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(statusOf(1), int(Bill::STATUS_PENDING));
        QCOMPARE(statusOf(2), int(Bill::STATUS_DELETED));
        QCOMPARE(syncEvents, 0);
        QCOMPARE(env->toasts().texts().size(), 1);
    }

    void aRetryAfterALostReplySendsTheSameIds()
    {
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100), makeBill(2, QString(), Bill::STATUS_PENDING, 200),
               makeBill(3, kUid, Bill::STATUS_DELETED, 100)});
        server->reply(kSyncAll, FakeReply::text("gateway", 504));
        QCOMPARE(sync(), false);

        server->handle(kSyncAll, [](const RecordedRequest &r) { return acceptAll(r, {1, 2}); });
        QCOMPARE(sync(), true);

        QCOMPARE(server->requests().size(), 2);
        const SentSet first = sentSet(server->requests().at(0));
        const SentSet retry = sentSet(server->requests().at(1));
        QCOMPARE(retry.changes, first.changes);
        QCOMPARE(retry.changes, (QList<qint64>{2, 1}));
        QCOMPARE(retry.deletions, first.deletions);
        QCOMPARE(statusOf(1), int(Bill::STATUS_SYNCED));
        QCOMPARE(statusOf(2), int(Bill::STATUS_SYNCED));
        QCOMPARE(statusOf(3), -1);
    }

    void aBillChangedDuringTheUploadGoesUpNextTime_data()
    {
        QTest::addColumn<bool>("deleted");    // deleted rather than edited while the upload was on its way
        QTest::addColumn<int>("statusAfter"); // after the first answer
        QTest::newRow("edited") << false << int(Bill::STATUS_PENDING);
        QTest::newRow("deleted") << true << int(Bill::STATUS_DELETED);
    }

    void aBillChangedDuringTheUploadGoesUpNextTime()
    {
        QFETCH(bool, deleted);
        QFETCH(int, statusAfter);
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100), makeBill(2, kUid, Bill::STATUS_PENDING, 200)});
        server->handle(kSyncAll, [deleted](const RecordedRequest &r) {
            // The user changes bill 1 while its upload is on its way.
            Bill bill = makeBill(1, kUid, deleted ? Bill::STATUS_DELETED : Bill::STATUS_PENDING, 100);
            bill.remark = QStringLiteral("晚饭");
            bill.updatetime = 101;
            BillDao().update(bill);
            return acceptAll(r);
        });

        QCOMPARE(sync(), true);
        QCOMPARE(statusOf(1), statusAfter);
        QCOMPARE(statusOf(2), int(Bill::STATUS_SYNCED));

        server->handle(kSyncAll, [](const RecordedRequest &r) { return acceptAll(r); });
        QCOMPARE(sync(), true);
        const SentSet next = sentSet(server->last());
        if (deleted) {
            QVERIFY(next.changes.isEmpty());
            QCOMPARE(next.deletions, QList<qint64>{1});
            QCOMPARE(statusOf(1), -1);
        } else {
            QCOMPARE(next.changes, QList<qint64>{1});
            QCOMPARE(next.remarks, QStringList{QStringLiteral("晚饭")});
            QCOMPARE(statusOf(1), int(Bill::STATUS_SYNCED));
        }
    }

    // A hostile or confused answer names ids this upload did not carry in that list: their
    // rows stay as they are, and a pending one goes up with the next sync.
    void anAnswerAppliesOnlyToWhatTheUploadCarried_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QList<int>>("statusAfter"); // of bills 1 to 6, -1 gone
        // 1 the user's change, 2 the user's deletion, 3 another user's pending bill, 4 another
        // user's synced bill, 5 the user's synced bill, 6 recorded while the upload is on its way.
        QTest::newRow("other users' and unsent ids as deleted") << "delete all" << QList<int>{1, -1, 2, 1, 1, 2};
        QTest::newRow("a deletion named as an update") << "deletion as update" << QList<int>{1, 0, 2, 1, 1, 2};
        QTest::newRow("a deletion named as new") << "deletion as new" << QList<int>{1, 0, 2, 1, 1, 2};
        QTest::newRow("a change named as deleted") << "change as deletion" << QList<int>{2, -1, 2, 1, 1, 2};
    }
    void anAnswerAppliesOnlyToWhatTheUploadCarried()
    {
        QFETCH(QString, answer);
        QFETCH(QList<int>, statusAfter);
        logIn();
        const QString other = QStringLiteral("u2");
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100), makeBill(2, kUid, Bill::STATUS_DELETED, 200),
               makeBill(3, other, Bill::STATUS_PENDING, 300), makeBill(4, other, Bill::STATUS_SYNCED, 400),
               makeBill(5, kUid, Bill::STATUS_SYNCED, 500)});
        server->handle(kSyncAll, [answer](const RecordedRequest &r) {
            BillDao().insert(makeBill(6, kUid, Bill::STATUS_PENDING, 600));
            const SentSet sent = sentSet(r);
            QJsonObject bill{{QStringLiteral("has_failed"), false}};
            const QJsonArray all = idArray({1, 2, 3, 4, 5, 6});
            if (answer == "delete all") {
                bill.insert(QStringLiteral("update_ids"), idArray(sent.changes));
                bill.insert(QStringLiteral("del_ids"), all);
            } else if (answer == "deletion as update") {
                bill.insert(QStringLiteral("update_ids"), idArray(sent.changes + sent.deletions));
            } else if (answer == "deletion as new") {
                bill.insert(QStringLiteral("update_ids"), idArray(sent.changes));
                bill.insert(QStringLiteral("new_ids"), idArray(sent.deletions));
            } else {
                bill.insert(QStringLiteral("del_ids"), idArray(sent.changes + sent.deletions));
            }
            return FakeReply::envelope({{QStringLiteral("sync_result"), QJsonObject{{QStringLiteral("bill"), bill}}}});
        });

        QCOMPARE(sync(), true);
        QCOMPARE(sentSet(server->last()).changes, QList<qint64>{1});
        QCOMPARE(sentSet(server->last()).deletions, QList<qint64>{2});
        QList<int> after;
        for (qint64 id = 1; id <= 6; ++id)
            after << statusOf(id);
        QCOMPARE(after, statusAfter);

        // What is still pending goes up next time and is then confirmed in its own list.
        server->handle(kSyncAll, [](const RecordedRequest &r) { return acceptAll(r); });
        QCOMPARE(sync(), true);
        QCOMPARE(statusOf(2), -1);
        QCOMPARE(statusOf(3), int(Bill::STATUS_PENDING)); // another user's never goes up
        QCOMPARE(statusOf(6), int(Bill::STATUS_SYNCED));
        QCOMPARE(statusOf(1), int(Bill::STATUS_SYNCED));
    }

    // A backlog goes up in batches of at most 500 bills and 1 MB, each answer applied before
    // the next batch goes; a batch refused as too large goes again as smaller ones. The run
    // ends with every bill synced, each accepted by the server exactly once.
    void aBacklogGoesUpInBoundedBatches_data()
    {
        QTest::addColumn<int>("backlog");
        QTest::addColumn<int>("remarkChars");
        QTest::addColumn<QString>("fault");      // of the first request: "413" or none
        QTest::addColumn<QList<int>>("batches"); // bills of each request, the failed one included
        auto repeat = [](int times, int size) { return QList<int>(times, size); };
        QTest::newRow("1 bill") << 1 << 0 << QString() << QList<int>{1};
        QTest::newRow("499 bills") << 499 << 0 << QString() << QList<int>{499};
        QTest::newRow("500 bills") << 500 << 0 << QString() << QList<int>{500};
        QTest::newRow("501 bills") << 501 << 0 << QString() << QList<int>{500, 1};
        QTest::newRow("20,000 bills") << 20000 << 0 << QString() << repeat(40, 500);
        QTest::newRow("refused as too large once")
            << 1200 << 0 << QStringLiteral("413") << QList<int>{500, 250, 250, 250, 250, 200};
        // Remarks of 2,000 characters make 1 MB the bound: 55 changes of about 19 KB each with
        // the deletions among them.
        QTest::newRow("long remarks and images") << 300 << 2000 << QString() << QList<int>{69, 69, 69, 69, 24};
    }
    void aBacklogGoesUpInBoundedBatches()
    {
        QFETCH(int, backlog);
        QFETCH(int, remarkChars);
        QFETCH(QString, fault);
        QFETCH(QList<int>, batches);
        logIn();
        QVERIFY(storeBacklog(backlog, remarkChars));
        QList<qint64> accepted;
        QList<int> sizes;
        qint64 largestBody = 0;
        QList<int> pendingWhenSent;
        server->handle(kSyncAll, [&](const RecordedRequest &r) {
            const SentSet sent = sentSet(r);
            sizes << int(sent.changes.size() + sent.deletions.size());
            largestBody = std::max<qint64>(largestBody, r.body.size());
            pendingWhenSent << BillDao().count({QStringLiteral("status!=1")}, {}, false);
            if (sizes.size() == 1 && fault == u"413")
                return FakeReply::json({{"ec", 413}, {"em", QStringLiteral("请求内容过大")}}, 413);
            accepted << sent.changes << sent.deletions;
            return acceptAll(r);
        });

        QCOMPARE(sync(), true);

        QCOMPARE(sizes, batches);
        // Each answer was stored before the next batch went.
        for (qsizetype i = 1; i < pendingWhenSent.size(); ++i) {
            const int stored = i == 1 && !fault.isEmpty() ? 0 : sizes.at(i - 1); // the failed one stored nothing
            QCOMPARE(pendingWhenSent.at(i), pendingWhenSent.at(i - 1) - stored);
        }
        QVERIFY2(largestBody <= SyncBatchLimits::kMaxBytes + 4096, qPrintable(QString::number(largestBody)));
        std::sort(accepted.begin(), accepted.end());
        QList<qint64> all;
        for (qint64 id = kFirstBacklogId; id < kFirstBacklogId + backlog; ++id)
            all << id;
        QCOMPARE(accepted, all); // every bill accepted, none twice
        QVERIFY(BillDao().listUnSync(kUid).isEmpty());
        QCOMPARE(BillDao().count({QStringLiteral("status")}, {int(Bill::STATUS_SYNCED)}), backlog - backlog / 5);
        QCOMPARE(dataSyncer().lastRun().batches, int(batches.size()) - (fault.isEmpty() ? 0 : 1));
        QCOMPARE(syncEvents, 1);
        QVERIFY(env->toasts().texts().isEmpty());
    }

    // A single bill that the server refuses as too large stays pending; the run goes on with
    // the others and reports the failure once.
    void aBillRefusedAsTooLargeStaysPendingAndTheOthersGoUp()
    {
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100), makeBill(2, kUid, Bill::STATUS_PENDING, 200),
               makeBill(3, kUid, Bill::STATUS_PENDING, 300)});
        QList<int> sizes;
        server->handle(kSyncAll, [&](const RecordedRequest &r) {
            const SentSet sent = sentSet(r);
            sizes << int(sent.changes.size());
            if (sent.changes.contains(2))
                return FakeReply::json({{"ec", 413}, {"em", QStringLiteral("请求内容过大")}}, 413);
            return acceptAll(r);
        });

        QCOMPARE(sync(), false);

        QCOMPARE(sizes, (QList<int>{3, 1, 1, 1}));
        QCOMPARE(statusOf(1), int(Bill::STATUS_SYNCED));
        QCOMPARE(statusOf(2), int(Bill::STATUS_PENDING));
        QCOMPARE(statusOf(3), int(Bill::STATUS_SYNCED));
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("请求失败: (type=bad response, HTTP 413)")});
        QCOMPARE(syncEvents, 1);
    }

    // Once the one bill of a backlog that the server refuses as too large has been found (by
    // halving the batch that held it), the rest goes up in full batches again.
    void afterARefusedBillTheRestGoesInFullBatches()
    {
        logIn();
        QVERIFY(storeBacklog(600));
        const qint64 refused = kFirstBacklogId + 300; // a change, the 300th sent (newest first)
        QList<int> sizes;
        server->handle(kSyncAll, [&](const RecordedRequest &r) {
            const SentSet sent = sentSet(r);
            sizes << int(sent.changes.size() + sent.deletions.size());
            if (sent.changes.contains(refused))
                return FakeReply::json({{"ec", 413}, {"em", QStringLiteral("请求内容过大")}}, 413);
            return acceptAll(r);
        });

        QCOMPARE(sync(), false);

        // Halving down to the refused bill (the 299 before it go in the halves that hold no
        // refused bill; the bytes bound one half to 30 bills), then the 300 after it in one batch.
        QCOMPARE(sizes, (QList<int>{500, 250, 250, 125, 62, 31, 30, 15, 15, 7, 3, 3, 1, 300}));
        QCOMPARE(BillDao().listUnSync(kUid).size(), 1);
        QCOMPARE(statusOf(refused), int(Bill::STATUS_PENDING));
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("请求失败: (type=bad response, HTTP 413)")});
    }

    // A server that stalls after its headers, or drips its answer, holds a run of 600 pending
    // bills for one deadline: the batch that ran out of time is not sent again in halves, each
    // with a deadline of its own. Nothing is lost, and the next run starts afresh.
    void aStalledServerHoldsARunForOneDeadline_data()
    {
        QTest::addColumn<FakeReply>("reply");
        const FakeReply answer = FakeReply::envelope(
            {{QStringLiteral("sync_result"), QJsonObject{{QStringLiteral("bill"), QJsonObject{}}}}});
        QTest::newRow("silent after its headers") << FakeReply::drip(answer.body, 3600 * 1000);
        QTest::newRow("a byte a second") << FakeReply::drip(answer.body, 1000);
    }
    void aStalledServerHoldsARunForOneDeadline()
    {
        QFETCH(FakeReply, reply);
        constexpr int kDeadlineMs = 1500;
        HttpClient::setDeadlineForTests(kDeadlineMs);
        logIn();
        QVERIFY(storeBacklog(600));
        server->reply(kSyncAll, reply);

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(sync(), false);
        const qint64 took = timer.elapsed();

        QVERIFY2(took < 2 * kDeadlineMs, qPrintable(QStringLiteral("the run took %1 ms").arg(took)));
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("请求失败: 连接超时(type=totalTimeout)")});
        QCOMPARE(BillDao().listUnSync(kUid).size(), 600);
        QCOMPARE(syncEvents, 0);

        server->handle(kSyncAll, [](const RecordedRequest &r) { return acceptAll(r); });
        QCOMPARE(sync(), true);
        QVERIFY(BillDao().listUnSync(kUid).isEmpty());
        QCOMPARE(server->requests().size(), 3);
    }

    // A server that drips its answer or never ends it fails the run at the deadline; the sync
    // asked for meanwhile runs next and succeeds, and nothing waiting for upload is lost.
    void aDrippingServerDoesNotHoldTheQueue_data()
    {
        QTest::addColumn<FakeReply>("reply");
        const FakeReply answer = FakeReply::envelope(
            {{QStringLiteral("sync_result"), QJsonObject{{QStringLiteral("bill"), QJsonObject{}}}}});
        QTest::newRow("a byte every 50 ms") << FakeReply::drip(answer.body, 50);
        QTest::newRow("chunks that never end") << FakeReply::endlessChunks(50, 16);
    }
    void aDrippingServerDoesNotHoldTheQueue()
    {
        QFETCH(FakeReply, reply);
        HttpClient::setDeadlineForTests(800);
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100), makeBill(2, kUid, Bill::STATUS_DELETED, 200)});
        // The first run's batch of both times out, and the run ends there.
        int calls = 0;
        server->handle(kSyncAll,
                       [&calls, reply](const RecordedRequest &r) { return ++calls <= 1 ? reply : acceptAll(r); });

        QCoro::Task<bool> first = dataSyncer().startSync();
        QCoro::Task<bool> second = dataSyncer().startSync();
        QCOMPARE(QCoro::waitFor(std::move(first)), false);
        QCOMPARE(env->toasts().texts(), QStringList{QStringLiteral("请求失败: 连接超时(type=totalTimeout)")});
        QCOMPARE(statusOf(1), int(Bill::STATUS_PENDING));
        QCOMPARE(statusOf(2), int(Bill::STATUS_DELETED));

        QCOMPARE(QCoro::waitFor(std::move(second)), true);
        QCOMPARE(calls, 2);
        QCOMPARE(sentSet(server->last()).changes, QList<qint64>{1});
        QCOMPARE(sentSet(server->last()).deletions, QList<qint64>{2});
        QCOMPARE(statusOf(1), int(Bill::STATUS_SYNCED));
        QCOMPARE(statusOf(2), -1);
        QVERIFY(!dataSyncer().isRunning());
    }

    void syncsAskedForDuringARunShareOneRunAfterIt()
    {
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100)});
        QList<int> statusOfFirstWhenSent;
        server->handle(kSyncAll, [&statusOfFirstWhenSent](const RecordedRequest &r) {
            statusOfFirstWhenSent << statusOf(1);
            return acceptAll(r);
        });

        QCoro::Task<bool> first = dataSyncer().startSync();
        // Recorded while the first upload is on its way, then asked for twice.
        store({makeBill(2, kUid, Bill::STATUS_PENDING, 200)});
        QCoro::Task<bool> second = dataSyncer().startSync();
        QCoro::Task<bool> third = dataSyncer().startSync();

        QCOMPARE(QCoro::waitFor(std::move(first)), true);
        QCOMPARE(QCoro::waitFor(std::move(second)), true);
        QCOMPARE(QCoro::waitFor(std::move(third)), true);

        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(sentSet(server->requests().at(0)).changes, QList<qint64>{1});
        // The follow-up run started only once the first answer had been stored.
        QCOMPARE(sentSet(server->requests().at(1)).changes, QList<qint64>{2});
        QCOMPARE(statusOfFirstWhenSent, (QList<int>{Bill::STATUS_PENDING, Bill::STATUS_SYNCED}));
        QCOMPARE(statusOf(2), int(Bill::STATUS_SYNCED));
        QCOMPARE(syncEvents, 2);
        QVERIFY(!dataSyncer().isRunning());
    }

    // The pending bills are read on a reading thread: the ask returns while that read is held
    // there, and the upload still carries only what was pending when the sync was asked for;
    // a bill saved meanwhile goes up with the next sync.
    void thePendingBillsAreReadOffTheWindowsThreadAsTheyWereAtTheAsk()
    {
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100)});
        QSemaphore reading;
        QSemaphore goOn;
        std::atomic<int> reads = 0;
        std::atomic<int> readsOnReader = 0;
        DataSyncer::setPendingReadHookForTests([&] {
            if (DBProvider::isReaderThread() && QThread::currentThread() != qApp->thread())
                ++readsOnReader;
            if (++reads == 1) {
                reading.release();
                goOn.tryAcquire(1, 10000);
            }
        });
        const auto unhook = qScopeGuard([] { DataSyncer::setPendingReadHookForTests({}); });

        QCoro::Task<bool> run = dataSyncer().startSync();
        QVERIFY(dataSyncer().isRunning());
        // The first page's read is held on its thread while the window's thread goes on.
        QVERIFY(reading.tryAcquire(1, 5000));
        store({makeBill(2, kUid, Bill::STATUS_PENDING, 200)});
        goOn.release();
        QCOMPARE(QCoro::waitFor(std::move(run)), true);

        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(sentSet(server->last()).changes, QList<qint64>{1});
        QCOMPARE(statusOf(1), int(Bill::STATUS_SYNCED));
        QCOMPARE(statusOf(2), int(Bill::STATUS_PENDING));
        QVERIFY(reads >= 1);
        QCOMPARE(readsOnReader.load(), reads.load());

        QCOMPARE(sync(), true);
        QCOMPARE(sentSet(server->last()).changes, QList<qint64>{2});
        QCOMPARE(statusOf(2), int(Bill::STATUS_SYNCED));
        QCOMPARE(readsOnReader.load(), reads.load());
    }

    // A batch is packed on a worker thread after its rows were read: a run whose session
    // ended or changed meanwhile sends nothing, and the rows stay pending for the next run.
    void aRunOvertakenWhileItPacksSendsNothing_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("logged out") << "logout";
        QTest::newRow("another user logged in") << "other user";
    }
    void aRunOvertakenWhileItPacksSendsNothing()
    {
        QFETCH(QString, then);
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100), makeBill(2, kUid, Bill::STATUS_DELETED, 200)});
        QCoro::Task<bool> run = dataSyncer().startSync();
        if (then == u"logout") {
            AccountManager::instance().onLogout();
            QVERIFY(!AccountManager::instance().isLogin());
        } else {
            User other;
            other.id = QStringLiteral("u2");
            QVERIFY(AccountManager::instance().onPreLogin(other, QStringLiteral("tok2")));
        }
        QCOMPARE(QCoro::waitFor(std::move(run)), false);
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(statusOf(1), int(Bill::STATUS_PENDING));
        QCOMPARE(statusOf(2), int(Bill::STATUS_DELETED));
        QCOMPARE(syncEvents, 0);
    }

    // The test world goes while a run packs its batch on the worker thread: the run goes on
    // to its upload, which is cut off with the world's calls, and the ask waiting for it is
    // answered instead of waiting for ever.
    void aRunStillPackingWhenTheWorldGoesEnds()
    {
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100)});
        bool ended = false;
        bool result = true;
        QCoro::Task<void> ask = syncRecordingTheEnd(&ended, &result);
        QVERIFY(!ended);
        env.reset();
        QVERIFY(ended);
        QCOMPARE(result, false);
    }

    void aFollowUpRunOfAFailedRunStillRuns()
    {
        logIn();
        store({makeBill(1, kUid, Bill::STATUS_PENDING, 100)});
        server->reply(kSyncAll, FakeReply::envelope({}, 500, QStringLiteral("忙")));
        QCoro::Task<bool> first = dataSyncer().startSync();
        QCoro::Task<bool> second = dataSyncer().startSync();
        QCOMPARE(QCoro::waitFor(std::move(first)), false);
        server->handle(kSyncAll, [](const RecordedRequest &r) { return acceptAll(r); });
        QCOMPARE(QCoro::waitFor(std::move(second)), true);
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(statusOf(1), int(Bill::STATUS_SYNCED));
    }
};

QTEST_GUILESS_MAIN(TstDataSyncer)
#include "tst_data_syncer.moc"
