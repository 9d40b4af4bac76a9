// A month of bookkeeping in the window: two new accounts from the account page, a spending
// typed on the keypad, an income, a transfer between the two accounts and a refund of part of
// the spending. The month list, the month's header sums, the account balances and the
// statistics page agree to the cent, the server holds the same, and a second device logged in
// as the same user shows the same after its refresh.

#include "flow_fixture.h"

#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/local_month_bill_list.h"
#include "ui/asset/form/submit_asset_common_widget.h"
#include "ui/asset/preview/asset_list_page.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/bill/add_bill_chips.h"
#include "ui/bill/transfer_page.h"
#include "ui/home_page/calendar_data_dashboard.h"
#include "ui/home_page/main_left_side.h"
#include "ui/refund/refund_submit_page.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"

#include <QRegularExpression>

namespace {
const QString kWallet = QStringLiteral("钱包");
const QString kJar = QStringLiteral("零钱罐");

} // namespace

class TstFlowBills : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;

    // Opens the account chooser with the widget and taps the account's row.
    void chooseAccount(QWidget *opener, const QString &name)
    {
        tap(opener);
        ChooseAssetSheetWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = Flow::visibleChild<ChooseAssetSheetWidget>(f->window(), QString())));
        QWidget *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (sheet->isLoading())
                    return false;
                for (QWidget *w : sheet->rowWidgets())
                    if (auto *r = qobject_cast<AbsAssetWidget *>(w); r && r->asset().name == name)
                        row = r;
                return row != nullptr;
            }(),
            Flow::kNetMs);
        tap(row);
        QTRY_VERIFY(!Flow::visibleChild<ChooseAssetSheetWidget>(f->window(), QString()));
    }

    // A bill of the tab on the keypad, from the account.
    void enterBill(int tab, const QString &account, const QString &remark, const QString &amount)
    {
        QPointer<SubmitBillPage> page = f->openEntry();
        QVERIFY(page);
        if (tab != page->currentIndex())
            tap(page->tabs()->tab(tab));
        QTRY_VERIFY(page->categoryPage(tab) && !page->categoryPage(tab)->rowGrids().isEmpty());
        chooseAccount(page->assetChip(), account);
        FlowFixture::typeRemark(page, remark);
        QVERIFY(FlowFixture::tapKeys(page, amount));
        QVERIFY(FlowFixture::tapKeys(page, QStringLiteral("保存")));
        QTRY_VERIFY(!page);
    }

    std::optional<Asset> storedAccount(const QString &name)
    {
        for (const Asset &a : AssetDao().listAll())
            if (a.name == name)
                return a;
        return std::nullopt;
    }

    // What the window shows of the month: the bills' remarks and amounts (sorted), the header's
    // line of sums; and of the accounts, the balance texts of the account page.
    struct Shown
    {
        QStringList bills;
        QString sums;
        QStringList accountTexts;
    };
    Shown whatTheWindowShows()
    {
        Shown shown;
        BillListView *view = f->monthList();
        if (view) {
            for (int row = 0; row < view->billModel()->rowCount(); ++row)
                if (const Bill *bill = view->billModel()->billAt(row))
                    shown.bills << bill->remark.value_or(QString()) + u' ' + QString::number(bill->money.value_or(0), 'f', 2);
        }
        shown.bills.sort();
        if (MainHeaderWidget *header = f->monthHeader())
            shown.sums = header->stripText();
        f->useDesktopWidth();
        f->tapSideItem(NavKeys::assets);
        AssetListPage *assets = nullptr;
        if (QTest::qWaitFor([&] { return (assets = Flow::visibleChild<AssetListPage>(f->home(), QString())); }, 5000)) {
            // Until the accounts are listed with their balances (their names are painted).
            (void)QTest::qWaitFor(
                [&] {
                    const QString texts = Flow::shownTexts(assets).join(u'|');
                    return !texts.contains(QStringLiteral("转换中")) &&
                           texts.contains(QRegularExpression(QStringLiteral("(^|[^0-9,])375\\.00"))) &&
                           texts.contains(QRegularExpression(QStringLiteral("(^|[^0-9,])1,?300\\.00")));
                },
                Flow::kNetMs);
            shown.accountTexts = Flow::shownTexts(assets);
        }
        f->tapSideItem(NavKeys::bills);
        (void)QTest::qWaitFor([this] { return f->monthList() != nullptr; }, 5000);
        return shown;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<FlowFixture>();
        QVERIFY(f->startServer());
        QVERIFY(f->startApp());
    }
    void cleanup() { f.reset(); }

    // Saving, editing and deleting a bill change the shown month in place: its row, its day's
    // header and its calendar cell, and once the change is uploaded the row's mark of waiting
    // goes, all without the month being read again.
    void changesShowInPlace()
    {
        QVERIFY(f->registerInWindow(QStringLiteral("ann@example.com"), QStringLiteral("Ann"),
                                    QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();
        QTRY_VERIFY_WITH_TIMEOUT(Flow::visibleChild(f->home(), QStringLiteral("mainBillListEmpty")), Flow::kNetMs);
        QVERIFY(f->recordBill(0, QStringLiteral("20"), QStringLiteral("早餐")));
        QTRY_VERIFY_WITH_TIMEOUT(BillDao().listUnSync(uid).isEmpty(), Flow::kNetMs);
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks(), QStringList{QStringLiteral("早餐")}, Flow::kUiMs);
        QTest::qWait(500); // what the first bill set going has ended
        const quint64 reads = LocalMonthBillList::loads();

        const int today = Clock::now().date().day();
        // The list's rows and its day header as drawn, and the calendar cell of today.
        const auto shown = [this, today] {
            QStringList out;
            BillListView *view = f->monthList();
            for (int row = 0; view && row < view->billModel()->rowCount(); ++row) {
                if (const Bill *bill = view->billModel()->billAt(row))
                    out << bill->remark.value_or(QString()) + u' ' + view->billModel()->billContent(row).money.amountText() +
                               (view->billModel()->billContent(row).notSync ? QStringLiteral(" 未同步") : QString());
                else if (view->billModel()->isGroup(row))
                    out << QStringLiteral("day ") + view->billModel()->groupContent(row).total;
            }
            if (auto *grid = f->home()->findChild<CalendarDayGrid *>())
                out << QStringLiteral("cell ") + grid->shownLines(today).join(u'/');
            return out.join(u'|');
        };
        const auto settled = [&](const QString &remark) {
            return BillDao().listUnSync(uid).isEmpty() && !shown().contains(QStringLiteral("未同步")) &&
                   (remark.isEmpty() || shown().contains(remark));
        };

        QVERIFY(f->recordBill(0, QStringLiteral("12"), QStringLiteral("午饭")));
        QTRY_VERIFY2_WITH_TIMEOUT(settled(QStringLiteral("午饭")), qPrintable(shown()), Flow::kNetMs);
        QVERIFY2(shown().contains(QStringLiteral("day ")) && shown().contains(QStringLiteral("32")), qPrintable(shown()));
        QVERIFY2(shown().contains(QStringLiteral("cell -32")), qPrintable(shown()));

        QVERIFY(f->changeAmount(QStringLiteral("午饭"), QStringLiteral("35")));
        QTRY_VERIFY2_WITH_TIMEOUT(settled(QStringLiteral("cell -55")), qPrintable(shown()), Flow::kNetMs);

        QVERIFY(f->deleteBill(QStringLiteral("早餐")));
        QTRY_VERIFY2_WITH_TIMEOUT(settled(QStringLiteral("cell -35")) && !shown().contains(QStringLiteral("早餐")),
                                  qPrintable(shown()), Flow::kNetMs);
        QTest::qWait(300); // an upload's answer would have come
        QCOMPARE(LocalMonthBillList::loads(), reads);
        f->shot(QStringLiteral("changes-in-place"));
    }

    // A month read from the device holds its rows' columns only; a bill edited from it is
    // stored whole: the columns the list did not read (its creation time among them) stay as
    // they were, and the server gets the same.
    void editingABillOfAMonthReadFromTheDevice()
    {
        QVERIFY(
            f->registerInWindow(QStringLiteral("cid@example.com"), QStringLiteral("Cid"), QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();
        QVERIFY(f->recordBill(0, QStringLiteral("12"), QStringLiteral("午饭")));
        QTRY_VERIFY_WITH_TIMEOUT(BillDao().listUnSync(uid).isEmpty(), Flow::kNetMs);
        const auto storedLunch = [&uid]() -> std::optional<Bill> {
            for (const Bill &b : BillDao().listUnSync(uid) + BillDao().listAll())
                if (b.remark == QStringLiteral("午饭"))
                    return b;
            return std::nullopt;
        };
        const std::optional<Bill> before = storedLunch();
        QVERIFY(before && before->createtime);
        f->stopApp();
        QTest::qWait(1100); // the edit's update time is a later second

        QVERIFY(f->startApp());
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks(), QStringList{QStringLiteral("午饭")}, Flow::kNetMs);
        const Bill *listed = nullptr;
        for (int row = 0; !listed && row < f->monthList()->billModel()->rowCount(); ++row)
            listed = f->monthList()->billModel()->billAt(row);
        QVERIFY(listed && listed->remark == QStringLiteral("午饭"));
        QVERIFY2(listed->lean && !listed->createtime, "the month was read with its rows' columns");

        QVERIFY(f->changeAmount(QStringLiteral("午饭"), QStringLiteral("35")));
        QTRY_VERIFY_WITH_TIMEOUT(BillDao().listUnSync(uid).isEmpty(), Flow::kNetMs);

        const std::optional<Bill> after = storedLunch();
        QVERIFY(after);
        QCOMPARE(after->money, std::optional<double>(35));
        QCOMPARE(after->createtime, before->createtime);
        QCOMPARE(after->packId, before->packId);
        QCOMPARE(after->platform, before->platform);
        QVERIFY(after->updatetime.value_or(0) > before->updatetime.value_or(0));
        const QList<QVariantList> served = Flow::ServerDb(f->server).rows(
            QStringLiteral("SELECT money, createtime FROM bills WHERE id=?"), {*after->id});
        QCOMPARE(served.size(), 1);
        QCOMPARE(served.first().at(0).toDouble(), 35.0);
        QCOMPARE(served.first().at(1).toLongLong(), *before->createtime);
    }

    void aMonthAgreesEverywhere()
    {
        QVERIFY(f->registerInWindow(QStringLiteral("ann@example.com"), QStringLiteral("Ann"),
                                    QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();

        // Two new accounts.
        f->tapSideItem(NavKeys::assets);
        QVERIFY(f->addCashAccount(kWallet, QStringLiteral("500")));
        QVERIFY(f->addCashAccount(kJar, QStringLiteral("200")));
        QTRY_VERIFY(storedAccount(kWallet) && storedAccount(kJar));
        f->tapSideItem(NavKeys::bills);
        QTRY_VERIFY(Flow::visibleChild(f->home(), QStringLiteral("mainBillListEmpty")));

        // A spending, an income, a transfer.
        enterBill(0, kWallet, QStringLiteral("午饭"), QStringLiteral("35.5"));
        enterBill(1, kJar, QStringLiteral("奖金"), QStringLiteral("1000"));
        {
            QPointer<SubmitBillPage> page = f->openEntry();
            QVERIFY(page);
            tap(page->tabs()->tab(2));
            TransferPage *transfer = nullptr;
            QTRY_VERIFY((transfer = qobject_cast<TransferPage *>(page->page(2))));
            chooseAccount(transfer->fromCard(), kWallet);
            chooseAccount(transfer->toCard(), kJar);
            FlowFixture::typeRemark(page, QStringLiteral("存钱"));
            QVERIFY(FlowFixture::tapKeys(page, QStringLiteral("100")));
            QVERIFY(FlowFixture::tapKeys(page, QStringLiteral("保存")));
            QTRY_VERIFY(!page);
        }

        // A refund of 10.50 of the lunch, into its account.
        BillPreviewSheet *sheet = f->openBill(QStringLiteral("午饭"));
        QVERIFY(sheet);
        QWidget *refundAction = nullptr;
        QTRY_VERIFY((refundAction = Flow::visibleChild(sheet, QStringLiteral("previewRefund"))));
        tap(refundAction);
        QPointer<RefundSubmitPage> refund;
        QTRY_VERIFY((refund = f->top<RefundSubmitPage>()));
        QTRY_COMPARE(refund->rowValue("refundAccountRow"), kWallet);
        Flow::retype(refund->amountField(), QStringLiteral("10.5"));
        tap(refund->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!refund, Flow::kNetMs);

        // Everything uploaded.
        QTRY_VERIFY_WITH_TIMEOUT(BillDao().listUnSync(uid).isEmpty(), Flow::kNetMs);
        QTRY_COMPARE(f->shownRemarks().size(), 4);

        // The balances: 500 - 35.50 - 100 + 10.50 and 200 + 1000 + 100, on the device and the server.
        QTRY_COMPARE(storedAccount(kWallet)->money, std::optional<double>(375));
        QCOMPARE(storedAccount(kJar)->money, std::optional<double>(1300));
        Flow::ServerDb serverDb(f->server);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT money FROM assets WHERE userid=? AND name=?"), {uid, kWallet})
                     .toDouble(),
                 375.0);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT money FROM assets WHERE userid=? AND name=?"), {uid, kJar})
                     .toDouble(),
                 1300.0);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE userid=? AND deleted=0"), {uid}).toInt(),
                 4);

        // The window: the month list, the header's sums, the account page.
        const Shown first = whatTheWindowShows();
        QCOMPARE(first.bills.size(), 4);
        QVERIFY2(first.bills.contains(QStringLiteral("午饭 35.50")), qPrintable(first.bills.join(u'|')));
        QVERIFY2(first.bills.contains(QStringLiteral("奖金 1000.00")), qPrintable(first.bills.join(u'|')));
        // The refund takes back part of the spending: 35.50 - 10.50.
        QCOMPARE(first.sums, QStringLiteral("月收入: 1000.00  月支出: 25.00"));
        QVERIFY2(first.accountTexts.join(u'|').contains(QRegularExpression(QStringLiteral("(^|[^0-9,])375\\.00"))),
                 qPrintable(first.accountTexts.join(u'|')));
        QVERIFY2(first.accountTexts.join(u'|').contains(QRegularExpression(QStringLiteral("(^|[^0-9,])1,?300\\.00"))),
                 qPrintable(first.accountTexts.join(u'|')));

        // The statistics page of the month shows the header's income and spend.
        const QString income = first.sums.section(QStringLiteral("月收入: "), 1).section(u' ', 0, 0);
        const QString spend = first.sums.section(QStringLiteral("月支出: "), 1);
        tap(Flow::visibleChild(f->home(), QStringLiteral("homeStatAction")));
        BillStatPage *stat = nullptr;
        QTRY_VERIFY((stat = f->top<BillStatPage>()));
        QTRY_VERIFY_WITH_TIMEOUT(Flow::shownTexts(stat).join(u'|').contains(spend), Flow::kNetMs);
        QVERIFY2(Flow::shownTexts(stat).join(u'|').contains(income), qPrintable(Flow::shownTexts(stat).join(u'|')));
        QVERIFY(f->closeTopPage());

        // A second device, the same user: the same after its refresh.
        QVERIFY(f->startSecondDevice());
        QVERIFY(f->logInInWindow(QStringLiteral("ann@example.com"), QStringLiteral("secret1")));
        QVERIFY(f->refreshAgain());
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks().size(), 4, Flow::kNetMs);
        const Shown second = whatTheWindowShows();
        QCOMPARE(second.bills, first.bills);
        QCOMPARE(second.sums, first.sums);
        QCOMPARE(second.accountTexts.filter(QRegularExpression(QStringLiteral("[0-9]\\.[0-9]{2}$"))),
                 first.accountTexts.filter(QRegularExpression(QStringLiteral("[0-9]\\.[0-9]{2}$"))));
    }
};

FLOW_MAIN(TstFlowBills)
#include "tst_flow_bills.moc"
