// Reimbursement against the real local server: bills reimbursed into an account on one device
// show as reimbursed on another, the account credited there too; the same bills posted again
// are refused and no balance moves.

#include "e2e_helpers.h"
#include "test_env.h"

#include "core/account/login_completion.h"
#include "core/baoxiao/bx_presenter.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/network/api/asset_api.h"
#include "core/network/parser/asset_parsers.h"
#include "core/sync/data_syncer.h"
#include "core/utils/clock.h"

#include <QTest>

namespace {
// Follows two bills from local rows to the server, through a reimbursement and its undoing, with
// two devices of one user. The helpers build a bill, read an account's balance from the server and
// turn bills into short strings that can be compared. The order matters: the account is created on
// the server, the bills are synced, and only then does the presenter load them and reimburse them.
// Replacing the environment gives the second device an empty database, so what it shows has to
// come from the server.
Bill pendingBaoxiao(qint64 id, const QString &userid, double money, qint64 time, const QString &remark)
{
    Bill bill;
    bill.id = id;
    bill.userid = userid;
    bill.bookId = -1;
    bill.type = Bill::BAOXIAO;
    bill.money = money;
    bill.status = Bill::STATUS_PENDING;
    bill.cateid = 0;
    bill.time = time;
    bill.createtime = time;
    bill.updatetime = time;
    bill.remark = remark;
    return bill;
}

// Asks the server and not the local table. A failed listing or an unknown account gives -999,
// which matches none of the balances expected here, while an account without an amount reads as 0.
double serverBalance(const QString &uid, qint64 assetId)
{
    const APIResult listed = QCoro::waitFor(AssetAPI::list(uid, 0));
    const auto *assets = listed.dataAs<QList<Asset>>();
    if (!assets)
        return -999;
    for (const Asset &a : *assets) {
        if (a.assetId == assetId)
            return a.money.value_or(0);
    }
    return -999;
}

// Writes a bill as remark, reimbursed amount and whether an account is linked, such as
// "打车:30:account"; a bill with no account id above 0 ends in "-".
QStringList marks(const QList<Bill> &bills)
{
    QStringList out;
    for (const Bill &b : bills)
        out << QStringLiteral("%1:%2:%3")
                   .arg(b.remark.value_or(QString()))
                   .arg(b.getBaoXiaoedMoney())
                   .arg(b.getBaoxiaoAssetId() > 0 ? QStringLiteral("account") : QStringLiteral("-"));
    return out;
}
} // namespace

class TstE2eBaoxiao : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

    void logIn(const E2eUser &user)
    {
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(user.user, user.token)));
        // The books are set up after the login, and again for the second device, whose database is
        // new.
        BookManager::instance().init();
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

    void aReimbursementShowsOnASecondDevice()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        logIn(ann);

        Asset cash;
        cash.name = QStringLiteral("现金");
        cash.type = 1;
        cash.stype = 11;
        cash.money = 100;
        const APIResult added = QCoro::waitFor(AssetAPI::submit(ann.id(), cash));
        const auto *saved = added.dataAs<SubmitAssetWrapper>();
        QVERIFY(added.ec == 200 && saved && saved->asset);
        // The server's answer is used from here on, since it carries the account id that both the
        // local row and the later balance checks need.
        const Asset account = *saved->asset;
        const qint64 cashId = account.assetId.value_or(0);
        QVERIFY(AssetDao().insertOrReplace(account));

        const qint64 now = Clock::nowSeconds();
        // One hour old against two for the next bill, so 打车 is the newer one; the expected lists
        // below name it first.
        QVERIFY(BillDao().insert(pendingBaoxiao(8101, ann.id(), 30, now - 3600, QStringLiteral("打车"))));
        QVERIFY(BillDao().insert(pendingBaoxiao(8102, ann.id(), 20, now - 7200, QStringLiteral("午餐"))));
        // The presenter loads from the server, so the two local bills must be there before it is
        // asked.
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));

        BxPresenterImpl presenter;
        const BxLoad first = QCoro::waitFor(presenter.refreshFromAPI(false));
        QCOMPARE(first.status, BxLoad::Loaded);
        QCOMPARE(first.bills.size(), 2);
        // The amount is 60 although the bills come to 30 + 20 = 50. The account goes from 100 to
        // 160, and the marks below expect 60 / 2 = 30 on both bills, also on the one of 20.
        QCOMPARE(QCoro::waitFor(BxPresenterImpl::doBaoxiao(account, first.bills, 60, std::nullopt)), BxOutcome::Done);
        QCOMPARE(AssetDao().findById(cashId)->money.value_or(0), 160.0);
        QCOMPARE(serverBalance(ann.id(), cashId), 160.0);
        QCOMPARE(marks(BillDao().loadBaoxiao(ann.id(), -1, true)), (QStringList{"打车:30:account", "午餐:30:account"}));

        // Posting the same bills again is refused: nothing moves, here or there.
        QCOMPARE(QCoro::waitFor(BxPresenterImpl::doBaoxiao(account, first.bills, 60, std::nullopt)),
                 BxOutcome::Refused);
        // A second credit would have made this 220.
        QCOMPARE(AssetDao().findById(cashId)->money.value_or(0), 160.0);
        QCOMPARE(serverBalance(ann.id(), cashId), 160.0);

        // Another device of Ann's: a fresh database, the same user.
        env.reset();
        env = std::make_unique<TestEnv>();
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        logIn(ann);
        // Nothing reimbursed is stored here yet, so the bills found further down can only have
        // come with the refresh.
        QVERIFY(BillDao().loadBaoxiao(ann.id(), -1, true).isEmpty());
        BxPresenterImpl second;
        const BxLoad reimbursed = QCoro::waitFor(second.refreshFromAPI(true));
        QCOMPARE(marks(reimbursed.bills), (QStringList{"打车:30:account", "午餐:30:account"}));
        // Asks for the bills still to be reimbursed. There are none, and the next check makes sure
        // that this empty answer did not remove the reimbursed ones from the local table.
        QVERIFY(QCoro::waitFor(second.refreshFromAPI(false)).bills.isEmpty());
        QCOMPARE(marks(BillDao().loadBaoxiao(ann.id(), -1, true)), (QStringList{"打车:30:account", "午餐:30:account"}));
        QCOMPARE(serverBalance(ann.id(), cashId), 160.0);

        // Undone on the second device: the account gives the 60 back.
        QCOMPARE(QCoro::waitFor(BxPresenterImpl::unDoBaoxiao(reimbursed.bills)), BxOutcome::Done);
        QCOMPARE(serverBalance(ann.id(), cashId), 100.0);
        // Both bills count as not reimbursed again in the local table as well.
        QCOMPARE(BillDao().loadBaoxiao(ann.id(), -1, false).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstE2eBaoxiao)
#include "tst_e2e_baoxiao.moc"
