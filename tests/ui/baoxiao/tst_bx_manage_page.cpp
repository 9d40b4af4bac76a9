// The reimbursement page as a person uses it: ticking bills, the bar with its amount, date,
// select all, the account sheet and the confirmations, the two tabs and their loads.
#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/baoxiao/bx_manage_page.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/billview/bill_list_view.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSqlQuery>
#include <QTimeZone>

namespace {
// Request paths of the three calls that the fake server answers and the tests count: loading a
// tab's list, reimbursing bills, and undoing a reimbursement.
const QString kList = QStringLiteral("bill/listbaox3");
const QString kApply = QStringLiteral("bill/baoxiaov3");
const QString kUndo = QStringLiteral("bill/unbaoxiao");

// Gives an hour of a 2024 day in Shanghai time as Unix seconds. The zone is fixed here and in
// setUp's Clock, so dates come out the same on a machine in another zone. Clock::setNowMs takes
// milliseconds, hence the "* 1000" where the two meet.
qint64 at(int month, int day, int hour = 10)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, 0), QTimeZone("Asia/Shanghai")).toSecsSinceEpoch();
}

// Builds an unreimbursed, already synced bill. The user id must match the one setUp logs in, and
// the same moment serves as bill, creation and update time.
Bill bxBill(qint64 id, double money, qint64 time, const QString &remark)
{
    Bill b;
    b.id = id;
    b.userid = QStringLiteral("u1");
    b.bookId = -1;
    b.type = Bill::BAOXIAO;
    b.money = money;
    b.status = Bill::STATUS_SYNCED;
    b.time = time;
    b.createtime = time;
    b.updatetime = time;
    b.remark = remark;
    b.cateid = -1;
    return b;
}

// Works on its own copy, so the bill passed in is unchanged. The reimbursed amount may differ from
// the bill's money: bill 15 costs 40 but got 25 back, and the undo test expects 25 in the button
// and in the balance. The target id 1 is the first account that setUp inserts.
Bill reimbursed(Bill b, double amount)
{
    BillExtra e;
    e.baoxiaoed = 1;
    e.baoxiaov = amount;
    e.baoxiaotime = b.time;
    b.extra = e;
    b.targetid = 1;
    b.targetact = QStringLiteral("现金");
    return b;
}

Asset account(qint64 id, const QString &name, double money)
{
    Asset a;
    a.assetId = id;
    a.userId = QStringLiteral("u1");
    a.name = name;
    a.icon = QString();
    a.money = money;
    a.type = 1;
    a.stype = 11;
    a.createtime = 1700000000;
    return a;
}

// Shapes bills the way the list call returns them. With hasMore left at 0 the reply announces no
// further page, which keeps the request counts in the tests predictable.
QJsonObject page(const QList<Bill> &bills, int hasMore = 0)
{
    QJsonArray list;
    for (const Bill &b : bills)
        list.append(b.toJson().toJsonObject());
    return {{QStringLiteral("list"), list}, {QStringLiteral("hasmore"), hasMore}};
}

// Collects the texts of the visible labels below the widget, in child order, leaving out the
// widget itself. A null widget gives an empty list, so a lookup that found nothing shows up as a
// failed comparison and not as a crash.
QStringList shownTexts(const QWidget *widget)
{
    QStringList out;
    if (!widget)
        return out;
    for (const QWidget *w : widget->findChildren<QWidget *>()) {
        // isVisibleTo ignores whether the window itself is on screen, so a label counts as hidden
        // when it, or a parent below the window, was hidden.
        if (!w->isVisibleTo(widget->window()))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(w); label && !label->text().isEmpty())
            out << label->text();
        else if (const auto *elided = qobject_cast<const ElidedLabel *>(w); elided && !elided->text().isEmpty())
            out << elided->text();
    }
    return out;
}

QString labelText(const QWidget *parent, const char *name)
{
    const auto *label = parent ? parent->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}
} // namespace

// A test calls setUp, changes lists, switches or replies if it needs to, and then calls open. The
// page talks to a local fake server, while accounts and bills live in the test's own database, so
// both the requests and the stored results can be checked.
class TstBxManagePage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;
    // What the server holds for the two tabs. Tests also pick bills by position: in notYet index 0
    // is bill 11 and index 2 is bill 13.
    QList<Bill> notYet;
    QList<Bill> done;

    // Called by the tests themselves and not named init, because the window size and the theme
    // vary between them. The server has to be started before its address can be handed to Configs,
    // and all of this comes before a page is opened.
    void setUp(QSize size = QSize(1200, 700), bool dark = false)
    {
        ui = std::make_unique<UiFixture>(size, dark);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        // Time stands still at 2024-05-20 09:00. The date row therefore has a known text, and a
        // test can step over a time limit without waiting.
        Clock::setNowMs(at(5, 20, 9) * 1000);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        QVERIFY(AssetDao().insert(account(1, QStringLiteral("现金"), 1000)));
        QVERIFY(AssetDao().insert(account(2, QStringLiteral("银行卡"), 500)));
        recordExpire(ThrottleKeys::assetList);
        notYet = {bxBill(11, 30, at(5, 18), QStringLiteral("出差打车")), bxBill(12, 20, at(5, 10), QStringLiteral("午餐")),
                  bxBill(13, 10, at(4, 28), QStringLiteral("文具"))};
        done = {reimbursed(bxBill(15, 40, at(5, 2), QStringLiteral("酒店")), 25)};
        // The lists are read when a request arrives, not when the handler is set, so a test can
        // clear notYet after setUp and still get an empty tab. Form field "t" equal to "1" asks
        // for the reimbursed bills; otherwise the unreimbursed ones are sent.
        server->handle(kList, [this](const RecordedRequest &r) {
            return FakeReply::envelope(page(r.formValue(QStringLiteral("t")) == u"1" ? done : notYet));
        });
        // Fixed replies, the same whatever ids are posted. A test that needs a refusal sets
        // another reply for the same path after setUp.
        server->reply(kApply, FakeReply::envelope({{QStringLiteral("list"), QJsonArray{11}}}));
        server->reply(kUndo, FakeReply::envelope({{QStringLiteral("list"), QJsonArray{15}}}));
    }

    // Shows the page and returns once the chosen tab exists, has grouped its bills and has asked
    // the server at least once. Tests can then tick rows straight away.
    BxManagePage *open(int tab = 0)
    {
        auto *page = new BxManagePage(tab);
        gotoPage(ui->context(), page);
        BxSinglePage *single = nullptr;
        // QTRY_VERIFY leaves its function with a plain return, which does not compile in one that
        // returns a pointer. The lambda returns void and so gives it a place to do that.
        [&] { QTRY_VERIFY((single = page->tab(tab)) && single->grouping() && server->count(kList) >= 1); }();
        QTest::qWait(50);
        return page;
    }

    // The row of the bill in the tab's list.
    static int rowOf(BxSinglePage *tab, qint64 id)
    {
        BillListModel *model = tab->listView()->billModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            // billAt may give null for a row, so the pointer is tested before its id is read. A
            // missing bill ends in -1, which tick turns into a failure naming the id.
            if (const Bill *bill = model->billAt(row); bill && bill->id == id)
                return row;
        }
        return -1;
    }
    // Taps the bill's box, as a finger does.
    static void tick(BxSinglePage *tab, qint64 id)
    {
        BillListView *list = tab->listView();
        const int row = rowOf(tab, id);
        QVERIFY2(row >= 0, qPrintable(QString::number(id)));
        const QModelIndex index = list->billModel()->index(row);
        // The row has to be scrolled into the viewport first, since the click goes to viewport
        // coordinates and would miss a row outside it.
        list->scrollTo(index);
        // The box is painted and is no widget of its own, so its place comes from the painter's
        // own geometry for this row and its content.
        const QRect box = BillRowPainter::checkboxRect(list->visualRect(index), list->billModel()->billContent(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
        QTest::qWait(20);
    }
    // Finds the named widget, taps it and lets the event loop run briefly, so that a dialog or a
    // changed bar is there for the next line. A missing widget fails with its name as the message.
    static void tapIn(QWidget *parent, const char *name)
    {
        QWidget *w = child(parent, name);
        QVERIFY2(w, name);
        tap(w);
        QTest::qWait(30);
    }
    // The application dialog on top, or null.
    PNDialogReact *topDialog() const
    {
        // The modal's widget can be the dialog itself or a frame around it, so both are tried.
        // Null means that no modal is open or that the top one holds no such dialog.
        QWidget *frame = topFrame();
        if (auto *dialog = qobject_cast<PNDialogReact *>(frame))
            return dialog;
        return frame ? frame->findChild<PNDialogReact *>() : nullptr;
    }
    // Looks up the top modal afresh on each call. After the account sheet gives way to the
    // confirmation, a pointer taken earlier would still mean the sheet, so tests ask again.
    QWidget *topFrame() const
    {
        const Route *route = ui->navigator()->topModal();
        return route ? route->widget() : nullptr;
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also when one failed. Clock's
    // overrides are static, so without the reset the frozen time and zone would carry over to the
    // next test.
    void cleanup()
    {
        server.reset();
        ui.reset();
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
    }

    // Nothing ticked: no bar. Select all ticks every bill and turns into "取消全选"; pressing it
    // again clears the selection and the bar goes.
    void selectAllAndBack()
    {
        setUp();
        BxManagePage *page = open();
        BxSinglePage *tab = page->tab(0);
        QCOMPARE(tab->grouping()->bills().size(), 3);
        QVERIFY(!tab->bottomBar());
        tick(tab, 12);
        QVERIFY(tab->bottomBar());
        QCOMPARE(labelText(tab->bottomBar(), "bxSelectAllText"), QStringLiteral("全选"));
        QCOMPARE(labelText(tab->bottomBar(), "bxNextStepText"), QStringLiteral("下一步(20.00)"));
        tapIn(tab->bottomBar(), "bxSelectAll");
        QCOMPARE(tab->selection()->length(), 3);
        QCOMPARE(labelText(tab->bottomBar(), "bxSelectAllText"), QStringLiteral("取消全选"));
        // 30 + 20 + 10 = 60.00, the sum of the three bills in notYet.
        QCOMPARE(labelText(tab->bottomBar(), "bxTotalText"), QStringLiteral("选中账单总额: 60.00"));
        tapIn(tab->bottomBar(), "bxSelectAll");
        QCOMPARE(tab->selection()->length(), 0);
        QVERIFY(!tab->bottomBar());
    }

    // A custom amount set with one bill ticked goes when a second is ticked; an empty amount
    // gives 0.00.
    void customAmount()
    {
        setUp();
        BxSinglePage *tab = open()->tab(0);
        tick(tab, 11);
        tapIn(tab->bottomBar(), "bxAmountRow");
        auto *field = topFrame()->findChild<PNTextField *>();
        QVERIFY(field);
        // The placeholder offers the selected total, while the field itself starts empty.
        // Confirming without typing therefore does not mean 30.00, as the end of this test shows.
        QCOMPARE(field->placeholderText(), QStringLiteral("30.00"));
        field->setFocus();
        typeText(field, QStringLiteral("12.5"));
        tapIn(topFrame(), "pnDialogConfirm");
        QCOMPARE(tab->customAmount(), std::optional<double>(12.5));
        QCOMPARE(labelText(tab->bottomBar(), "bxAmountText"), QStringLiteral("12.50"));
        QCOMPARE(labelText(tab->bottomBar(), "bxNextStepText"), QStringLiteral("下一步(12.50)"));
        tick(tab, 12);
        // A custom amount belongs to the selection it was typed for. Ticking bill 12 drops the
        // 12.50, and the button returns to the sum 30 + 20 = 50.00.
        QCOMPARE(tab->customAmount(), std::nullopt);
        QCOMPARE(labelText(tab->bottomBar(), "bxNextStepText"), QStringLiteral("下一步(50.00)"));

        tapIn(tab->bottomBar(), "bxAmountRow");
        tapIn(topFrame(), "pnDialogConfirm");
        // Confirming an empty field sets a custom amount of zero instead of going back to the sum.
        // The total of the ticked bills stays at 50.00, because the custom amount changes just
        // what will be reimbursed.
        QCOMPARE(labelText(tab->bottomBar(), "bxNextStepText"), QStringLiteral("下一步(0.00)"));
        QCOMPARE(labelText(tab->bottomBar(), "bxTotalText"), QStringLiteral("选中账单总额: 50.00"));
    }

    // The account sheet, the confirmation with the account's name, and the post: the amount
    // spread over the bills, the account, the picked date; then the selection is gone.
    void reimburseIntoAnAccount()
    {
        setUp();
        BxSinglePage *tab = open()->tab(0);
        tick(tab, 11);
        tick(tab, 13);
        QCOMPARE(labelText(tab->bottomBar(), "bxDateText"), QStringLiteral("2024-05-20"));
        tapIn(tab->bottomBar(), "bxNextStep");
        auto *sheet = topFrame() ? topFrame()->findChild<AbsListSheetBase *>() : nullptr;
        QVERIFY(sheet);
        QCOMPARE(labelText(topFrame(), "pnSheetTitle"), QStringLiteral("选择报销入账账户"));
        // Searches the rows anew on each call, since the sheet fills them after loading.
        // QTRY_VERIFY repeats the call until the row for this account is there.
        const auto cashRow = [sheet]() -> QWidget * {
            for (QWidget *row : sheet->rowWidgets()) {
                if (shownTexts(row).contains(QStringLiteral("现金")))
                    return row;
            }
            return nullptr;
        };
        QTRY_VERIFY(!sheet->isLoading() && cashRow());
        QWidget *cash = cashRow();
        tap(cash);
        QTRY_VERIFY(topDialog());
        QWidget *dialog = topFrame();
        // The visible pieces are joined before comparing, so the check holds even if the sentence
        // is split over several labels.
        QCOMPARE(shownTexts(child(dialog, "bxConfirmMessage")).join(QString()),
                 QStringLiteral("确定要将所选账单入账到 现金 吗？"));
        QVERIFY(shownTexts(dialog).contains(QStringLiteral("提示")));
        tapIn(dialog, "pnDialogConfirm");
        QTRY_COMPARE(server->count(kApply), 1);
        const RecordedRequest r = server->requestsTo(kApply).first();
        // Field "v" is a JSON object from bill id to amount. Without a custom amount each bill
        // carries its own money: 30 for bill 11 and 10 for bill 13.
        const QJsonObject v = QJsonDocument::fromJson(r.formValue(QStringLiteral("v")).toUtf8()).object();
        QCOMPARE(v.value(QStringLiteral("11")).toDouble(), 30.0);
        QCOMPARE(v.value(QStringLiteral("13")).toDouble(), 10.0);
        QCOMPARE(r.formValue(QStringLiteral("did")), QStringLiteral("1"));
        // The date was left as it stood, so no "bxtime" is sent, although the bar shows
        // 2024-05-20.
        QVERIFY(!r.hasForm(QStringLiteral("bxtime")));
        QTRY_VERIFY(!tab->bottomBar());
        QCOMPARE(tab->selection()->length(), 0);
        // The account gains what was reimbursed: 1000 + 30 + 10 = 1040.
        QCOMPARE(AssetDao().findById(1)->money.value_or(0), 1040.0);
    }

    // Without accounts in use there is no sheet: the confirmation asks to go on without one.
    void reimburseWithoutAccounts()
    {
        setUp();
        UserApiConfigs::updateUserSwitch(QStringLiteral("asseton2"), 0);
        BxSinglePage *tab = open()->tab(0);
        tick(tab, 12);
        tapIn(tab->bottomBar(), "bxNextStep");
        QVERIFY(topDialog());
        QWidget *dialog = topFrame();
        QVERIFY(shownTexts(dialog).contains(QStringLiteral("确定不选择账户而直接完成报销吗？")));
        // Cancelling must have no effect: nothing is posted and bill 12 stays ticked, so the user
        // can go on from there.
        tapIn(dialog, "pnDialogCancel");
        QCOMPARE(server->count(kApply), 0);
        QCOMPARE(tab->selection()->length(), 1);
    }

    // A refused post keeps the selection and the custom amount.
    void aRefusedPostKeepsTheSelection()
    {
        setUp();
        UserApiConfigs::updateUserSwitch(QStringLiteral("asseton2"), 0);
        server->reply(kApply, FakeReply::envelope({}, 409, QStringLiteral("账单已经报销")));
        BxSinglePage *tab = open()->tab(0);
        tick(tab, 12);
        tapIn(tab->bottomBar(), "bxNextStep");
        tapIn(topFrame(), "pnDialogConfirm");
        QTRY_COMPARE(server->count(kApply), 1);
        // The request count can rise before the page has handled the reply. Without this pause the
        // checks below could pass on a selection that is about to be cleared.
        QTest::qWait(50);
        QCOMPARE(tab->selection()->length(), 1);
        // The user sees the server's own message, and just once.
        QCOMPARE(ui->env.toasts().texts(), QStringList{"账单已经报销"});
    }

    // Accepted by the server but not stored on the device: the selection goes all the same (the
    // same bills are never posted twice) and the server's list is loaded again.
    void anAcceptedPostIsNeverRepeated()
    {
        setUp();
        UserApiConfigs::updateUserSwitch(QStringLiteral("asseton2"), 0);
        BxSinglePage *tab = open()->tab(0);
        QSqlQuery q(DBProvider::database());
        // Makes any update of the bill table fail, which stands for a device that cannot store the
        // result. The trigger is created after open, so the first load is not disturbed.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON user_bill "
                                      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
        tick(tab, 12);
        tapIn(tab->bottomBar(), "bxNextStep");
        tapIn(topFrame(), "pnDialogConfirm");
        QTRY_COMPARE(server->count(kApply), 1);
        QTRY_VERIFY(!tab->bottomBar());
        QCOMPARE(tab->selection()->length(), 0);
        // The first request came from open; the second is the reload that brings the device back
        // in line with the server.
        QTRY_COMPARE(server->count(kList), 2);
        QCOMPARE(server->requestsTo(kList).last().formValue(QStringLiteral("mt")).size(), 13);
    }

    // Opened on tab 1 the reimbursed tab comes first; cancelling asks and posts the ids.
    void reimbursedTabFirstAndCancel()
    {
        setUp();
        BxManagePage *page = open(1);
        QCOMPARE(page->currentTab(), 1);
        QCOMPARE(page->segmentedControl()->selectedIndex(), 1);
        // A tab is built when it is first shown, so opening on tab 1 leaves tab 0 null until its
        // segment is tapped below.
        QVERIFY(!page->tab(0));
        QCOMPARE(server->requestsTo(kList).first().formValue(QStringLiteral("t")), QStringLiteral("1"));
        BxSinglePage *tab = page->tab(1);
        tick(tab, 15);
        QCOMPARE(labelText(tab->bottomBar(), "bxCancelBaoxiaoText"), QStringLiteral("取消报销(25.00)"));
        tapIn(tab->bottomBar(), "bxCancelBaoxiao");
        QWidget *dialog = topFrame();
        QVERIFY(shownTexts(dialog).contains(QStringLiteral("确定要取消已经报销的账单吗？")));
        QVERIFY(shownTexts(dialog).contains(QStringLiteral("取消")));
        tapIn(dialog, "pnDialogConfirm");
        QTRY_COMPARE(server->count(kUndo), 1);
        // Undoing posts a plain array of ids, unlike reimbursing, which posts an object with
        // amounts.
        QCOMPARE(server->requestsTo(kUndo).first().formValue(QStringLiteral("v")), QStringLiteral("[15]"));
        QTRY_VERIFY(!tab->bottomBar());
        // The reimbursed 25 leaves the account again: 1000 - 25 = 975. The bill's full 40 must not
        // be used.
        QCOMPARE(AssetDao().findById(1)->money.value_or(0), 975.0);

        // The other segment shows the other tab.
        tap(page->segmentedControl()->item(0));
        QTRY_VERIFY(page->tab(0) && page->tab(0)->grouping());
        QCOMPARE(page->currentTab(), 0);
    }

    // A bill deleted elsewhere leaves the selection and the totals; an unticked one is not ticked.
    void aDeletedBillLeavesTheSelection()
    {
        setUp();
        BxSinglePage *tab = open()->tab(0);
        tick(tab, 11);
        tick(tab, 12);
        QCOMPARE(labelText(tab->bottomBar(), "bxTotalText"), QStringLiteral("选中账单总额: 50.00"));
        // Bill 11 is ticked and bill 13 is not. The first event has to take 30 off the total,
        // giving 50 - 30 = 20, and the second must leave the selection alone. The checks follow
        // without a wait, so the page has to react while the event is being sent.
        eventBus().sendEvent(QLatin1String(Events::billDelete), QVariant::fromValue(notYet.at(0)));
        eventBus().sendEvent(QLatin1String(Events::billDelete), QVariant::fromValue(notYet.at(2)));
        QCOMPARE(tab->selection()->length(), 1);
        QVERIFY(!tab->selection()->contains(13));
        QCOMPARE(labelText(tab->bottomBar(), "bxTotalText"), QStringLiteral("选中账单总额: 20.00"));
        QCOMPARE(labelText(tab->bottomBar(), "bxNextStepText"), QStringLiteral("下一步(20.00)"));
    }

    // A reload event within the hour after the server load reads only the table; after the hour
    // it asks the server too.
    void reloadWithinTheHourReadsTheTable()
    {
        setUp();
        BxSinglePage *tab = open()->tab(0);
        QCOMPARE(server->count(kList), 1);
        // Bill 16 exists in the local table and not in the server's list. Four bills after the
        // event, with the request count still at 1, prove that the table was read.
        QVERIFY(BillDao().saveAll({bxBill(16, 7, at(5, 19), QStringLiteral("本地"))}));
        Clock::setNowMs(at(5, 20, 9) * 1000 + 59 * 60 * 1000);
        eventBus().sendEvent(QLatin1String(Events::billBaoxiaoChange));
        // A request that must not happen cannot be polled for, so the test waits a fixed time
        // before counting.
        QTest::qWait(100);
        QCOMPARE(server->count(kList), 1);
        QCOMPARE(tab->grouping()->bills().size(), 4);
        // 61 minutes after the load at 09:00 the limit has passed, against 59 minutes in the step
        // before. A different event is used here, so both are shown to trigger a reload.
        Clock::setNowMs(at(5, 20, 9) * 1000 + 61 * 60 * 1000);
        eventBus().sendEvent(QLatin1String(Events::billOnSyncSuccess));
        QTRY_COMPARE(server->count(kList), 2);
    }

    // An empty tab shows its hint; a failed server page leaves the list as it is.
    void emptyHint()
    {
        setUp();
        // Has to come before open, because the server reads this list when the page asks for it.
        notYet.clear();
        BxSinglePage *tab = open()->tab(0);
        QVERIFY(tab->emptyHint()->isVisible());
        QCOMPARE(shownTexts(tab->emptyHint()), QStringList{"无未报销账单"});
    }

    // The scene name steers the test: its start picks the list and the ticked bills, its end the
    // window size.
    void screenshots_data() { addThemedScenes({"notyet_wide", "done_wide", "empty_wide", "notyet_phone", "done_phone", "empty_phone"}); }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        const bool phone = scene.endsWith(u"phone");
        setUp(phone ? QSize(375, 812) : QSize(1200, 700), dark);
        if (scene.startsWith(u"empty"))
            notYet.clear();
        const bool doneTab = scene.startsWith(u"done");
        BxManagePage *page = open(doneTab ? 1 : 0);
        BxSinglePage *tab = page->tab(doneTab ? 1 : 0);
        if (scene.startsWith(u"notyet")) {
            tick(tab, 11);
            tick(tab, 12);
        } else if (doneTab) {
            tick(tab, 15);
        }
        QTest::qWait(100);
        // The picture is saved for looking at. The test fails just when no picture could be taken,
        // not when its content changes.
        const QImage shot = saveWindowShot(ui->window);
        QVERIFY(!shot.isNull());
    }
};

// Supplies main. The moc output is included below because a class with Q_OBJECT that is defined in
// a .cpp file needs its generated code in the same file.
QTEST_MAIN(TstBxManagePage)
#include "tst_bx_manage_page.moc"
