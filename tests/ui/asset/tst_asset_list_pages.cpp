// The account list, the hidden accounts and the order page as a person uses them, in an
// offscreen window against a fake server: local first, the server when the table is empty,
// when asked or when the stamp has run out (per platform), failures, hiding and showing
// again, deleting with the code (and the events only after the device is done), folding,
// ordering and saving, and a logged-out list. Screenshots of every page.
#include "asset_ui_fixture.h"

#include "core/account/multi_currency_provider.h"
#include "core/account/settings_switches.h"
#include "core/bean/bill.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/currency_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"
#include "platform/gui/url_opener.h"
#include "ui/asset/preview/asset_headers.h"
#include "ui/asset/preview/asset_list_page.h"
#include "ui/asset/preview/asset_routes.h"
#include "ui/asset/preview/asset_sort_page.h"
#include "ui/asset/preview/hide_asset_list_page.h"
#include "ui/base/base.h"
#include "ui/currency/currency_set_detail_sheet.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_reorderable_list.h"
#include "ui/widget/pn_slidable_row.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/refresh_buttons.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace AssetUi;

namespace {
// Request paths on the fake server, and also the keys of the tests: reply() and handle() set the
// answer for a path, count() and requestsTo() tell what arrived there.
const QString kList = QStringLiteral("asset/list");
// Both hiding and showing again go through this one path, so a test that does both counts two
// requests on it.
const QString kVisible = QStringLiteral("asset/visible");
const QString kDelete = QStringLiteral("asset/delete");
const QString kReorder = QStringLiteral("asset/reorder");

// Replaces the global DeviceInfo by a fake of the given system. Call it before the page is opened,
// since the refresh interval and the refresh button both depend on the system.
void useSystem(OsKind os)
{
    auto info = std::make_unique<FakeDeviceInfo>();
    info->osKind = os;
    DeviceInfo::setInstance(std::move(info));
}

// A credit card is type 2, and a negative balance is money owed: -20 counts 20 towards the total
// debt. Its status can't be passed here, so a test that needs a hidden card sets it on the result.
Asset credit(qint64 id, const QString &name, double money, double limit, int payDay = -1)
{
    Asset a = account(id, name, 2, money);
    CreditInfo info;
    info.limit = limit;
    info.paydate = payDay;
    a.creditInfo = info;
    return a;
}

// Debts are type 5, told apart by stype: 51 is borrowed and seeded with a negative amount, 52 is
// lent with a positive one. The amount goes into both the balance and the loan details.
Asset debtLoan(qint64 id, const QString &name, int stype, double money)
{
    Asset a = account(id, name, 5, money);
    a.stype = stype;
    LoanInfo loan;
    loan.money = money;
    a.loanInfo = loan;
    return a;
}

// Stored accounts whose list is fresh: the page asks the server nothing.
void seed(const QList<Asset> &assets, int status = 0)
{
    // A QVERIFY in a helper returns from the helper only. The failure is recorded, but the calling
    // test carries on.
    QVERIFY(AssetDao().savePreviewList(kUid, assets, status));
    // The two pages have separate stamps, so any status other than 0 renews the one of the hidden
    // page. The stamp takes the time of Clock, which lets a test back-date it by moving the clock
    // before it seeds.
    recordExpire(status == 0 ? ThrottleKeys::assetList : HideAssetListPage::throttleKey());
}

// The names of the account rows shown in the page, top to bottom.
QStringList shownNames(const QWidget *body)
{
    // Rows are found by widget type and not by layout, so nesting doesn't matter. A null body
    // gives an empty list, which covers the hidden page once its last row has left.
    QList<AbsAssetWidget *> rows;
    if (!body)
        return {};
    // isVisibleTo() asks whether the row would show if the body did. Rows of a folded group drop
    // out, while a list covered by another page can still be read.
    for (AbsAssetWidget *row : body->findChildren<AbsAssetWidget *>())
        if (row->isVisibleTo(body))
            rows << row;
    // findChildren() follows the object tree, not the screen, and a row's own y() is relative to
    // its parent. Mapping into the body gives positions that can be compared across groups.
    std::sort(rows.begin(), rows.end(),
              [body](QWidget *a, QWidget *b) { return a->mapTo(body, QPoint()).y() < b->mapTo(body, QPoint()).y(); });
    QStringList names;
    for (AbsAssetWidget *row : rows)
        names << row->accessibleName();
    return names;
}

// Gives the first row whose content has this accessible name, or null. Accounts within one test
// therefore need different names.
PNSlidableRow *slidableOf(const QWidget *body, const QString &name)
{
    for (PNSlidableRow *row : body->findChildren<PNSlidableRow *>())
        if (row->content()->accessibleName() == name)
            return row;
    return nullptr;
}

// Opens the row's actions and taps the one with the label.
void tapAction(const QWidget *body, const QString &name, const QString &label)
{
    // The buttons are pressed through the widgets, so the dialog or page an action leads to opens
    // the same way as for a person. After a missing row or label the test goes on, with the
    // failure recorded.
    PNSlidableRow *row = slidableOf(body, name);
    QVERIFY2(row, qPrintable(name));
    // Sets the pane fully open at once instead of simulating a swipe. The offset is negative
    // because the content moves to the left.
    row->setOffset(-row->paneWidth());
    for (PNButtonBase *button : row->findChildren<PNButtonBase *>()) {
        // The action buttons are direct children of the row. Checking the parent keeps out buttons
        // nested deeper, which may have no label to read.
        if (button->parentWidget() == row && button->findChild<QLabel *>()->text() == label) {
            tap(button);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no action ") + label));
}

// Null when no modal is open. The tests rely on that to prove that a dialog didn't appear or that
// the loading box has closed.
QWidget *topModal(Navigator *navigator)
{
    Route *route = navigator->topModal();
    return route ? route->widget() : nullptr;
}

QString labelText(const QWidget *parent, const char *name)
{
    const auto *label = child<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<none>");
}

// Presses the confirm button of the topmost modal, so with two dialogs in a row each call answers
// the one that is open at that moment.
void confirmTopDialog(Navigator *navigator)
{
    QWidget *dialog = topModal(navigator);
    QVERIFY(dialog);
    tap(child(dialog, "pnDialogConfirm"));
}

// Visible groups from top to bottom, by the same rule as the rows, so first() is the uppermost
// one. The pointers belong to the current drawing of the list: fetch them again after a fold or a
// reload.
QList<AssetGroupCommonWidget *> groupsOf(const QWidget *body)
{
    QList<AssetGroupCommonWidget *> out;
    for (AssetGroupCommonWidget *g : body->findChildren<AssetGroupCommonWidget *>())
        if (g->isVisibleTo(body))
            out << g;
    std::sort(out.begin(), out.end(),
              [body](QWidget *a, QWidget *b) { return a->mapTo(body, QPoint()).y() < b->mapTo(body, QPoint()).y(); });
    return out;
}
} // namespace

// Each test gets a new server, window and logged-in user from init(). The usual path is to seed
// the database and the stamps, set the server's answers, open a page and act on it, then check the
// rows shown, the requests counted and what was stored. The order matters: a page decides on
// opening whether to ask the server, so tables, stamps, clock and system have to be set before
// that.
class TstAssetListPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Has to outlive the window, whose pages may still have requests open. cleanup() takes them
    // down in that order.
    std::unique_ptr<FakeServer> server;
    // Only a view: UrlOpener owns the object, and the pointer is good from init() until cleanup()
    // replaces the instance.
    RecordingUrlOpener *opener = nullptr;

    // Needs a started server, because the address of the API is taken from it.
    void makeUi(QSize size = QSize(1200, 700), bool dark = false)
    {
        // The old fixture has to go first. Assigning the new one directly would build it while the
        // old one still exists.
        ui.reset();
        ui = std::make_unique<UiFixture>(size, dark);
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        logIn();
        // A known base currency with a price, so totals are not waiting for rates.
        Currency cny;
        cny.symbol = QStringLiteral("CNY");
        cny.name = QStringLiteral("人民币");
        cny.baseprice = 1;
        cny.type = 1;
        QVERIFY(CurrencyDao().saveAll({cny}));
        // With a fresh stamp the rates aren't due, so they cause no extra request. A test about
        // new rates removes this stamp again.
        recordExpire(ThrottleKeys::currencyList);
    }

    // Opens the page and comes back once its first load is done. That load can come from the
    // database alone, so a server answer may still be on its way and needs a QTRY check in the
    // test.
    AssetListPage *openList()
    {
        auto *page = new AssetListPage;
        gotoPage(ui->context(), page);
        // On failure QTRY_VERIFY leaves with a plain return, which doesn't compile in a function
        // that returns a pointer. The lambda gives it a void function to leave, and the page is
        // returned even after a timeout.
        [&] { QTRY_VERIFY(page->hasLoaded()); }();
        settle();
        return page;
    }

    // Same steps as for the account list, including the lambda around the wait.
    HideAssetListPage *openHidden()
    {
        auto *page = new HideAssetListPage;
        gotoPage(ui->context(), page);
        [&] { QTRY_VERIFY(page->hasLoaded()); }();
        settle();
        return page;
    }

    // Three accounts of type 1 and status 0 whose sort values 0, 1 and 2 fix their order on the
    // page. Together they make 100 + 50 + 7 = 157.00, the total expected in the test of the
    // currency signs.
    QList<Asset> threeFunds() const
    {
        return {account(1, QStringLiteral("现金"), 1, 100, 0, 0), account(2, QStringLiteral("工资卡"), 1, 50, 0, 1),
                account(3, QStringLiteral("零钱"), 1, 7, 0, 2)};
    }

private Q_SLOTS:
    void init()
    {
        // The server starts before makeUi(), which reads its base URL.
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        makeUi();
        auto recording = std::make_unique<RecordingUrlOpener>();
        // The plain pointer is taken before the move, which leaves the unique_ptr empty.
        opener = recording.get();
        UrlOpener::setInstance(std::move(recording));
    }
    // Qt Test runs this after a failed test too, so a pinned clock or the recording opener doesn't
    // leak into the next one.
    void cleanup()
    {
        ui.reset();
        server.reset();
        UrlOpener::setInstance(nullptr);
        Clock::setNowMs(std::nullopt);
    }

    // ---- loading ----------------------------------------------------------------------------

    void anEmptyTableAsksTheServerDespiteAFreshStamp()
    {
        // Only the stamp is set and nothing is seeded, so the one request counted below can come
        // only from the empty table.
        recordExpire(ThrottleKeys::assetList);
        server->reply(kList, listReply(QList<Asset>{account(7, QStringLiteral("支付宝"), 1, 12.5),
                                                    credit(8, QStringLiteral("招行信用卡"), -30, 1000)}));
        AssetListPage *page = openList();
        // The card comes first although the server sent it second: its group stands above the
        // funds.
        QTRY_COMPARE(shownNames(page->listBody()), (QStringList{"招行信用卡", "支付宝"}));
        QCOMPARE(server->count(kList), 1);
        const RecordedRequest request = server->requestsTo(kList).first();
        QCOMPARE(request.formValue(QStringLiteral("uid")), kUid);
        QCOMPARE(request.formValue(QStringLiteral("status")), QStringLiteral("0"));
        // The answer was also stored, so the next visit has local rows to show.
        QCOMPARE(AssetDao().listAllAssets(kUid, true).size(), 2);
        QVERIFY(!isExpired(ThrottleKeys::assetList, AssetListPage::getRefreshInterval()));
    }

    // The rows lie on both sides of the limits. On Windows the list is still fresh after 1 hour
    // and due after 3; on Android it is fresh after 3 and due after 13; on iOS it is still fresh
    // after 11.
    void theIntervalPerPlatform_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<int>("hoursAgo");
        QTest::addColumn<int>("requests");
        QTest::newRow("windows, 3 hours") << int(OsKind::Windows) << 3 << 1;
        QTest::newRow("windows, 1 hour") << int(OsKind::Windows) << 1 << 0;
        QTest::newRow("android, 3 hours") << int(OsKind::Android) << 3 << 0;
        QTest::newRow("android, 13 hours") << int(OsKind::Android) << 13 << 1;
        QTest::newRow("ios, 11 hours") << int(OsKind::IOS) << 11 << 0;
    }
    void theIntervalPerPlatform()
    {
        QFETCH(int, os);
        QFETCH(int, hoursAgo);
        QFETCH(int, requests);
        useSystem(OsKind(os));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Seeding under a clock set back makes the stamp hoursAgo old, for 3 hours 10,800,000 ms.
        // The clock is then pinned to the present, so the page sees a stamp of exactly that age.
        Clock::setNowMs(now - qint64(hoursAgo) * 3600 * 1000);
        seed(threeFunds());
        Clock::setNowMs(now);
        // The server sends the same accounts that are stored, so the rows compare equal whether
        // the answer has arrived or not.
        server->reply(kList, listReply(threeFunds()));
        AssetListPage *page = openList();
        QCOMPARE(shownNames(page->listBody()), (QStringList{"现金", "工资卡", "零钱"}));
        // Where 0 requests are expected this passes at once and proves little. The wait of 100 ms
        // and the second count below are what would catch a late request.
        QTRY_COMPARE(server->count(kList), requests);
        // Once loaded, the stamp is fresh: the next event asks nothing.
        QTRY_VERIFY(!isExpired(ThrottleKeys::assetList, AssetListPage::getRefreshInterval()));
        eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshLocal));
        QTest::qWait(100);
        QCOMPARE(server->count(kList), requests);
        // Phones pull the list; only other systems have the refresh button.
        const bool phone = OsKind(os) == OsKind::Android || OsKind(os) == OsKind::IOS;
        // refreshButton() is null on Android and iOS, so code that uses it has to allow for that.
        QCOMPARE(page->refreshButton() != nullptr, !phone);
    }

    void aFailedForcedRefreshKeepsTheListAndStopsTheSpinner()
    {
        seed(threeFunds());
        // Kept for comparison: a failed load must not renew the stamp, or the old list would pass
        // for a fresh one until the interval had run out again.
        const std::optional<qint64> stamp = KV::getUserInt(ThrottleKeys::assetList);
        server->reply(kList, FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        AssetListPage *page = openList();
        PNRefreshAppBarButton *refresh = page->refreshButton();
        QVERIFY(refresh && refresh->isVisible());
        // The stamp is fresh, so this request is due to the button alone.
        tap(refresh);
        QTRY_COMPARE(server->count(kList), 1);
        // The button is asked for again on each try instead of using the earlier pointer, which a
        // redrawn app bar could have left behind.
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        QCOMPARE(shownNames(page->listBody()), (QStringList{"现金", "工资卡", "零钱"}));
        QCOMPARE(KV::getUserInt(ThrottleKeys::assetList), stamp);
        QCOMPARE(AssetDao().listAllAssets(kUid, true).size(), 3);
    }

    void aLoginGoesStraightToTheServerALogoutEmpties()
    {
        seed(threeFunds());
        server->reply(kList, listReply(QList<Asset>{account(9, QStringLiteral("新账户"), 1, 1)}));
        AssetListPage *page = openList();
        QCOMPARE(server->count(kList), 0);
        // The stamp is still fresh and three rows are stored, yet the event has to reach the
        // server: what is stored may not be what the account holds now.
        eventBus().sendEvent(QString::fromLatin1(Events::accountChange), true);
        QTRY_COMPARE(shownNames(page->listBody()), QStringList{"新账户"});
        QCOMPARE(server->count(kList), 1);

        AccountManager::instance().onLogout();
        // The list body itself stays after a logout and just has no rows. The header falls back to
        // zeros, and the debt tiles go while the guide at the end remains.
        QTRY_COMPARE(shownNames(page->listBody()), QStringList());
        QCOMPARE(labelText(page->topHeader(), "assetNet"), QStringLiteral("0.00"));
        QCOMPARE(page->topHeader()->moneyLabel()->text(), QStringLiteral("0.00"));
        QCOMPARE(page->topHeader()->debtLabel()->text(), QStringLiteral("0.00"));
        QVERIFY(!child(page->listBody(), "assetDebtLoanHeader"));
        QVERIFY(child(page->listBody(), "assetCloseGuide"));
        // Only the add action, which asks to log in.
        QVERIFY(!page->refreshButton());
        QVERIFY(!child(page->appBar(), "assetHidden"));
        // Toasts from the steps before would otherwise be compared as well.
        ui->env.toasts().clear();
        tap(child(page->appBar(), "assetAdd"));
        QCOMPARE(ui->env.toasts().texts(), QStringList{"请先登录"});
        QVERIFY(!topModal(ui->navigator()));
        // Still the one request of the login, so the logout asked nothing.
        QCOMPARE(server->count(kList), 1);
    }

    void aSlowLoadOvertakenByANewerOneIsDropped()
    {
        seed(threeFunds());
        int calls = 0;
        // The handler changes the local counter by reference, so the number of the request decides
        // the answer: the first is slow and old, later ones are quick and new.
        server->handle(kList, [&](const RecordedRequest &) {
            ++calls;
            if (calls == 1) {
                // The first answer trickles in for about half a second.
                const QByteArray body = listReply(QList<Asset>{account(5, QStringLiteral("旧列表"), 1, 1)}).body;
                // The pieces are a tenth of the body plus one byte, sent 50 ms apart. A body of
                // 200 bytes goes out as 21 bytes at a time, in 10 pieces, so in about 500 ms.
                return FakeReply::drip(body, 50, int(body.size() / 10) + 1);
            }
            return listReply(QList<Asset>{account(6, QStringLiteral("新列表"), 1, 2)});
        });
        AssetListPage *page = openList();
        page->refreshByUser();
        // Gives the first request time to reach the server before the second is sent. Without it
        // the slow answer could go to the wrong one.
        QTest::qWait(50);
        page->refreshByUser();
        QTRY_COMPARE(shownNames(page->listBody()), QStringList{"新列表"});
        // Longer than the slow answer needs, so if it were still used it would have replaced the
        // rows by now.
        QTest::qWait(600);
        QCOMPARE(calls, 2);
        QCOMPARE(shownNames(page->listBody()), QStringList{"新列表"});
        // The database is checked as well as the screen: an old answer that was stored but not
        // shown would come back at the next local load.
        QCOMPARE(AssetDao().listAllAssets(kUid, true).size(), 1);
        QCOMPARE(AssetDao().listAllAssets(kUid, true).first().name, QStringLiteral("新列表"));
        // The dropped load must not leave the button spinning.
        QVERIFY(!page->refreshButton()->isRefreshing());
    }

    // ---- headers ----------------------------------------------------------------------------

    void theHeadersExactly()
    {
        // One account of each kind. Assets are 100 + 30 lent = 130, debts are -20 on the card and
        // -50 borrowed = -70, and the net worth is 130 - 70 = 60.
        seed({account(1, QStringLiteral("现金"), 1, 100), credit(2, QStringLiteral("信用卡"), -20, 1000),
              debtLoan(3, QStringLiteral("借给小王"), 52, 30), debtLoan(4, QStringLiteral("向小李借"), 51, -50)});
        AssetListPage *page = openList();
        QCOMPARE(labelText(page->topHeader(), "assetNet"), QStringLiteral("60.00"));
        QCOMPARE(page->topHeader()->moneyLabel()->text(), QStringLiteral("130.00"));
        QCOMPARE(page->topHeader()->debtLabel()->text(), QStringLiteral("-70.00"));
        QWidget *debtTile = child(page->listBody(), "assetDebtTile");
        QWidget *loanTile = child(page->listBody(), "assetLoanTile");
        // The tiles show amounts without a sign, so the borrowed -50 reads 50.00.
        QCOMPARE(labelText(debtTile, "assetDebtLoanValue"), QStringLiteral("50.00"));
        QCOMPARE(labelText(loanTile, "assetDebtLoanValue"), QStringLiteral("30.00"));
        // Debts get no rows here.
        QCOMPARE(shownNames(page->listBody()), (QStringList{"信用卡", "现金"}));

        // The total debt explains itself.
        tap(page->topHeader()->debtTile());
        QWidget *dialog = topModal(ui->navigator());
        QVERIFY(dialog);
        // The lines add up to the figure that was tapped: -20.00 for the card and -50.00 borrowed
        // make -70.00.
        QCOMPARE(labelText(dialog, "pnDialogMessage"), QStringLiteral("信用卡: -20.00\n总借入: -50.00"));
        QVERIFY(!child(dialog, "pnDialogCancel"));
        // The dialog has to close before the tile beneath it can be tapped.
        tap(child(dialog, "pnDialogConfirm"));

        // The tiles open the debts (51) and the loans (52), open ones.
        tap(loanTile);
        auto *entry = qobject_cast<AssetEntryPage *>(ui->navigator()->pages().last());
        QVERIFY(entry);
        QCOMPARE(entry->pageName(), QStringLiteral("DebtLoanHomePage"));
        // The first value is the sub type behind the tile, so the tile of the lent money has to
        // pass 52 and not 51.
        QCOMPARE(entry->values(), (QList<int>{52, 0}));
    }

    // Zero gets a word instead of 0.00, and the sign is dropped: -500 gives 500.00. There are two
    // decimals and no thousands separator.
    void theBorrowedAndLentTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "无";
        QTest::newRow("debt") << -500.0 << "500.00";
        QTest::newRow("loan") << 1234.5 << "1234.50";
    }
    void theBorrowedAndLentTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(AssetHeaderTexts::debtLoanValue(value), text);
    }

    void missingRatesShowConverting()
    {
        // makeUi() stored a price for CNY only, so this account can't be converted. The failing
        // answer for the rates makes sure that it stays so.
        Asset usd = account(1, QStringLiteral("美元账户"), 1, 10);
        usd.setCurrency(QStringLiteral("USD"));
        seed({usd, account(2, QStringLiteral("现金"), 1, 100)});
        server->reply(QStringLiteral("currency/listv2"), FakeReply::envelope({}, 500));
        AssetListPage *page = openList();
        QCOMPARE(page->topHeader()->moneyLabel()->text(), QStringLiteral("转换中..."));
        QCOMPARE(page->topHeader()->debtLabel()->text(), QStringLiteral("转换中..."));
        // The net worth already counts what can be converted, here the 100 in CNY, while the two
        // totals show the waiting text and the sum of the group stays blank.
        QCOMPARE(labelText(page->topHeader(), "assetNet"), QStringLiteral("100.00"));
        QCOMPARE(groupsOf(page->listBody()).first()->sumLabel()->text(), QString());
        tap(page->topHeader()->debtTile());
        // While the rates are missing, the total debt has no breakdown to open.
        QVERIFY(!topModal(ui->navigator()));
    }

    void newRatesChangeTheTotalsWithoutAReload()
    {
        Currency cny;
        cny.symbol = QStringLiteral("CNY");
        cny.name = QStringLiteral("人民币");
        cny.baseprice = 1;
        cny.type = 1;
        Currency usd = cny;
        usd.symbol = QStringLiteral("USD");
        usd.name = QStringLiteral("美元");
        // With the stored rate the total would be 100 + 10 × 7 = 170.00. The server sends 7.2, so
        // 172.00 below can come only from the new rate.
        usd.baseprice = 7;
        QVERIFY(CurrencyDao().saveAll({cny, usd}));
        KV::removeUser(ThrottleKeys::currencyList); // the rates are due
        Asset dollars = account(1, QStringLiteral("美元账户"), 1, 10);
        dollars.setCurrency(QStringLiteral("USD"));
        seed({dollars, account(2, QStringLiteral("现金"), 1, 100)});
        QJsonArray rates;
        for (const auto &[code, price] : {std::pair{"CNY", 1.0}, std::pair{"USD", 7.2}})
            rates.append(QJsonObject{{QStringLiteral("symbol"), QString::fromLatin1(code)},
                                     {QStringLiteral("name"), QString::fromLatin1(code)},
                                     {QStringLiteral("baseprice"), price},
                                     {QStringLiteral("type"), 1}});
        server->reply(QStringLiteral("currency/listv2"), FakeReply::envelope({{QStringLiteral("list"), rates}}));
        AssetListPage *page = openList();
        QTRY_COMPARE(page->topHeader()->moneyLabel()->text(), QStringLiteral("172.00"));
        QCOMPARE(server->count(QStringLiteral("currency/listv2")), 1);
        // The accounts weren't asked for again: the new total comes from the rates alone.
        QCOMPARE(server->count(kList), 0);
        // Several currencies: the total assets open their sums per currency.
        tap(page->topHeader()->moneyTile());
        QWidget *sheet = topModal(ui->navigator());
        QVERIFY(sheet);
        // The sheet may be the widget of the route itself or sit inside it, and findChild()
        // doesn't look at the object it is called on. Both cases are therefore tested.
        QVERIFY(qobject_cast<CurrencySetDetailSheet *>(sheet) || sheet->findChild<CurrencySetDetailSheet *>());
    }

    void theMultiCurrencySwitchRedrawsTheSigns()
    {
        seed(threeFunds());
        AssetListPage *page = openList();
        QCOMPARE(labelText(page->topHeader(), "assetNet"), QStringLiteral("157.00"));
        // Calls the handler of the switch directly, without the settings page. The open list has
        // to follow on its own, first to ¥157.00 and then back to the amount without a sign.
        SettingsSwitches::_onUpdateSwitch(QStringLiteral("mcurrency"), QString(), true);
        QVERIFY(multiCurrencyProvider(kUid).value());
        QTRY_COMPARE(labelText(page->topHeader(), "assetNet"), QStringLiteral("¥157.00"));
        SettingsSwitches::_onUpdateSwitch(QStringLiteral("mcurrency"), QString(), false);
        QTRY_COMPARE(labelText(page->topHeader(), "assetNet"), QStringLiteral("157.00"));
    }

    void foldingAGroup()
    {
        // Types 1 and 3 land in two groups, so folding the first leaves a row of the other to
        // prove that just one group closed.
        seed({account(1, QStringLiteral("现金"), 1, 100), account(2, QStringLiteral("储值卡"), 3, 5)});
        AssetListPage *page = openList();
        QList<AssetGroupCommonWidget *> groups = groupsOf(page->listBody());
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.first()->titleLabel()->text(), QStringLiteral("资金账户"));
        QCOMPARE(groups.first()->sumLabel()->text(), QStringLiteral("100.00"));
        QVERIFY(child(groups.first(), "assetGroupArrowDown"));
        tap(groups.first());
        settle();
        QCOMPARE(shownNames(page->listBody()), QStringList{"储值卡"});
        // Fetched again, since folding may redraw the list and the earlier pointers would then be
        // out of date.
        groups = groupsOf(page->listBody());
        QVERIFY(groups.first()->isFolded());
        QVERIFY(child(groups.first(), "assetGroupArrowRight"));
        // The state is kept per user and account type, with false for folded. The default passed
        // here is true, so reading false proves that a value was written.
        QCOMPARE(KV::getUserBool(AssetStat::_visibleTypeKey(1), true), false);
        // A reload keeps the fold.
        eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshLocal));
        settle();
        QCOMPARE(shownNames(page->listBody()), QStringList{"储值卡"});
    }

    void theInstallmentRowAndTheNotCountedTag()
    {
        // The card owes 300 and the plan holds another 200 that the balance leaves out. The debt
        // total is therefore -300 - 200 = -500, while the installment row shows its own -200.
        Asset card = credit(1, QStringLiteral("分期卡"), -300, 1000, 5);
        Installment plan;
        plan.dataId = 77;
        plan.userid = kUid;
        plan.dataId = 77;
        plan.userid = kUid;
        plan.assetid = 1;
        plan.money = 200;
        plan.fee = 0;
        plan.inCount = 1;
        plan.status = 0;
        card.installmentList = QList<Installment>{plan};
        Asset hiddenSum = account(2, QStringLiteral("公积金"), 4, 900);
        // Not counted: the account keeps its row and gets a tag, but its 900 is missing from the
        // total assets, which stay at 0.00.
        hiddenSum.incount = 0;
        seed({card, hiddenSum});
        AssetListPage *page = openList();
        auto *installment = child<AssetInstallmentWidget>(page->listBody(), "assetInstallment");
        QVERIFY(installment);
        QCOMPARE(installment->moneyLabel()->text(), QStringLiteral("-200.00"));
        QVERIFY(child(page->listBody(), "pnNotIncount"));
        QCOMPARE(page->topHeader()->moneyLabel()->text(), QStringLiteral("0.00"));
        QCOMPARE(page->topHeader()->debtLabel()->text(), QStringLiteral("-500.00"));
        tap(installment);
        auto *entry = qobject_cast<AssetEntryPage *>(ui->navigator()->pages().last());
        QVERIFY(entry);
        QCOMPARE(entry->pageName(), QStringLiteral("RepeatTaskTabPage"));
        QCOMPARE(entry->values(), QList<int>{0});
    }

    // Type 2 has a detail page of its own, while types 1 and 4 share the common one.
    void tappingARowOpensItsPage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("pageName");
        QTest::newRow("funds") << 1 << "CommonAssetDetailPage";
        QTest::newRow("credit card") << 2 << "CreditAssetDetailPage";
        QTest::newRow("investment") << 4 << "CommonAssetDetailPage";
    }
    void tappingARowOpensItsPage()
    {
        QFETCH(int, type);
        QFETCH(QString, pageName);
        seed({account(1, QStringLiteral("账户"), type, 10)});
        AssetListPage *page = openList();
        // Taps the content of the row and not the row, whose other children are the action
        // buttons.
        tap(slidableOf(page->listBody(), QStringLiteral("账户"))->content());
        auto *entry = qobject_cast<AssetEntryPage *>(ui->navigator()->pages().last());
        QVERIFY(entry);
        QCOMPARE(entry->pageName(), pageName);
        QCOMPARE(entry->asset()->assetId, qint64(1));
        // Edit opens the form on the same account.
        closeRoute(entry);
        // Possible only after the detail page has been closed and the list is on top again.
        tapAction(page->listBody(), QStringLiteral("账户"), QStringLiteral("修改"));
        entry = qobject_cast<AssetEntryPage *>(ui->navigator()->pages().last());
        QCOMPARE(entry->pageName(), QStringLiteral("SubmitAssetCommonWidget"));
        QCOMPARE(entry->asset()->assetId, qint64(1));
    }

    void theSwipeActionsInOrder()
    {
        seed(threeFunds());
        AssetListPage *page = openList();
        PNSlidableRow *row = slidableOf(page->listBody(), QStringLiteral("现金"));
        QVERIFY(row);
        // Takes the direct children as tapAction() does. They come in the order in which they were
        // added, which is the order compared here.
        QStringList labels;
        for (PNButtonBase *button : row->findChildren<PNButtonBase *>())
            if (button->parentWidget() == row)
                labels << button->findChild<QLabel *>()->text();
        QCOMPARE(labels, (QStringList{"修改", "删除", "隐藏", "排序"}));
        // Half the row outside the phone layout.
        QCOMPARE(row->paneWidth(), row->width() / 2);
    }

    // ---- hiding -----------------------------------------------------------------------------

    void hidingMovesTheRowToTheHiddenPage()
    {
        seed(threeFunds());
        // The hidden page must not ask the server later in this test. That takes both a fresh
        // stamp and a stored row, and the row comes from the hiding itself.
        recordExpire(HideAssetListPage::throttleKey());
        server->reply(kVisible, FakeReply::envelope());
        AssetListPage *page = openList();
        tapAction(page->listBody(), QStringLiteral("工资卡"), QStringLiteral("隐藏"));
        QWidget *dialog = topModal(ui->navigator());
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "pnDialogTitle"), QStringLiteral("隐藏"));
        QCOMPARE(labelText(dialog, "pnDialogMessage"),
                 QStringLiteral("隐藏这个资产后，将无法在资产列表看到，也无法在记账界面选择，但是可以在右上角 "
                                "\"已隐藏资产\" 列表查看"));
        confirmTopDialog(ui->navigator());
        QTRY_COMPARE(server->count(kVisible), 1);
        const RecordedRequest request = server->requestsTo(kVisible).first();
        QCOMPARE(request.formValue(QStringLiteral("did")), QStringLiteral("2"));
        QCOMPARE(request.formValue(QStringLiteral("uid")), kUid);
        QTRY_COMPARE(shownNames(page->listBody()), (QStringList{"现金", "零钱"}));
        // Hidden is status 2 in the local table. The hidden page reads its rows from there, so
        // this has to be written before that page is opened.
        QCOMPARE(AssetDao().findById(2)->status, 2);
        QTRY_VERIFY(!topModal(ui->navigator())); // the loading box is gone

        tap(child(page->appBar(), "assetHidden"));
        auto *hidden = qobject_cast<HideAssetListPage *>(ui->navigator()->pages().last());
        QVERIFY(hidden);
        QTRY_VERIFY(hidden->hasLoaded());
        settle();
        QCOMPARE(shownNames(hidden->listBody()), QStringList{"工资卡"});
        // The stamp was fresh and a row was stored: no list call.
        QCOMPARE(server->count(kList), 0);

        // Showing it again brings it back to the list.
        tapAction(hidden->listBody(), QStringLiteral("工资卡"), QStringLiteral("取消隐藏"));
        QTRY_COMPARE(server->count(kVisible), 2);
        // With its last row gone the hidden page drops the list body and shows the empty view, so
        // listBody() is null from here on.
        QTRY_VERIFY(!hidden->listBody());
        QVERIFY(child(hidden, "hideAssetEmpty"));
        // The list beneath the hidden page is updated as well, and the account returns to its old
        // place by its sort value, not to the end.
        QTRY_COMPARE(shownNames(page->listBody()), (QStringList{"现金", "工资卡", "零钱"}));
        QCOMPARE(AssetDao().findById(2)->status, 0);
    }

    void aFailedHideChangesNothing()
    {
        seed(threeFunds());
        server->reply(kVisible, FakeReply::envelope({}, 400, QStringLiteral("不可操作")));
        AssetListPage *page = openList();
        tapAction(page->listBody(), QStringLiteral("工资卡"), QStringLiteral("隐藏"));
        confirmTopDialog(ui->navigator());
        QTRY_COMPARE(server->count(kVisible), 1);
        // The loading box closes when the request has been dealt with, so the unchanged state
        // below is read after the failure and not before it.
        QTRY_VERIFY(!topModal(ui->navigator()));
        QCOMPARE(AssetDao().findById(2)->status, 0);
        QCOMPARE(shownNames(page->listBody()), (QStringList{"现金", "工资卡", "零钱"}));
    }

    void theHiddenPageEmptyAsksAtOnce()
    {
        // The fresh stamp doesn't hold the request back, because no hidden account is stored.
        recordExpire(HideAssetListPage::throttleKey());
        server->reply(kList, listReply(QList<Asset>{}));
        HideAssetListPage *page = openHidden();
        QTRY_COMPARE(server->count(kList), 1);
        QCOMPARE(server->requestsTo(kList).first().formValue(QStringLiteral("status")), QStringLiteral("2"));
        QWidget *empty = child(page, "hideAssetEmpty");
        QVERIFY(empty);
        // The help action is missing from the bar while the list is empty. The empty view itself
        // opens the help page when tapped.
        QVERIFY(!child(page->appBar(), "hideAssetHelp"));
        tap(empty);
        QCOMPARE(opener->opened().size(), 1);
        QVERIFY(opener->opened().first().toString().startsWith(HideAssetListPage::helpUrl()));
    }

    void theHiddenPageUnfoldsEveryGroup()
    {
        // Stores type 1 as folded, as the account list would. The hidden page has to ignore it, or
        // the second account would be missing below.
        KV::saveUserBool(AssetStat::_visibleTypeKey(1), false);
        Asset stoppedCard = credit(5, QStringLiteral("停用信用卡"), -1, 100);
        stoppedCard.status = 2;
        // Status 2 makes seed() renew the stamp of the hidden page, so with two rows stored no
        // list call is due.
        seed({account(4, QStringLiteral("旧卡"), 1, 3, 2), stoppedCard}, 2);
        server->reply(kList, listReply(QList<Asset>{}));
        HideAssetListPage *page = openHidden();
        QCOMPARE(shownNames(page->listBody()), (QStringList{"停用信用卡", "旧卡"}));
        for (AssetGroupCommonWidget *group : groupsOf(page->listBody())) {
            QVERIFY(!group->isFolded());
            QVERIFY(!group->arrow());
        }
        QVERIFY(!child(page->listBody(), "assetInstallment"));
        QCOMPARE(server->count(kList), 0);
        // Order from here: the hidden accounts of the type.
        tapAction(page->listBody(), QStringLiteral("旧卡"), QStringLiteral("排序"));
        auto *sort = qobject_cast<AssetSortPage *>(ui->navigator()->pages().last());
        QVERIFY(sort);
        QCOMPARE(sort->type(), 1);
        // -1 stands for no sub type, as only the debts are split that way.
        QCOMPARE(sort->stype(), -1);
        QCOMPARE(sort->status(), 2);
        // assets() is null until the page has read the accounts from the database.
        QTRY_VERIFY(sort->assets());
        // Two accounts are hidden, but the card is type 2, so a page for type 1 has one entry.
        QCOMPARE(sort->assets()->size(), 1);
    }

    // ---- deleting ---------------------------------------------------------------------------

    void deletingNeedsTheCodeAndAnnouncesOnceDone()
    {
        seed(threeFunds());
        // A bill linked to the account to be deleted. It shows whether the database was finished
        // when the events went out.
        Bill spending;
        spending.id = 501;
        spending.userid = kUid;
        spending.type = 0;
        spending.money = 9;
        spending.assetid = 2;
        spending.status = Bill::STATUS_SYNCED;
        spending.time = 1700000000;
        QVERIFY(BillDao().insert(spending));
        server->reply(kDelete, FakeReply::envelope());
        AssetListPage *page = openList();

        QStringList events;
        // Filled inside the listeners, because reading the bill after the test's wait would not
        // show what they saw at the moment of the event.
        QList<qint64> linkedWhenAnnounced;
        EventScope scope;
        for (const char *name : {Events::billMainRefreshLocal, Events::assetRefreshLocal, Events::assetDelete}) {
            const QString event = QString::fromLatin1(name);
            // The event name is captured by value, as the loop variable is gone when the listener
            // runs. The lists are captured by reference and declared before the scope, so they
            // outlive it.
            scope.add(event, [&, event](const QVariant &payload) {
                events << event;
                if (event == QString::fromLatin1(Events::assetDelete))
                    QCOMPARE(payload.value<Asset>().assetId, qint64(2));
                // A bill without an account may hold no value or a number that isn't positive.
                // value_or(0) brings both under the one check for <= 0 below.
                linkedWhenAnnounced << BillDao().findById(501)->assetid.value_or(0);
            });
        }

        tapAction(page->listBody(), QStringLiteral("工资卡"), QStringLiteral("删除"));
        QWidget *warning = topModal(ui->navigator());
        QCOMPARE(labelText(warning, "pnDialogTitle"), QStringLiteral("确定要删除此资产吗？"));
        QCOMPARE(child<QAbstractButton>(warning, "pnDialogConfirm")->text(), QStringLiteral("确定删除"));
        confirmTopDialog(ui->navigator());
        // Confirming the warning opens a second dialog, so the topmost modal is now another one.
        QWidget *codeDialog = topModal(ui->navigator());
        QVERIFY(codeDialog);
        // The code to be typed is read from the dialog, where it is the last four characters of
        // the message.
        const QString code = labelText(codeDialog, "pnDialogMessage").right(4);
        auto *field = codeDialog->findChild<PNTextField *>();
        // A wrong code keeps the dialog and asks nothing.
        QTest::keyClicks(field, code == QStringLiteral("1000") ? QStringLiteral("1001") : QStringLiteral("1000"));
        tap(child(codeDialog, "pnDialogConfirm"));
        // Time for a wrongly sent request to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(server->count(kDelete), 0);
        QCOMPARE(topModal(ui->navigator()), codeDialog);
        // The wrong digits are still in the field, and the right code would be added to them.
        field->clear();
        QTest::keyClicks(field, code);
        tap(child(codeDialog, "pnDialogConfirm"));

        QTRY_COMPARE(server->count(kDelete), 1);
        QCOMPARE(server->requestsTo(kDelete).first().formValue(QStringLiteral("did")), QStringLiteral("2"));
        QTRY_COMPARE(events.size(), 3);
        // The order is part of what is tested. The literal names are compared instead of the
        // constants, so a changed event name fails here too.
        QCOMPARE(events, (QStringList{"bill.main_refresh_local", "asset.refresh_local", "asset.delete"}));
        // Every listener already reads the bill without its account.
        for (qint64 linked : linkedWhenAnnounced)
            QVERIFY(linked <= 0);
        QVERIFY(!AssetDao().findById(2));
        QTRY_COMPARE(shownNames(page->listBody()), (QStringList{"现金", "零钱"}));
    }

    void aFailedDeleteChangesNothing()
    {
        seed(threeFunds());
        server->reply(kDelete, FakeReply::envelope({}, 500));
        AssetListPage *page = openList();
        int announced = 0;
        EventScope scope;
        // Counts the announcement of the deletion, since its listeners would act as if the account
        // were gone.
        scope.add(QString::fromLatin1(Events::assetDelete), [&](const QVariant &) { ++announced; });
        tapAction(page->listBody(), QStringLiteral("现金"), QStringLiteral("删除"));
        confirmTopDialog(ui->navigator());
        QWidget *codeDialog = topModal(ui->navigator());
        QTest::keyClicks(codeDialog->findChild<PNTextField *>(), labelText(codeDialog, "pnDialogMessage").right(4));
        tap(child(codeDialog, "pnDialogConfirm"));
        QTRY_COMPARE(server->count(kDelete), 1);
        // The count above rises when the request arrives, before the page has dealt with the
        // answer. The wait gives a wrong event time to show up.
        QTest::qWait(50);
        QCOMPARE(announced, 0);
        QVERIFY(AssetDao().findById(1));
        QCOMPARE(shownNames(page->listBody()), (QStringList{"现金", "工资卡", "零钱"}));
    }

    // ---- ordering ---------------------------------------------------------------------------

    void orderingAndSaving()
    {
        seed(threeFunds());
        server->reply(kReorder, FakeReply::envelope());
        AssetListPage *page = openList();
        int refreshes = 0;
        EventScope scope;
        scope.add(QString::fromLatin1(Events::assetRefreshLocal), [&](const QVariant &) { ++refreshes; });
        tapAction(page->listBody(), QStringLiteral("现金"), QStringLiteral("排序"));
        auto *sort = qobject_cast<AssetSortPage *>(ui->navigator()->pages().last());
        QVERIFY(sort);
        QCOMPARE(sort->status(), 0);
        QTRY_VERIFY(sort->reorderableList());
        QCOMPARE(qobject_cast<QLabel *>(sort->appBar()->titleView())->text(), QStringLiteral("资金账户排序"));
        // There is no save button until something has been moved.
        QVERIFY(!sort->saveButton());

        // The first of three dragged to the end.
        sort->onReorder(0, 3);
        QList<qint64> ids;
        for (const Asset &a : *sort->assets())
            ids << *a.assetId;
        // The target index is counted before the row is taken out, so 3 means behind the last of
        // three: 1, 2, 3 becomes 2, 3, 1.
        QCOMPARE(ids, (QList<qint64>{2, 3, 1}));
        QVERIFY(sort->saveButton());
        tap(sort->saveButton());
        QTRY_COMPARE(server->count(kReorder), 1);
        // The field v holds a JSON array of the account ids in their new order, so the position in
        // the array is the new place.
        QCOMPARE(QJsonDocument::fromJson(server->requestsTo(kReorder).first().formValue(QStringLiteral("v")).toUtf8())
                     .toVariant()
                     .toList(),
                 (QVariantList{2, 3, 1}));
        // The page closes itself after saving, which leaves the list on top.
        QTRY_VERIFY(ui->navigator()->pages().last() == page);
        // The stored sort values are the positions counted from 0, so ids 2, 3 and 1 get 0, 1 and
        // 2.
        QCOMPARE(AssetDao().findById(2)->sort, 0);
        QCOMPARE(AssetDao().findById(3)->sort, 1);
        QCOMPARE(AssetDao().findById(1)->sort, 2);
        // At least one: the list needs the event to redraw, but how often it is sent is left open.
        QVERIFY(refreshes >= 1);
        QTRY_COMPARE(shownNames(page->listBody()), (QStringList{"工资卡", "零钱", "现金"}));
    }

    void dragInTheOrderPage()
    {
        seed(threeFunds());
        // The arguments are type, sub type and status: the funds, without a sub type, not hidden.
        auto *sort = new AssetSortPage(1, -1, 0);
        gotoPage(ui->context(), sort);
        QTRY_VERIFY(sort->reorderableList());
        settle();
        PNReorderableList *list = sort->reorderableList();
        QWidget *handle = list->handleAt(0);
        QVERIFY(handle && handle->isVisible());
        const QPoint grab = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grab);
        // Stops 4 pixels above the lower edge, so the pointer stays inside the list but is past
        // the middle of the last row.
        const int endY = list->height() - 4;
        const int startY = handle->mapTo(list, grab).y();
        for (int step = 1; step <= 8; ++step) {
            // Eight equal steps, because a drag needs several moves and not one jump. From 20 to
            // 180 the first would be 20 + 160 × 1 / 8 = 40 and the last exactly 180.
            const QPoint inList(handle->mapTo(list, grab).x(), startY + (endY - startY) * step / 8);
            // Mouse positions are relative to the handle, which may travel with its row, so the
            // point in the list is converted anew for each step.
            QTest::mouseMove(handle, handle->mapFrom(list, inList));
        }
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFrom(list, QPoint(10, endY)));
        QTRY_VERIFY(sort->isChanged());
        QList<qint64> ids;
        for (const Asset &a : *sort->assets())
            ids << *a.assetId;
        // The same result as onReorder(0, 3), this time reached through the mouse.
        QCOMPARE(ids, (QList<qint64>{2, 3, 1}));
    }

    void aFailedSaveKeepsThePageAndItsButton()
    {
        seed(threeFunds());
        server->reply(kReorder, FakeReply::envelope({}, 500));
        auto *sort = new AssetSortPage(1, -1, 0);
        gotoPage(ui->context(), sort);
        QTRY_VERIFY(sort->reorderableList());
        sort->onReorder(0, 3);
        tap(sort->saveButton());
        QTRY_COMPARE(server->count(kReorder), 1);
        // The request counts as soon as it arrives. Waiting for the end of the saving makes sure
        // that the failure has been handled before the page is checked.
        QTRY_VERIFY(!sort->isSaving());
        QVERIFY(sort->saveButton() && !sort->saveButton()->isLoading());
        QCOMPARE(ui->navigator()->pages().last(), sort);
        // The local order is untouched too, so the device doesn't drift from the server after a
        // failure.
        QCOMPARE(AssetDao().findById(1)->sort, 0);
        // Saved again, it goes.
        server->reply(kReorder, FakeReply::envelope());
        tap(sort->saveButton());
        QTRY_COMPARE(server->count(kReorder), 2);
        // Compares the pointer only and doesn't follow it, since the page may be deleted once it
        // has closed.
        QTRY_VERIFY(ui->navigator()->pages().last() != sort);
    }

    void debtOrderAnnouncesItsSubType()
    {
        // Two debts of sub type 51 and one of 52. The page for 51 must list two of them, although
        // all three are type 5.
        seed({debtLoan(1, QStringLiteral("甲"), 51, -1), debtLoan(2, QStringLiteral("乙"), 51, -2),
              debtLoan(3, QStringLiteral("丙"), 52, 3)});
        server->reply(kReorder, FakeReply::envelope());
        QVariant payload;
        EventScope scope;
        // Debts have a refresh event of their own, and its payload names the sub type that
        // changed.
        scope.add(QString::fromLatin1(Events::assetRefreshDebtLocal), [&](const QVariant &p) { payload = p; });
        auto *sort = new AssetSortPage(5, 51, 0);
        gotoPage(ui->context(), sort);
        QTRY_VERIFY(sort->reorderableList());
        QCOMPARE(sort->assets()->size(), 2);
        sort->onReorder(1, 0);
        tap(sort->saveButton());
        // An empty QVariant reads as 0, so this can't pass before the event has arrived.
        QTRY_COMPARE(payload.toInt(), 51);
    }
};

// Supplies main() with an application object and runs the private slots as tests. The class has
// Q_OBJECT in a .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(TstAssetListPages)
#include "tst_asset_list_pages.moc"
