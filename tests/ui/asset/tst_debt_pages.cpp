// The debt and loan pages as a person uses them, against the fake server: the overview (device
// first under its stamp, the forced refresh, an empty server list, the summary of counted debts),
// the new-debt form and its request, borrowing more and repaying from the detail page, finishing
// and reopening, paying a settled debt, deleting; and the screenshots of every page.
#include "asset_ui_fixture.h"

#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/asset/debt/append_debt_page.h"
#include "ui/asset/debt/debt_asset_detail_page.h"
#include "ui/asset/debt/debt_loan_home_page.h"
#include "ui/asset/debt/pay_debt_page.h"
#include "ui/asset/debt/submit_loan_page.h"
#include "ui/asset/preview/asset_routes.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/asset/widget/debt_loan_item.h"
#include "ui/base/base.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/refresh_buttons.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

#include <tuple>

using namespace AssetUi;

namespace {
// Each path is used in both directions: reply() and handle() script the answer for it, and count()
// and requestsTo() read back what the pages sent there.
const QString kListLoan = QStringLiteral("asset/listloan");
const QString kSubmit = QStringLiteral("asset/submit");
const QString kFinish = QStringLiteral("asset/finish");
const QString kDelete = QStringLiteral("asset/delete");
const QString kSync = QStringLiteral("bill/syncall");
const QString kByAsset = QStringLiteral("bill/listbyasset");

// Builds an account of type 5 with loan details. Amounts carry the sign of the kind: stype 51
// (borrowed) is negative, stype 52 (lent) positive, while paid is positive for both. Nothing is
// derived here, so the caller keeps the numbers consistent: debt(50, ..., 51, -300, -500, 200) is
// 500 borrowed, 200 repaid, 300 left.
Asset debt(qint64 id, const QString &name, int stype, double balance, double principal, double paid = 0,
           int status = 0, int incount = 1)
{
    Asset a = account(id, name, 5, balance, status);
    a.stype = stype;
    a.incount = incount;
    LoanInfo loan;
    loan.money = principal;
    loan.totalpay = paid;
    loan.startdate = QStringLiteral("2024-03-01");
    a.loanInfo = loan;
    return a;
}

// Answers an upload by reporting every bill in it as updated. The ids are taken from the request
// itself, so a test need not know which ids the pages gave their new bills.
FakeReply acceptAll(const RecordedRequest &request)
{
    // The bills are nested JSON: the form field v is a JSON text, and changelist inside it is a
    // string that holds JSON again, hence the second parse. If a level is absent, the result is an
    // empty id list, not an error.
    const QJsonObject v = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
    const QString changes = v.value(QStringLiteral("bills")).toObject().value(QStringLiteral("changelist")).toString();
    QJsonArray ids;
    for (const QJsonValue &b : QJsonDocument::fromJson(changes.toUtf8()).array())
        ids.append(b.toObject().value(QStringLiteral("id")));
    const QJsonObject bill{{QStringLiteral("update_ids"), ids},
                           {QStringLiteral("new_ids"), QJsonArray()},
                           {QStringLiteral("del_ids"), QJsonArray()},
                           {QStringLiteral("has_failed"), false}};
    return FakeReply::envelope({{QStringLiteral("sync_result"), QJsonObject{{QStringLiteral("bill"), bill}}}});
}

// Lists the accessible names of the rows in page order, leaving out the hidden ones.
// isVisibleTo(page) looks only at the widgets between row and page, so the result does not depend
// on the page itself being on screen.
QStringList rowNames(const DebtLoanHomePage *page)
{
    QStringList names;
    for (const DebtLoanItemWidget *row : page->rows())
        if (row->isVisibleTo(page))
            names << row->accessibleName();
    return names;
}

// Gives null while no modal route is open, which lets callers poll it inside QTRY_VERIFY until a
// dialog appears.
QWidget *topModal(Navigator *navigator)
{
    Route *route = navigator->topModal();
    return route ? route->widget() : nullptr;
}

QString labelText(const QWidget *parent, const char *name)
{
    const auto *label = parent ? child<QLabel>(parent, name) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

QString headerValue(const QWidget *page, const char *name)
{
    const auto *item = child<HeaderItemWidget>(page, name);
    return item ? item->valueLabel()->text() : QStringLiteral("<none>");
}

// Packs balance, principal and repaid amount into one string, so that a single comparison checks
// all three: "-400 -600 200" is 400 left of 600 borrowed with 200 repaid. A missing row gives
// "none", a missing number prints as nan.
QString debtState(qint64 id)
{
    const auto d = AssetDao().findById(id);
    if (!d)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3")
        .arg(d->money.value_or(NAN))
        .arg(d->loanInfo ? d->loanInfo->money.value_or(NAN) : NAN)
        .arg(d->loanInfo ? d->loanInfo->totalpay.value_or(NAN) : NAN);
}

// A missing account or balance gives NAN, which cannot equal the amount a test expects.
double balance(qint64 id)
{
    const auto a = AssetDao().findById(id);
    return a ? a->money.value_or(NAN) : NAN;
}
} // namespace

// init() builds a new server and a new window for each test function and data row, so no scripted
// reply or request count carries over. Tests store rows and stamps first, then open a page,
// because the page decides from them on opening whether to ask the server.
class TstDebtPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Lives through a rebuild of the window: makeUi() can run again within a test, and the replies
    // scripted in init() still apply.
    std::unique_ptr<FakeServer> server;

    // Replaces the window by one of the given size and theme and logs in again. The server must
    // already exist, since its address is read here.
    void makeUi(QSize size = QSize(1200, 700), bool dark = false)
    {
        // The old fixture has to go first. With the assignment alone, make_unique would build the
        // new one while the old one was still alive.
        ui.reset();
        ui = std::make_unique<UiFixture>(size, dark);
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        logIn();
        // Supplies the page that the edit route opens; theEditActionOpensTheDebtForm expects to
        // find this form on top after its tap.
        AssetRoutes::setSubmitLoanPage([](const Asset &asset) { return SubmitLoanPage::editLoan(asset); });
    }

    // A row whose id is already stored is overwritten, so a test may store the same account again
    // with other values.
    void store(const QList<Asset> &assets)
    {
        for (const Asset &a : assets)
            QVERIFY(AssetDao().insertOrReplace(a));
    }

    // Waits for a page of the wanted type to be the last one on the navigator, for about two
    // seconds in steps of 10 ms, and gives null if none comes. The wait runs the event loop, which
    // the page change and pending replies need. A page of that type lower in the stack does not
    // count.
    template <typename Page> Page *top()
    {
        Page *page = nullptr;
        for (int waited = 0; waited < 2000 && !page; waited += 10) {
            page = qobject_cast<Page *>(ui->navigator()->pages().last());
            if (!page)
                QTest::qWait(10);
        }
        return page;
    }

    DebtLoanHomePage *openHome(int stype, int status = 0)
    {
        auto *page = new DebtLoanHomePage(stype, status);
        gotoPage(ui->context(), page);
        settle();
        return page;
    }

    // Callers store the debt first and pass the row read back from the database, so the page
    // starts from the same values that its actions later change.
    DebtAssetDetailPage *openDetail(const Asset &asset)
    {
        auto *page = new DebtAssetDetailPage(asset);
        gotoPage(ui->context(), page);
        settle();
        return page;
    }

    // Waits for a modal to open before tapping, since a dialog need not be there directly after
    // the tap that asks for it.
    void confirmTopDialog()
    {
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = topModal(ui->navigator())));
        tap(child(dialog, "pnDialogConfirm"));
    }

private Q_SLOTS:
    // Sets the default answers: every upload is accepted, and bill and account listings are empty.
    // A test that needs something else scripts the same path again after this.
    void init()
    {
        server = std::make_unique<FakeServer>();
        useServer(*server);
        server->handle(kSync, acceptAll);
        server->reply(kByAsset, FakeReply::envelope({{QStringLiteral("list"), QJsonArray()},
                                                     {QStringLiteral("hasmore"), 0}}));
        server->reply(QStringLiteral("asset/list"), listReply(QList<Asset>{}));
        makeUi();
    }
    // Tears the window down before the server, so no page is left alive without the server it
    // sends to. The member order alone would destroy them the other way round.
    void cleanup()
    {
        ui.reset();
        server.reset();
    }

    // ---- overview ---------------------------------------------------------------------------

    void overviewIsThrottledAndAForcedRefreshAsksTheServer()
    {
        // Mind the numbers: 李四 has id 51 but is of kind 52, a loan. It is here to show that
        // refreshing the debts of kind 51 leaves the other kind alone.
        store({debt(50, QStringLiteral("张三"), 51, -300, -500, 200), debt(51, QStringLiteral("李四"), 52, 80, 80)});
        // A fresh stamp for this kind and status makes the overview rely on the stored rows. The
        // server is given a different name, 王五, so the rows shown reveal which source was used.
        recordExpire(ThrottleKeys::debtLoanHome(51, 0));
        server->reply(kListLoan, listReply(QList<Asset>{debt(60, QStringLiteral("王五"), 51, -20, -20)}));
        DebtLoanHomePage *page = openHome(51);
        QTRY_COMPARE(rowNames(page), QStringList{"张三"});
        // Gives an unwanted request time to arrive; without the wait, the count of 0 would prove
        // little.
        QTest::qWait(100);
        QCOMPARE(server->count(kListLoan), 0);
        QCOMPARE(shownText(page->appBar()->titleView()), QStringLiteral("借入管理"));
        // Pulled: the server alone, whose list replaces the stored debts of the kind.
        page->findChild<PNRefreshIndicator *>()->showRefresh();
        QTRY_COMPARE(server->count(kListLoan), 1);
        const RecordedRequest sent = server->requestsTo(kListLoan).at(0);
        QCOMPARE(sent.formValue(QStringLiteral("uid")), kUid);
        QCOMPARE(sent.formValue(QStringLiteral("t")), QStringLiteral("51"));
        QCOMPARE(sent.formValue(QStringLiteral("status")), QStringLiteral("0"));
        QTRY_COMPARE(rowNames(page), QStringList{"王五"});
        QVERIFY(!AssetDao().findById(50));
        QVERIFY(AssetDao().findById(51)); // the loan stays
    }

    // The stamp is fresh here too, yet with no stored debt of the kind the overview asks the
    // server anyway. The throttle only holds when there is something to show.
    void overviewWithNothingStoredAsksAtOnce()
    {
        recordExpire(ThrottleKeys::debtLoanHome(52, 0));
        server->reply(kListLoan, listReply(QList<Asset>{debt(61, QStringLiteral("小李"), 52, 30, 50, 20)}));
        DebtLoanHomePage *page = openHome(52);
        QTRY_COMPARE(server->count(kListLoan), 1);
        QTRY_COMPARE(rowNames(page), QStringList{"小李"});
        QCOMPARE(page->stat().loanLeft, 30.0);
        // The total is the principal, 50, not the 30 still open. The ring shows the repaid share:
        // 20 of 50 is 40.00%.
        QCOMPARE(labelText(page, "debtLoanSummaryText"), QStringLiteral("共 1 项, 总借出 50.00"));
        QCOMPARE(page->header()->ringText(), QStringLiteral("40.00%"));
    }

    void anEmptyServerListRemovesTheStoredDebts()
    {
        store({debt(50, QStringLiteral("张三"), 51, -300, -500, 200)});
        server->reply(kListLoan, listReply(QList<Asset>{}));
        DebtLoanHomePage *page = openHome(51);
        QTRY_COMPARE(server->count(kListLoan), 1); // never loaded: the stamp has expired
        // The hint exists only once the list is known to be empty, so it is polled. The summary
        // card has nothing to sum and is absent as well.
        QTRY_VERIFY(page->emptyHint());
        QCOMPARE(page->emptyHint()->text(), QStringLiteral("没有债务记录"));
        QVERIFY(!AssetDao().findById(50));
        QVERIFY(!page->header());
    }

    void aDebtNotCountedCountsInTheNumberOnly()
    {
        // The last argument, incount 0, keeps the second debt out of the sums. Counted, it would
        // make 1300 left of 1500; without it the card shows 300 left of 500, and the ring 200 /
        // 500 = 40.00%.
        store({debt(50, QStringLiteral("张三"), 51, -300, -500, 200),
               debt(52, QStringLiteral("不计"), 51, -1000, -1000, 0, 0, 0)});
        recordExpire(ThrottleKeys::debtLoanHome(51, 0));
        DebtLoanHomePage *page = openHome(51);
        QTRY_COMPARE(rowNames(page).size(), 2);
        QCOMPARE(labelText(page->header(), "debtLoanLeft"), QStringLiteral("-300.00"));
        QCOMPARE(labelText(page, "debtLoanSummaryText"), QStringLiteral("共 2 项, 总借入 -500.00"));
        QCOMPARE(page->header()->ringText(), QStringLiteral("40.00%"));
        // The row of the debt not counted carries the tag.
        for (DebtLoanItemWidget *row : page->rows()) {
            const bool counted = row->accessibleName() == QStringLiteral("张三");
            QCOMPARE(row->findChild<QWidget *>(QStringLiteral("pnNotIncount")) != nullptr, !counted);
            // The rows show amounts without the sign, although the stored balances are -300 and
            // -1000.
            QCOMPARE(row->moneyLabel()->text(), counted ? QStringLiteral("300.00") : QStringLiteral("1000.00"));
            QCOMPARE(row->dateLabel()->text(), QStringLiteral("2024-03-01 "));
        }
        // The finished list: no card, no buttons, no help.
        DebtLoanHomePage *finished = openHome(51, 1);
        // Both stored debts have status 0, so the list for status 1 is empty and shows its own
        // hint text.
        QTRY_VERIFY(finished->emptyHint());
        QCOMPARE(finished->emptyHint()->text(), QStringLiteral("没有已结束债务"));
        QVERIFY(!finished->addButton() && !finished->finishedButton() && !finished->helpAction());
    }

    // ---- the new-debt form ---------------------------------------------------------------------

    void aNewDebtIsPostedWithItsFields()
    {
        store({account(1, QStringLiteral("现金"), 1, 1000)});
        recordExpire(ThrottleKeys::debtLoanHome(51, 0));
        // The overview asks the server at once; its answer is in before the form's own toasts are read.
        server->reply(kListLoan, listReply(QList<Asset>{debt(60, QStringLiteral("王五"), 51, -20, -20)}));
        DebtLoanHomePage *home = openHome(51);
        QTRY_COMPARE(rowNames(home), QStringList{"王五"});
        // Toasts pile up in one list, and the checks below read them by position. It must be empty
        // here for index 0 and 1 to be the form's own.
        QCOMPARE(ui->env.toasts().texts(), QStringList());
        tap(home->addButton());
        SubmitLoanPage *form = top<SubmitLoanPage>();
        QVERIFY(form);
        QVERIFY(!form->isEdit());
        // The checks, each with its toast.
        tap(form->saveButton());
        // value(0) gives an empty string while there is no toast yet, so it can be polled, where
        // at(0) would assert.
        QTRY_COMPARE(ui->env.toasts().texts().value(0), QStringLiteral("名称不能为空"));
        typeText(form->nameField(), QStringLiteral("老王"));
        tap(form->saveButton());
        QTRY_COMPARE(ui->env.toasts().texts().value(1), QStringLiteral("请输入金额"));
        typeText(form->amountField(), QStringLiteral("100"));
        typeText(form->remarkField(), QStringLiteral("周转"));
        tap(form->row("loanAccountRow"));
        ChooseAssetSheetWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = ui->window.findChild<ChooseAssetSheetWidget *>()));
        ui->navigator()->topModal()->close();
        // The choice is handed to the form directly; the sheet was opened only to show that the
        // row leads to it. Account 1 must still be stored here, although the account list scripted
        // in init() is empty.
        form->onAccountChosen(AssetDao().findById(1));
        QCOMPARE(form->rowValue("loanAccountRow"), QStringLiteral("现金"));
        QCOMPARE(form->rowValue("loanStartRow"), Clock::now().date().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(form->rowValue("loanEndRow"), QStringLiteral("请选择"));

        // The server's answer holds the new debt and its bill, with the debt in assetid and the
        // receiving account in targetid. It does not carry account 1, so that balance has to be
        // changed on the device.
        Asset answer = debt(70, QStringLiteral("老王"), 51, -100, -100);
        Bill bill = Bill::newInstance(kUid, 6, std::nullopt, 100, 1716170000, std::nullopt);
        bill.id = 900;
        bill.assetid = 70;
        bill.targetid = 1;
        bill.status = 1;
        server->reply(kSubmit, FakeReply::envelope({{QStringLiteral("asset"), answer.toJson().toJsonObject()},
                                                    {QStringLiteral("bill"), bill.toJson().toJsonObject()}}));
        // Another listing would return 老王 alone. The two rows at the end therefore show that the
        // new debt was added beside the rows already there.
        server->reply(kListLoan, listReply(QList<Asset>{answer}));
        tap(form->saveButton());
        tap(form->saveButton()); // a second tap while it posts does nothing
        QTRY_COMPARE(top<DebtLoanHomePage>(), home);
        QCOMPARE(server->count(kSubmit), 1);
        const RecordedRequest sent = server->requestsTo(kSubmit).at(0);
        const QJsonObject v = QJsonDocument::fromJson(sent.formValue(QStringLiteral("v")).toUtf8()).object();
        QCOMPARE(v.value(QStringLiteral("name")).toString(), QStringLiteral("老王"));
        QCOMPARE(v.value(QStringLiteral("type")).toInt(), 5);
        QCOMPARE(v.value(QStringLiteral("stype")).toInt(), 51);
        // The user typed 100; the form sends -100 in both places because kind 51 is money owed.
        QCOMPARE(v.value(QStringLiteral("money")).toDouble(), -100.0);
        QCOMPARE(v.value(QStringLiteral("incount")).toInt(), 1);
        QCOMPARE(v.value(QStringLiteral("loan")).toObject().value(QStringLiteral("money")).toDouble(), -100.0);
        QCOMPARE(v.value(QStringLiteral("loan")).toObject().value(QStringLiteral("startdate")).toString(),
                 Clock::now().date().toString(QStringLiteral("yyyy-MM-dd")));
        const QJsonObject extra = QJsonDocument::fromJson(sent.formValue(QStringLiteral("extra")).toUtf8()).object();
        // The whole object is compared, so an additional key fails too. Without pictures, images
        // is the string "null", not a JSON null.
        QCOMPARE(extra, (QJsonObject{{QStringLiteral("remark"), QStringLiteral("周转")},
                                     {QStringLiteral("accountId"), 1},
                                     {QStringLiteral("images"), QStringLiteral("null")}}));
        // The borrowed 100 arrives in the chosen account: 1000 + 100.
        QCOMPARE(balance(1), 1100.0);
        QVERIFY(BillDao().findById(900));
        QTRY_VERIFY(rowNames(home).contains(QStringLiteral("老王")));
        QCOMPARE(rowNames(home).size(), 2); // beside 王五 of the first listing
    }

    void aRefusedPostKeepsTheForm()
    {
        server->reply(kSubmit, FakeReply::envelope({}, 500, QStringLiteral("不行")));
        auto *form = SubmitLoanPage::newLoan(52);
        gotoPage(ui->context(), form);
        settle();
        typeText(form->nameField(), QStringLiteral("小李"));
        // A negative amount is stopped in the form with a toast, whereas the 0 typed next is
        // accepted and reaches the server.
        typeText(form->amountField(), QStringLiteral("-5"));
        tap(form->saveButton());
        QTRY_COMPARE(ui->env.toasts().texts().value(0), QStringLiteral("请输入金额"));
        form->amountField()->clear();
        typeText(form->amountField(), QStringLiteral("0"));
        tap(form->saveButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        // Wait until the refusal has been handled. While the request is still running, the form
        // would be open and the table empty in any case, and the checks below would prove nothing.
        QTRY_VERIFY(!form->isBusy());
        QCOMPARE(top<SubmitLoanPage>(), form);
        QCOMPARE(AssetDao().count(), 0);
    }

    // ---- the detail page and its actions --------------------------------------------------------

    void appendingAndRepayingFromTheDetailPage()
    {
        store({debt(50, QStringLiteral("张三"), 51, -300, -500, 200), account(1, QStringLiteral("现金"), 1, 1000)});
        DebtAssetDetailPage *page = openDetail(*AssetDao().findById(50));
        QCOMPARE(headerValue(page, "debtDetailLeft"), QStringLiteral("300.00"));
        QCOMPARE(headerValue(page, "debtDetailPaid"), QStringLiteral("200.00"));
        QCOMPARE(headerValue(page, "debtDetailTotal"), QStringLiteral("500.00"));
        QCOMPARE(headerValue(page, "debtDetailEnd"), QStringLiteral("无"));
        QCOMPARE(headerValue(page, "debtDetailInCount"), QStringLiteral("是"));

        tap(page->appendButton());
        AppendDebtPage *append = top<AppendDebtPage>();
        QVERIFY(append);
        QCOMPARE(append->nameField()->text(), QStringLiteral("张三"));
        append->onAccountChosen(AssetDao().findById(1));
        typeText(append->amountField(), QStringLiteral("100"));
        tap(append->saveButton());
        QTRY_COMPARE(top<DebtAssetDetailPage>(), page);
        // The exact rule: principal -500 repaid 200, borrowing 100 more.
        QCOMPARE(debtState(50), QStringLiteral("-400 -600 200"));
        // Borrowing adds to the account, 1000 + 100, and leaves the repaid amount as it was.
        QCOMPARE(balance(1), 1100.0);
        QTRY_COMPARE(headerValue(page, "debtDetailLeft"), QStringLiteral("400.00"));

        tap(page->payButton());
        PayDebtPage *pay = top<PayDebtPage>();
        QVERIFY(pay);
        tap(pay->saveButton());
        QTRY_COMPARE(ui->env.toasts().texts().value(0), QStringLiteral("请输入金额"));
        pay->onAccountChosen(AssetDao().findById(1));
        typeText(pay->amountField(), QStringLiteral("100"));
        typeText(pay->interestField(), QStringLiteral("10"));
        tap(pay->saveButton());
        QTRY_COMPARE(top<DebtAssetDetailPage>(), page);
        // The interest does not reduce the debt: 100 of the 110 paid goes to it, so -400 becomes
        // -300 and repaid goes from 200 to 300. The account pays both, 1100 - 110 = 990.
        QCOMPARE(debtState(50), QStringLiteral("-300 -600 300"));
        QCOMPARE(balance(1), 990.0);
        // One bill for the borrowing, one for the repayment and one for its interest.
        QCOMPARE(BillDao().count(), 3);
        QTRY_VERIFY(server->count(kSync) >= 2);
    }

    // The upload fails: the bills wait, the page still closes and no second write happens.
    void aFailedUploadClosesThePageWithTheBillPending()
    {
        server->reply(kSync, FakeReply::envelope({}, 500, QStringLiteral("忙")));
        store({debt(50, QStringLiteral("李四"), 52, 300, 500, 200)});
        auto *pay = new PayDebtPage(*AssetDao().findById(50));
        gotoPage(ui->context(), pay);
        settle();
        QCOMPARE(pay->row("debtAccountRow") != nullptr, true);
        typeText(pay->amountField(), QStringLiteral("50"));
        // Becomes null when the page is destroyed, so the test can wait for the close without
        // touching a dead pointer.
        QPointer<PayDebtPage> guard(pay);
        tap(pay->saveButton());
        QTRY_VERIFY(!guard);
        QCOMPARE(BillDao().count(), 1);
        QCOMPARE(BillDao().listAll({}, {}).at(0).status, Bill::STATUS_PENDING);
        // A loan runs on the positive side: 50 paid back takes 300 to 250 and repaid from 200 to
        // 250. No account was chosen, so only the debt changes.
        QCOMPARE(debtState(50), QStringLiteral("250 500 250"));
    }

    void editingABorrowingBillReadsItsAccounts()
    {
        store({debt(50, QStringLiteral("张三"), 51, -100, -100), account(1, QStringLiteral("现金"), 1, 1000)});
        Bill bill = Bill::newInstance(kUid, 6, QStringLiteral("旧"), 100, 1716170000, std::nullopt);
        bill.assetid = 50;
        bill.targetid = 1;
        QVERIFY(BillDao().insert(bill));
        // Only the bill is passed, no debt. The page has to find both names through assetid 50 and
        // targetid 1, which is why the name is polled.
        auto *page = new AppendDebtPage(std::nullopt, bill);
        gotoPage(ui->context(), page);
        QTRY_COMPARE(page->nameField()->text(), QStringLiteral("张三"));
        QCOMPARE(page->amountField()->text(), QStringLiteral("100.0"));
        QCOMPARE(page->rowValue("debtAccountRow"), QStringLiteral("现金"));
        page->amountField()->clear();
        typeText(page->amountField(), QStringLiteral("150"));
        tap(page->saveButton());
        QTRY_VERIFY(ui->navigator()->pages().last() != page);
        // The stored balances already include the old 100, so only the difference of 50 is
        // applied: the debt goes to -150 and the account to 1050. The bill is changed in place and
        // the count stays 1.
        QCOMPARE(debtState(50), QStringLiteral("-150 -150 0"));
        QCOMPARE(balance(1), 1050.0);
        QCOMPARE(BillDao().count(), 1);
    }

    void finishingAndReopening()
    {
        store({debt(50, QStringLiteral("张三"), 51, -300, -500, 200)});
        server->reply(kFinish, FakeReply::envelope());
        DebtAssetDetailPage *page = openDetail(*AssetDao().findById(50));
        QCOMPARE(page->finishButton()->findChild<QLabel *>()->text(), QStringLiteral("结束债务"));
        tap(page->finishButton());
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = topModal(ui->navigator())));
        QCOMPARE(labelText(dialog, "pnDialogMessage"), QStringLiteral("结束债务后，此债务将不能够继续使用，确定要执行吗？"));
        confirmTopDialog();
        QTRY_VERIFY(page->isFinished());
        QCOMPARE(server->requestsTo(kFinish).at(0).formValue(QStringLiteral("did")), QStringLiteral("50"));
        QCOMPARE(AssetDao().findById(50)->status, 1);
        // A finished debt has no pay or append button at all; the accessors give null. They come
        // back after reopening.
        QVERIFY(!page->payButton() && !page->appendButton());
        QCOMPARE(page->finishButton()->findChild<QLabel *>()->text(), QStringLiteral("已结束"));

        tap(page->finishButton());
        QTRY_VERIFY((dialog = topModal(ui->navigator())));
        QCOMPARE(labelText(dialog, "pnDialogMessage"),
                 QStringLiteral("取消结束状态后，此债务继续出现在债务列表中，确定要执行吗？"));
        confirmTopDialog();
        QTRY_VERIFY(!page->isFinished());
        QCOMPARE(AssetDao().findById(50)->status, 0);
        QTRY_VERIFY(page->payButton());

        // A refused request changes nothing.
        server->reply(kFinish, FakeReply::envelope({}, 500, QStringLiteral("忙")));
        tap(page->finishButton());
        confirmTopDialog();
        // Finishing, reopening and the refused attempt all use the same path, so this is the third
        // request.
        QTRY_COMPARE(server->count(kFinish), 3);
        // The request must be over before the state is compared, or "unchanged" would hold merely
        // because no answer had come.
        QTRY_VERIFY(!page->isFinishing());
        QVERIFY(!page->isFinished());
        QCOMPARE(AssetDao().findById(50)->status, 0);
    }

    void payingASettledDebtOnlyToasts()
    {
        // Settled means a balance of 0 with all 500 repaid. The status is still 0, so the buttons
        // remain and only the tap is turned down.
        store({debt(50, QStringLiteral("张三"), 51, 0, -500, 500)});
        DebtAssetDetailPage *page = openDetail(*AssetDao().findById(50));
        QVERIFY(page->payButton() && page->appendButton());
        tap(page->payButton());
        QTRY_COMPARE(ui->env.toasts().texts(), QStringList{"债务已经结清"});
        QTest::qWait(50);
        QCOMPARE(top<DebtAssetDetailPage>(), page);
    }

    void deletingClosesTheDetailPage()
    {
        store({debt(50, QStringLiteral("张三"), 51, -300, -500, 200)});
        server->reply(kDelete, FakeReply::envelope());
        DebtAssetDetailPage *page = openDetail(*AssetDao().findById(50));
        QPointer<DebtAssetDetailPage> guard(page);
        tap(page->findChild<QWidget *>(QStringLiteral("debtDetailDelete")));
        confirmTopDialog();
        QWidget *codeDialog = nullptr;
        QTRY_VERIFY((codeDialog = topModal(ui->navigator())));
        // Deleting takes a second dialog whose message ends in a four-character code. It is read
        // from there and typed back, since confirming depends on it.
        const QString code = labelText(codeDialog, "pnDialogMessage").right(4);
        QTest::keyClicks(codeDialog->findChild<PNTextField *>(), code);
        tap(child(codeDialog, "pnDialogConfirm"));
        QTRY_VERIFY(!guard);
        QCOMPARE(server->count(kDelete), 1);
        QVERIFY(!AssetDao().findById(50));
    }

    void theEditActionOpensTheDebtForm()
    {
        store({debt(50, QStringLiteral("张三"), 51, -300, -500, 200)});
        DebtAssetDetailPage *page = openDetail(*AssetDao().findById(50));
        tap(page->findChild<QWidget *>(QStringLiteral("debtDetailEdit")));
        SubmitLoanPage *form = top<SubmitLoanPage>();
        QVERIFY(form);
        QVERIFY(form->isEdit());
        QCOMPARE(form->nameField()->text(), QStringLiteral("张三"));
        QCOMPARE(form->rowValue("loanStartRow"), QStringLiteral("2024-03-01"));
        // An existing debt cannot have its amount edited in this form, so the field is not created
        // and the accessor gives null.
        QVERIFY(!form->amountField());
    }

    // ---- screenshots ---------------------------------------------------------------------------

    void screenshots_data()
    {
        // The scene name steers screenshots(): the ending "phone" picks the size, "finished" the
        // status, and the beginning the page. A name that fits no branch there ends up at the
        // repayment page, so a new kind of scene needs its own branch.
        addThemedScenes({"debt_overview_desktop", "debt_overview_phone", "loan_overview_desktop",
                         "loan_overview_phone", "debt_finished_desktop", "debt_new_desktop", "debt_new_phone",
                         "debt_append_phone", "debt_pay_desktop", "debt_pay_phone", "debt_detail_desktop",
                         "debt_detail_phone", "debt_detail_finished_desktop", "debt_detail_finished_phone"});
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        makeUi(scene.endsWith(QStringLiteral("phone")) ? QSize(375, 812) : QSize(1200, 700), dark);
        const bool finishedScene = scene.contains(QStringLiteral("finished"));
        store({debt(50, QStringLiteral("张三"), 51, -3000, -5000, 2000, finishedScene ? 1 : 0),
               debt(51, QStringLiteral("公司周转借款"), 51, -12800.5, -12800.5, 0, finishedScene ? 1 : 0, 0),
               debt(52, QStringLiteral("李四"), 52, 800, 1000, 200), debt(53, QStringLiteral("王五"), 52, 66.6, 66.6),
               account(1, QStringLiteral("招商银行储蓄卡"), 1, 8000)});
        // Fresh stamps for both kinds and both states keep the overviews on the stored rows, so
        // the pictures do not depend on a server answer.
        for (int status : {0, 1})
            for (int stype : {51, 52})
                recordExpire(ThrottleKeys::debtLoanHome(stype, status));
        recordExpire(ThrottleKeys::assetDetail(50));
        // Has to be tested before the overview branch: "debt_detail_finished_desktop" also
        // contains "finished" and would otherwise open the finished list.
        if (scene.startsWith(QStringLiteral("debt_detail"))) {
            QList<Bill> bills;
            const qint64 t = QDateTime(QDate(2024, 5, 20), QTime(12, 0)).toSecsSinceEpoch();
            using Row = std::tuple<int, double, int>;
            // Type, amount and days before the base time. The rows agree with 张三 above: 5000
            // borrowed, and 1500 + 500 = 2000 repaid. The 35.5 of type 10 is interest and belongs
            // to neither sum.
            for (const auto &[type, money, days] :
                 std::initializer_list<Row>{{6, 5000.0, 60}, {9, 1500.0, 30}, {10, 35.5, 30}, {9, 500.0, 3}}) {
                // The interest shares its day with the 1500 repayment; the extra second gives the
                // two distinct times and so a definite order.
                Bill b = Bill::newInstance(kUid, type, std::nullopt, money, t - days * 86400 + (type == 10 ? 1 : 0),
                                           std::nullopt);
                b.status = 1;
                // Interest bills are linked the other way round: the paying account is in assetid
                // and the debt in fromid.
                if (type == 10) {
                    b.assetid = 1;
                    b.fromid = 50;
                } else {
                    // Here the debt is in assetid. Type 6 brings money into account 1, so that is
                    // the target; type 9 takes money from it, so it is the source.
                    b.assetid = 50;
                    (type == 6 ? b.targetid : b.fromid) = 1;
                }
                bills << b;
            }
            QVERIFY(BillDao().saveAll(bills));
            openDetail(*AssetDao().findById(50));
        } else if (scene.contains(QStringLiteral("overview")) || finishedScene) {
            openHome(scene.startsWith(QStringLiteral("loan")) ? 52 : 51, finishedScene ? 1 : 0);
        } else if (scene.startsWith(QStringLiteral("debt_new"))) {
            auto *form = SubmitLoanPage::newLoan(51);
            gotoPage(ui->context(), form);
            settle();
            typeText(form->nameField(), QStringLiteral("老王"));
            typeText(form->amountField(), QStringLiteral("2000"));
            form->onAccountChosen(AssetDao().findById(1));
            form->onEndChosen(QDate(2026, 12, 31));
        } else if (scene.startsWith(QStringLiteral("debt_append"))) {
            // A debt without a bill means a new borrowing; editingABorrowingBillReadsItsAccounts
            // passes the opposite pair to edit an existing one.
            auto *page = new AppendDebtPage(*AssetDao().findById(50), std::nullopt);
            gotoPage(ui->context(), page);
            settle();
            typeText(page->amountField(), QStringLiteral("500"));
            page->onAccountChosen(AssetDao().findById(1));
        } else {
            auto *page = new PayDebtPage(*AssetDao().findById(50));
            gotoPage(ui->context(), page);
            settle();
            typeText(page->amountField(), QStringLiteral("1000"));
            typeText(page->interestField(), QStringLiteral("12.5"));
        }
        QTest::qWait(300);
        // Without focus no text cursor is drawn, so its blinking cannot make two shots of one
        // scene differ. The short wait after it lets the field repaint.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QTest::qWait(50);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

QTEST_MAIN(TstDebtPages)
#include "tst_debt_pages.moc"
