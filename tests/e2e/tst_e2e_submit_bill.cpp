// The bill entry page against the real local server: a logged-in user with the server's
// categories and two accounts picks an account, types the amount on the hardware keyboard and
// presses Enter; the bill is stored waiting for upload, the account's balance has moved, and
// the upload (bill/syncall, whose change list carries the bill) marks it synced.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/account/login_completion.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/category/category_presenter.h"
#include "core/config/configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/network/api/asset_api.h"
#include "core/network/api/bill_api.h"
#include "core/network/parser/asset_parsers.h"
#include "core/utils/clock.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/bill/add_bill_chips.h"
#include "ui/bill/choose_category_page.h"
#include "ui/bill/submit_bill_page.h"

#include <QLabel>

// Takes one bill from the entry page to the server and checks it at each stop. init() starts a
// server, registers a user and logs her in on the client; the test then fetches categories and
// accounts and stores them locally before it opens the page. From there it works only by taps and
// key presses until Enter. The local bill, the balances and the event count are checked right
// after that key, while the synced status is polled, because it depends on the server's answer.
class TstE2eSubmitBill : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;
    E2eUser ann;

    // Creates the account on the server and returns it as the reply gives it, with the id that the
    // chooser and the balance checks look for. Any code but 200, or a reply without an account,
    // gives nullopt.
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

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        // Logs in with the user and token from the registration, without the login page.
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(ann.user, ann.token)));
    }
    void cleanup()
    {
        server.reset();
        ui.reset();
    }

    void enterStoresTheBillAndTheUploadMarksIt()
    {
        // The server's categories and two accounts, stored as the client stores them.
        ManagePresenter presenter;
        // The outcome of the refresh is not looked at here; if it brought nothing, the empty list
        // stops the test two lines on.
        QCoro::waitFor(presenter.refresh(-1, 0));
        const QList<Category> spending = ManagePresenter().loadList(-1, 0);
        QVERIFY(!spending.isEmpty());
        // Two accounts with different balances, so the test can tell the chosen one from one that
        // must stay untouched.
        const std::optional<Asset> cash = addAccount(QStringLiteral("现金"), 88);
        const std::optional<Asset> card = addAccount(QStringLiteral("工资卡"), 1000);
        QVERIFY(cash && card);
        const APIResult listed = QCoro::waitFor(AssetAPI::list(ann.id(), 0));
        const auto *assets = listed.dataAs<QList<Asset>>();
        QVERIFY(assets && assets->size() == 2);
        QVERIFY(AssetDao().saveChooseList(ann.id(), *assets));
        // Counts over the whole test and is compared twice, after the save and after the upload,
        // so an event repeated by the sync would fail the last check.
        int billAdds = 0;
        eventBus().addListener(QLatin1String(Events::billAdd), [&](const QVariant &) { ++billAdds; });

        // Without an active window QApplication::focusWidget() is null, and the key clicks below
        // would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&ui->window));
        SubmitBillPage::open(ui->context());
        QPointer<SubmitBillPage> page;
        // The assignment sits inside the macro so that every try looks at the top page again. The
        // QPointer later shows that the page has closed.
        QTRY_VERIFY((page = qobject_cast<SubmitBillPage *>(ui->navigator()->pages().last())));
        QTRY_VERIFY_WITH_TIMEOUT(page->categoryPage(0)->state().isLoaded(), 10000);

        // The account chooser: the card.
        tap(page->assetChip());
        ChooseAssetSheetWidget *sheet = nullptr;
        // Looked up anew on each try, since the sheet may not be open right after the tap; without
        // a modal the result is null and the wait goes on.
        QTRY_VERIFY((sheet = ui->navigator()->topModal()
                                 ? ui->navigator()->topModal()->widget()->findChild<ChooseAssetSheetWidget *>()
                                 : nullptr));
        QWidget *cardRow = nullptr;
        // The rows are searched only once loading is over, as the loop below runs a single time.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), 10000);
        for (QWidget *row : sheet->rowWidgets()) {
            // Matched by account id, not by position or name; rows of other widget types are
            // skipped.
            if (auto *item = qobject_cast<AbsAssetWidget *>(row); item && item->asset().assetId == card->assetId)
                cardRow = row;
        }
        QVERIFY(cardRow);
        tap(cardRow);
        QTRY_VERIFY(!ui->navigator()->topModal());
        QCOMPARE(page->assetChip()->label(), QStringLiteral("工资卡"));

        // The amount on the hardware keyboard, then Enter.
        QTRY_VERIFY(QApplication::focusWidget() == page || page->isAncestorOf(QApplication::focusWidget()));
        // Four clicks, '4', '2', '.' and '5', each sent to whatever has the focus at that moment.
        for (const char c : QByteArray("42.5"))
            QTest::keyClick(QApplication::focusWidget(), c);
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("42.5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        // Read without polling, so the bill has to be stored while the Enter key is being handled.
        // The pending status below relies on the upload not having been answered yet.
        const QList<Bill> bills = BillDao().listAll();
        QCOMPARE(bills.size(), 1);
        const Bill bill = bills.first();
        QCOMPARE(bill.money, std::optional<double>(42.5));
        // The test never taps a category, so the bill must carry the first of the spending list.
        QCOMPARE(bill.cateid, spending.first().id);
        QCOMPARE(bill.assetid, card->assetId);
        QCOMPARE(bill.userid, std::optional<QString>(ann.id()));
        QCOMPARE(bill.status, std::optional<int>(Bill::STATUS_PENDING));
        // 1000 - 42.5 = 957.5 on the card, while the cash account keeps its 88.
        QCOMPARE(AssetDao().findById(*card->assetId)->money, std::optional<double>(957.5));
        QCOMPARE(AssetDao().findById(*cash->assetId)->money, std::optional<double>(88));
        QCOMPARE(billAdds, 1);
        QTRY_VERIFY(!page);

        // The upload's answer marks it synced; the server lists it in its month.
        QTRY_COMPARE_WITH_TIMEOUT(BillDao().findById(*bill.id, false)->status, std::optional<int>(Bill::STATUS_SYNCED),
                                  10000);
        // The month comes from the bill's own time rather than from today, so a run that crosses
        // midnight at a month's end still asks for the right one.
        const QDate day = Clock::fromSeconds(*bill.time).date();
        const APIResult month =
            QCoro::waitFor(BillAPI::list(ann.id(), -1, day.year(), day.month(), std::nullopt, {}, {}, false));
        const auto *list = month.dataAs<std::shared_ptr<MonthBillList>>();
        QVERIFY(list && *list);
        const QList<Bill> listed2 = (*list)->dayList.bills();
        QCOMPARE(listed2.size(), 1);
        // The server keeps the id the client gave the bill.
        QCOMPARE(listed2.first().id, bill.id);
        QCOMPARE(listed2.first().money, std::optional<double>(42.5));
        QCOMPARE(listed2.first().assetid, card->assetId);
        QCOMPARE(billAdds, 1);
    }
};

QTEST_MAIN(TstE2eSubmitBill)
#include "tst_e2e_submit_bill.moc"
