// Installment plans against the real local server: a plan started two months ago with nothing
// executed books three bills from the card at once; a device that never saw the plan lists it
// on the plans page and shows its bills on the detail page; deleting the plan there keeps them.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/account/login_completion.h"
#include "core/category/category_presenter.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/db/installment_dao.h"
#include "core/network/api/asset_api.h"
#include "core/network/api/bill_api.h"
#include "core/network/api/installment_api.h"
#include "core/network/parser/asset_parsers.h"
#include "core/network/parser/installment_parsers.h"
#include "core/utils/clock.h"
#include "ui/base/base.h"
#include "ui/cycle/installment/installment_detail_page.h"
#include "ui/cycle/installment/installment_item_widget.h"
#include "ui/cycle/installment/installment_list_page.h"
#include "ui/cycle/repeat_task_tab_page.h"
#include "ui/widget/refresh_buttons.h"

#include <QLabel>

// The single slot follows one plan from the server outwards: it is submitted through the API,
// found by pages whose local tables start empty, and deleted from its detail page. Local tables
// and server are checked separately at each stage, because a page could look right while one of
// the two is wrong. Later steps build on earlier ones, so their order matters.
class TstE2eInstallments : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;
    E2eUser ann;

    // Returns -1 when the request fails or carries no bill list, so a failure cannot pass for a
    // plan with no bills.
    int packBills(qint64 packId)
    {
        const APIResult result =
            QCoro::waitFor(BillAPI::listByPack(ann.id(), packId, 0, BillAPI::PackKind::Installment));
        const auto *bills = result.dataAs<QList<Bill>>();
        return result.ec == 200 && bills ? int(bills->size()) : -1;
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        // Runs the program's own login step instead of just switching the user. It has to follow
        // the host setting, and the slot relies on a category tree being there right afterwards.
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(ann.user, ann.token)));
    }
    void cleanup()
    {
        server.reset();
        ui.reset();
    }

    void aPlanBooksItsPastPeriodsAndKeepsThemWhenDeleted()
    {
        const QList<Category> tree = ManagePresenter().loadList(-1, 0);
        QVERIFY(!tree.isEmpty());
        Asset card;
        card.name = QStringLiteral("招行信用卡");
        card.type = 2;
        card.stype = 21;
        card.money = 0;
        const APIResult added = QCoro::waitFor(AssetAPI::submit(ann.id(), card));
        const auto *saved = added.dataAs<SubmitAssetWrapper>();
        QVERIFY(added.ec == 200 && saved && saved->asset);
        const qint64 cardId = saved->asset->assetId.value_or(0);

        // Two months ago at 09:15, nothing executed yet: three periods are due through today.
        const QDate today = Clock::now().date();
        Installment plan = Installment::newInstance();
        plan.name = QStringLiteral("手机");
        plan.userid = ann.id();
        plan.assetid = cardId;
        // With today as 15 May the plan starts on 15 March, so the periods of 15 March, 15 April
        // and 15 May are due. A fixed start date would make the number of due periods grow as time
        // passes.
        plan.startInSec = Clock::toSeconds(today.addMonths(-2), QTime(9, 15));
        plan.totalCount = 12;
        plan.count = 0;
        plan.totalMoney = 1200;
        plan.totalFee = 36;
        plan.data->cateid = tree.first().id;
        plan.data->category = tree.first();
        plan.data->remark = QStringLiteral("手机分期");
        const APIResult submitted = QCoro::waitFor(InstallmentAPI::submit(ann.id(), plan));
        QCOMPARE(submitted.ec, 200);
        const auto *bean = submitted.dataAs<InstallmentSubmitBean>();
        QVERIFY(bean && bean->install);
        // A missing list counts as empty and fails here, so the loop below dereferences it only
        // after three bills have been found.
        QCOMPARE(bean->bills.value_or(QList<std::optional<Bill>>()).size(), 3);
        QCOMPARE(bean->install->count.value_or(0), 3);
        // Each period takes 1200 / 12 = 100 of the amount and 36 / 12 = 3 of the fee. After three
        // periods 1200 - 300 = 900 and 36 - 9 = 27 are left.
        QCOMPARE(bean->install->money, 900.0);
        QCOMPARE(bean->install->fee, 27.0);
        const qint64 packId = bean->install->packId.value_or(0);
        QVERIFY(packId > 0);
        for (const std::optional<Bill> &bill : *bean->bills) {
            QVERIFY(bill);
            // A bill holds amount and fee together: 100 + 3.
            QCOMPARE(bill->money.value_or(0), 103.0);
            QCOMPARE(bill->assetid.value_or(0), cardId);
            QCOMPARE(bill->type.value_or(-1), 0);
        }
        // The card paid for them.
        const APIResult assets = QCoro::waitFor(AssetAPI::list(ann.id(), 0));
        const auto *list = assets.dataAs<QList<Asset>>();
        QVERIFY(list && list->size() == 1);
        // The card started at 0 and paid three bills of 103.
        QCOMPARE(list->first().money.value_or(0), -309.0);

        // A device that never saw the plan: the plans page lists it.
        QVERIFY(InstallmentDao().listAll().isEmpty());
        QVERIFY(BillDao().listByPackId(ann.id(), packId).isEmpty());
        auto *plans = new RepeatTaskTabPage(0);
        gotoPage(ui->context(), plans);
        InstallmentListPage *tab = plans->installmentList();
        QVERIFY(tab);
        QTRY_COMPARE(tab->itemWidgets().size(), 1);
        // The row is taken after the refresh has ended, so the list is no longer changing under
        // the pointer.
        QTRY_VERIFY(!tab->refreshIndicator()->isRefreshing());
        InstallmentItemWidget *row = tab->itemWidgets().first();
        QCOMPARE(row->progressLabel()->text(), QStringLiteral("3/12"));
        // The test gave the plan just the card's id; the name shown here was filled in from the
        // asset.
        QCOMPARE(row->installment().data->asset.value_or(QString()), QStringLiteral("招行信用卡"));
        QCOMPARE(InstallmentDao().listAll().size(), 1);

        // Its detail shows the bills, read from the server and stored.
        tap(row);
        // Lets the event loop open the page, because the next line reads the page stack once and
        // does not retry.
        QTest::qWait(30);
        auto *detail = qobject_cast<InstallmentDetailPage *>(ui->navigator()->pages().last());
        QVERIFY(detail);
        QTRY_COMPARE(detail->bills().bills().size(), 3);
        QTRY_VERIFY(!detail->refreshIndicator()->isRefreshing());
        QCOMPARE(detail->headerTitle(), QStringLiteral("入账记录(3条)"));
        QCOMPARE(BillDao().listByPackId(ann.id(), packId).size(), 3);

        // Deleting the plan keeps its bills, here and on the server.
        tap(detail->deleteAction());
        QTest::qWait(30);
        tap(child(ui->navigator()->topModal()->widget(), "pnDialogConfirm"));
        // contains() compares addresses without touching the page, so it still works once the page
        // has been deleted.
        QTRY_VERIFY(!ui->navigator()->pages().contains(detail));
        QVERIFY(InstallmentDao().listAll().isEmpty());
        // The plan's row is gone while its bills stay findable by pack id, locally here and on the
        // server in the next check.
        QCOMPARE(BillDao().listByPackId(ann.id(), packId).size(), 3);
        QCOMPARE(packBills(packId), 3);
        const APIResult listed = QCoro::waitFor(InstallmentAPI::list(ann.id(), SortFilter(0, false)));
        const auto *left = listed.dataAs<QList<Installment>>();
        QVERIFY(left);
        QVERIFY(left->isEmpty());
        // The list page stayed open beneath the detail page and has to drop the row by itself,
        // without being opened again.
        QTRY_COMPARE(tab->itemWidgets().size(), 0);
    }
};

QTEST_MAIN(TstE2eInstallments)
#include "tst_e2e_installments.moc"
