// A transfer and a credit-card repayment entered on the transfer tab of bill entry against the
// real local server: the accounts come from the server through the chooser, the bill is stored
// with its type and both balances moved, uploaded, and listed by the server under both accounts.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/account/login_completion.h"
#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/kv/kv.h"
#include "core/network/api/asset_api.h"
#include "core/network/api/bill_api.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/base/base.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/bill/transfer_page.h"

namespace {
const QString kCash = QStringLiteral("现金");
const QString kBank = QStringLiteral("工资卡");
const QString kCard = QStringLiteral("招行信用卡");

// Fills only the fields set here; whatever else Asset holds keeps its default, and the account has
// no id until it is stored elsewhere.
Asset newAccount(const QString &name, int type, double money)
{
    Asset a;
    a.name = name;
    a.type = type;
    // Type 2, used for kCard, gets subtype 21; the other two accounts have type 1 and get 11.
    a.stype = type == 2 ? 21 : 11;
    a.money = money;
    return a;
}

// Reads the device database afresh at each call, so balances are those after the last write. The
// first match wins, which is enough here because the three names differ.
std::optional<Asset> storedByName(const QString &name)
{
    for (const Asset &a : AssetDao().listAll())
        if (a.name == name)
            return a;
    return std::nullopt;
}
} // namespace

class TstE2eTransfer : public QObject
{
    Q_OBJECT

    QWidget *topModal(UiFixture &ui)
    {
        // A route that is no longer open counts as no modal, which is how choose() can tell that
        // the chooser has closed.
        Route *route = ui.navigator()->topModal();
        return route && route->isOpen() ? route->widget() : nullptr;
    }

    // Taps the card and the account's row of the chooser, once the server's list is shown.
    void choose(UiFixture &ui, QWidget *card, const QString &name)
    {
        tap(card);
        QWidget *modal = topModal(ui);
        QVERIFY(modal);
        auto *sheet = modal->findChild<ChooseAssetSheetWidget *>();
        QVERIFY(sheet);
        AbsAssetWidget *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The macro runs this lambda again at each try, so the pointer is cleared first: a
                // row found earlier may be gone once the list is rebuilt.
                row = nullptr;
                if (sheet->isLoading())
                    return false;
                // Widgets of other kinds among the rows fail the cast and are skipped.
                for (QWidget *w : sheet->rowWidgets())
                    if (auto *r = qobject_cast<AbsAssetWidget *>(w); r && r->asset().name == name)
                        row = r;
                return row != nullptr;
            }(),
            10000);
        tap(row);
        // Waits for the chooser to go, so that the caller's next tap reaches the page beneath.
        QTRY_VERIFY(!topModal(ui));
    }

private Q_SLOTS:
    void enteredOnThePage_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("toBalance");
        // The target's balance after 200 moves in: 500 + 200 = 700.
        QTest::newRow("a transfer") << kBank << 2 << 700.0;
        // A negative balance rises towards zero: -300 + 200 = -100.
        QTest::newRow("a repayment") << kCard << 3 << -100.0;
    }
    void enteredOnThePage()
    {
        QFETCH(QString, to);
        QFETCH(int, type);
        QFETCH(double, toBalance);
        UiFixture ui;
        LocalServerProcess server;
        QVERIFY(server.start());
        // The base URL is read after the server has started, and set before the first API call.
        QVERIFY(Configs::updateAPIHost(server.baseUrl()));
        const E2eUser ann = E2e::registerUser(server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(ann.user, ann.token)));
        for (const Asset &a : {newAccount(kCash, 1, 1000), newAccount(kBank, 1, 500), newAccount(kCard, 2, -300)})
            QCOMPARE(QCoro::waitFor(AssetAPI::submit(ann.id(), a)).ec, 200);
        // Set before the page is built, so the page finds the flag already true.
        KV::saveSysBool(TransferState::KEY_HUANKUAN_TIPS, true);

        // The QPointer turns null when the page is destroyed, which the wait after the Return key
        // relies on.
        QPointer<SubmitBillPage> page = new SubmitBillPage({.initType = 2});
        gotoPage(ui.context(), page);
        // Both data rows use this same tab; the expected bill type, 2 or 3, differs only through
        // the target account chosen.
        auto *transfer = qobject_cast<TransferPage *>(page->page(2));
        QVERIFY(transfer);
        QTest::qWait(50);
        choose(ui, transfer->fromCard(), kCash);
        choose(ui, transfer->toCard(), to);
        QCOMPARE(transfer->huanKuanRow()->isVisible(), type == 3);

        // The keys below go to whichever widget has focus, so the page must have it back after the
        // chooser closes.
        QTRY_COMPARE(QApplication::focusWidget(), page.data());
        for (const char c : {'2', '0', '0'})
            QTest::keyClick(QApplication::focusWidget(), c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!page);

        const QList<Bill> bills = BillDao().listAll();
        // One movement between two accounts is one bill, not one per account.
        QCOMPARE(bills.size(), 1);
        const Bill bill = bills.first();
        const std::optional<Asset> cash = storedByName(kCash);
        const std::optional<Asset> target = storedByName(to);
        // Stops here if either account is absent, before the optionals are dereferenced.
        QVERIFY(cash && target);
        QCOMPARE(bill.type, std::optional<int>(type));
        QCOMPARE(bill.fromid, cash->assetId);
        QCOMPARE(bill.targetid, target->assetId);
        // The source pays the same in both cases: 1000 - 200 = 800.
        QCOMPARE(cash->money, std::optional<double>(800));
        QCOMPARE(target->money, std::optional<double>(toBalance));

        // Uploaded: the row is marked synced and the server lists it under both accounts.
        QTRY_COMPARE_WITH_TIMEOUT(BillDao().findById(*bill.id)->status, std::optional<int>(Bill::STATUS_SYNCED), 10000);
        // Runs only after the synced status was seen, since the server could not list the bill
        // earlier.
        for (const qint64 assetId : {*cash->assetId, *target->assetId}) {
            const APIResult listed = QCoro::waitFor(BillAPI::listByAsset(ann.id(), assetId, 0));
            QCOMPARE(listed.ec, 200);
            const auto *rows = listed.dataAs<QList<Bill>>();
            QVERIFY(rows);
            QCOMPARE(rows->size(), 1);
            QCOMPARE(rows->first().id, bill.id);
            QCOMPARE(rows->first().type, std::optional<int>(type));
            // The amount is a positive 200 under both accounts; fromid and targetid carry the
            // direction.
            QCOMPARE(rows->first().money, std::optional<double>(200));
        }
    }
};

QTEST_MAIN(TstE2eTransfer)
#include "tst_e2e_transfer.moc"
