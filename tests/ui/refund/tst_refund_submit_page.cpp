// The refund form driven as a person does, in an offscreen window against a local stand-in of
// the server: the refusals before it opens, what it shows (source row, remainder, account,
// time), the request's value for new and edited refunds, what a reply stores and announces, a
// refusal, the conversion dialog, the balances of edits, the delayed loads and late replies,
// and screenshots of a new and an edited refund.

#include "../ui_fixture.h"
#include "bill_fixtures.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/bean/currency.h"
#include "core/bean/user.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/currency_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/toast.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/currency/currency_convert_dialog.h"
#include "ui/refund/refund_submit_page.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

#include <algorithm>
#include <memory>

using namespace BillFixtures;

namespace {
// The fixtures below give this owner to accounts, categories and bills, and the world logs in as
// the same id. A test that needs another member's bill overwrites userid afterwards.
const QString kUid = QStringLiteral("u1");
// The ids double as the account names: account() builds "账户%1" from them, so the row texts "账户1"
// and "账户2" expected in the tests are accounts A and B.
constexpr qint64 A = 1;
constexpr qint64 B = 2;
constexpr qint64 USD_ACCOUNT = 3;
constexpr qint64 kSpend = 100;
constexpr qint64 kNewRefund = 5001;
// New and edited refunds go to the same route, so count(kRoute) counts every save that reached the
// server, whatever its kind.
const QString kRoute = QStringLiteral("bill/refund2");

// Without a currency argument the currency setter is not called at all. The account in USD is the
// one that makes the page ask for a conversion.
Asset account(qint64 id, double money, const QString &currency = QString())
{
    Asset a;
    a.assetId = id;
    a.userId = kUid;
    a.name = QStringLiteral("账户%1").arg(id);
    a.icon = QString();
    a.money = money;
    a.type = 1;
    a.stype = 11;
    a.createtime = 1700000000;
    if (!currency.isEmpty())
        a.setCurrency(currency);
    return a;
}

// Builds a time in March 2026 in the machine's own zone. The epoch seconds therefore differ
// between machines, so expected values are built with this function too and not written as fixed
// numbers.
QDateTime localTime(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// A synced spending of the user on account A, on 5 March 12:30, of the category "购物".
Bill spending(double money = 100, qint64 id = kSpend)
{
    Bill b = BillFixtures::bill(id, Bill::SPEND, money);
    b.userid = kUid;
    b.bookId = -1;
    // Five days before the clock the world sets, so a new refund starts at "now". timeRow() moves
    // the spending past that clock to reach the other case.
    b.time = localTime(5, 12, 30).toSecsSinceEpoch();
    b.createtime = b.time;
    b.updatetime = b.time;
    b.assetid = A;
    b.descinfo = QStringLiteral("账户1");
    b.cateid = 5;
    Category c;
    c.id = 5;
    c.name = QStringLiteral("购物");
    c.type = 0;
    c.bookId = -1;
    c.userid = kUid;
    c.level = 1;
    c.parentid = Category::NON_PARENT_ID;
    b.category = c;
    b.remark = QStringLiteral("超市");
    return b;
}

// A stored refund of the spending into the account (-1: none).
Bill refundOf(const Bill &source, qint64 id, double money, qint64 assetId)
{
    // Sets only the refund's side of the link. The spending's own refund map is left alone, so a
    // test that needs the spending to know of this refund fills extraOf(source).refund itself,
    // with the same id and amount.
    Bill r = BillFixtures::bill(id, Bill::REFUND, money);
    r.userid = kUid;
    r.bookId = -1;
    // Differs from both the spending's time and the set clock, so a test can tell that an edit
    // keeps the refund's own time and does not take one of the others.
    r.time = localTime(6, 9, 15).toSecsSinceEpoch();
    r.createtime = r.time;
    r.updatetime = r.time;
    r.assetid = assetId;
    r.cateid = source.cateid;
    // An edit opened without its spending has only this id to find it by. editWithoutItsSpending()
    // points it at 999, which is not stored, to keep the page in its loading state.
    extraOf(r).refundsid = source.id;
    return r;
}

// A missing account or one without money gives -9999, a value no test expects, so the comparison
// fails with a readable number instead of reading an empty optional.
double balance(qint64 id)
{
    const auto a = AssetDao().findById(id);
    return a ? a->money.value_or(-9999) : -9999;
}

// The refund travels as JSON text inside one form field. Absent or malformed text parses to an
// empty object, which then fails the comparison of keys and does not crash the test.
QJsonObject vOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
}

QString appBarTitle(const QWidget *page)
{
    // The title view can be the label itself or a widget holding one. findChild() looks only at
    // descendants, so the view is tested first and searched second. No bar or no label gives an
    // empty string.
    const auto *bar = page->findChild<PNAppBar *>();
    if (!bar || !bar->titleView())
        return QString();
    if (const auto *label = qobject_cast<const QLabel *>(bar->titleView()))
        return label->text();
    const auto *label = bar->titleView()->findChild<QLabel *>();
    return label ? label->text() : QString();
}

// One announcement on the event bus. For a changed account the name becomes "asset <id>", so a
// list of names shows which accounts moved and in which order; the bill is set only when the
// payload holds one.
struct Heard
{
    QString name;
    std::optional<Bill> bill;
};
} // namespace

// The window, the stand-in server that answers refunds as the real one does (the spending with
// its links, then the refund), a logged-in user with accounts A (1000), B (500) and a USD
// account (100), and what the page announced.
struct RefundWorld
{
    explicit RefundWorld(QSize size = QSize(1200, 700), bool dark = false) : ui(size, dark)
    {
        PNMoneyFormatter::setSeparators(QStringLiteral(","), QStringLiteral("."));
        // With the clock held at 10 March 09:00, the default refund time and the "time" in the
        // request can be compared exactly.
        Clock::setNowMs(localTime(10, 9).toMSecsSinceEpoch());
        // A failing QVERIFY returns from the function it stands in. Inside this lambda it leaves
        // only the lambda, so the failure is recorded and the rest of the set-up still runs.
        [&] { QVERIFY(server.start()); }();
        Configs::updateAPIHost(server.baseUrl());
        User user;
        user.id = kUid;
        AccountManager::instance().onPreLogin(user, QStringLiteral("tok"));
        bookManager().init();
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
        for (const Asset &a : {account(A, 1000), account(B, 500), account(USD_ACCOUNT, 100, QStringLiteral("USD"))})
            AssetDao().insert(a);
        // This handler and the listeners below capture this, so the world must stay at one address
        // while they can be called. The tests build it behind a unique_ptr and do not move it.
        server.handle(kRoute, [this](const RecordedRequest &request) { return answer(request); });
        // All five events go into one list, in the order they arrive. That lets the tests compare
        // both which announcements were made and their sequence.
        for (const char *name : {Events::billAdd, Events::billEdit, Events::billMainRefreshLocal,
                                 Events::assetDetailChangeSingle, Events::assetRefreshLocal}) {
            const QString event = QLatin1String(name);
            eventBus().addListener(event, [this, event](const QVariant &payload) {
                Heard h{event, std::nullopt};
                if (payload.canConvert<Bill>())
                    h.bill = payload.value<Bill>();
                // The event name alone would not tell accounts apart, so it is replaced by the
                // account's id: a change of A is heard as "asset 1". An account without an id
                // would read "asset -1".
                if (event == QLatin1String(Events::assetDetailChangeSingle))
                    h.name = QStringLiteral("asset %1").arg(payload.value<Asset>().assetId.value_or(-1));
                heard << h;
            });
        }
    }
    // The set time is static state that would outlive this object, so it is lifted here and real
    // time is back for whatever runs next.
    ~RefundWorld() { Clock::setNowMs(std::nullopt); }

    // The server's answer: the stored spending with the refund's amount in its links, and the
    // refund (a new id, or the edited one).
    FakeReply answer(const RecordedRequest &request)
    {
        // Checked before anything is read or built, so while a refusal is set every request gets
        // it, whatever it holds. Resetting the optional lets the next save through.
        if (refusal)
            return FakeReply::envelope({}, 400, *refusal);
        const QJsonObject v = vOf(request);
        const qint64 did = request.formValue(QStringLiteral("did")).toLongLong();
        // The server has no data of its own: it reads the spending from the same database the page
        // writes to. A test must store the spending before saving, or the answer is the 404 below.
        std::optional<Bill> source = BillDao().findById(did, true);
        if (!source)
            return FakeReply::envelope({}, 404, QStringLiteral("原账单不存在"));
        // The presence of billid is what makes a request an edit: 201 comes back as 201, while a
        // request without the key gets kNewRefund.
        const qint64 id =
            v.contains(QStringLiteral("billid")) ? v.value(QStringLiteral("billid")).toInteger() : kNewRefund;
        const double money = v.value(QStringLiteral("money")).toDouble();
        BillExtra &extra = extraOf(*source);
        BillExtra::RefundMap map = extra.refund.value_or(BillExtra::RefundMap());
        // A spending may hold a single refund in refundid and refundv instead of the map. It is
        // moved into the map before the two fields are cleared, so its amount still counts: id 200
        // with 30 becomes the entry (200, 30).
        if (extra.refundid.value_or(-1) > 0 && extra.refundv.value_or(0) > 0)
            map << qMakePair(*extra.refundid, *extra.refundv);
        extra.refundid = -1;
        extra.refundv = 0.0;
        // The map is a list of pairs and would accept the same id twice. Removing the old entry
        // first makes an edit replace it: 201 going from 50 to 80 gives a total of 80, not 130.
        map.removeIf([id](const auto &entry) { return entry.first == id; });
        map << qMakePair(id, money);
        extra.refund = map;
        // The returned spending is one second newer than the stored copy, as a bill changed by the
        // server would be. A spending without an update time counts from 0.
        source->updatetime = source->updatetime.value_or(0) + 1;
        // A request for a refund without an account has no assetid key; the default -1 turns that
        // into a refund with no account.
        Bill refund = refundOf(*source, id, money, v.value(QStringLiteral("assetid")).toInteger(-1));
        refund.time = v.value(QStringLiteral("time")).toInteger();
        if (v.contains(QStringLiteral("remark")))
            refund.remark = v.value(QStringLiteral("remark")).toString();
        refund.category = source->category;
        // The usual order is the spending, then the refund. refundFirst swaps them, so a test can
        // show that the page does not depend on the position.
        QJsonArray list{source->toJson().toJsonObject(), refund.toJson().toJsonObject()};
        if (refundFirst)
            list = QJsonArray{list.at(1), list.at(0)};
        const FakeReply reply = FakeReply::envelope(QJsonObject{{QStringLiteral("list"), list}});
        // The piece size is rounded up so that two pieces are enough: 1001 bytes give 1001 / 2 + 1
        // = 501, leaving 500 for the second. Without the + 1 a single odd byte would be left for a
        // third piece.
        if (delayMs <= 0)
            return reply;
        // Half at once, the rest after the delay.
        return FakeReply::drip(reply.body, delayMs, int(reply.body.size() / 2 + 1));
    }

    void store(const QList<Bill> &bills)
    {
        // The check sits in a lambda, so one failed insert is recorded and the remaining bills are
        // still inserted.
        for (const Bill &b : bills)
            [&] { QVERIFY(BillDao().insert(b)); }();
    }

    // The refund form on top, once it has had its delayed loads.
    RefundSubmitPage *top() const
    {
        // Null means the stack is empty or something other than a refund form is on top. The tests
        // rely on this: !top() after a save says the form has closed, and after a refusal that it
        // never opened.
        const QList<QWidget *> pages = ui.navigator()->pages();
        return pages.isEmpty() ? nullptr : qobject_cast<RefundSubmitPage *>(pages.last());
    }
    // Waits a little longer than the page's load delay with the event loop running, so the delayed
    // reads have started when the page is returned. Tests that look at the state before those
    // reads call newRefund() themselves and wait only 20 ms.
    RefundSubmitPage *openNew(const Bill &bill)
    {
        RefundSubmitPage::newRefund(ui.context(), bill);
        QTest::qWait(RefundSubmitPage::kLoadDelayMs + 80);
        return top();
    }
    // Passing no source makes the page look up the spending by the refund's refundsid; passing one
    // shows it at once.
    RefundSubmitPage *openEdit(const Bill &refund, const std::optional<Bill> &source)
    {
        RefundSubmitPage::editRefund(ui.context(), refund, source);
        QTest::qWait(RefundSubmitPage::kLoadDelayMs + 80);
        return top();
    }
    // The route's widget may be the wanted one or only contain it, and findChild() does not test
    // the widget itself, so both are tried. Null means no modal or one of another kind, so this
    // serves to wait for a dialog's opening as well as for its closing.
    template <typename T> T *topModal() const
    {
        const Route *route = ui.navigator()->topModal();
        if (!route || !route->widget())
            return nullptr;
        if (auto *self = qobject_cast<T *>(route->widget()))
            return self;
        return route->widget()->findChild<T *>();
    }
    QStringList heardNames() const
    {
        QStringList out;
        for (const Heard &h : heard)
            out << h.name;
        return out;
    }

    // The cast only gets a const method past the fixture's non-const access; the texts are read
    // and nothing is changed.
    QStringList toasts() const { return const_cast<UiFixture &>(ui).env.toasts().texts(); }
    void clearToasts() { ui.env.toasts().clear(); }

    // Members are built in the order they are declared and destroyed in reverse, so the fixture
    // exists before the server starts and is still there while the server goes away.
    UiFixture ui;
    FakeServer server;
    QList<Heard> heard;
    // While set, the message every refund request is refused with; empty means requests are
    // answered normally.
    std::optional<QString> refusal;
    bool refundFirst = false;
    // Zero or less sends the whole reply at once. A positive value leaves the request half
    // answered for that long, which keeps the page in its saving state.
    int delayMs = 0;
};

// Each test, and each row of its data, builds a new world in w, so database contents, recorded
// requests and heard events start from the same point. The tests then act through taps and keys
// and check the page, the request, the database and the announcements.
class TstRefundSubmitPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<RefundWorld> w;

    // Chooses the account row's entry: the account with the id, or the no-account row (-1).
    void chooseAccount(RefundSubmitPage *page, qint64 id)
    {
        // The rows are built only after the sheet has loaded, so the index is looked up after that
        // wait. items() and rowWidgets() run in parallel: the position found in one is tapped in
        // the other. The last wait lets the sheet leave, so that the next tap reaches the page.
        tap(page->row("refundAccountRow"));
        ChooseAssetSheetWidget *sheet = nullptr;
        QTRY_VERIFY((sheet = w->topModal<ChooseAssetSheetWidget>()));
        QTRY_VERIFY(!sheet->isLoading() && !sheet->rowWidgets().isEmpty());
        const QList<std::optional<Asset>> rows = sheet->items();
        // An entry without an account stands for "no account", so a negative id looks for the
        // empty optional. For a real id the row is tested for a value before its id is read.
        const auto at = std::find_if(rows.cbegin(), rows.cend(), [id](const std::optional<Asset> &row) {
            return id < 0 ? !row.has_value() : row && row->assetId == id;
        });
        QVERIFY(at != rows.cend());
        tap(sheet->rowWidgets().at(int(at - rows.cbegin())));
        QTRY_VERIFY(!w->topModal<ChooseAssetSheetWidget>());
    }
    static void typeAmount(RefundSubmitPage *page, const QString &text)
    {
        // The old text is selected and deleted first, since keys are added to what is there:
        // typing 80 into an edit that shows 50 would otherwise not give 80. Real key events are
        // used so that the field handles them as it does a person's typing.
        PNTextField *field = page->amountField();
        tap(field);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    // Qt Test calls this after every test function and data row, failed ones included, so a world
    // left behind by a failed check is gone before the next one is built.
    void cleanup() { w.reset(); }

    // ---- refusals before the page opens ------------------------------------------------------------

    void refusalsBeforeOpening_data()
    {
        // Each row breaks one condition and leaves the others valid, so the toast shows which
        // check refused. sourceType is used by the edit rows only; for a new refund, type is the
        // spending's own.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("owner"); // of the spending (new) or of the given source (edit)
        QTest::addColumn<int>("type");      // of the bill offered (new) or of the refund (edit)
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<QString>("toast");
        QTest::newRow("logged out") << false << false << "u1" << 0 << 0 << "请先登录";
        QTest::newRow("another member's bill") << false << true << "u2" << 0 << 0 << "不能操作他人账单";
        QTest::newRow("income") << false << true << "u1" << 1 << 0 << "不支持此类型账单进行退款操作";
        QTest::newRow("transfer") << false << true << "u1" << 2 << 0 << "不支持此类型账单进行退款操作";
        QTest::newRow("a refund") << false << true << "u1" << 20 << 0 << "不支持此类型账单进行退款操作";
        QTest::newRow("edit, another member's spending") << true << true << "u2" << 20 << 0 << "不能操作他人账单";
        QTest::newRow("edit, no refund") << true << true << "u1" << 0 << 0 << "wrong refund bill type";
        QTest::newRow("edit, source no spending") << true << true << "u1" << 20 << 1 << "不支持此类型账单进行退款操作";
    }
    void refusalsBeforeOpening()
    {
        QFETCH(bool, edit);
        QFETCH(bool, loggedIn);
        QFETCH(QString, owner);
        QFETCH(int, type);
        QFETCH(int, sourceType);
        w = std::make_unique<RefundWorld>();
        if (!loggedIn)
            AccountManager::instance().onLogout();
        // Only the spending changes its owner. refundOf() still gives the refund to the logged-in
        // user, so the edit row with "u2" is refused because of the source.
        Bill source = spending();
        source.userid = owner;
        if (edit) {
            source.type = sourceType;
            Bill refund = refundOf(source, 201, 10, -1);
            refund.type = type;
            RefundSubmitPage::editRefund(w->ui.context(), refund, source);
        } else {
            source.type = type;
            RefundSubmitPage::newRefund(w->ui.context(), source);
        }
        // A short run of the event loop gives a page that was opened by mistake time to appear.
        // value(0) gives an empty string when there was no toast, so the comparison fails instead
        // of reading past the list.
        QTest::qWait(20);
        QVERIFY(!w->top());
        QTEST(w->toasts().value(0), "toast");
    }

    // ---- what a new refund shows and sends ---------------------------------------------------------

    // A spending of 100 with 30 refunded: the rows, the remainder as the hint, the spending's
    // account taken after the delay; an empty amount sends the remainder; the reply is stored,
    // the account moves, the refund is announced and the page closes.
    void emptyAmountRefundsTheRemainder()
    {
        w = std::make_unique<RefundWorld>();
        Bill source = spending();
        // 30 of 100 are refunded already, which leaves 70 for the hint, for the amount sent when
        // nothing is typed and for the rise of the account's balance.
        extraOf(source).refund = BillExtra::RefundMap{{200, 30}};
        w->store({source});
        RefundSubmitPage::newRefund(w->ui.context(), source);
        // Shorter than the load delay on purpose: the checks below need to see the account row
        // before the account is read.
        QTest::qWait(20);
        // The page deletes itself after a successful save. QPointer turns null at that moment, so
        // the wait for !page below does not touch a dead widget and proves that the page was
        // destroyed, not just hidden.
        QPointer<RefundSubmitPage> page = w->top();
        QVERIFY(page);
        QCOMPARE(appBarTitle(page), QStringLiteral("添加退款"));
        QVERIFY(page->sourceRow());
        QVERIFY(page->sourceBill()->isGroupLast);
        QCOMPARE(qobject_cast<BillItemWidget *>(page->sourceRow())->bill()->id, std::optional<qint64>(kSpend));
        QCOMPARE(page->rowValue("refundAccountRow"), QStringLiteral("请选择")); // not yet read
        QCOMPARE(page->amountField()->parentWidget()->findChild<QLabel *>(QStringLiteral("pnEditHint"))->text(),
                 QStringLiteral("70.00"));
        QCOMPARE(page->rowValue("refundTimeRow"), QStringLiteral("2026-03-10"));
        QTRY_COMPARE(page->rowValue("refundAccountRow"), QStringLiteral("账户1"));
        QCOMPARE(page->getRefundMoney(), 70.0);

        tap(page->saveButton());
        QTRY_VERIFY(!page);
        QCOMPARE(w->server.count(kRoute), 1);
        const RecordedRequest request = w->server.requestsTo(kRoute).first();
        QCOMPARE(request.formValue(QStringLiteral("uid")), kUid);
        QCOMPARE(request.formValue(QStringLiteral("did")), QStringLiteral("100"));
        // The whole object is compared, so an unexpected key fails too: a new refund has no
        // billid, an empty remark is left out, and images is present as null.
        QCOMPARE(vOf(request), (QJsonObject{{QStringLiteral("money"), 70},
                                            {QStringLiteral("time"), localTime(10, 9).toSecsSinceEpoch()},
                                            {QStringLiteral("assetid"), A},
                                            {QStringLiteral("images"), QJsonValue()}}));
        const std::optional<Bill> storedRefund = BillDao().findById(kNewRefund);
        QVERIFY(storedRefund);
        QCOMPARE(storedRefund->type, std::optional<int>(Bill::REFUND));
        QCOMPARE(storedRefund->status, std::optional<int>(Bill::STATUS_SYNCED));
        // The 30 from before and the new 70 add up to the full 100, so the earlier link survived
        // the reply.
        QCOMPARE(BillDao().findById(kSpend)->getTotalRefundMoney(), 100.0);
        QCOMPARE(balance(A), 1070.0);
        // The account's announcements come before the bill's. Index 2, used here and in
        // replyListingTheRefundFirst(), is bill.add because of this order.
        QCOMPARE(w->heardNames(),
                 (QStringList{"asset 1", "asset.refresh_local", "bill.add", "bill.main_refresh_local"}));
        QCOMPARE(w->heard.at(2).bill->id, std::optional<qint64>(kNewRefund));
    }

    // Nothing left to refund and nothing typed: the amount takes the focus, nothing is sent.
    void fullyRefundedAsksForAnAmount()
    {
        w = std::make_unique<RefundWorld>();
        Bill source = spending();
        // 60 + 40 use up the whole 100, so the remainder is 0 and an empty amount has nothing to
        // fall back on.
        extraOf(source).refund = BillExtra::RefundMap{{200, 60}, {201, 40}};
        w->store({source});
        RefundSubmitPage *page = w->openNew(source);
        QVERIFY(page);
        QCOMPARE(page->amountField()->parentWidget()->findChild<QLabel *>(QStringLiteral("pnEditHint"))->text(),
                 QStringLiteral("0.00"));
        tap(page->saveButton());
        QTest::qWait(50);
        QCOMPARE(w->toasts(), QStringList{QStringLiteral("请输入退款金额")});
        // The window kept its activation while the page was built, and the field has the keys.
        QCOMPARE(QApplication::activeWindow(), &w->ui.window);
        QTRY_VERIFY(page->amountField()->hasFocus());
        QCOMPARE(w->server.count(kRoute), 0);
        QCOMPARE(w->top(), page);
        // An amount above the spending goes to the server as it is.
        QTest::keyClicks(page->amountField(), QStringLiteral("120"));
        tap(page->saveButton());
        // The device sets no upper limit: 120 is sent although the spending is 100 and fully
        // refunded. Whether that is allowed is for the server to say.
        QTRY_COMPARE(w->server.count(kRoute), 1);
        QCOMPARE(vOf(w->server.last()).value(QStringLiteral("money")).toDouble(), 120.0);
    }

    // The keys of "v" for new and edited refunds, with and without remark, account and images.
    void valueKeys_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<qint64>("accountId"); // chosen on the page; 0 keeps what the page read
        QTest::addColumn<QStringList>("images");
        // The time is left out because it depends on the machine's zone and on whether the row is
        // an edit; the test checks it separately and removes it before comparing.
        QTest::addColumn<QJsonObject>("expected"); // without "time"
        QTest::newRow("new, no account") << false << QString() << qint64(-1) << QStringList()
                                         << QJsonObject{{"money", 100}, {"images", QJsonValue()}};
        // The typed remark has a space at each end and the expected one has none: the page trims
        // it before sending.
        QTest::newRow("new, remark and account")
            << false << QStringLiteral(" 退了一件 ") << qint64(B) << QStringList()
            << QJsonObject{{"money", 100}, {"remark", "退了一件"}, {"assetid", B}, {"images", QJsonValue()}};
        QTest::newRow("edit, as it was") << true << QString() << qint64(0) << QStringList()
                                         << QJsonObject{{"money", 50},
                                                        {"billid", 201},
                                                        {"assetid", A},
                                                        {"images", QJsonValue()}};
        // Taking the account away drops assetid from the value; no -1 is sent. Images turn from
        // null into an array that keeps their order.
        QTest::newRow("edit, images, no account")
            << true << QStringLiteral("换货") << qint64(-1) << QStringList{"k/1.jpg", "k/2.jpg"}
            << QJsonObject{
                   {"money", 50}, {"remark", "换货"}, {"billid", 201}, {"images", QJsonArray{"k/1.jpg", "k/2.jpg"}}};
    }
    void valueKeys()
    {
        QFETCH(bool, edit);
        QFETCH(QString, remark);
        QFETCH(qint64, accountId);
        QFETCH(QStringList, images);
        QFETCH(QJsonObject, expected);
        w = std::make_unique<RefundWorld>();
        Bill source = spending();
        RefundSubmitPage *page = nullptr;
        if (edit) {
            Bill refund = refundOf(source, 201, 50, A);
            refund.images = images;
            if (!images.isEmpty())
                refund.images = images;
            extraOf(source).refund = BillExtra::RefundMap{{201, 50}};
            w->store({source, refund});
            page = w->openEdit(refund, source);
            QVERIFY(page);
            QCOMPARE(page->amountField()->text(), QStringLiteral("50"));
            QCOMPARE(page->isImagePanelOpen(), !images.isEmpty());
            QCOMPARE(page->imagePanel()->items().size(), images.size());
            QCOMPARE(page->rowValue("refundTimeRow"), QStringLiteral("2026-03-06"));
        } else {
            w->store({source});
            page = w->openNew(source);
            QVERIFY(page);
            QCOMPARE(page->amountField()->text(), QString());
        }
        // The account arrives with the delayed read. Waiting for it here means that the later
        // check of the row sees the choice and not the first read still on its way.
        QTRY_COMPARE(page->rowValue("refundAccountRow"), QStringLiteral("账户1"));
        if (accountId != 0)
            chooseAccount(page, accountId);
        // The three cases of accountId: B gives "账户2", -1 gives the placeholder, and 0 leaves the
        // account A that the page read.
        QCOMPARE(page->rowValue("refundAccountRow"),
                 accountId > 0 ? QStringLiteral("账户%1").arg(accountId)
                               : (accountId < 0 ? QStringLiteral("请选择") : QStringLiteral("账户1")));
        if (!remark.isEmpty()) {
            page->remarkField()->clear();
            tap(page->remarkField());
            typeText(page->remarkField(), remark);
        }
        tap(page->saveButton());
        QTRY_COMPARE(w->server.count(kRoute), 1);
        QJsonObject v = vOf(w->server.last());
        // An edit keeps the refund's own 6 March 09:15, while a new refund takes the set clock's
        // 10 March 09:00.
        QCOMPARE(v.value(QStringLiteral("time")).toInteger(),
                 (edit ? localTime(6, 9, 15) : localTime(10, 9)).toSecsSinceEpoch());
        v.remove(QStringLiteral("time"));
        QCOMPARE(v, expected);
        QTRY_VERIFY(!w->top());
        // Searched only once the page has closed, because the announcements are made by then. The
        // account events are skipped by their prefix, and the bill must be there, so the first
        // match is the add or edit.
        const Heard announced = *std::find_if(w->heard.cbegin(), w->heard.cend(), [](const Heard &h) {
            return h.name.startsWith(QStringLiteral("bill.")) && h.bill;
        });
        QCOMPARE(announced.name, edit ? QStringLiteral("bill.edit") : QStringLiteral("bill.add"));
        QCOMPARE(announced.bill->type, std::optional<int>(Bill::REFUND));
    }

    // A reply that lists the refund first still announces the refund and stores both bills.
    void replyListingTheRefundFirst()
    {
        w = std::make_unique<RefundWorld>();
        // With the refund in front, code that took the first bill as the spending would announce
        // the wrong one. The type and id checked below would show it.
        w->refundFirst = true;
        const Bill source = spending();
        w->store({source});
        RefundSubmitPage *page = w->openNew(source);
        QVERIFY(page);
        typeAmount(page, QStringLiteral("12.5"));
        tap(page->saveButton());
        QTRY_VERIFY(!w->top());
        QCOMPARE(w->heard.at(2).name, QStringLiteral("bill.add"));
        QCOMPARE(w->heard.at(2).bill->id, std::optional<qint64>(kNewRefund));
        QCOMPARE(w->heard.at(2).bill->type, std::optional<int>(Bill::REFUND));
        QCOMPARE(BillDao().findById(kNewRefund)->money, std::optional<double>(12.5));
        QCOMPARE(BillDao().findById(kSpend)->getTotalRefundMoney(), 12.5);
        QCOMPARE(balance(A), 1012.5);
    }

    // A refusal keeps the page with its input and stores nothing; the next save goes again.
    void refusalKeepsThePage()
    {
        w = std::make_unique<RefundWorld>();
        w->refusal = QStringLiteral("退款金额无效");
        const Bill source = spending();
        w->store({source});
        RefundSubmitPage *page = w->openNew(source);
        QVERIFY(page);
        typeAmount(page, QStringLiteral("20"));
        tap(page->saveButton());
        // The end of saving is the sign that the refusal was handled, so everything after this
        // line describes the page after the reply and not before it.
        QTRY_VERIFY(!page->isSaving());
        QCOMPARE(w->server.count(kRoute), 1);
        QCOMPARE(w->top(), page);
        QCOMPARE(page->amountField()->text(), QStringLiteral("20"));
        QVERIFY(w->toasts().contains(QStringLiteral("退款金额无效")));
        QVERIFY(!BillDao().findById(kNewRefund));
        QVERIFY(!BillDao().findById(kSpend)->hasRefunded());
        QCOMPARE(balance(A), 1000.0);
        QVERIFY(w->heard.isEmpty());
        QVERIFY(!page->saveButton()->isLoading());
        // The same page now gets a normal answer. The count of 2 shows that the button works
        // again, and 1000 + 20 = 1020 that the amount was booked once.
        w->refusal.reset();
        tap(page->saveButton());
        QTRY_VERIFY(!w->top());
        QCOMPARE(w->server.count(kRoute), 2);
        QCOMPARE(balance(A), 1020.0);
    }

    // While the request runs the button spins and ignores taps; a reply after the page closed
    // changes nothing on the device.
    void savingIgnoresTapsAndLateRepliesChangeNothing()
    {
        w = std::make_unique<RefundWorld>();
        // Long enough to tap and close the page while the reply is only half sent.
        w->delayMs = 400;
        const Bill source = spending();
        w->store({source});
        RefundSubmitPage *page = w->openNew(source);
        QVERIFY(page);
        tap(page->saveButton());
        QTRY_VERIFY(page->isSaving());
        QVERIFY(page->saveButton()->isLoading());
        tap(page->saveButton());
        tap(page->saveButton());
        QTRY_COMPARE(w->server.count(kRoute), 1);
        closeRoute(page);
        // Three times the reply's delay. Without this wait the checks below would pass simply
        // because the rest of the reply had not come yet.
        QTest::qWait(1200);
        QCOMPARE(w->server.count(kRoute), 1);
        QVERIFY(!BillDao().findById(kNewRefund));
        QCOMPARE(balance(A), 1000.0);
        QVERIFY(w->heard.isEmpty());
    }

    // An edit opened without its spending shows a spinner until the spending is read; a page
    // closed before the delayed loads changes nothing.
    void editWithoutItsSpending()
    {
        w = std::make_unique<RefundWorld>();
        Bill source = spending();
        extraOf(source).refund = BillExtra::RefundMap{{201, 50}};
        const Bill refund = refundOf(source, 201, 50, B);
        w->store({source, refund});
        RefundSubmitPage::editRefund(w->ui.context(), refund, std::nullopt);
        // Less than the load delay, so the spinner is seen before the spending is read.
        QTest::qWait(20);
        RefundSubmitPage *page = w->top();
        QVERIFY(page);
        QVERIFY(!page->sourceRow());
        QVERIFY(page->row("refundSourceLoading"));
        QCOMPARE(appBarTitle(page), QStringLiteral("修改退款"));
        QTRY_VERIFY(page->sourceRow());
        QVERIFY(!page->row("refundSourceLoading"));
        QCOMPARE(page->sourceBill()->id, std::optional<qint64>(kSpend));
        QCOMPARE(page->rowValue("refundAccountRow"), QStringLiteral("账户2"));
        // The remainder counts the refund being edited too.
        QCOMPARE(page->amountField()->parentWidget()->findChild<QLabel *>(QStringLiteral("pnEditHint"))->text(),
                 QStringLiteral("50.00"));

        // A spending that is not stored: the spinner stays, saving and the time say why.
        Bill orphan = refundOf(source, 202, 5, -1);
        // No bill has the id 999. The refund itself is handed to the page directly, so it need not
        // be stored either.
        extraOf(orphan).refundsid = 999;
        page = w->openEdit(orphan, std::nullopt);
        QVERIFY(page);
        QTest::qWait(100);
        QVERIFY(page->row("refundSourceLoading"));
        // Clears earlier messages so that exactly two remain to compare: one from the time row and
        // one from the save button.
        w->clearToasts();
        tap(page->row("refundTimeRow"));
        tap(page->saveButton());
        QCOMPARE(w->toasts(), QStringList(2, QStringLiteral("原账单未找到，无法进行退款")));
        QCOMPARE(w->server.count(kRoute), 0);
        QVERIFY(!w->topModal<DatePickerWidget>());

        // Closed before the delay: nothing is read into a page that is gone.
        RefundSubmitPage::editRefund(w->ui.context(), refund, std::nullopt);
        QTest::qWait(20);
        // Guards against a dangling pointer: the page is destroyed by closing its route, and the
        // final check asks whether it is gone.
        QPointer<RefundSubmitPage> early = w->top();
        QVERIFY(early);
        closeRoute(early);
        // Waits past the moment the delayed read would have run, so a read that still reached for
        // the closed page would happen within this test.
        QTest::qWait(RefundSubmitPage::kLoadDelayMs + 100);
        QVERIFY(!early);
    }

    // The time row: a spending dated later than now gives its date; the picker starts at the
    // refund's time, goes no earlier than the spending, and its choice is sent.
    void timeRow()
    {
        w = std::make_unique<RefundWorld>();
        Bill future = spending();
        // The spending lies on 20 March and the clock on 10 March. The default refund time is the
        // later of the two, so it becomes 20 March 08:00 and not now.
        future.time = localTime(20, 8).toSecsSinceEpoch();
        w->store({future});
        RefundSubmitPage *page = w->openNew(future);
        QVERIFY(page);
        QCOMPARE(page->refundTime(), localTime(20, 8));
        QCOMPARE(page->rowValue("refundTimeRow"), QStringLiteral("2026-03-20"));
        tap(page->row("refundTimeRow"));
        DatePickerWidget *picker = nullptr;
        QTRY_VERIFY((picker = w->topModal<DatePickerWidget>()));
        QCOMPARE(picker->selection(), localTime(20, 8));
        QCOMPARE(picker->firstDate().date(), QDate(2026, 3, 20));
        // The choice is handed to the page directly and the picker is then closed by its route, so
        // this covers what the page does with a time but not the picker's own controls.
        page->onTimeChosen(localTime(22, 8));
        closeRoute(picker);
        QTRY_VERIFY(!w->topModal<DatePickerWidget>());
        QCOMPARE(page->rowValue("refundTimeRow"), QStringLiteral("2026-03-22"));

        // With the time of day on, the row shows it.
        UserApiConfigs::updateUserSwitch(QStringLiteral("billtimeon"), 1);
        RefundSubmitPage *withTime = w->openNew(future);
        QVERIFY(withTime);
        QVERIFY(withTime->isTimeShown());
        QCOMPARE(withTime->rowValue("refundTimeRow"), QStringLiteral("2026-03-20 08:00"));
    }

    // A spending recorded in another currency opens the conversion dialog at the first save,
    // even without an account; once confirmed the next save sends its values.
    void otherCurrencyAsksForAConversion()
    {
        w = std::make_unique<RefundWorld>();
        QList<Currency> currencies;
        for (const auto &[code, price] :
             {std::pair{QStringLiteral("USD"), 7.1}, std::pair{QStringLiteral("CNY"), 1.0}}) {
            Currency c;
            c.symbol = code;
            c.name = code;
            c.sign = code == QStringLiteral("USD") ? QStringLiteral("$") : QStringLiteral("¥");
            c.baseprice = price;
            c.type = 1;
            currencies << c;
        }
        CurrencyDao().saveAll(currencies);
        Bill source = spending(100);
        // Without an account, the spending's own currency is the only thing left that can call for
        // a conversion.
        source.assetid = -1;
        // The spending's own rate is 100 / 14.08, which would turn 10 USD into about 71.02 CNY.
        // The table gives 10 × 7.1 = 71.00, so the dialog's text shows which of the two was used.
        inCurrency(source, QStringLiteral("USD"), 14.08, QStringLiteral("CNY"), 100);
        w->store({source});
        RefundSubmitPage *page = w->openNew(source);
        QVERIFY(page);
        typeAmount(page, QStringLiteral("10"));
        tap(page->saveButton());
        CurrencyConvertDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = w->topModal<CurrencyConvertDialog>()));
        QCOMPARE(w->server.count(kRoute), 0);
        QCOMPARE(dialog->values().srcSymbol, std::optional<QString>(QStringLiteral("USD")));
        QCOMPARE(dialog->values().srcValue, std::optional<double>(10.0));
        QCOMPARE(dialog->values().baseSymbol, std::optional<QString>(QStringLiteral("CNY")));
        // The rates come from the currency table: 10 USD make 71 CNY.
        QTRY_COMPARE(dialog->targetField()->text(), QStringLiteral("71.00"));
        tap(dialog->confirmButton());
        // On failure the toasts are printed, since a refused confirmation leaves the dialog open
        // and its message says why.
        QTRY_VERIFY2(!w->topModal<CurrencyConvertDialog>(), qPrintable(w->toasts().join(u'|')));
        QVERIFY(page->currencyValues());
        // Confirming writes the amount back with two decimals and sends nothing. The request waits
        // for the next tap on save.
        QCOMPARE(page->amountField()->text(), QStringLiteral("10.00"));
        QCOMPARE(w->server.count(kRoute), 0);

        tap(page->saveButton());
        QTRY_COMPARE(w->server.count(kRoute), 1);
        const QJsonObject currency = vOf(w->server.last()).value(QStringLiteral("currency")).toObject();
        QCOMPARE(currency.value(QStringLiteral("ss")).toString(), QStringLiteral("USD"));
        QCOMPARE(currency.value(QStringLiteral("sv")).toDouble(), 10.0);
        QCOMPARE(currency.value(QStringLiteral("bs")).toString(), QStringLiteral("CNY"));
        QCOMPARE(currency.value(QStringLiteral("bv")).toDouble(), 71.0);
        QTRY_VERIFY(!w->top());
    }

    // An account in another currency than the base asks for the conversion too.
    void accountInAnotherCurrencyAsksForAConversion()
    {
        w = std::make_unique<RefundWorld>();
        const Bill source = spending();
        w->store({source});
        RefundSubmitPage *page = w->openNew(source);
        QVERIFY(page);
        chooseAccount(page, USD_ACCOUNT);
        // Nothing was typed, so the remainder of 100 counts as the amount and the save gets as far
        // as the currency check. The spending has no currency of its own here; the USD account
        // alone causes the dialog.
        tap(page->saveButton());
        QTRY_VERIFY(w->topModal<CurrencyConvertDialog>());
        QCOMPARE(w->server.count(kRoute), 0);
    }

    // ---- edits and their balances ------------------------------------------------------------------

    void editsMoveTheBalances_data()
    {
        // An edit takes the old amount out of the old account and puts the new one into the chosen
        // account. From 1050, the same account gives 1050 - 50 + 80 = 1080; choosing B gives 1000
        // and 500 + 80 = 580. Only accounts whose balance moves are announced, so an unchanged
        // edit has no asset events at all.
        QTest::addColumn<qint64>("chosen"); // -1: none
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("balanceA");
        QTest::addColumn<double>("balanceB");
        QTest::addColumn<QStringList>("events");
        // The refund of 50 went into A (A stands at 1050 with it).
        QTest::newRow("same account, new amount")
            << A << "80" << 1080.0 << 500.0
            << QStringList{"asset 1", "asset.refresh_local", "bill.edit", "bill.main_refresh_local"};
        QTest::newRow("another account") << B << "80" << 1000.0 << 580.0
                                         << QStringList{"asset 1", "asset 2", "asset.refresh_local", "bill.edit",
                                                        "bill.main_refresh_local"};
        QTest::newRow("no account") << qint64(-1) << "80" << 1000.0 << 500.0
                                    << QStringList{"asset 1", "asset.refresh_local", "bill.edit",
                                                   "bill.main_refresh_local"};
        QTest::newRow("same account, same amount")
            << A << "50" << 1050.0 << 500.0 << QStringList{"bill.edit", "bill.main_refresh_local"};
    }
    void editsMoveTheBalances()
    {
        QFETCH(qint64, chosen);
        QFETCH(QString, amount);
        QFETCH(double, balanceA);
        QFETCH(double, balanceB);
        QFETCH(QStringList, events);
        w = std::make_unique<RefundWorld>();
        // The world starts A at 1000. It is raised by the 50 of the stored refund, because storing
        // a bill through the DAO does not book it on an account here.
        Asset a = *AssetDao().findById(A);
        a.money = 1050.0;
        AssetDao().update(a);
        Bill source = spending();
        extraOf(source).refund = BillExtra::RefundMap{{201, 50}};
        const Bill refund = refundOf(source, 201, 50, A);
        w->store({source, refund});
        RefundSubmitPage *page = w->openEdit(refund, source);
        QVERIFY(page);
        QTRY_COMPARE(page->rowValue("refundAccountRow"), QStringLiteral("账户1"));
        // The row already shows A, so the sheet is opened only for another choice; the rows with A
        // also show that an untouched account is kept.
        if (chosen != A)
            chooseAccount(page, chosen);
        typeAmount(page, amount);
        tap(page->saveButton());
        // The page closes after a successful save, so the balances and events read below are the
        // final ones.
        QTRY_VERIFY(!w->top());
        QCOMPARE(balance(A), balanceA);
        QCOMPARE(balance(B), balanceB);
        QCOMPARE(w->heardNames(), events);
        QCOMPARE(BillDao().findById(201)->money, std::optional<double>(amount.toDouble()));
    }

    // ---- screenshots -------------------------------------------------------------------------------

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        for (bool dark : {false, true}) {
            for (const char *scene : {"new", "edit"}) {
                // Two themes, two scenes and two sizes make eight rows, with names such as
                // refund_new_1200x700_light.
                for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
                    QTest::addRow("refund_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
                }
            }
        }
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        w = std::make_unique<RefundWorld>(size, dark);
        Bill source = spending(128.5);
        extraOf(source).refund = BillExtra::RefundMap{{201, 28.5}};
        // Goes into B while the spending was paid from A, so the two scenes show different
        // accounts.
        Bill refund = refundOf(source, 201, 28.5, B);
        refund.remark = QStringLiteral("退了一件");
        w->store({source, refund});
        RefundSubmitPage *page = scene == u"new" ? w->openNew(source) : w->openEdit(refund, source);
        QVERIFY(page);
        // The placeholder must be gone first, or the picture would catch the form before its
        // account was read.
        QTRY_VERIFY(page->rowValue("refundAccountRow") != QStringLiteral("请选择"));
        QTest::qWait(50);
        const QImage shot = saveWindowShot(w->ui.window);
        QVERIFY(!shot.isNull());
        // The image is measured in device pixels and the window in logical ones: at a ratio of 2,
        // a window of 1200 by 700 gives 2400 by 1400.
        QCOMPARE(shot.size(), size * w->ui.window.devicePixelRatio());
    }
};

// The test class with Q_OBJECT is declared in this source file and not in a header, so the
// generated moc code has to be included at the end, after the class is complete.
QTEST_MAIN(TstRefundSubmitPage)
#include "tst_refund_submit_page.moc"
