// A refund against the real local server: a logged-in user's uploaded spending is refunded from
// its detail sheet into a card; the device stores the spending with its link and the refund,
// the card's balance moves on both sides, and the server's month lists them. Editing the refund
// from its own detail sheet into another account moves both balances again.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "app/page_entries.h"
#include "core/account/login_completion.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/network/api/asset_api.h"
#include "core/network/api/bill_api.h"
#include "core/network/parser/asset_parsers.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/base/base.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/refund/refund_submit_page.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"

#include <QLabel>

// Drives the refund page twice, first for a new refund and then to edit it, and checks the amounts
// on the device and on the server after each save. The helpers fall into two groups: some talk to
// the server's API directly to set up accounts and read back results, the others tap through the
// detail sheet, the refund page and the account sheet. The user registered in init is shared by
// the API helpers. One running sum links the steps: the cash goes from 88 to 38 to 83, the card
// from 1000 to 1030 and back to 1000.
class TstE2eRefund : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;
    E2eUser ann;

    // Creates the account through the API and hands back the server's copy, whose id the test uses
    // from then on. A reply other than 200, or one without an account, gives an empty result.
    std::optional<Asset> addAccount(const QString &name, double money)
    {
        Asset a;
        a.name = name;
        a.type = 1;
        a.stype = 11;
        a.money = money;
        const APIResult reply = QCoro::waitFor(AssetAPI::submit(ann.id(), a));
        const auto *saved = reply.dataAs<SubmitAssetWrapper>();
        if (reply.ec != 200 || !saved || !saved->asset)
            return std::nullopt;
        return saved->asset;
    }
    // The accounts as the server lists them, stored as the client stores them.
    QHash<qint64, double> serverBalances()
    {
        QHash<qint64, double> out;
        const APIResult listed = QCoro::waitFor(AssetAPI::list(ann.id(), 0));
        const auto *assets = listed.dataAs<QList<Asset>>();
        if (!assets)
            return out;
        // Besides reporting, this replaces what the device knows of the accounts with the server's
        // figures. A check of the device's own balance must therefore come before a call to this
        // method.
        AssetDao().saveChooseList(ann.id(), *assets);
        for (const Asset &a : *assets)
            out.insert(a.assetId.value_or(-1), a.money.value_or(0));
        return out;
    }
    // Takes the month from the bill's own time instead of today's date, because a bill made an
    // hour ago can belong to the previous month. A failed request gives an empty list.
    QList<Bill> serverMonth(qint64 time)
    {
        const QDate day = Clock::fromSeconds(time).date();
        const APIResult month =
            QCoro::waitFor(BillAPI::list(ann.id(), -1, day.year(), day.month(), std::nullopt, {}, {}, false));
        const auto *list = month.dataAs<std::shared_ptr<MonthBillList>>();
        return list && *list ? (*list)->dayList.bills() : QList<Bill>();
    }
    // Opens the detail sheet of the stored bill and taps its action.
    void tapSheetAction(qint64 billId, const char *action)
    {
        // The bill must already be stored on the device, since the result is used without a check.
        const Bill bill = *BillDao().findById(billId, true);
        showSheet(ui->context(), new BillPreviewSheet(bill), {.compatForPC = true});
        QWidget *button = nullptr;
        // The lookup is repeated until a sheet is on top and holds a widget with the action's
        // object name.
        QTRY_VERIFY((button = ui->navigator()->topModal() ? ui->navigator()->topModal()->widget()->findChild<QWidget *>(
                                                                QString::fromLatin1(action))
                                                          : nullptr));
        QTest::qWait(100); // a refund's sheet reads its spending first
        tap(button);
    }
    RefundSubmitPage *refundPage()
    {
        RefundSubmitPage *page = nullptr;
        // QTRY_VERIFY leaves its function with a plain return, which a function returning a
        // pointer can't contain, hence the lambda. If no refund page comes up in time the result
        // is null, which the callers test.
        [&] { QTRY_VERIFY((page = qobject_cast<RefundSubmitPage *>(ui->navigator()->pages().last()))); }();
        return page;
    }
    // Picks the account by its id in the sheet opened from the page's account row, and returns
    // once that sheet has closed, so that the next tap reaches the page again.
    void chooseAccount(RefundSubmitPage *page, qint64 id)
    {
        tap(page->row("refundAccountRow"));
        ChooseAssetSheetWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = ui->navigator()->topModal()
                                 ? ui->navigator()->topModal()->widget()->findChild<ChooseAssetSheetWidget *>()
                                 : nullptr));
        // The rows are searched just once below, so loading has to be over first.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), 10000);
        QWidget *chosen = nullptr;
        for (QWidget *row : sheet->rowWidgets()) {
            if (auto *item = qobject_cast<AbsAssetWidget *>(row); item && item->asset().assetId == id)
                chosen = row;
        }
        QVERIFY(chosen);
        tap(chosen);
        QTRY_VERIFY(!ui->navigator()->topModal());
    }
    // Clears the field before typing, because an edited refund opens with its old amount: without
    // this, 45 would be added to the 30 already there.
    static void typeAmount(RefundSubmitPage *page, const QString &text)
    {
        PNTextField *field = page->amountField();
        tap(field);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        // Starts the session straight from the registered user and token, without going through
        // the login pages.
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(ann.user, ann.token)));
        registerPageEntries();
    }
    void cleanup()
    {
        server.reset();
        ui.reset();
    }

    void refundFromTheDetailSheetAndEditIt()
    {
        const std::optional<Asset> cash = addAccount(QStringLiteral("现金"), 88);
        const std::optional<Asset> card = addAccount(QStringLiteral("工资卡"), 1000);
        QVERIFY(cash && card);
        const qint64 cashId = *cash->assetId;
        const qint64 cardId = *card->assetId;

        // A spending of 50 from the cash, uploaded and stored as synced.
        Bill spend;
        spend.id = generateId();
        spend.userid = ann.id();
        spend.bookId = -1;
        spend.type = Bill::SPEND;
        spend.money = 50;
        spend.time = Clock::nowSeconds() - 3600;
        spend.createtime = spend.time;
        spend.updatetime = spend.time;
        spend.assetid = cashId;
        spend.descinfo = QStringLiteral("现金");
        spend.remark = QStringLiteral("耳机");
        // The same object is sent to the server and then stored, so the device's copy counts as
        // uploaded from the start.
        spend.status = Bill::STATUS_SYNCED;
        QCOMPARE(QCoro::waitFor(BillAPI::syncAll(ann.id(), {spend}, {})).ec, 200);
        QVERIFY(BillDao().insert(spend));
        // The server took the spending from the cash: 88 - 50 = 38. The call also stores both
        // accounts on the device, the starting point for the balances checked there later.
        QCOMPARE(serverBalances().value(cashId), 38.0);

        // The detail sheet's refund: 30 into the card.
        QVERIFY(QTest::qWaitForWindowActive(&ui->window));
        tapSheetAction(*spend.id, "previewRefund");
        // The pointer turns null when the page is destroyed, which is how the test sees below that
        // saving has closed it.
        QPointer<RefundSubmitPage> page = refundPage();
        QVERIFY(page && !page->isEdit());
        QTRY_COMPARE(page->rowValue("refundAccountRow"), QStringLiteral("现金")); // the spending's account
        // The page starts with the cash, so another account has to be picked for the refund to
        // reach the card.
        chooseAccount(page, cardId);
        typeAmount(page, QStringLiteral("30"));
        tap(page->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!page, 10000);

        const Bill source = *BillDao().findById(*spend.id);
        QCOMPARE(source.getTotalRefundMoney(), 30.0);
        // The link runs both ways: the spending lists the ids of its refunds, and the refund holds
        // the spending's id, checked further down.
        const QList<qint64> refundIds = source.extra->getRefundBillIds();
        QCOMPARE(refundIds.size(), 1);
        const Bill refund = *BillDao().findById(refundIds.first());
        QCOMPARE(refund.type, std::optional<int>(Bill::REFUND));
        QCOMPARE(refund.money, std::optional<double>(30));
        QCOMPARE(refund.assetid, std::optional<qint64>(cardId));
        QCOMPARE(refund.extra->refundsid, spend.id);
        QCOMPARE(refund.status, std::optional<int>(Bill::STATUS_SYNCED));
        // 1000 + 30 = 1030, worked out by the device itself. This is read before serverBalances(),
        // which would overwrite it with the server's figure.
        QCOMPARE(AssetDao().findById(cardId)->money, std::optional<double>(1030));
        QHash<qint64, double> balances = serverBalances();
        QCOMPARE(balances.value(cardId), 1030.0);
        // The cash keeps its 38, as the money went to the card.
        QCOMPARE(balances.value(cashId), 38.0);
        const QList<Bill> month = serverMonth(*spend.time);
        QCOMPARE(month.size(), 2);
        // The bills are told apart by id, so their order in the month doesn't matter.
        for (const Bill &b : month) {
            if (b.id == spend.id)
                QCOMPARE(b.getTotalRefundMoney(), 30.0);
            else
                QCOMPARE(b.id, refund.id);
        }

        // The refund's detail sheet edits it: 45 into the cash.
        tapSheetAction(*refund.id, "previewEdit");
        page = refundPage();
        QVERIFY(page && page->isEdit());
        QCOMPARE(page->sourceBill()->id, spend.id);
        QCOMPARE(page->amountField()->text(), QStringLiteral("30"));
        QTRY_COMPARE(page->rowValue("refundAccountRow"), QStringLiteral("工资卡"));
        chooseAccount(page, cashId);
        typeAmount(page, QStringLiteral("45"));
        tap(page->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!page, 10000);
        // The edit changes the refund under its old id instead of adding a second one.
        QCOMPARE(BillDao().findById(*refund.id)->money, std::optional<double>(45));
        // The new amount replaces the old one in the spending's total: 45, not 30 + 45 = 75.
        QCOMPARE(BillDao().findById(*spend.id)->getTotalRefundMoney(), 45.0);
        // The device and the server agree: the card gave the 30 back, the cash got 45.
        QCOMPARE(AssetDao().findById(cardId)->money, std::optional<double>(1000));
        // The cash stood at 38 after the spending, and 38 + 45 = 83. The card went from 1030 back
        // to 1000.
        QCOMPARE(AssetDao().findById(cashId)->money, std::optional<double>(83));
        balances = serverBalances();
        QCOMPARE(balances.value(cardId), 1000.0);
        QCOMPARE(balances.value(cashId), 83.0);
    }
};

QTEST_MAIN(TstE2eRefund)
#include "tst_e2e_refund.moc"
