// The installment list on the plans page, the plan detail and the plan preview sheet, driven as a
// person does against a fake server: the device first and the server when due, the sort button
// and menu, rows of every status, the detail's figures, plan card, bills (read back from the
// device) and deletion, the preview's rows; and the screenshots.

#include "installment_fixture.h"
#include "../billview/bill_list_checks.h"

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/cycle/installment_detail_presenter.h"
#include "core/cycle/installment_list_presenter.h"
#include "core/db/bill_dao.h"
#include "core/db/installment_dao.h"
#include "core/kv/kv.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_list_view.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/cycle/installment/installment_detail_page.h"
#include "ui/cycle/installment/installment_item_widget.h"
#include "ui/cycle/installment/installment_list_page.h"
#include "ui/cycle/installment/installment_plan_bills_sheet.h"
#include "ui/cycle/installment/installment_submit_page.h"
#include "ui/cycle/repeat_task_tab_page.h"
#include "ui/cycle/widget/sort_popup_menu.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QScrollArea>

using namespace InstallmentPage;
using RepeatPage::shownTexts;

namespace {
// Each key serves twice: it sets the fake server's answer for that path and counts or reads back
// the requests sent to it.
const QString kList = QStringLiteral("installment/list");
const QString kPack = QStringLiteral("bill/listbypack");
const QString kDelete = QStringLiteral("installment/delete");

// Builds n running plans with ids 1 to n, each 3 of 12 periods done. Creation times rise by one
// second per plan, so id order and creation order agree and a sorted result can be predicted.
QJsonArray plans(int n)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(planJson(i + 1, 1, 3, 12, 1700000000 + i));
    return out;
}

// Dereferences the parse result without a check, so the JSON must be one that
// Installment::fromJson accepts.
Installment plan(const QJsonObject &json)
{
    return *Installment::fromJson(json);
}

// Reads the ids from the row widgets, not from the database, so the result is what the list shows,
// in order. A plan without an id reads as 0, which matches no id used here.
QList<qint64> shownIds(InstallmentListPage *list)
{
    QList<qint64> out;
    for (InstallmentItemWidget *item : list->itemWidgets())
        out << item->installment().dataId.value_or(0);
    return out;
}
} // namespace

// The helpers open a page and wait until its load has settled; the tests then compare widgets,
// stored rows and recorded requests. The helpers return a value, so they cannot use QVERIFY, which
// returns nothing. openList reports failure as nullptr instead, and its callers check for that
// before using the list.
class TstInstallmentPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> f;

    // Opens the plans page on the installment tab and waits for its first load.
    InstallmentListPage *openList(const QJsonArray &list)
    {
        // The answer must be in place before the page opens, because the page starts loading by
        // itself.
        f->server.reply(kList, listReply(list));
        auto *page = new RepeatTaskTabPage(0);
        gotoPage(f->ui.context(), page);
        QTest::qWait(30);
        InstallmentListPage *tab = page->installmentList();
        if (!tab)
            return nullptr;
        // The load starts only after kStartDelayMs. Without this wait the spinner check below
        // could pass at once, before anything had been asked.
        QTest::qWait(InstallmentListPage::kStartDelayMs + 100);
        if (!QTest::qWaitFor([&] { return !tab->refreshIndicator()->isRefreshing(); }, 5000))
            return nullptr; // the first load never ended
        QTest::qWait(30);
        return tab;
    }
    // Waits first for the spinner to start and then for it to stop; checking only for the stop
    // could succeed before the load began. Both results are dropped, so a timeout does not fail
    // here but shows up in the caller's comparisons. Callers set the bill list answer beforehand.
    InstallmentDetailPage *openDetail(const Installment &installment)
    {
        auto *page = new InstallmentDetailPage(installment);
        gotoPage(f->ui.context(), page);
        QTest::qWait(30);
        (void)QTest::qWaitFor([&] { return page->refreshIndicator()->isRefreshing(); }, 5000);
        (void)QTest::qWaitFor([&] { return !page->refreshIndicator()->isRefreshing(); }, 5000);
        QTest::qWait(30);
        return page;
    }
    QWidget *topPage() const { return f->ui.navigator()->pages().last(); }
    // Compares pointers only and never reads through the page, so it can be asked about a page
    // that has already been closed.
    bool pageOpen(QWidget *page) const { return f->ui.navigator()->pages().contains(page); }
    // Returns once the sheet has stopped loading or after five seconds. The timeout is not
    // reported, so callers must check the rows themselves.
    InstallmentPlanBillsSheet *openSheet(const Installment &installment)
    {
        auto *sheet = new InstallmentPlanBillsSheet(installment);
        showSheet(f->ui.context(), sheet);
        (void)QTest::qWaitFor([&] { return !sheet->isLoading(); }, 5000);
        QTest::qWait(30);
        return sheet;
    }

private Q_SLOTS:
    // Qt Test runs init and cleanup around every test function and also around every data row, so
    // each row of a _data table starts with a new Fixture.
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    // ---- The list -------------------------------------------------------------------------------

    void aFirstOpeningShowsAndStoresTheServersList()
    {
        InstallmentListPage *list = openList(plans(2));
        QVERIFY(list);
        QCOMPARE(shownIds(list), QList<qint64>({1, 2}));
        QCOMPARE(f->server.count(kList), 1);
        const RecordedRequest request = f->server.requestsTo(kList).last();
        QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        // The first number is the sort field and the second the direction. With no order chosen
        // yet, both are 0.
        QCOMPARE(request.formValue(QStringLiteral("flts")), QStringLiteral("{\"sort\":\"0,0\"}"));
        // The answer must also have reached the database, since later openings and sorting read
        // the plans from there.
        QCOMPARE(InstallmentDao().listAll().size(), 2);
        // The tips close the list.
        const QStringList texts = shownTexts(list->scrollArea()->widget());
        QVERIFY(texts.contains(QStringLiteral("4. 分期入账的账单，与手动记录的账单无区别，可以修改、删除；")));
        QCOMPARE(shownTexts(list->addButton()), QStringList{QStringLiteral("+ 添加")});
    }

    void theDeviceComesFirstAndAPullAlwaysAsks()
    {
        // Two plans are stored while the server holds three, so the number of rows tells which
        // source the list came from.
        for (const QJsonValue &value : plans(2))
            QVERIFY(InstallmentDao().insertOrReplace(plan(value.toObject())));
        // Marks the list as just fetched. The stamp must be set before the page opens, as the
        // first load consults it.
        recordExpire(ThrottleKeys::installmentList);
        InstallmentListPage *list = openList(plans(3));
        QVERIFY(list);
        // Within two hours the stored plans are enough.
        QCOMPARE(shownIds(list).size(), 2);
        QCOMPARE(f->server.count(kList), 0);
        // A pull (the refresh button of the plans page) asks the server all the same.
        auto *plansPage = qobject_cast<RepeatTaskTabPage *>(topPage());
        QVERIFY(plansPage && plansPage->refreshButton());
        tap(plansPage->refreshButton());
        // The request is awaited first, then the third row, then the end of the spinner. Checking
        // the spinner alone could succeed before the pull had started.
        QTRY_COMPARE(f->server.count(kList), 1);
        QTRY_COMPARE(list->itemWidgets().size(), 3);
        QTRY_VERIFY(!plansPage->refreshButton()->isRefreshing());
    }

    void anExpiredStampAsksTheServer()
    {
        QVERIFY(InstallmentDao().insertOrReplace(plan(planJson(1))));
        recordExpire(ThrottleKeys::installmentList);
        // Moves the clock two hours and one second past the stamp, just beyond the limit. The
        // stamp has to be recorded first, or it would carry the later time and still be fresh.
        Clock::setNowMs(Clock::nowMs() + 2 * 3600 * 1000 + 1000);
        InstallmentListPage *list = openList(plans(3));
        QVERIFY(list);
        QCOMPARE(f->server.count(kList), 1);
        // One plan was stored and three were served, so three rows prove that the server's list is
        // the one shown.
        QCOMPARE(list->itemWidgets().size(), 3);
    }

    void aFailedLoadKeepsTheListAndStopsTheSpinner()
    {
        InstallmentListPage *list = openList(plans(2));
        QVERIFY(list);
        auto *plansPage = qobject_cast<RepeatTaskTabPage *>(topPage());
        // Replaced only after the first load has succeeded, so there is a list to keep when the
        // second request fails.
        f->server.reply(kList, FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        tap(plansPage->refreshButton());
        // One request came from the opening and one from the pull. Waiting for the second makes
        // sure that the spinner check below looks at the failed load.
        QTRY_COMPARE(f->server.count(kList), 2);
        QTRY_VERIFY(!plansPage->refreshButton()->isRefreshing());
        // The two plans must survive both on screen and in the database; an error answer must not
        // be taken for an empty list.
        QCOMPARE(list->itemWidgets().size(), 2);
        QCOMPARE(InstallmentDao().listAll().size(), 2);
    }

    // Three and four plans stand on either side of the threshold, so a limit moved by one in
    // either direction fails one of the rows.
    void theSortButtonShowsFromFourPlans_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("sortButton");
        QTest::newRow("three") << 3 << false;
        QTest::newRow("four") << 4 << true;
    }
    void theSortButtonShowsFromFourPlans()
    {
        QFETCH(int, count);
        QFETCH(bool, sortButton);
        InstallmentListPage *list = openList(plans(count));
        QVERIFY(list);
        QCOMPARE(list->itemWidgets().size(), count);
        // sortButton() returns null while there is no button, so the cast compares presence with
        // the expected flag.
        QCOMPARE(bool(list->sortButton()), sortButton);
        // The sort button must end to the left of the add button. geometry() is relative to the
        // parent widget, so the comparison relies on both having the same parent.
        if (sortButton)
            QVERIFY(list->sortButton()->geometry().right() < list->addButton()->geometry().left());
    }

    void theSortMenuOrdersTheStoredPlansAndRemembersIt()
    {
        // Principals 300, 100, 400, 200 (ids 1 to 4), created in id order.
        QJsonArray list;
        // The amounts are out of step with the ids, so neither sorted result can be confused with
        // the creation order or its reverse.
        const double principals[] = {300, 100, 400, 200};
        for (int i = 0; i < 4; ++i)
            list.append(planJson(i + 1, 1, 3, 12, 1700000000 + i, principals[i], principals[i]));
        InstallmentListPage *page = openList(list);
        QVERIFY(page);
        QCOMPARE(shownIds(page), QList<qint64>({1, 2, 3, 4})); // the server's order

        tap(page->sortButton());
        QTest::qWait(30);
        auto *menu = f->top<SortPopupMenu>();
        QVERIFY(menu);
        QStringList items;
        // Joining the texts of one entry with a slash keeps one string per entry, so an extra
        // label inside an entry would make the comparison fail.
        for (auto *item : menu->findChildren<PNInkWell *>(QStringLiteral("sortPopupMenuItem")))
            items << shownTexts(item).join(u'/');
        QCOMPARE(items, QStringList({QStringLiteral("创建日期"), QStringLiteral("开始日期"), QStringLiteral("分期状态"),
                                     QStringLiteral("分期本金"), QStringLiteral("剩余本金")}));
        // With nothing stored, the first entry is the current order, and direction 0 shows as a
        // down arrow.
        QVERIFY(child(menu->item(0), "sortArrowDown"));

        // Another order keeps the direction: principal, largest first, from the device only.
        tap(menu->item(InstallmentListPresenterImpl::SortTotalMoney));
        QTest::qWait(30);
        // Largest first gives 400, 300, 200, 100, which are the ids 3, 1, 4, 2.
        QCOMPARE(shownIds(page), QList<qint64>({3, 1, 4, 2}));
        // The 2 stands for the order by principal and is not its place in the menu, where 分期本金 is
        // the fourth text. The 0 is the unchanged direction, largest first.
        QCOMPARE(KV::getUserString(QStringLiteral("installment_sort")), QStringLiteral("2,0"));
        // The same order again flips it.
        tap(page->sortButton());
        QTest::qWait(30);
        tap(f->top<SortPopupMenu>()->item(InstallmentListPresenterImpl::SortTotalMoney));
        QTest::qWait(30);
        // The flipped direction gives 100, 200, 300, 400, so the ids are the exact reverse: 2, 4,
        // 1, 3.
        QCOMPARE(shownIds(page), QList<qint64>({2, 4, 1, 3}));
        QCOMPARE(KV::getUserString(QStringLiteral("installment_sort")), QStringLiteral("2,1"));
        // Still only the request made at opening: neither choice in the menu asked the server.
        QCOMPARE(f->server.count(kList), 1);
        // A new presenter (a restart) reads the order back.
        QCOMPARE(InstallmentListPresenterImpl::readSortSetting(), SortFilter(2, true));
    }

    // Only a running plan has a next date. A status the app does not know, here 7, must still give
    // a row, with "--" as its badge and the same colour as an error.
    void rowsOfEveryStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("nextDate");
        QTest::newRow("running") << 1 << "进行中" << QColor::fromRgba(0xFF25B87A) << true;
        QTest::newRow("finished") << -1 << "已完成" << QColor::fromRgba(0xFF9E9E9E) << false;
        QTest::newRow("error") << -3 << "错误" << QColor::fromRgba(0xFFEB595E) << false;
        QTest::newRow("unknown") << 7 << "--" << QColor::fromRgba(0xFFEB595E) << false;
    }
    void rowsOfEveryStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, badge);
        QFETCH(QColor, color);
        QFETCH(bool, nextDate);
        InstallmentListPage *list = openList(QJsonArray{planJson(1, status)});
        QVERIFY(list);
        InstallmentItemWidget *row = list->itemWidgets().value(0);
        QVERIFY(row);
        QCOMPARE(row->badge()->shownText().trimmed(), badge);
        QCOMPARE(row->badge()->property("badgeColor").value<QColor>(), color);
        // The label is missing altogether when there is no next date, so its presence is tested
        // before its text is read further down.
        QCOMPARE(bool(row->nextDateLabel()), nextDate);
        const QStringList texts = shownTexts(row);
        QVERIFY(texts.contains(QStringLiteral("手机1")));
        QVERIFY(texts.contains(QStringLiteral("招行信用卡")));
        // These are the remaining amounts. Nine of twelve periods are open at 100 principal and 3
        // interest each: 900 plus 27 makes 927. They come out the same for every status in the
        // table.
        QVERIFY(texts.contains(QStringLiteral("900.00")));
        QVERIFY(texts.contains(QStringLiteral("27.00")));
        QVERIFY(texts.contains(QStringLiteral("927.00")));
        QVERIFY(texts.contains(QStringLiteral("开始日期 2024-03-20")));
        QCOMPARE(row->progressLabel()->text(), QStringLiteral("3/12"));
        if (nextDate)
            QCOMPARE(row->nextDateLabel()->text(), QStringLiteral("下次执行日期 2024-06-20"));
    }

    // A plan started on the 31st has no such day in April. Seen on 2 April, the January to March
    // dates have passed, so the next one falls on 30 April and does not slip into May.
    void aPlanStartedOnThe31stRunsOnAShorterMonthsLastDay()
    {
        QJsonObject json = planJson(1);
        json.insert(QStringLiteral("starttime"), 1706663700); // 2024-01-31 09:15
        // The clock must be moved before the page opens, because the next date is worked out from
        // the current time.
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 4, 2), QTime(8, 0)).toMSecsSinceEpoch());
        InstallmentListPage *list = openList(QJsonArray{json});
        QVERIFY(list);
        QCOMPARE(list->itemWidgets().value(0)->nextDateLabel()->text(), QStringLiteral("下次执行日期 2024-04-30"));
    }

    void theChangeEventReadsTheDeviceFirst()
    {
        InstallmentListPage *list = openList(plans(2));
        // Written straight to the database, so the open page knows nothing of it until the event
        // below is sent.
        QVERIFY(InstallmentDao().insertOrReplace(plan(planJson(9))));
        eventBus().sendEvent(QString::fromLatin1(Events::installRefreshLoc));
        // Two plans from the server, stored at opening, and the one just inserted make three.
        QTRY_COMPARE(list->itemWidgets().size(), 3);
        QTRY_VERIFY(!list->refreshIndicator()->isRefreshing());
        // The server's list came within the two hours: the device's rows are enough.
        QCOMPARE(f->server.count(kList), 1);
    }

    void aRowOpensItsDetailAndAddOpensTheForm()
    {
        InstallmentListPage *list = openList(plans(2));
        QVERIFY(list);
        // The detail asks for its bills as soon as it opens, so an empty answer is prepared before
        // the tap.
        f->server.reply(kPack, listReply({}));
        tap(list->itemWidgets().at(1));
        QTest::qWait(30);
        auto *detail = qobject_cast<InstallmentDetailPage *>(topPage());
        QVERIFY(detail);
        QCOMPARE(detail->installment().dataId.value_or(0), qint64(2));
        // The detail covers the list, so it has to be closed before the add button can be tapped.
        closeRoute(detail);
        QTest::qWait(30);
        tap(list->addButton());
        QTest::qWait(30);
        QVERIFY(qobject_cast<InstallmentSubmitPage *>(topPage()));
    }

    // ---- The detail -----------------------------------------------------------------------------

    void theDetailShowsThePlanAndItsBills()
    {
        // The third value of each bill is its time and the fourth its amount. The bills come
        // newest first, one each for May, April and March.
        f->server.reply(kPack, listReply({billJson(501, 101, 1716163500, 103), billJson(502, 101, 1713571500, 103),
                                          billJson(503, 101, 1710897300, 103)}));
        InstallmentDetailPage *page = openDetail(plan(planJson(1)));
        QCOMPARE(page->bills().bills().size(), 3);
        QCOMPARE(page->headerTitle(), QStringLiteral("入账记录(3条)"));
        QVERIFY(page->billList());
        QCOMPARE(page->billList()->billModel()->rowCount(), 4); // the header and the bills
        // Row 0 is the header, so the bills start at row 1.
        QCOMPARE(page->billList()->billModel()->billAt(1)->id.value_or(0), qint64(501)); // newest first
        QVERIFY(page->findChildren<BillItemWidget *>().isEmpty());
        const RecordedRequest request = f->server.requestsTo(kPack).last();
        // Bills are asked for by the plan's pack number, 101, and not by its own id, 1. The delete
        // request further down uses the id, so the two must not be mixed up.
        QCOMPARE(request.formValue(QStringLiteral("did")), QStringLiteral("101"));
        QCOMPARE(request.formValue(QStringLiteral("t")), QStringLiteral("installment"));
        QCOMPARE(request.formValue(QStringLiteral("page")), QStringLiteral("0"));
        // The bills must be stored under the same pack number, which is how the detail reads them
        // back from the device.
        QCOMPARE(BillDao().listByPackId(QStringLiteral("u1"), 101).size(), 3);

        const QStringList header = shownTexts(child(page, "installmentHeaderCard"));
        // The six figures come in two groups of three, each a principal, an interest and their
        // sum: 1200 + 36 = 1236 for the whole plan and 900 + 27 = 927 for what is left.
        QCOMPARE(header,
                 QStringList({QStringLiteral("1200.00"), QStringLiteral("分期总额"), QStringLiteral("36.00"),
                              QStringLiteral("利息总额"), QStringLiteral("1236.00"), QStringLiteral("应还总额"),
                              QStringLiteral("900.00"), QStringLiteral("剩余本金"), QStringLiteral("27.00"),
                              QStringLiteral("剩余利息"), QStringLiteral("927.00"), QStringLiteral("剩余应还")}));
        QCOMPARE(child<QLabel>(page, "installmentPlanStatus")->text(), QStringLiteral("分期已经完成 3 期，剩余 9 期"));
        QCOMPARE(child<QLabel>(page, "installmentPlanNextDate")->text(), QStringLiteral("下次执行日期 2024-06-20"));
        QCOMPARE(child<QLabel>(page, "installmentPlanProgress")->text(), QStringLiteral("3/12"));
        QCOMPARE(page->appBar()->findChild<QLabel *>()->text(), QStringLiteral("分期详情页"));
        // The rows as painted: the header with the count and the sum, the bills with full dates.
        QCOMPARE(BillListChecks::rowTexts(page->billList()),
                 QStringList({QStringLiteral("[入账记录(3条) 支:309.00]"), QStringLiteral("餐饮 2024-05-20 手机分期 -103.00"),
                              QStringLiteral("餐饮 2024-04-20 手机分期 -103.00"),
                              QStringLiteral("餐饮 2024-03-20 手机分期 -103.00")}));
        // The whole list stands in the page, which scrolls.
        QCOMPARE(page->billList()->height(), page->billList()->billModel()->totalHeight());
    }

    // The plan's bills act as the month list's: a tap opens the bill, a right click its menu,
    // the arrow keys move from bill to bill, Enter opens and Delete asks to delete.
    void theDetailsBillsActAsTheMonthList()
    {
        // Each bill has its own id and amount, so opening the wrong row cannot pass unnoticed.
        f->server.reply(kPack, listReply({billJson(501, 101, 1716163500, 103), billJson(502, 101, 1713571500, 104),
                                          billJson(503, 101, 1710897300, 105)}));
        InstallmentDetailPage *page = openDetail(plan(planJson(1)));
        BillListView *list = page->billList();
        QVERIFY(list);
        // A tap on the header opens nothing.
        BillListChecks::tapRow(list, 0);
        QVERIFY(!f->topFrame());
        // Row 2 is the second bill, 502, because the header takes row 0.
        BillListChecks::tapRow(list, 2);
        auto *preview = f->top<BillPreviewSheet>();
        QVERIFY(preview);
        QCOMPARE(preview->bill().id.value_or(0), qint64(502));
        closeRoute(preview);
        QTRY_VERIFY(!f->topFrame());

        QCOMPARE(BillListChecks::menuAt(list, 3), BillListChecks::billMenu());
        // The right click also makes its row current and gives the list the focus. The key presses
        // below depend on both: Up moves from row 3 to row 2, and Enter then opens bill 502.
        QCOMPARE(list->currentIndex().row(), 3);
        QVERIFY(list->hasFocus());
        BillListChecks::press(Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 2);
        BillListChecks::press(Qt::Key_Return);
        QVERIFY((preview = f->top<BillPreviewSheet>()));
        QCOMPARE(preview->bill().id.value_or(0), qint64(502));
        closeRoute(preview);
        QTRY_VERIFY(!f->topFrame());
        // The preview sheet has been open since the last key press, so the focus is put back on
        // the list to make sure that Delete reaches it.
        list->setFocus();
        BillListChecks::press(Qt::Key_Delete);
        QVERIFY(f->top<PNDialogReact>());
        QVERIFY(child<QLabel>(f->topFrame(), "pnDialogMessage"));
        f->tapTopButton("pnDialogCancel");
        QTRY_VERIFY(!f->topFrame());
        // Cancelling the question leaves all three bills in the database.
        QCOMPARE(BillDao().listByPackId(QStringLiteral("u1"), 101).size(), 3);
    }

    // A plan with thousands of bills is painted by the list, not built as a widget a bill.
    void aLongPlanMakesNoWidgetPerBill()
    {
        QList<Bill> bills;
        // Each bill is one hour older than the one before, so newest first is also id order: row 1
        // holds 10000 and row 3000 holds 12999.
        for (int i = 0; i < 3000; ++i)
            bills << *Bill::fromJson(billJson(10000 + i, 101, 1716163500 - qint64(i) * 3600, 1 + i % 50));
        QVERIFY(BillDao().saveAll(bills));
        // A fresh stamp for this pack number makes the stored bills enough, so no server answer is
        // prepared.
        recordExpire(InstallmentDetailPresenterImpl::_refreshKey(101));
        auto *page = new InstallmentDetailPage(plan(planJson(1)));
        gotoPage(f->ui.context(), page);
        QTRY_COMPARE(page->bills().bills().size(), 3000);
        QTRY_VERIFY(page->billList());
        BillListView *list = page->billList();
        // One header row plus 3000 bills.
        QCOMPARE(list->billModel()->rowCount(), 3001);
        QCOMPARE(list->billModel()->groupContent(0).title, QStringLiteral("入账记录(3000条)"));
        QVERIFY(page->findChildren<BillItemWidget *>().isEmpty());
        QVERIFY(page->findChildren<BillRowView *>().isEmpty());
        // The last bill, far down the page, comes into view and opens.
        BillListChecks::tapRow(list, 3000);
        auto *preview = f->top<BillPreviewSheet>();
        QVERIFY(preview);
        QCOMPARE(preview->bill().id.value_or(0), qint64(12999));
    }

    void theDetailOfAPlanInError()
    {
        f->server.reply(kPack, listReply({}));
        InstallmentDetailPage *page = openDetail(plan(planJson(1, -3)));
        QCOMPARE(child<QLabel>(page, "installmentPlanStatus")->text(), QStringLiteral("分期数据错误，无法执行"));
        QVERIFY(!child(page, "installmentPlanNextDate"));
        // The colours are compared with the current theme rather than fixed values: the error
        // colour for a plan in error, the hint colour for a finished one.
        QCOMPARE(child(page, "installmentPlanProgress")->property("textColor").value<QColor>(),
                 ThemeManager::current().errorColor);
        // Opened on top of the first page. The lookups below search inside this page only, so the
        // first page's labels of the same names do not get in the way.
        InstallmentDetailPage *done = openDetail(plan(planJson(2, -1, 12)));
        QCOMPARE(child<QLabel>(done, "installmentPlanStatus")->text(), QStringLiteral("恭喜，你的分期账单已经完成"));
        QCOMPARE(child(done, "installmentPlanProgress")->property("textColor").value<QColor>(),
                 ThemeManager::current().hintColor);
    }

    void theDetailReadsTheDeviceFirstWithinTwelveHours()
    {
        const Installment p = plan(planJson(1));
        // One bill on the device against two on the server later, so the count shows where the
        // bills came from.
        QVERIFY(BillDao().saveAll({*Bill::fromJson(billJson(501, 101, 1716163500, 103))}));
        recordExpire(InstallmentDetailPresenterImpl::_refreshKey(101));
        // Both names must give the same key. If they drifted apart, a stamp written under one
        // would not be found under the other.
        QCOMPARE(InstallmentDetailPresenterImpl::_refreshKey(101), ThrottleKeys::installmentBills(101));
        auto *page = new InstallmentDetailPage(p);
        gotoPage(f->ui.context(), page);
        // Waits past the start delay so that the load has begun; otherwise the spinner check that
        // follows could pass before the bills were read.
        QTest::qWait(InstallmentDetailPage::kStartDelayMs + 200);
        QTRY_VERIFY(!page->refreshIndicator()->isRefreshing());
        QCOMPARE(page->bills().bills().size(), 1);
        // The stamp is still fresh, so opening the page made no request for the bills.
        QCOMPARE(f->server.count(kPack), 0);
        // The refresh button asks the server.
        f->server.reply(kPack, listReply({billJson(501, 101, 1716163500, 103), billJson(502, 101, 1713571500, 103)}));
        QVERIFY(page->refreshButton());
        tap(page->refreshButton());
        QTRY_COMPARE(f->server.count(kPack), 1);
        QTRY_COMPARE(page->bills().bills().size(), 2);
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
    }

    void aBillDeletedOnTheDeviceStaysHidden()
    {
        // 502 was deleted here and waits for its upload (status 0).
        Bill deleted = *Bill::fromJson(billJson(502, 101, 1713571500, 103));
        deleted.status = 0;
        // The deleted row has to be stored before the page opens, because the server still sends
        // 502 as an ordinary bill. The row waiting for its upload must win over the server's copy.
        QVERIFY(BillDao().insert(deleted));
        f->server.reply(kPack, listReply({billJson(501, 101, 1716163500, 103), billJson(502, 101, 1713571500, 103)}));
        InstallmentDetailPage *page = openDetail(plan(planJson(1)));
        QCOMPARE(page->bills().bills().size(), 1);
        QCOMPARE(page->bills().bills().first().id.value_or(0), qint64(501));
    }

    void editsOfItsBillsReloadTheDevice()
    {
        f->server.reply(kPack, listReply({billJson(501, 101, 1716163500, 103)}));
        InstallmentDetailPage *page = openDetail(plan(planJson(1)));
        QCOMPARE(page->bills().bills().size(), 1);
        Bill edited = *Bill::fromJson(billJson(501, 101, 1716163500, 150));
        // Saved before the event is sent, since the page answers the event by reading the bills
        // from the device again.
        QVERIFY(BillDao().saveAll({edited}));
        eventBus().sendEvent(QString::fromLatin1(Events::billEdit), QVariant::fromValue(edited));
        QTRY_COMPARE(page->bills().bills().first().money.value_or(0), 150.0);
        // A bill of another plan changes nothing.
        Bill other = *Bill::fromJson(billJson(900, 555, 1716163500, 7));
        // The bill belongs to pack 555 and the plan to pack 101, so the presenter returns false.
        QVERIFY(!page->presenter()->onBillChanged(page->installment(), other));
    }

    // One body runs both outcomes: with 500 the server refuses and everything stays as it was,
    // with 200 the plan goes. The bills stay in both cases.
    void deletingThePlanKeepsItsBills_data()
    {
        QTest::addColumn<int>("ec");
        QTest::newRow("refused") << 500;
        QTest::newRow("deleted") << 200;
    }
    void deletingThePlanKeepsItsBills()
    {
        QFETCH(int, ec);
        const Installment p = plan(planJson(1));
        QVERIFY(InstallmentDao().insertOrReplace(p));
        f->server.reply(kPack, listReply({billJson(501, 101, 1716163500, 103)}));
        InstallmentDetailPage *page = openDetail(p);
        // The answer arrives as a drip instead of at once, which leaves the loading dialog up when
        // the check after the confirm tap looks for it.
        f->server.reply(kDelete, FakeReply::drip(FakeReply::envelope({}, ec, QStringLiteral("不行")).body, 150, 4096));
        tap(page->deleteAction());
        QTest::qWait(30);
        QCOMPARE(child<QLabel>(f->topFrame(), "pnDialogMessage")->text(),
                 QStringLiteral("确定要删除此分期吗？此分期下已经记录的账单将会继续保留"));
        f->tapTopButton("pnDialogConfirm");
        QVERIFY(qobject_cast<LoadingDialog *>(f->topFrame()) || f->top<LoadingDialog>());
        // Must come before the request is read, since last() needs a list that is not empty.
        QTRY_COMPARE(f->server.count(kDelete), 1);
        const RecordedRequest request = f->server.requestsTo(kDelete).last();
        // The plan's own id is sent here, not the pack number 101 that its bills are listed by.
        QCOMPARE(request.formValue(QStringLiteral("did")), QStringLiteral("1"));
        QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        QTRY_VERIFY(!f->topFrame());
        if (ec == 200) {
            QTRY_VERIFY(!pageOpen(page));
            QVERIFY(!InstallmentDao().findById(1));
            // The whole list is compared, so the event must have been sent exactly once and no
            // other recorded with it. It is what tells an open plan list to reload.
            QCOMPARE(f->events, QStringList{QStringLiteral("install_refresh_loc")});
        } else {
            // Nothing is expected to happen, so there is no condition to wait for; the pause gives
            // a wrongly closing page time to show itself.
            QTest::qWait(50);
            QVERIFY(pageOpen(page));
            QVERIFY(InstallmentDao().findById(1));
            QVERIFY(f->events.isEmpty());
        }
        // Runs for both outcomes: deleting a plan must not take its recorded bills along.
        QCOMPARE(BillDao().listByPackId(QStringLiteral("u1"), 101).size(), 1);
    }

    void thePlanCardOpensThePreview()
    {
        f->server.reply(kPack, listReply({}));
        InstallmentDetailPage *page = openDetail(plan(planJson(1)));
        tap(page->planCard());
        QTest::qWait(60);
        auto *sheet = f->top<InstallmentPlanBillsSheet>();
        QVERIFY(sheet);
        // The sheet fills its rows after it has opened, so the count is polled until all twelve
        // periods are there.
        QTRY_COMPARE(sheet->items().size(), 12);
    }

    // ---- The preview sheet ----------------------------------------------------------------------

    void thePreviewListsThePeriods_data()
    {
        QTest::addColumn<int>("totalCount");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("subtitle");
        QTest::newRow("12 periods") << 12 << 12 << false;
        // One period above the limit: 121 periods give 120 rows and the subtitle that tells of the
        // cut. The 12-period row checks that the subtitle stays away otherwise.
        QTest::newRow("121 periods") << 121 << 120 << true;
    }
    void thePreviewListsThePeriods()
    {
        QFETCH(int, totalCount);
        QFETCH(int, rows);
        QFETCH(bool, subtitle);
        InstallmentPlanBillsSheet *sheet = openSheet(plan(planJson(1, 1, 0, totalCount)));
        QCOMPARE(sheet->items().size(), rows);
        QCOMPARE(sheet->rowWidgets().size(), rows);
        const QStringList title = shownTexts(sheet->titleRow());
        QVERIFY(title.contains(QStringLiteral("入账计划")));
        QCOMPARE(title.contains(QStringLiteral("最多展示120头条预览数据")), subtitle);
        // The header shows the whole plan's totals, so they are the same for 12 periods and for a
        // list cut at 120.
        QCOMPARE(shownTexts(child(sheet, "installmentPlanHeader")),
                 QStringList({QStringLiteral("1200.00"), QStringLiteral("分期总额"), QStringLiteral("36.00"),
                              QStringLiteral("利息总额"), QStringLiteral("1236.00"), QStringLiteral("应还总额")}));
        // The preview is worked out from the plan itself, so it must not ask the server for the
        // plan's bills.
        QVERIFY(f->server.requests().isEmpty() || f->server.count(kPack) == 0);
    }

    void passedPeriodsHaveHintColouredNumbers()
    {
        // Started 20 March 09:15, seen on 20 May 09:05: March, April and May (at midnight) passed.
        InstallmentPlanBillsSheet *sheet = openSheet(plan(planJson(1)));
        QList<QColor> colors;
        for (QWidget *row : sheet->rowWidgets())
            colors << child(row, "planPeriodNumber")->property("dotColor").value<QColor>();
        const ThemeData &t = ThemeManager::current();
        QCOMPARE(colors.size(), 12);
        // Indexes 0 to 2 are March, April and May and take the hint colour; the nine periods from
        // June on take the secondary colour.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(colors.at(i), i < 3 ? t.hintColor : t.scheme.secondary);
        // One period's share: 1200 / 12 = 100 principal and 36 / 12 = 3 interest.
        QVERIFY(shownTexts(sheet->rowWidgets().at(0)).contains(QStringLiteral("本金 100.00 + 利息 3.00")));
    }

    void screenshots_data() { addThemedScenes({"list", "detail", "plan_sheet"}); }
    // Each data row is one scene in one theme and saves three images, one per window size.
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        for (const QSize size : {QSize(1280, 800), QSize(760, 560), QSize(375, 812)}) {
            // The old Fixture has to go first. Assigning the new one alone would build it while
            // the old one was still alive, and two would exist for a moment.
            f.reset();
            f = std::make_unique<Fixture>(size, dark);
            if (scene == u"list") {
                // Four plans show a running, a finished and a failed row and one with a status
                // outside those three, and are also just enough to bring up the sort button.
                QJsonArray list{planJson(1, 1), planJson(2, -1, 12), planJson(3, -3, 2), planJson(4, 5, 0)};
                QVERIFY(openList(list));
            } else if (scene == u"detail") {
                QJsonArray bills;
                // The bills lie 30 days apart, so their dates are 20 March, 19 April and 19 May.
                for (int i = 0; i < 3; ++i)
                    bills.append(billJson(600 + i, 101, 1710897300 + i * 30 * 86400, 103));
                f->server.reply(kPack, listReply(bills));
                openDetail(plan(planJson(1)));
            } else {
                // 121 periods put the subtitle about the 120-row limit into the picture.
                openSheet(plan(planJson(1, 1, 3, 121)));
            }
            QTest::qWait(150);
            const QImage shot = f->ui.window.grab().toImage();
            QVERIFY(!shot.isNull());
            // Scene, theme and size make the name unique within a run, for example
            // installment_list_dark_1280x800.png. A failed save, such as into a missing folder,
            // fails the test.
            QVERIFY(shot.save(screenshotDir() + QStringLiteral("/installment_%1_%2_%3x%4.png")
                                                    .arg(scene, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                    .arg(size.width())
                                                    .arg(size.height())));
        }
    }
};

QTEST_MAIN(TstInstallmentPages)
#include "tst_installment_pages.moc"
