// Debts and loans against the real local server: a new debt through the user's own account,
// borrowing more and repaying with interest written on the device and uploaded, the server's
// overview matching the device's figures, a deleted repayment undone on both sides, finishing
// and reopening, and another user seeing none of it.

#include "e2e_helpers.h"
#include "test_env.h"

#include "core/asset/asset_data_helper.h"
#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/debt/debt_presenters.h"
#include "core/network/api/asset_api.h"
#include "core/network/parser/asset_parsers.h"
#include "core/sync/data_syncer.h"

#include <QTest>

namespace {
struct HomeView : QObject, DebtLoanHomeView
{
    QList<Asset> last;
    void onGetList(const QList<Asset> &list) override { last = list; }
};

// "balance principal paid".
QString figures(const std::optional<Asset> &debt)
{
    if (!debt)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3")
        .arg(debt->money.value_or(NAN))
        .arg(debt->loanInfo ? debt->loanInfo->money.value_or(NAN) : NAN)
        .arg(debt->loanInfo ? debt->loanInfo->totalpay.value_or(NAN) : NAN);
}
} // namespace

class TstE2eDebts : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

    // The debt as the server lists it now (forced overview), stored on the device as well.
    std::optional<Asset> serverDebt(int stype, int status, qint64 id)
    {
        HomeView view;
        DebtLoanHomePresenterImpl presenter(&view, stype, status);
        QCoro::waitFor(presenter.loadList(true, stype == 51, status));
        for (const Asset &a : view.last)
            if (a.assetId == id)
                return a;
        return std::nullopt;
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

    void aDebtFromStartToFinish()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(E2e::actAs(ann));

        // The own account, made on the server and kept on the device.
        Asset cash;
        cash.name = QStringLiteral("现金");
        cash.icon = QString();
        cash.money = 1000;
        cash.type = 1;
        cash.stype = 11;
        const APIResult made = QCoro::waitFor(AssetAPI::submit(ann.id(), cash));
        QVERIFY(made.isSuccess());
        cash = *made.dataAs<SubmitAssetWrapper>()->asset;
        QVERIFY(AssetDao().insertOrReplace(cash));
        const qint64 cashId = *cash.assetId;

        // A new debt of 500 borrowed into the account.
        SubmitLoanForm form;
        form.name = QStringLiteral("张三");
        form.stype = 51;
        form.amount = 500;
        form.ownAccount = cash;
        form.startDate = QDate(2024, 3, 1);
        SubmitLoanPresenterImpl submit(nullptr);
        QVERIFY(QCoro::waitFor(submit.submit(SubmitLoanPresenterImpl::buildDebt(std::nullopt, form),
                                             SubmitLoanPresenterImpl::buildExtra(form), cash)));
        const QList<Asset> debts = AssetDao().listDebtLoan(ann.id(), true, false);
        QCOMPARE(debts.size(), 1);
        const qint64 debtId = *debts.at(0).assetId;
        QCOMPARE(figures(debts.at(0)), QStringLiteral("-500 -500 0"));
        QCOMPARE(AssetDao().findById(cashId)->money, 1500.0);
        QCOMPARE(BillDao().count(), 1); // the server's borrowing bill

        // Borrowing 100 more, then repaying 200 with 10 interest, both uploaded.
        AppendDebtPresenterImpl append(nullptr);
        QCOMPARE(QCoro::waitFor(append.saveAppendBill(*AssetDao().findById(debtId), AssetDao().findById(cashId), 100,
                                                      Bill::DEBT_BORROW, QString(), 1716170000, std::nullopt)),
                 DebtSaveOutcome::Uploaded);
        PayDebtPresenterImpl pay(nullptr);
        QCOMPARE(QCoro::waitFor(pay.savePayBill(*AssetDao().findById(debtId), AssetDao().findById(cashId), 200, 10,
                                                Bill::DEBT_REPAY, QStringLiteral("先还一部分"), 1716180000,
                                                std::nullopt)),
                 DebtSaveOutcome::Uploaded);
        QCOMPARE(figures(AssetDao().findById(debtId)), QStringLiteral("-400 -600 200"));
        QCOMPARE(AssetDao().findById(cashId)->money, 1390.0);

        // The server holds the same figures: its list replaces the device's without a change.
        QCOMPARE(figures(serverDebt(51, 0, debtId)), QStringLiteral("-400 -600 200"));
        QCOMPARE(figures(AssetDao().findById(debtId)), QStringLiteral("-400 -600 200"));

        // The repayment deleted as bill deletion does, on the device and then on the server.
        Bill repay;
        for (const Bill &b : BillDao().listAll({}, {}))
            if (b.type == Bill::DEBT_REPAY)
                repay = b;
        repay.status = Bill::STATUS_DELETED;
        QVERIFY(BillDao().insertOrReplace(repay));
        QVERIFY(AssetDataHelper::deleteSingleBill(repay));
        QVERIFY(QCoro::waitFor(dataSyncer().startSync()));
        QCOMPARE(figures(AssetDao().findById(debtId)), QStringLiteral("-600 -600 0"));
        QCOMPARE(figures(serverDebt(51, 0, debtId)), QStringLiteral("-600 -600 0"));

        // Finished, then opened again.
        QVERIFY(QCoro::waitFor(AssetAPI::finish(ann.id(), debtId)).isSuccess());
        QVERIFY(!serverDebt(51, 0, debtId));
        QCOMPARE(serverDebt(51, 1, debtId)->status, 1);
        QVERIFY(QCoro::waitFor(AssetAPI::finish(ann.id(), debtId)).isSuccess());
        QVERIFY(serverDebt(51, 0, debtId));

        // Another user sees none of it and cannot finish it.
        const E2eUser bob = E2e::registerUser(*server, QStringLiteral("bob@example.com"));
        QVERIFY(E2e::actAs(bob));
        const APIResult foreign = QCoro::waitFor(AssetAPI::listLoan(bob.id(), 51, 0));
        QVERIFY(foreign.isSuccess());
        QVERIFY(foreign.dataAs<QList<Asset>>()->isEmpty());
        QVERIFY(!QCoro::waitFor(AssetAPI::finish(bob.id(), debtId)).isSuccess());
    }
};

QTEST_GUILESS_MAIN(TstE2eDebts)
#include "tst_e2e_debts.moc"
