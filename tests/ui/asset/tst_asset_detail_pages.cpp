// The account detail pages as a person uses them, against the fake server: the device's bills
// under a fresh stamp, the server's pages (a forced refresh, "加载更多", the reply's account in
// the header), bills waiting for upload kept, answers of an older refresh or a closed page
// ignored, a statement day changed in the form regrouping without a request, the credit header,
// the cycle rows and their in/out menu; and the screenshots of both pages.
#include "asset_ui_fixture.h"

#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/asset/detail/asset_detail_pages.h"
#include "ui/asset/preview/asset_headers.h"
#include "ui/asset/preview/asset_routes.h"
#include "ui/base/base.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_row_painter.h"
#include "ui/theme/bill_color.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/refresh_buttons.h"

#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>

using namespace AssetUi;

namespace {
// The route the fake server matches and counts requests under. The tests that expect no traffic
// compare its count with 0, so it has to stay equal to the path the page really asks; with a
// different string those counts would be 0 whatever the page sent.
const QString kList = QStringLiteral("bill/listbyasset");

// Noon of the day in local time, as seconds. Noon keeps a bill well inside its day, so the month
// and statement cycle it falls in follow from the date given and not from an hour near midnight.
qint64 at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toSecsSinceEpoch();
}

// A bill of the account, of type 0 for spending or 1 for income. Status 1 is the ordinary state
// here, and status 2 marks one still waiting for upload. All three times are the same, so the
// order in the list follows from the time argument alone.
Bill bill(qint64 id, int type, double money, qint64 time, qint64 assetid, int status = 1)
{
    Bill b;
    b.id = id;
    b.userid = kUid;
    b.bookId = -1;
    b.type = type;
    b.money = money;
    b.time = time;
    b.createtime = time;
    b.updatetime = time;
    b.status = status;
    b.cateid = 0;
    b.assetid = assetid;
    return b;
}

// A transfer into the target account. Its assetid is -1, so the account's list can find it only
// through targetid; a query by assetid alone would miss it.
Bill transferIn(qint64 id, double money, qint64 time, qint64 target)
{
    Bill b = bill(id, 2, money, time, -1);
    // No test here stores an account 99, so the sending side has no record on the device.
    b.fromid = 99;
    b.targetid = target;
    return b;
}

// A credit card with id 2, whose debt is a negative balance. The statement day is a parameter
// because it decides where the bill list is cut into cycles.
Asset card(double money, int stateDay = 5)
{
    Asset a = account(2, QStringLiteral("招行信用卡"), 2, money);
    // account() gives each type but 5 the stype 11, so the card's own 22 has to be set afterwards.
    a.stype = 22;
    CreditInfo c;
    c.statedate = stateDay;
    c.paydate = 25;
    // A limit of -1 is shown by the header as "未设置".
    c.limit = -1;
    a.creditInfo = c;
    return a;
}

// {"list": bills, "hasmore": 0/1} and, when given, "asset".
FakeReply page(const QList<Bill> &bills, bool more, std::optional<Asset> asset = std::nullopt)
{
    QJsonObject data{{QStringLiteral("list"), jsonList(bills)}, {QStringLiteral("hasmore"), more ? 1 : 0}};
    if (asset)
        data.insert(QStringLiteral("asset"), asset->toJson().toJsonObject());
    return FakeReply::envelope(data);
}

// The ids in the order the page lists them, without the group headers, so that one comparison
// checks both the selection and the sorting. A bill without an id appears as "0".
QStringList billIds(const AbsAssetDetailState *page)
{
    QStringList ids;
    for (const Bill &b : page->billList()->bills())
        ids << QString::number(b.id.value_or(0));
    return ids;
}

QString labelText(const QWidget *parent, const char *name)
{
    const auto *label = parent ? parent->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}
} // namespace

// Each test, and each data row, gets its own server and window from init(). A test first prepares
// the stored bills, the refresh stamp and the server's answer, and then opens the page, because
// opening already starts the loading. With recordExpire() called before, the page stays with the
// device's bills; without it, the page asks the server at once.
class TstAssetDetailPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Outlives the windows: makeUi() may replace ui during a test while this server keeps its
    // address and its count. As the later member it would be destroyed first, which is why
    // cleanup() resets ui explicitly before it.
    std::unique_ptr<FakeServer> server;

    // Builds a window of the given size and look, then points the API host at the running server
    // and logs in. It can be called again in a test that needs another size or the dark look.
    void makeUi(QSize size = QSize(1200, 700), bool dark = false)
    {
        // The old fixture has to go before the new one is made. A plain assignment would construct
        // the second while the first still existed.
        ui.reset();
        ui = std::make_unique<UiFixture>(size, dark);
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        logIn();
    }

    // Opens a page on the navigator and lets its rows be laid out. The returned pointer is for
    // looking only and must not be used after the route is closed or ui is reset.
    template <typename Page> Page *open(const Asset &asset)
    {
        auto *page = new Page(asset);
        gotoPage(ui->context(), page);
        settle();
        return page;
    }

    // Clicks the middle of a list row. The row counts group headers as well as bills, and the
    // click goes to the viewport because visualRect() is in viewport coordinates. The row must be
    // scrolled into view, or the point lies outside.
    void tapGroup(AbsAssetDetailState *page, int row)
    {
        BillListView *list = page->listView();
        const QRect rect = list->visualRect(list->billModel()->index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

private Q_SLOTS:
    // The server starts first, since makeUi() needs its base URL.
    void init()
    {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        makeUi();
    }
    // Runs after a failed test too. The window with its pages goes first, so no page is left
    // running against a server that is gone.
    void cleanup()
    {
        ui.reset();
        server.reset();
    }

    void aFreshStampShowsTheDeviceBillsOnly()
    {
        const Asset cash = account(1, QStringLiteral("现金"), 1, 100);
        // Bill 14 belongs to account 7 and must be left out, while 13 belongs to account 1 only as
        // the target of a transfer. By time, newest first, the rest are 13 (6 March), 11 (4 March)
        // and 12 (1 February).
        QVERIFY(BillDao().saveAll({bill(11, 0, 5, at(2024, 3, 4), 1), bill(12, 1, 7, at(2024, 2, 1), 1),
                                   transferIn(13, 9, at(2024, 3, 6), 1), bill(14, 0, 3, at(2024, 3, 5), 7)}));
        // Marks the account as just refreshed, which keeps the page from asking the server when it
        // opens.
        recordExpire(ThrottleKeys::assetDetail(1));
        auto *page = open<CommonAssetDetailPage>(cash);
        QTRY_VERIFY(!page->isFirstLoad());
        QCOMPARE(billIds(page), (QStringList{"13", "11", "12"}));
        QCOMPARE(page->billList()->groupCount(), 2); // March and February
        // A request sent by mistake would need a moment to arrive, so the count is read only after
        // a pause.
        QTest::qWait(100);
        QCOMPARE(server->count(kList), 0);
        // "加载更多" is for further server pages, and no server page has been loaded here.
        QVERIFY(!page->loadMoreButton());
        QVERIFY(page->refreshButton());
        QCOMPARE(page->appBar()->findChild<QLabel *>()->text(), QStringLiteral("现金"));
    }

    void theDeviceBillsComeInPagesAsTheListScrolls()
    {
        QList<Bill> bills;
        const qint64 newest = at(2024, 6, 30);
        // Bill 1000 is the newest and each next one is 7 hours older, so id order is also list
        // order. The 650 bills reach back into December 2023 and fill two pages of 300 and a rest
        // of 50.
        for (int i = 0; i < 650; ++i)
            bills << bill(1000 + i, 0, 1 + i, newest - qint64(i) * 3600 * 7, 1);
        QVERIFY(BillDao().saveAll(bills));
        recordExpire(ThrottleKeys::assetDetail(1));
        auto *page = open<CommonAssetDetailPage>(account(1, QStringLiteral("现金"), 1, 100));
        QTRY_VERIFY(!page->isFirstLoad());
        QCOMPARE(page->billList()->bills().size(), 300);
        QCOMPARE(page->billList()->bills().first().id, 1000);
        QVERIFY(page->hasMoreLocal());
        QScrollBar *bar = page->listView()->verticalScrollBar();
        // Reaching the bottom is what makes the page read its next 300 bills from the device.
        bar->setValue(bar->maximum());
        QTRY_COMPARE(page->billList()->bills().size(), 600);
        QVERIFY(bar->value() > 0); // the list kept its place
        // The list's range grows once it is laid out again; scrolling on reaches the rest.
        QTRY_VERIFY((bar->setValue(bar->maximum()), page->billList()->bills().size() == 650));
        QVERIFY(!page->hasMoreLocal());
        // 1000 + 649, the oldest bill, so nothing was skipped or read twice at the page borders.
        QCOMPARE(page->billList()->bills().last().id, 1649);
        QCOMPARE(server->count(kList), 0);
        QVERIFY(!page->loadMoreButton());
    }

    // No stamp is recorded here, so the page asks the server on opening. The server has two pages:
    // page 0 with bills 21 and 22, more to come and a changed account, and page 1 with bill 23 and
    // nothing after it.
    void serverPagesAndTheRepliedAccount()
    {
        const Asset cash = account(1, QStringLiteral("现金"), 1, 100);
        // Stored with 100, so that the 999 found below can only have come from the reply.
        QVERIFY(AssetDao().insertOrReplace(cash));
        Asset updated = cash;
        updated.money = 999;
        // The handler runs later, when a request arrives, and so holds its own copy of the
        // account.
        server->handle(kList, [updated](const RecordedRequest &request) {
            if (request.formValue(QStringLiteral("page")) == QStringLiteral("0"))
                return page({bill(21, 0, 5, at(2024, 3, 4), 1), bill(22, 0, 6, at(2024, 3, 3), 1)}, true, updated);
            return page({bill(23, 0, 7, at(2024, 1, 3), 1)}, false);
        });
        // From here on the name page is the widget and hides the helper that builds replies, so
        // the replies have to be set up above this line.
        auto *page = open<CommonAssetDetailPage>(cash);
        // The stamp has run out: the first page at once.
        QTRY_VERIFY(page->isLoadedFromServer());
        RecordedRequest first = server->requestsTo(kList).first();
        QCOMPARE(first.formValue(QStringLiteral("uid")), kUid);
        QCOMPARE(first.formValue(QStringLiteral("did")), QStringLiteral("1"));
        QCOMPARE(first.formValue(QStringLiteral("page")), QStringLiteral("0"));
        QCOMPARE(billIds(page), (QStringList{"21", "22"}));
        // The header follows the account in the reply, not the one the page was opened with, and
        // the next check finds the same amount in the database.
        QCOMPARE(labelText(page->headerView(), "assetDetailMoney"), QStringLiteral("999.00"));
        QCOMPARE(AssetDao().findById(qint64(1))->money, 999.0);
        QVERIFY(BillDao().findById(qint64(21)));
        // A successful load records the stamp, so opening the account again soon would stay with
        // the device's bills.
        QVERIFY(!isExpired(page->refreshTimeKey(), ThrottleIntervals::assetDetail));
        // "加载更多" asks page 1 and appends it.
        QTRY_VERIFY(page->loadMoreButton() && page->loadMoreButton()->isVisible());
        tap(page->loadMoreButton());
        QTRY_COMPARE(server->count(kList), 2);
        QCOMPARE(server->requestsTo(kList).at(1).formValue(QStringLiteral("page")), QStringLiteral("1"));
        QTRY_COMPARE(billIds(page), (QStringList{"21", "22", "23"}));
        QVERIFY(!page->hasMore());
        QTRY_VERIFY(!page->loadMoreButton());
        // A forced refresh within the hour asks page 0 again.
        tap(page->refreshButton());
        QTRY_COMPARE(server->count(kList), 3);
        QCOMPARE(server->requestsTo(kList).at(2).formValue(QStringLiteral("page")), QStringLiteral("0"));
        // The refresh starts the list over instead of merging: bill 23 from page 1 is gone until
        // "加载更多" is used again.
        QTRY_COMPARE(billIds(page), (QStringList{"21", "22"}));
        // The index is that of the page to ask next, so after page 0 it is 1.
        QCOMPARE(page->pageIndex(), 1);
    }

    void billsWaitingForUploadAreKept()
    {
        const Asset cash = account(1, QStringLiteral("现金"), 1, 100);
        QVERIFY(BillDao().saveAll({bill(31, 0, 10, at(2024, 3, 4), 1)}));
        // Status 2 is a change not uploaded yet. Bill 31 takes the server's 50 over its stored 10,
        // but bill 32 must keep its 11 although the server sends 60, or the user's own edit would
        // be lost.
        QVERIFY(BillDao().insertOrReplace(bill(32, 0, 11, at(2024, 3, 5), 1, 2)));
        server->reply(kList, page({bill(31, 0, 50, at(2024, 3, 4), 1), bill(32, 0, 60, at(2024, 3, 5), 1)}, false));
        auto *page = open<CommonAssetDetailPage>(cash);
        QTRY_VERIFY(page->isLoadedFromServer());
        QCOMPARE(BillDao().findById(qint64(31))->money, 50.0);
        QCOMPARE(BillDao().findById(qint64(32))->money, 11.0);
        QCOMPARE(BillDao().findById(qint64(32))->status, 2);
    }

    void anOlderRefreshsAnswerIsIgnored()
    {
        const Asset cash = account(1, QStringLiteral("现金"), 1, 100);
        int calls = 0;
        // The first request gets bill 41 slowly with more to come, the second gets bill 42 quickly
        // with nothing after it. The answers therefore arrive in the opposite order to the
        // requests.
        server->handle(kList, [&calls](const RecordedRequest &) {
            ++calls;
            if (calls == 1) {
                // The first answer comes slowly.
                return FakeReply::drip(page({bill(41, 0, 5, at(2024, 3, 4), 1)}, true).body, 5, 16);
            }
            return page({bill(42, 0, 6, at(2024, 3, 3), 1)}, false);
        });
        // With a fresh stamp, opening sends nothing, so the two forced refreshes below are
        // requests 1 and 2.
        recordExpire(ThrottleKeys::assetDetail(1));
        auto *page = open<CommonAssetDetailPage>(cash);
        QTRY_VERIFY(!page->isFirstLoad());
        (void)page->doRefresh(true);
        (void)page->doRefresh(true);
        QTRY_COMPARE(server->count(kList), 2);
        QTRY_COMPARE(billIds(page), QStringList{"42"});
        // Long enough for the slow first answer to come in as well. Without this wait the test
        // would end before there was anything to ignore.
        QTest::qWait(600);
        QCOMPARE(billIds(page), QStringList{"42"});
        QVERIFY(!page->hasMore());
        // The late answer must not reach the database either, not just the visible list.
        QVERIFY(!BillDao().findById(qint64(41)));
    }

    void anAnswerAfterThePageClosedIsIgnored()
    {
        const Asset cash = account(1, QStringLiteral("现金"), 1, 100);
        server->handle(kList, [](const RecordedRequest &) {
            return FakeReply::drip(page({bill(51, 0, 5, at(2024, 3, 4), 1)}, true).body, 5, 16);
        });
        auto *page = open<CommonAssetDetailPage>(cash);
        // The page is closed only after the server has the request, so that an answer really is on
        // its way.
        QTRY_COMPARE(server->count(kList), 1);
        closeRoute(page);
        QTest::qWait(600);
        // The page may be gone by now, so the check looks at the database and not at the page.
        QVERIFY(!BillDao().findById(qint64(51)));
    }

    void aStatementDayChangeRegroupsWithoutARequest()
    {
        // With statement day 5, the bills of 4 and 6 March lie on either side of the cut and form
        // two groups. With day 10 both come before it and form one.
        QVERIFY(BillDao().saveAll({bill(61, 0, 5, at(2024, 3, 4), 2), bill(62, 0, 6, at(2024, 3, 6), 2)}));
        recordExpire(ThrottleKeys::assetDetail(2));
        auto *page = open<CreditAssetDetailPage>(card(-10, 5));
        QTRY_VERIFY(!page->isFirstLoad());
        QCOMPARE(page->billList()->groupCount(), 2);
        QCOMPARE(page->startStateDay(), 5);
        // The form announces a saved account with this event. The group count is compared right
        // after it without waiting, so the page has to regroup while the event is being sent.
        eventBus().sendEvent(QString::fromLatin1(Events::assetSubmit), QVariant::fromValue(card(-10, 10)));
        QCOMPARE(page->billList()->groupCount(), 1);
        // Another account's change is not this page's.
        Asset other = card(-10, 5);
        // Same card data but another id. If the page took it, day 5 would split the list into two
        // groups again.
        other.assetId = 3;
        eventBus().sendEvent(QString::fromLatin1(Events::assetSubmit), QVariant::fromValue(other));
        QCOMPARE(page->billList()->groupCount(), 1);
        QTest::qWait(100);
        QCOMPARE(server->count(kList), 0);
    }

    void theCreditHeader_data()
    {
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("installments");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("installLine");
        QTest::newRow("debt with installments") << -1200.5 << 300.0 << "当前欠款"
                                                << "-1500.50"
                                                << "含 -300.00 分期";
        QTest::newRow("stored -50, 100 open") << -50.0 << 100.0 << "当前欠款"
                                              << "-150.00"
                                              << "含 -100.00 分期";
        QTest::newRow("no debt") << 0.0 << 0.0 << "无欠款"
                                 << "0.00"
                                 << "<none>";
        QTest::newRow("overpaid") << 20.0 << 0.0 << "溢缴款"
                                  << "20.00"
                                  << "<none>";
    }
    void theCreditHeader()
    {
        QFETCH(double, money);
        QFETCH(double, installments);
        Asset a = card(money);
        // For a row with 0 the list stays unset instead of holding a plan of 0.
        if (installments > 0) {
            Installment plan;
            plan.money = installments;
            plan.inCount = 1;
            plan.status = 1;
            a.installmentList = QList<Installment>{plan};
        }
        // Keeps the page off the server, so the header shows exactly the account built here.
        recordExpire(ThrottleKeys::assetDetail(2));
        auto *page = open<CreditAssetDetailPage>(a);
        QTEST(labelText(page->headerView(), "assetDetailLabel"), "label");
        QTEST(labelText(page->headerView(), "assetDetailMoney"), "amount");
        QTEST(labelText(page->headerView(), "assetDetailInstallText"), "installLine");
        QCOMPARE(labelText(page->headerView(), "assetDetailLimit"), QStringLiteral("未设置"));
        QCOMPARE(labelText(page->headerView(), "assetDetailStateDay"), QStringLiteral("05"));
        QCOMPARE(labelText(page->headerView(), "assetDetailPayDay"), QStringLiteral("25"));
        QVERIFY(page->repayButton()->isVisible());
    }

    // Tapping a group header opens a menu with that cycle's sums, listing only the kinds of bill
    // that occur in it.
    void aCyclesMenu()
    {
        // With statement day 5, 4 March still belongs to the cycle begun in February, while 2 and
        // 3 February belong to the one before. The first group holds one transfer, the second an
        // expense of 8 and an income of 3.
        QVERIFY(BillDao().saveAll({transferIn(71, 20, at(2024, 3, 4), 2), bill(72, 0, 8, at(2024, 2, 2), 2),
                                   bill(73, 1, 3, at(2024, 2, 3), 2)}));
        recordExpire(ThrottleKeys::assetDetail(2));
        auto *page = open<CreditAssetDetailPage>(card(-10, 5));
        QTRY_COMPARE(page->billList()->groupCount(), 2);
        tapGroup(page, 0);
        InOutDetailsWidget *menu = nullptr;
        // The search is repeated on each try and assigned inside the condition, so menu is set as
        // soon as the widget exists.
        QTRY_VERIFY((menu = ui->window.findChild<InOutDetailsWidget *>()));
        QCOMPARE(menu->lineTexts(), QStringList{"转入: 20.00"});
        ui->navigator()->topModal()->close();
        // The first menu has to be gone before the next tap, or the search below would find it
        // again.
        QTRY_VERIFY(!ui->window.findChild<InOutDetailsWidget *>());
        // The size counts headers too. The last three rows are the February header and its two
        // bills, so with five rows in all this is row 2.
        const int second = int(page->billList()->size()) - 3; // the February group's row
        QVERIFY(page->billList()->isGroupAt(second));
        tapGroup(page, second);
        QTRY_VERIFY((menu = ui->window.findChild<InOutDetailsWidget *>()));
        QCOMPARE(menu->lineTexts(), (QStringList{"收入: 3.00", "|", "支出: 8.00"}));
    }

    void theActions()
    {
        recordExpire(ThrottleKeys::assetDetail(2));
        auto *page = open<CreditAssetDetailPage>(card(-10));
        tap(page->findChild<QWidget *>(QStringLiteral("assetDetailEdit")));
        AssetEntryPage *edit = nullptr;
        // The cast gives null while another page is on top, so this waits for the form to be
        // opened.
        QTRY_VERIFY((edit = qobject_cast<AssetEntryPage *>(ui->navigator()->pages().last())));
        QCOMPARE(edit->pageName(), QStringLiteral("SubmitAssetCommonWidget"));
        QCOMPARE(edit->asset()->assetId, 2);
        closeRoute(edit);
        // The next tap needs the detail page back on top.
        QTRY_COMPARE(ui->navigator()->pages().last(), page);
        tap(page->findChild<QWidget *>(QStringLiteral("assetDetailMore")));
        QTRY_VERIFY(ui->window.findChild<AssetInfoSheet *>());
        ui->navigator()->topModal()->close();
        QTRY_VERIFY(!ui->window.findChild<AssetInfoSheet *>());
        tap(page->repayButton());
        QTRY_VERIFY(qobject_cast<SubmitBillPage *>(ui->navigator()->pages().last()));
    }

    // Account 1 is the one whose list is shown. The from and target columns decide the direction,
    // and colourType is the bill type whose colour the amount takes: 0 for money going out, 1 for
    // money coming in.
    void transferRowsShowThisAccountsSide_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<double>("fee");
        QTest::addColumn<QString>("descinfo");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("colourType");
        QTest::addColumn<QString>("second");
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("out of it, %s", look)
                << dark << 2 << qint64(1) << qint64(5) << 0.0 << QString() << QStringLiteral("-2000.00") << 0
                << QStringLiteral("转出 → 网络支付");
            QTest::addRow("into it, %s", look) << dark << 2 << qint64(5) << qint64(1) << 0.0 << QString()
                                               << QStringLiteral("+2000.00") << 1 << QStringLiteral("转入 ← 网络支付");
            // The sender pays the fee, so the amount leaving is 2000 + 2.5 = 2002.50. In the next
            // row the receiver still gets 2000.00, and the fee is only mentioned in the second
            // line.
            QTest::addRow("out with a fee, %s", look)
                << dark << 2 << qint64(1) << qint64(5) << 2.5 << QString() << QStringLiteral("-2002.50") << 0
                << QStringLiteral("转出 → 网络支付(手续费2.50)");
            QTest::addRow("in with a fee, %s", look)
                << dark << 2 << qint64(5) << qint64(1) << 2.5 << QString() << QStringLiteral("+2000.00") << 1
                << QStringLiteral("转入 ← 网络支付(手续费2.50)");
            QTest::addRow("repaying a card from it, %s", look)
                << dark << 3 << qint64(1) << qint64(5) << 0.0 << QString() << QStringLiteral("-2000.00") << 0
                << QStringLiteral("转出 → 网络支付");
            // Account 77 is not in the database, so its name has to come from the part of descinfo
            // before the arrow.
            QTest::addRow("other account not stored, %s", look)
                << dark << 2 << qint64(77) << qint64(1) << 0.0 << QStringLiteral("旧卡->现金")
                << QStringLiteral("+2000.00") << 1 << QStringLiteral("转入 ← 旧卡");
        }
    }
    // In an account's list a transfer shows what it moved out of or into that account, with the
    // sign and colour of that direction, and names the other account.
    void transferRowsShowThisAccountsSide()
    {
        QFETCH(bool, dark);
        QFETCH(int, type);
        QFETCH(qint64, from);
        QFETCH(qint64, target);
        QFETCH(double, fee);
        QFETCH(QString, descinfo);
        // init() has already opened a light window; this replaces it with one in the look of the
        // data row before the accounts and the bill are stored.
        makeUi(QSize(1200, 700), dark);
        const Asset cash = account(1, QStringLiteral("现金"), 1, 100);
        QVERIFY(AssetDao().insertOrReplace(cash));
        QVERIFY(AssetDao().insertOrReplace(account(5, QStringLiteral("网络支付"), 1, 300)));
        // As in a real transfer row, the accounts are in fromid and targetid and not in assetid.
        Bill moved = bill(41, type, 2000, at(2024, 3, 11), -1);
        moved.fromid = from;
        moved.targetid = target;
        if (!descinfo.isEmpty())
            moved.descinfo = descinfo;
        // The extra data is left unset without a fee, so the rows without one also check a bill
        // that has none.
        if (fee != 0) {
            BillExtra extra;
            extra.transfee = fee;
            moved.extra = extra;
        }
        QVERIFY(BillDao().saveAll({moved}));
        recordExpire(ThrottleKeys::assetDetail(1));
        auto *page = open<CommonAssetDetailPage>(cash);
        QTRY_VERIFY(!page->isFirstLoad());
        QCOMPARE(billIds(page), QStringList{"41"});
        BillListModel *model = page->listView()->billModel();
        const int row = 1; // under the month's header
        QVERIFY(model->billAt(row));
        const BillRowContent &content = model->billContent(row);
        QTEST(content.money.amountText(), "amount");
        QFETCH(int, colourType);
        // The expected colour is asked for after makeUi(), so it is that of the look being tested.
        QCOMPARE(content.money.amount.first().color, getBillColor(colourType));
        QVERIFY(content.money.secondLine);
        QTEST(*content.money.secondLine, "second");
        QVERIFY(page->listView()->visualRect(model->index(row)).isValid());
    }

    // The scene name carries the choices: its start selects the account (credit is 2, the other 1)
    // and its end the window size.
    void screenshots_data() { addThemedScenes({"common_desktop", "common_phone", "credit_desktop", "credit_phone"}); }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        makeUi(scene.endsWith(QStringLiteral("phone")) ? QSize(375, 812) : QSize(1200, 700), dark);
        const qint64 id = scene.startsWith(QStringLiteral("credit")) ? 2 : 1;
        QList<Bill> bills{bill(81, 0, 35.5, at(2024, 3, 12), id),   bill(82, 1, 8000, at(2024, 3, 10), id),
                          transferIn(83, 1200, at(2024, 3, 4), id), bill(84, 0, 128, at(2024, 2, 20), id),
                          bill(85, 0, 66.8, at(2024, 2, 2), id),    bill(86, 0, 19.9, at(2024, 1, 28), id)};
        for (Bill &b : bills)
            b.remark = QStringLiteral("午餐");
        QVERIFY(BillDao().saveAll(bills));
        // The reply repeats the stored bills and says there are more.
        server->reply(kList, page(bills, true));
        if (id == 2) {
            Asset a = card(-1200.5);
            // card() leaves the limit unset; the picture is to show a card with one.
            a.creditInfo->limit = 20000;
            Installment plan;
            plan.money = 300;
            plan.inCount = 1;
            plan.status = 1;
            a.installmentList = QList<Installment>{plan};
            auto *page = open<CreditAssetDetailPage>(a);
            QTRY_VERIFY(page->isLoadedFromServer());
            QTest::qWait(200);
            // The credit scenes are taken with the cycle's menu open.
            tapGroup(page, 0);
            QTRY_VERIFY(ui->window.findChild<InOutDetailsWidget *>());
        } else {
            auto *page = open<CommonAssetDetailPage>(account(1, QStringLiteral("现金"), 1, 3580.25));
            QTRY_VERIFY(page->isLoadedFromServer());
        }
        QTest::qWait(300);
        // Checks that a picture was made; it is not compared with an earlier one.
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included at
// the end, after the class.
QTEST_MAIN(TstAssetDetailPages)
#include "tst_asset_detail_pages.moc"
