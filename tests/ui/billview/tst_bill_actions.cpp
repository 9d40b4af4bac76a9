// Editing and deleting a bill, and the bill detail sheet, driven as a person does in an
// offscreen window against a local stand-in of the server: the refusals and edit pages, the
// deletion with its balances, refund rows, event and upload, a failing deletion, the sheet's
// blocks, refund sections and actions, and the pages the start registers.
#include "bill_view_fixture.h"

#include "core/bean/book.h"
#include "core/bean/filter/date_filter.h"
#include "core/db/db_provider.h"
#include "platform/gui/clipboard.h"
#include "ui/asset/debt/append_debt_page.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/billview/bill_handler.h"
#include "ui/catstat/category_stat_page.h"
#include "ui/cycle/repeat_task_tab_page.h"
#include "ui/refund/refund_submit_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace BillView;
using namespace BillFixtures;

namespace {

constexpr qint64 kSpend = 100;
constexpr qint64 kRefund1 = 201;
constexpr qint64 kRefund2 = 202;

// The upload is a form whose field v holds JSON text, and the ids are in bills.dellist:
// {"bills":{"dellist":[100]}} gives 100. Missing or malformed JSON turns into empty objects and
// arrays along the way, so the result is an empty list. An id sent as text comes out as 0, which
// fails the comparison in the tests.
QList<qint64> deletedIds(const RecordedRequest &request)
{
    QList<qint64> out;
    const QJsonObject bills = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8())
                                  .object()
                                  .value(QStringLiteral("bills"))
                                  .toObject();
    for (const QJsonValue &id : bills.value(QStringLiteral("dellist")).toArray())
        out << id.toInteger();
    return out;
}

} // namespace

// Each test builds its own Fixture in f, with the window size, theme and login it needs, and
// cleanup() destroys it. The tests also touch process-wide state: the device info, the clipboard
// and the registered routes.
class TstBillActions : public QObject
{
    Q_OBJECT

    std::unique_ptr<Fixture> f;

    // A spending of 98 with a fee of 2 on A, refunded twice (30 and 20) into B, with two
    // images and a remark; the refund rows stored beside it.
    Bill storeRefundedSpending()
    {
        // The amounts are chosen to add up on the sheet: 98 and the fee of 2 make 100.00, and 98
        // less the refunds of 30 and 20 leaves 48.00.
        Bill spend = userBill(kSpend, Bill::SPEND, 98, QStringLiteral("在超市买的东西，退了两次"));
        withFee(spend, 2);
        spend.category = cat(5, QStringLiteral("购物"));
        spend.cateid = 5;
        // The link is stored in both directions: this map names each refund with its amount, and
        // refundsid on each refund row names the spending. A refund's sheet finds its source
        // through the second.
        extraOf(spend).refund = BillExtra::RefundMap{{kRefund1, 30}, {kRefund2, 20}};
        // The pictures come from the fixture's own server, so f has to exist before this helper is
        // called.
        spend.images = QStringList{f->servedImage(QStringLiteral("one.png"), QColor(0x3A, 0x8E, 0xE0)),
                                   f->servedImage(QStringLiteral("two.png"), QColor(0xE0, 0x5A, 0x6A))};
        for (qint64 id : {kRefund1, kRefund2}) {
            Bill refund = userBill(id, Bill::REFUND, id == kRefund1 ? 30 : 20);
            // The refunds sit on the other account, so a deletion moves two balances separately: A
            // gains 98 and B loses 50.
            refund.assetid = B;
            refund.descinfo = QStringLiteral("账户2");
            // The ids double as hours after the spending's 12:30: 201 gives 3600 seconds, so
            // 13:30, and 202 gives 7200, so 14:30. The two refunds therefore have distinct times.
            refund.time = *refund.time + 3600 * (id - 200);
            extraOf(refund).refundsid = kSpend;
            // This helper returns a Bill, so the plain return inside QVERIFY would not compile
            // here; qFatal ends the run instead.
            if (!BillDao().insert(refund))
                qFatal("refund not stored");
        }
        // Storing the rows does not book them: A and B still hold 1000 and 500 afterwards, the
        // values failingUndoChangesNothing() expects to find.
        if (!BillDao().insert(spend))
            qFatal("spending not stored");
        return spend;
    }

    // The question has to be the top modal when this is called. A failed QVERIFY leaves this
    // helper, not the test that called it. The casts give the two buttons a common type for the
    // conditional.
    void confirmDialog(bool confirm = true)
    {
        PNDialogReact *d = f->dialog();
        QVERIFY(d);
        tap(confirm ? static_cast<QWidget *>(d->confirmButton()) : static_cast<QWidget *>(d->cancelButton()));
    }

    // The sheet may sit inside a frame that the route shows or be the route's widget itself, so a
    // search below the widget comes first and a cast of the widget second. The wait runs the event
    // loop, so a lookup started by the sheet may have finished on return; a test of the loading
    // state calls showSheet() itself.
    BillPreviewSheet *openSheet(const Bill &bill)
    {
        showSheet(f->ui.context(), new BillPreviewSheet(bill), {.compatForPC = true});
        QTest::qWait(30);
        return f->topModalContent<BillPreviewSheet>() ? f->topModalContent<BillPreviewSheet>()
                                                      : qobject_cast<BillPreviewSheet *>(f->topModal()->widget());
    }

    // Null when the sheet does not offer the action, which is how the tests check that one is
    // absent.
    static QWidget *action(BillPreviewSheet *sheet, const char *name) { return child(sheet, name); }

private Q_SLOTS:
    // QtTest runs this after each test function and each data row, also after a failed check. The
    // window and its widgets go first, then the device info a test may have replaced.
    void cleanup()
    {
        f.reset();
        DeviceInfo::setInstance(nullptr);
    }

    // ---- edit ----------------------------------------------------------------------------------

    void editDispatch_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("userid");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("toast");
        QTest::newRow("spending") << 0 << kUid << true << "edit 9" << QString();
        QTest::newRow("income") << 1 << kUid << true << "edit 9" << QString();
        QTest::newRow("transfer") << 2 << kUid << true << "edit 9" << QString();
        QTest::newRow("repayment") << 3 << kUid << true << "edit 9" << QString();
        QTest::newRow("reimbursement") << 5 << kUid << true << "edit 9" << QString();
        QTest::newRow("borrowing") << 6 << kUid << true << "debt 9" << QString();
        QTest::newRow("lending") << 7 << kUid << true << "debt 9" << QString();
        // The -1 stands for the source: the dispatch test calls onEditBill() without one.
        QTest::newRow("refund") << 20 << kUid << true << "edit refund 9 of -1" << QString();
        // The result says that the edit was not refused, not that a page opened: this type gives
        // true with neither a page nor a toast.
        QTest::newRow("no edit page") << 8 << kUid << true << QString() << QString();
        QTest::newRow("interest expense")
            << 10 << kUid << false << QString() << "债务记录无法编辑，若有需要，请删除后重新添加";
        QTest::newRow("debt collection") << 4 << kUid << false << QString()
                                         << "债务记录无法编辑，若有需要，请删除后重新添加";
        // Type 0 opens the edit page in the first row, so the refusal here comes from the owner
        // alone.
        QTest::newRow("another member's") << 0 << "u2" << false << QString() << "不能操作他人账单";
    }

    void editDispatch()
    {
        QFETCH(int, type);
        QFETCH(QString, userid);
        f = std::make_unique<Fixture>();
        f->logIn();
        f->recordRoutes();
        // The bill is not stored, so the outcome rests on the values passed in.
        Bill b = userBill(9, type, 10);
        b.userid = userid;
        // Runs before the two checks below because it fills both the page log and the toasts. An
        // empty list joins to an empty text, so an empty column also proves that nothing was
        // opened or shown.
        QTEST(onEditBill(f->ui.context(), b), "result");
        QTEST(f->pages.log.join(QLatin1Char(';')), "opened");
        QTEST(f->ui.env.toasts().texts().join(QLatin1Char(';')), "toast");
    }

    void reimbursedCannotBeEditedButDeleted()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->recordRoutes();
        Bill done = userBill(9, Bill::BAOXIAO, 100);
        reimbursed(done);
        QVERIFY(BillDao().insert(done));
        QVERIFY(!onEditBill(f->ui.context(), done));
        // Compared before the deletion starts, while the refusal is the one toast shown so far.
        QCOMPARE(f->ui.env.toasts().texts(), QStringList{QStringLiteral("已报销账单，暂时不支持修改")});
        onDeleteBill(f->ui.context(), done);
        QVERIFY(f->dialog());
        confirmDialog();
        // The deletion finishes after the tap has returned. Its event marks the end, so the row is
        // read from the database only after this wait.
        QTRY_COMPARE(f->deleted.size(), 1);
        QCOMPARE(BillDao().findById(9)->status, Bill::STATUS_DELETED);
    }

    // ---- delete --------------------------------------------------------------------------------

    void deleteRefundedSpending()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        // The upload is refused, so the deleted row stays as it was written.
        f->server->reply(QStringLiteral("bill/syncall"), FakeReply::envelope({}, 500, QStringLiteral("busy")));
        const Bill spend = storeRefundedSpending();
        int callbacks = 0;
        // This call just puts the question; the callback and the deletion wait for the confirming
        // tap.
        onDeleteBill(f->ui.context(), spend, [&] { ++callbacks; });
        QVERIFY(f->dialog());
        bool asked = false;
        for (QLabel *label : f->dialog()->findChildren<QLabel *>())
            asked = asked ||
                    label->text() == QStringLiteral("确定要删除此账单吗？与此账单关联的 2 条退款记录也将会一起删除掉");
        QVERIFY2(asked, "the question names the two refunds");
        confirmDialog();
        // The callback has run by the time the tap returns, hence a plain comparison here and a
        // retrying one for the event that follows.
        QCOMPARE(callbacks, 1);
        QTRY_COMPARE(f->deleted.size(), 1);

        const std::optional<Bill> stored = BillDao().findById(kSpend);
        QVERIFY(stored);
        QCOMPARE(stored->status, Bill::STATUS_DELETED);
        // The deletion changes the status and leaves the update time and the amount as they were
        // stored.
        QCOMPARE(stored->updatetime, spend.updatetime);
        QCOMPARE(stored->money, spend.money);
        // The refund rows are removed outright, while the spending stays in the table marked as
        // deleted. The upload below accordingly names 100 and neither 201 nor 202.
        QVERIFY(!BillDao().findById(kRefund1));
        QVERIFY(!BillDao().findById(kRefund2));
        // 1000 + 98 = 1098 and 500 - 30 - 20 = 450. The fee of 2 is not paid back, or A would
        // stand at 1100.
        QCOMPARE(balance(A), 1098.0); // 98 back to its account
        QCOMPARE(balance(B), 450.0);  // the refunds taken back
        QCOMPARE(f->deleted.first().status, Bill::STATUS_DELETED);
        QCOMPARE(f->deleted.first().id, std::optional<qint64>(kSpend));
        // The deletion event comes after the account events, so whoever listens to it finds the
        // balances already changed.
        QCOMPARE(f->events.last(), QStringLiteral("bill.delete"));
        QVERIFY(f->events.contains(QStringLiteral("refresh")));
        QCOMPARE(f->modalCount(), 0);
        QTRY_VERIFY(f->server->count(QStringLiteral("bill/syncall")) > 0);
        QCOMPARE(deletedIds(f->server->requestsTo(QStringLiteral("bill/syncall")).first()), QList<qint64>{kSpend});
        // The server's refusal concerns the upload alone: the deletion on this device stands and
        // must not be reported as failed.
        QVERIFY(!f->ui.env.toasts().texts().contains(QStringLiteral("删除失败")));
    }

    void failingUndoChangesNothing()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        const Bill spend = storeRefundedSpending();
        QSqlQuery q(DBProvider::database());
        // SQLite aborts every update of account 2, while updates of account 1 still go through.
        // Taking back the refunds therefore fails, and whatever the deletion had written by then
        // has to be undone as well: A must read 1000, not 1098.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER fail_b BEFORE UPDATE ON user_asset WHEN OLD.id = %1 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                           .arg(B)));
        onDeleteBill(f->ui.context(), spend);
        confirmDialog();
        // No event is sent on this path, so the toast is what tells the test that the attempt is
        // over and the database can be read.
        QTRY_COMPARE(f->ui.env.toasts().texts(), QStringList{QStringLiteral("删除失败")});
        QCOMPARE(BillDao().findById(kSpend)->status, spend.status);
        QVERIFY(BillDao().findById(kRefund1));
        QVERIFY(BillDao().findById(kRefund2));
        QCOMPARE(balance(A), 1000.0);
        QCOMPARE(balance(B), 500.0);
        QVERIFY(f->deleted.isEmpty());
        QVERIFY(f->events.isEmpty());
        QCOMPARE(f->modalCount(), 0);
        // Gives an upload started by mistake the time to reach the server; without the wait a
        // count of 0 would prove little.
        QTest::qWait(100);
        QCOMPARE(f->server->count(QStringLiteral("bill/syncall")), 0);
    }

    void cancelDeletesNothing()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        const Bill spend = storeRefundedSpending();
        int callbacks = 0;
        onDeleteBill(f->ui.context(), spend, [&] { ++callbacks; });
        confirmDialog(false);
        // Lets anything the cancelled question might still have set off run before the checks.
        QTest::qWait(50);
        QCOMPARE(callbacks, 0);
        QCOMPARE(BillDao().findById(kSpend)->status, spend.status);
        QVERIFY(f->deleted.isEmpty());
    }

    void otherMembersBillIsRefusedBeforeAnyDialog()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        Bill b = userBill(9, Bill::SPEND, 10);
        b.userid = QStringLiteral("u2");
        // Stored, so that the refusal rests on the owner and not on a missing row.
        QVERIFY(BillDao().insert(b));
        onDeleteBill(f->ui.context(), b);
        QCOMPARE(f->modalCount(), 0);
        QCOMPARE(f->ui.env.toasts().texts(), QStringList{QStringLiteral("不能操作他人账单")});
    }

    void loggedOutDeletionKeepsBalances()
    {
        f = std::make_unique<Fixture>();
        // Without logIn() no account exists yet, so the one the bill is booked on is added by
        // hand.
        QVERIFY(AssetDao().insert(account(A, 1000)));
        Bill b = userBill(9, Bill::SPEND, 10);
        b.userid = QString();
        QVERIFY(BillDao().insert(b));
        onDeleteBill(f->ui.context(), b);
        confirmDialog();
        QTRY_COMPARE(f->deleted.size(), 1);
        QCOMPARE(BillDao().findById(9)->status, Bill::STATUS_DELETED);
        // The row is marked as deleted, but the spending of 10 is not given back; that would make
        // 1010.
        QCOMPARE(balance(A), 1000.0);
        QCOMPARE(f->server->count(QStringLiteral("bill/syncall")), 0);
    }

    // A bill a list read lean (its row's columns only) is acted on whole: the detail sheet
    // names its installment, the edit page and the refund page get every column, and the
    // deleted row keeps the columns the list did not read.
    void aListsLeanBillIsActedOnWhole()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->server->reply(QStringLiteral("bill/syncall"), FakeReply::envelope({}, 500, QStringLiteral("busy")));
        Bill stored = userBill(9, Bill::SPEND, 10, QStringLiteral("分期的一笔"));
        stored.platform = Bill::PLATFORM_INSTALLMENT;
        stored.packId = 77;
        stored.fromact = QStringLiteral("转出");
        stored.targetact = QStringLiteral("转入");
        QVERIFY(BillDao().insert(stored));
        Book defaultBook;
        defaultBook.bookid = Book::DEFAULT_BOOK_ID;
        DateFilter march;
        // March 2026 covers the 5 March that userBill() sets, so the list finds exactly this bill.
        march.setMonthFilter(2026, 3, false);
        const QList<Bill> listed =
            BillDao().listByMonth(kUid, defaultBook, march, true, nullptr, BillDao::Columns::Row);
        QCOMPARE(listed.size(), 1);
        const Bill lean = listed.first();
        QVERIFY(lean.lean);
        // The stored value is 77. The lean read leaves the field at -1, so a page that gets 77
        // must have been given a bill read again from the database.
        QCOMPARE(lean.packId, qint64(-1));

        // Checks the lean flag together with fields that were given telling values above, so a
        // bill that merely had its flag cleared does not pass.
        const auto isWhole = [&stored](const Bill &b) {
            return !b.lean && b.packId == stored.packId && b.platform == stored.platform &&
                   b.createtime == stored.createtime && b.updatetime == stored.updatetime &&
                   b.fromact == stored.fromact && b.targetact == stored.targetact;
        };
        QList<Bill> opened;
        // These routes keep the whole bill, where recordRoutes() would log just its id.
        BillRoutes::setEditBillPage([&opened](const QWidget *, const Bill &b) { opened << b; });
        BillRoutes::setRefundPages([&opened](const QWidget *, const Bill &b) { opened << b; },
                                   [](const QWidget *, const Bill &, const std::optional<Bill> &) {});
        QVERIFY(onEditBill(f->ui.context(), lean));
        QVERIFY(BillRoutes::openNewRefund(f->ui.context(), lean));
        QCOMPARE(opened.size(), 2);
        QVERIFY(isWhole(opened.at(0)));
        QVERIFY(isWhole(opened.at(1)));

        BillPreviewSheet *sheet = openSheet(lean);
        QVERIFY(sheet);
        QCOMPARE(sheet->valueOf(QStringLiteral("来源")), QStringLiteral("分期管理"));
        closeRoute(sheet);
        // The sheet has to be gone before the deletion, since confirmDialog() acts on the top
        // modal.
        QTRY_COMPARE(f->modalCount(), 0);

        onDeleteBill(f->ui.context(), lean);
        confirmDialog();
        QTRY_COMPARE(f->deleted.size(), 1);
        const std::optional<Bill> deleted = BillDao().findById(9);
        QVERIFY(deleted);
        QCOMPARE(deleted->status, Bill::STATUS_DELETED);
        Bill expected = stored;
        expected.status = Bill::STATUS_DELETED;
        // Compares the complete row as JSON text, with the status as the one permitted difference.
        // Had the deletion written the lean bill back, packId would read -1 instead of 77 here.
        QCOMPARE(deleted->toDbJson().toJsonText(), expected.toDbJson().toJsonText());
        QVERIFY(!f->ui.env.toasts().texts().contains(QStringLiteral("删除失败")));
    }

    // ---- the detail sheet ----------------------------------------------------------------------

    void sheetOfRefundedSpending()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->recordRoutes();
        // Set before the sheet opens, so the copied remark can be read back from memory.
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        const Bill spend = storeRefundedSpending();
        BillPreviewSheet *sheet = openSheet(spend);
        QVERIFY(sheet);
        // The first text is 98 plus the fee of 2. In the second, 50.00 is 30 plus 20, and 48.00 is
        // 98 less 50.
        QCOMPARE(sheet->moneyTexts(),
                 (QStringList{QStringLiteral("-100.00"), QStringLiteral("已退款50.00, 手续费2.00, 实际支出48.00")}));
        QCOMPARE(sheet->labels(), (QStringList{"金额", "分类", "支出账户", "时间", "图片", "备注"}));
        QCOMPARE(sheet->valueOf(QStringLiteral("分类")), QStringLiteral("购物"));
        QCOMPARE(sheet->valueOf(QStringLiteral("时间")), QStringLiteral("2026-03-05 12:30"));
        // The refund rows are looked up after the sheet is shown, so refundBills() is read once
        // the section has reached Shown.
        QTRY_COMPARE(sheet->section(), BillPreviewSheet::Section::Shown);
        QCOMPARE(sheet->refundBills().size(), 2);
        QCOMPARE(sheet->refundBills().first().id, std::optional<qint64>(kRefund1));
        QVERIFY(child(sheet, "titledDivider"));
        // The rows of the refunds open nothing.
        QList<BillItemWidget *> rows = sheet->findChildren<BillItemWidget *>();
        QCOMPARE(rows.size(), 2);
        QVERIFY(!rows.first()->options().canClick);
        QVERIFY(rows.first()->options().showDate);

        // The remark row copies the remark.
        tap(child(sheet, "previewRemarkRow"));
        QCOMPARE(Clipboard::instance().text(), spend.remark.value());
        QCOMPARE(f->ui.env.toasts().texts(), QStringList{QStringLiteral("备注内容已复制")});

        // A thumbnail opens the preview at its position with every image.
        QList<QWidget *> thumbs;
        // The thumbnails are recognised by their imageKey property, which sets them apart from the
        // other widgets in the block.
        for (QWidget *w : child(sheet, "previewImages")->findChildren<QWidget *>())
            if (w->property("imageKey").isValid())
                thumbs << w;
        QCOMPARE(thumbs.size(), 2);
        QCOMPARE(thumbs.first()->height(), 64);
        tap(thumbs.at(1));
        // Positions count from 0, so 1 is the second picture; the closing 1 is the save flag,
        // logged as a number.
        QCOMPARE(f->pages.log, QStringList{QStringLiteral("preview 1 of 2 1")});

        // Refund: the sheet closes, then the refund page opens.
        tap(action(sheet, "previewRefund"));
        QTest::qWait(20);
        QCOMPARE(f->modalCount(), 0);
        QCOMPARE(f->pages.log.last(), QStringLiteral("new refund 100"));
    }

    void refundSheetPassesItsSourceOnceLoaded()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        f->recordRoutes();
        storeRefundedSpending();
        const Bill refund = *BillDao().findById(kRefund1, true);
        // Tapped before the lookup has answered: no source yet.
        showSheet(f->ui.context(), new BillPreviewSheet(refund), {.compatForPC = true});
        // Found without waiting, since running the event loop, as openSheet() does, could let the
        // lookup finish and end the Loading state.
        auto *early = qobject_cast<BillPreviewSheet *>(f->topModal()->widget()->findChild<BillPreviewSheet *>());
        QVERIFY(early);
        QCOMPARE(early->section(), BillPreviewSheet::Section::Loading);
        QVERIFY(child(early, "previewLoading"));
        // A refund's own sheet has no refund action.
        QVERIFY(!action(early, "previewRefund"));
        tap(action(early, "previewEdit"));
        QCOMPARE(f->pages.log, QStringList{QStringLiteral("edit refund 201 of -1")});
        QTest::qWait(30);
        QCOMPARE(f->modalCount(), 0);

        // The same refund is opened again, this time waiting for the lookup, so the edit gets 100
        // as its source where the first attempt got -1.
        BillPreviewSheet *sheet = openSheet(refund);
        QTRY_COMPARE(sheet->section(), BillPreviewSheet::Section::Shown);
        QCOMPARE(sheet->sourceBill()->id, std::optional<qint64>(kSpend));
        // The account row is called 账户 here and not 支出账户 as on a spending, and there is no 备注 row
        // because the refund was stored without a remark.
        QCOMPARE(sheet->labels(), (QStringList{"金额", "分类", "账户", "时间"}));
        tap(action(sheet, "previewEdit"));
        QCOMPARE(f->pages.log.last(), QStringLiteral("edit refund 201 of 100"));
        QCOMPARE(f->pages.lastSource->id, std::optional<qint64>(kSpend));
    }

    void refundWithoutSource()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        Bill orphan = userBill(300, Bill::REFUND, 5);
        // No bill 999 is stored, so the lookup runs and comes back empty. The refund itself is not
        // stored either; the sheet works from the bill it is given.
        extraOf(orphan).refundsid = 999;
        BillPreviewSheet *sheet = openSheet(orphan);
        QTRY_COMPARE(sheet->section(), BillPreviewSheet::Section::NotFound);
        QCOMPARE(child<QLabel>(sheet, "previewSectionHint")->text(), QStringLiteral("没有找到原账单"));
        QVERIFY(!sheet->sourceBill());
    }

    void lookupAfterCloseChangesNothing()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        storeRefundedSpending();
        const Bill refund = *BillDao().findById(kRefund1, true);
        const RouteHandle handle = showSheet(f->ui.context(), new BillPreviewSheet(refund), {.compatForPC = true});
        // The pointer turns null when the sheet is destroyed, so the test can check for that
        // without touching a deleted object.
        QPointer<BillPreviewSheet> sheet = handle.widget()->findChild<BillPreviewSheet *>();
        QVERIFY(sheet);
        QCoreApplication::processEvents(); // shown: the lookup is under way
        handle.close();
        // Time for the lookup's answer to arrive after the sheet has closed; a callback that still
        // used the sheet would show itself here.
        QTest::qWait(50);
        QVERIFY(!sheet);
        QCOMPARE(f->modalCount(), 0);
    }

    void deleteFromSheetLeavesNothingOpen_data()
    {
        QTest::addColumn<bool>("tapLoadingAway");
        QTest::newRow("waited") << false;
        QTest::newRow("loading tapped away") << true;
    }

    // Follows the whole path on a phone-sized window: the row opens the sheet, the sheet's delete
    // action puts the question, and confirming it brings up the loading dialog. The data row
    // decides whether that dialog is left to close by itself or dismissed early; the end must be
    // the same.
    void deleteFromSheetLeavesNothingOpen()
    {
        QFETCH(bool, tapLoadingAway);
        f = std::make_unique<Fixture>(QSize(375, 812));
        f->logIn();
        const Bill spend = storeRefundedSpending();
        BillItemWidget *row = f->showRow(&spend);
        tap(row->rowView());
        QTest::qWait(30);
        auto *sheet = f->topModalContent<BillPreviewSheet>();
        QVERIFY(sheet);
        tap(action(sheet, "previewDelete"));
        QCOMPARE(f->modalCount(), 2); // the sheet stays under the question
        confirmDialog();
        if (tapLoadingAway) {
            // Straight after the confirmation the loading dialog is the top modal. Dismissing it
            // hides the progress and does not cancel the deletion, so the event is still expected.
            Route *loading = f->topModal();
            QVERIFY(loading && qobject_cast<LoadingDialog *>(loading->widget()));
            loading->dismiss();
        }
        QTRY_COMPARE(f->deleted.size(), 1);
        QTest::qWait(30);
        QCOMPARE(f->modalCount(), 0);
        // modalCount() skips closed routes, so these searches add that the widgets are really
        // destroyed and not merely closed.
        QVERIFY(!f->navigator()->findChild<BillPreviewSheet *>());
        QVERIFY(!f->navigator()->findChild<LoadingDialog *>());
    }

    void sheetRows_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("platform");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        // The type decides the wording: income has 入账账户 for the account, while a transfer and a
        // repayment have 账户 and a name of their own for the amount.
        QTest::newRow("income") << true << 1 << 0 << QStringList{"金额", "分类", "入账账户", "时间"} << "入账账户"
                                << "账户1";
        QTest::newRow("transfer") << true << 2 << 0 << QStringList{"转账金额", "分类", "账户", "时间"} << "账户"
                                  << "账户1";
        QTest::newRow("repayment") << true << 3 << 0 << QStringList{"还款金额", "分类", "账户", "时间"} << "账户"
                                   << "账户1";
        QTest::newRow("installment, logged in")
            << true << 0 << 121 << QStringList{"金额", "分类", "来源", "支出账户", "时间"} << "来源"
            << "分期管理";
        QTest::newRow("repeat task, logged in")
            << true << 0 << 120 << QStringList{"金额", "分类", "来源", "支出账户", "时间"} << "来源"
            << "周期记账";
        // The same bill as in the logged-in installment row, without the 来源 row: that row needs a
        // logged-in user.
        QTest::newRow("installment, logged out")
            << false << 0 << 121 << QStringList{"金额", "分类", "支出账户", "时间"} << "支出账户"
            << "账户1";
    }

    void sheetRows()
    {
        QFETCH(bool, loggedIn);
        QFETCH(int, type);
        QFETCH(int, platform);
        QFETCH(QStringList, labels);
        f = std::make_unique<Fixture>();
        if (loggedIn)
            f->logIn();
        Bill b = userBill(9, type, 10);
        b.platform = platform;
        // The pack id goes with the platform, and a bill without a platform keeps -1.
        b.packId = platform > 0 ? 77 : -1;
        BillPreviewSheet *sheet = openSheet(b);
        // The lists are compared in order, so this also fixes the sequence of the rows.
        QCOMPARE(sheet->labels(), labels);
        QFETCH(QString, label);
        QTEST(sheet->valueOf(label), "value");
    }

    void sheetOfReimbursedMemberBill()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        // A remark of two blanks still gets its 备注 row, as the list of labels below shows.
        Bill b = userBill(9, Bill::BAOXIAO, 100, QStringLiteral("  "));
        b.userid = QStringLiteral("u2");
        b.userName = QStringLiteral("小明");
        // 80 of the 100 are paid back, into B. The sheet keeps the two apart: 100.00 as the amount
        // and 80.00 in the 报销金额 row.
        reimbursed(b, 80, B);
        extraOf(b).baoxiaotime = QDateTime(QDate(2026, 3, 8), QTime(9, 5)).toSecsSinceEpoch();
        b.targetact = QStringLiteral("账户2");
        withFlag(b, 1);
        BillPreviewSheet *sheet = openSheet(b);
        QCOMPARE(sheet->labels(), (QStringList{"金额", "报销金额", "分类", "记账者", "支出账户", "时间", "报销时间",
                                               "报销入账账户", "备注"}));
        QCOMPARE(sheet->moneyTexts(), (QStringList{"100.00", "不计收支"}));
        QCOMPARE(sheet->valueOf(QStringLiteral("报销金额")), QStringLiteral("80.00"));
        QCOMPARE(sheet->valueOf(QStringLiteral("报销时间")), QStringLiteral("2026-03-08 09:05"));
        // Another member's bill still offers the actions; the refusal comes after the tap.
        tap(action(sheet, "previewDelete"));
        QCOMPARE(f->ui.env.toasts().texts(), QStringList{QStringLiteral("不能操作他人账单")});
        // One modal is the sheet itself; a question put before the refusal would make two.
        QCOMPARE(f->modalCount(), 1);
    }

    // The window is 375 wide in both halves, so the close action follows from the system and not
    // from the size.
    void closeActionOnlyOffDesktop()
    {
        f = std::make_unique<Fixture>(QSize(375, 812));
        const Bill b = userBill(9, Bill::INCOME, 10);
        BillPreviewSheet *desktop = openSheet(b);
        QVERIFY(!action(desktop, "previewClose"));
        closeRoute(desktop);
        QTest::qWait(20);
        // Switched between the two sheets, so the second one is built under the new system.
        Fixture::setOs(OsKind::Android);
        BillPreviewSheet *phone = openSheet(b);
        QVERIFY(action(phone, "previewClose"));
        tap(action(phone, "previewClose"));
        QTest::qWait(20);
        QCOMPARE(f->modalCount(), 0);
    }

    // ---- what the start registers --------------------------------------------------------------

    void startRegistersThePages()
    {
        f = std::make_unique<Fixture>();
        f->logIn();
        // No edit page may be left registered from an earlier test, or the check after
        // registerPageEntries() would pass without it doing anything.
        QVERIFY(!BillRoutes::hasEditBillPage());
        registerPageEntries();
        QVERIFY(BillRoutes::hasEditBillPage());
        QVERIFY(BillRoutes::hasAppendDebtPage());
        QVERIFY(BillRoutes::hasRefundPages());
        QVERIFY(BillRoutes::hasCategoryStatPage());
        QVERIFY(BillRoutes::hasRepeatTaskTabPage());

        // Reads the page list anew on each call, so it follows the pushes and pops below.
        auto top = [this] { return f->navigator()->pages().last(); };
        const Bill spend = userBill(9, Bill::SPEND, 10);
        QVERIFY(onEditBill(f->ui.context(), spend));
        QTest::qWait(30);
        auto *entry = qobject_cast<SubmitBillPage *>(top());
        QVERIFY(entry);
        // The page is popped before the next case, so that top() means the page just opened.
        f->navigator()->pop();
        QTest::qWait(30);

        const Bill borrow = userBill(10, Bill::DEBT_BORROW, 10);
        QVERIFY(onEditBill(f->ui.context(), borrow));
        auto *debt = qobject_cast<AppendDebtPage *>(top());
        QVERIFY(debt);
        QCOMPARE(debt->editBill()->id, borrow.id);
        // An edit hands the page the bill and no account.
        QVERIFY(!debt->debtAsset());
        f->navigator()->pop();

        Bill refund = userBill(11, Bill::REFUND, 5);
        // The third argument is the refund's source; the page must give it back as sourceBill().
        QVERIFY(onEditBill(f->ui.context(), refund, spend));
        auto *refundPage = qobject_cast<RefundSubmitPage *>(top());
        QVERIFY(refundPage && refundPage->isEdit());
        QCOMPARE(refundPage->editBill()->id, refund.id);
        QCOMPARE(refundPage->sourceBill()->id, spend.id);
        f->navigator()->pop();

        QVERIFY(BillRoutes::openNewRefund(f->ui.context(), spend));
        auto *newRefund = qobject_cast<RefundSubmitPage *>(top());
        // A new refund starts from its source alone, which is what sets it apart from the edit
        // above.
        QVERIFY(newRefund && !newRefund->isEdit());
        QCOMPARE(newRefund->sourceBill()->id, spend.id);
        f->navigator()->pop();

        // The sheet's category and source rows.
        Bill planned = userBill(12, Bill::SPEND, 10);
        planned.category = cat(5, QStringLiteral("购物"));
        // The platform and the pack id give the sheet its 来源 row, and the category gives it the
        // row with 购物.
        planned.platform = Bill::PLATFORM_REPEAT_TASK;
        planned.packId = 3;
        BillPreviewSheet *sheet = openSheet(planned);
        QWidget *categoryRow = nullptr;
        QWidget *sourceRow = nullptr;
        for (QLabel *label : sheet->findChildren<QLabel *>()) {
            // The tappable row is two levels above its value label, so this search depends on that
            // nesting in the sheet.
            if (label->text() == QStringLiteral("购物"))
                categoryRow = label->parentWidget()->parentWidget();
            if (label->text() == QStringLiteral("周期记账"))
                sourceRow = label->parentWidget()->parentWidget();
        }
        QVERIFY(categoryRow && sourceRow);
        tap(categoryRow);
        auto *stat = qobject_cast<CategoryStatPage *>(top());
        QVERIFY(stat);
        QCOMPARE(stat->category().id, std::optional<qint64>(5));
        // Tapped on the same sheet as the category row, which therefore has to survive the opening
        // of the first page.
        tap(sourceRow);
        auto *tasks = qobject_cast<RepeatTaskTabPage *>(top());
        QVERIFY(tasks);
        // The index counts from 0, so the page opens on its second tab.
        QCOMPARE(tasks->initialTab(), 1);
    }

    // ---- screenshots ---------------------------------------------------------------------------

    void screenshots_data()
    {
        // The scene names steer the test: the beginning chooses the bill and the end chooses the
        // window size.
        addThemedScenes(
            {"spending_sheet_desktop", "spending_sheet_phone", "refund_sheet_desktop", "refund_sheet_phone"});
    }

    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        const QSize size = scene.endsWith(QLatin1String("phone")) ? QSize(375, 812) : QSize(1200, 700);
        f = std::make_unique<Fixture>(size, dark);
        f->logIn();
        storeRefundedSpending();
        // refund_sheet_phone, for example, shows bill 201 in a 375 by 812 window, and
        // spending_sheet_desktop shows bill 100 in 1200 by 700.
        const Bill shown = *BillDao().findById(scene.startsWith(QLatin1String("refund")) ? kRefund1 : kSpend, true);
        BillPreviewSheet *sheet = openSheet(shown);
        // The picture is taken once the lookup has answered, so it shows the refund section and
        // not the loading state.
        QTRY_COMPARE(sheet->section(), BillPreviewSheet::Section::Shown);
        QTest::qWait(80);
        QVERIFY(!saveWindowShot(f->ui.window).isNull());
    }
};

// Supplies main() for this test. The generated file is included below because the class with
// Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TstBillActions)
#include "tst_bill_actions.moc"
