// The transfer tab of bill entry in an offscreen window, driven as a person does: the account
// cards and their chooser, the swap, the repayment row and its tips, edited transfers and
// repayments, and transfers and repayments saved from the keypad with their balances.

#include "bill_page_fixture.h"

#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/bill/transfer_page.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_switch.h"

using namespace BillPage;

namespace {

constexpr qint64 C = 3; // credit card, -300
constexpr qint64 D = 4; // credit card, -100

Asset creditCard(qint64 id, const QString &name, double money)
{
    Asset a = account(id, money);
    a.name = name;
    a.type = 2;
    a.stype = 21;
    return a;
}

Bill storedTransfer(qint64 id, int type, double money, qint64 from, qint64 to)
{
    Bill b;
    b.id = id;
    b.userid = kUid;
    b.bookId = -1;
    b.type = type;
    b.money = money;
    b.assetid = from;
    b.fromid = from;
    b.targetid = to;
    b.time = 1735700000;
    b.createtime = 1735700000;
    b.updatetime = 1735700000;
    b.status = 1;
    return b;
}

QWidget *topModal(UiFixture &ui)
{
    Route *route = ui.navigator()->topModal();
    return route && route->isOpen() ? route->widget() : nullptr;
}

QString labelText(QWidget *root, const char *name)
{
    auto *label = child<QLabel>(root, name);
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

class TstTransferPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> f;

    // A logged-in user with A (1000), B (500) and the credit cards C (-300) and D (-100); the
    // account list counts as fresh, so the chooser lists the stored accounts.
    void world(QSize size = QSize(1200, 700), bool dark = false)
    {
        f = std::make_unique<Fixture>(size, dark);
        f->logIn();
        QVERIFY(AssetDao().insert(creditCard(C, QStringLiteral("招行信用卡"), -300)));
        QVERIFY(AssetDao().insert(creditCard(D, QStringLiteral("浦发信用卡"), -100)));
        recordExpire(ThrottleKeys::assetList);
        f->storeCategories();
        // The upload that a save starts is accepted with nothing to apply.
        f->server->reply(QStringLiteral("bill/syncall"), FakeReply::envelope());
    }

    TransferPage *openTransfer(SubmitBillOptions options = {.initType = 2})
    {
        SubmitBillPage *page = f->open(std::move(options));
        auto *transfer = qobject_cast<TransferPage *>(page->page(page->currentIndex()));
        if (transfer)
            QTest::qWait(20); // the preselection after the first frame
        return transfer;
    }

    static SubmitBillPage *entryPage(TransferPage *transfer)
    {
        QWidget *w = transfer;
        while (w && !qobject_cast<SubmitBillPage *>(w))
            w = w->parentWidget();
        return qobject_cast<SubmitBillPage *>(w);
    }

    // Taps the card, then the account's row in the chooser that opens.
    void choose(QWidget *card, qint64 assetId)
    {
        tap(card);
        QWidget *modal = topModal(f->ui);
        QVERIFY(modal);
        auto *sheet = modal->findChild<ChooseAssetSheetWidget *>();
        QVERIFY(sheet);
        QCOMPARE(labelText(sheet, "pnSheetTitle"), card->objectName() == QLatin1String("transferFromCard")
                                                       ? QStringLiteral("选择转出账户")
                                                       : QStringLiteral("选择转入账户"));
        QTRY_VERIFY(!sheet->isLoading());
        AbsAssetWidget *row = nullptr;
        for (QWidget *w : sheet->rowWidgets()) {
            if (auto *r = qobject_cast<AbsAssetWidget *>(w); r && r->asset().assetId == assetId)
                row = r;
        }
        QVERIFY2(row, "the account is listed");
        tap(row);
        QTest::qWait(10);
    }

    // The tips dialog is open: its texts, then "好的，知道了" closes it.
    void acknowledgeTips()
    {
        QWidget *dialog = topModal(f->ui);
        QVERIFY(dialog);
        QCOMPARE(labelText(dialog, "pnDialogTitle"), QStringLiteral("提示"));
        QCOMPARE(labelText(dialog, "pnDialogMessage"),
                 QStringLiteral("当转入账户是信用卡时，会默认为还款，也可以去掉勾选 \"信用卡还款\"，改为转账"));
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("pnDialogCancel")));
        auto *ok = dialog->findChild<QAbstractButton *>(QStringLiteral("pnDialogConfirm"));
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("好的，知道了"));
        tap(ok);
        QTRY_VERIFY(!topModal(f->ui));
    }

    static qint64 idOf(const TransferAssetCard *card)
    {
        return card->asset() ? card->asset()->assetId.value_or(-1) : -1;
    }

private Q_SLOTS:
    void cleanup() { f.reset(); }

    // Nothing chosen: each card names its side and shows 0.00 in the hint colour, no repayment row.
    void emptyCards()
    {
        world();
        TransferPage *t = openTransfer();
        QVERIFY(t);
        QVERIFY(t->isVisible());
        const QColor hint = ThemeManager::current().hintColor;
        const QList<QPair<TransferAssetCard *, QString>> cards{{t->fromCard(), QStringLiteral("转出账户")},
                                                               {t->toCard(), QStringLiteral("转入账户")}};
        for (const auto &[card, name] : cards) {
            QVERIFY(card->isEmpty());
            QCOMPARE(card->nameText(), name);
            QCOMPARE(labelText(card, "transferAssetMoney"), QStringLiteral("0.00"));
            QCOMPARE(child<QLabel>(card, "transferAssetMoney")->palette().color(QPalette::WindowText), hint);
        }
        QVERIFY(!t->huanKuanRow()->isVisible());
        QVERIFY(!entryPage(t)->state().huanKuan());
    }

    // A credit card as the to-account of a new transfer: the row with the mark on, the page told
    // true, and the tips once per device. The toggle tells false; a funds account hides the row.
    void creditCardMarksARepayment()
    {
        world();
        TransferPage *t = openTransfer();
        SubmitBillPage *page = entryPage(t);
        choose(t->fromCard(), A);
        QCOMPARE(idOf(t->fromCard()), A);
        QCOMPARE(t->fromCard()->nameText(), QStringLiteral("账户1"));
        QCOMPARE(labelText(t->fromCard(), "transferAssetMoney"), QStringLiteral("1000.00"));
        QVERIFY(!topModal(f->ui)); // no tips for the paying side

        choose(t->toCard(), C);
        QCOMPARE(idOf(t->toCard()), C);
        QCOMPARE(labelText(t->toCard(), "transferAssetMoney"), QStringLiteral("-300.00"));
        QVERIFY(t->huanKuanRow()->isVisible());
        QCOMPARE(labelText(t->huanKuanRow(), "transferHuanKuanTitle"), QStringLiteral("标记为还款"));
        QCOMPARE(labelText(t->huanKuanRow(), "transferHuanKuanHint"),
                 QStringLiteral("转入账户是信用卡，则默认将此记录作为还款"));
        QVERIFY(t->huanKuanSwitch()->value());
        QVERIFY(page->state().huanKuan());
        QVERIFY(KV::getSysBool(TransferState::KEY_HUANKUAN_TIPS));
        acknowledgeTips();

        // The switch turns the mark off, a tap on the row turns it on again.
        tap(t->huanKuanSwitch());
        QVERIFY(!t->huanKuanSwitch()->value());
        QVERIFY(!page->state().huanKuan());
        QVERIFY(t->huanKuanRow()->isVisible());
        tap(t->huanKuanRow(), QPoint(40, t->huanKuanRow()->height() / 2));
        QVERIFY(t->huanKuanSwitch()->value());
        QVERIFY(page->state().huanKuan());

        // Funds as the to-account: no row, the page hears false.
        choose(t->toCard(), B);
        QVERIFY(!t->huanKuanRow()->isVisible());
        QVERIFY(!page->state().huanKuan());

        // The other card: the mark again, the tips not again on this device.
        choose(t->toCard(), D);
        QVERIFY(t->huanKuanRow()->isVisible());
        QVERIFY(page->state().huanKuan());
        QVERIFY(!topModal(f->ui));
    }

    // The swap exchanges the cards; the mark follows the new to-account.
    void swapFollowsTheNewToAccount_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("markAfter");
        QTest::newRow("card to the paying side") << A << C << false;
        QTest::newRow("card to the receiving side") << C << A << true;
        QTest::newRow("card and card") << D << C << true;
        QTest::newRow("funds and funds") << A << B << false;
    }
    void swapFollowsTheNewToAccount()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, markAfter);
        world();
        KV::saveSysBool(TransferState::KEY_HUANKUAN_TIPS, true); // tips already seen
        TransferPage *t = openTransfer();
        choose(t->fromCard(), from);
        choose(t->toCard(), to);
        tap(t->swapButton());
        QCOMPARE(idOf(t->fromCard()), to);
        QCOMPARE(idOf(t->toCard()), from);
        QCOMPARE(entryPage(t)->form().outAssetProvider.value()->assetId, std::optional<qint64>(to));
        QCOMPARE(entryPage(t)->form().inAssetProvider.value()->assetId, std::optional<qint64>(from));
        QCOMPARE(t->huanKuanRow()->isVisible(), markAfter);
        QCOMPARE(entryPage(t)->state().huanKuan(), markAfter);
        QVERIFY(!topModal(f->ui));
    }

    // One account on both sides is refused with the toast; the side keeps its account.
    void sameAccountRefused_data()
    {
        QTest::addColumn<bool>("fromSide");
        QTest::newRow("the paying side takes the receiving account") << true;
        QTest::newRow("the receiving side takes the paying account") << false;
    }
    void sameAccountRefused()
    {
        QFETCH(bool, fromSide);
        world();
        TransferPage *t = openTransfer();
        choose(t->fromCard(), A);
        choose(t->toCard(), B);
        f->ui.env.toasts().clear();
        choose(fromSide ? t->fromCard() : t->toCard(), fromSide ? B : A);
        QCOMPARE(f->ui.env.toasts().texts(), QStringList{QStringLiteral("转入和转出资产不能相同")});
        QCOMPARE(idOf(t->fromCard()), A);
        QCOMPARE(idOf(t->toCard()), B);
        QVERIFY(!topModal(f->ui)); // the chooser closed
    }

    // Editing: a repayment shows the row with the mark on whatever its to-account, a plain
    // transfer never shows it; no tips while editing.
    void editedTransfers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("row");
        QTest::newRow("a repayment into funds") << 3 << B << true;
        QTest::newRow("a repayment into a card") << 3 << C << true;
        QTest::newRow("a transfer into a card") << 2 << C << false;
        QTest::newRow("a transfer into funds") << 2 << B << false;
    }
    void editedTransfers()
    {
        QFETCH(int, type);
        QFETCH(qint64, to);
        QFETCH(bool, row);
        world();
        const Bill bill = storedTransfer(900, type, 80, A, to);
        QVERIFY(BillDao().insert(bill));
        TransferPage *t = openTransfer({.editBill = bill});
        QVERIFY(t);
        SubmitBillPage *page = entryPage(t);
        QCOMPARE(page->findChild<PNAppBar *>()->titleView()->property("text").toString(), QStringLiteral("修改账单"));
        QCOMPARE(page->tabs(), nullptr);
        QCOMPARE(idOf(t->fromCard()), A);
        QCOMPARE(idOf(t->toCard()), to);
        QCOMPARE(t->huanKuanRow()->isVisible(), row);
        QCOMPARE(page->state().huanKuan(), row);
        QVERIFY(!topModal(f->ui));
        QVERIFY(!KV::getSysBool(TransferState::KEY_HUANKUAN_TIPS));
    }

    // A new transfer opened for a credit card starts with the mark on (and the tips).
    void openedForACreditCard()
    {
        world();
        TransferPage *t = openTransfer({.initType = 2, .transferInAssetId = C});
        QTRY_COMPARE(idOf(t->toCard()), C);
        QVERIFY(t->fromCard()->isEmpty());
        QVERIFY(t->huanKuanRow()->isVisible());
        QVERIFY(entryPage(t)->state().huanKuan());
        acknowledgeTips();
    }

    // The cards take the keyboard focus with Tab and open the chooser with Space; digits and
    // Enter still reach the keypad.
    void keyboardOnTheCards()
    {
        world();
        TransferPage *t = openTransfer();
        SubmitBillPage *page = entryPage(t);
        QTRY_COMPARE(QApplication::focusWidget(), page);
        for (int i = 0; i < 20 && QApplication::focusWidget() != t->fromCard(); ++i)
            Fixture::pressOnFocus(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), t->fromCard());
        Fixture::typeKeys(QStringLiteral("12"));
        QCOMPARE(page->amountLabel()->text(), QStringLiteral("12"));
        Fixture::pressOnFocus(Qt::Key_Space);
        QWidget *modal = topModal(f->ui);
        QVERIFY(modal);
        auto *sheet = modal->findChild<ChooseAssetSheetWidget *>();
        QVERIFY(sheet);
        QCOMPARE(labelText(sheet, "pnSheetTitle"), QStringLiteral("选择转出账户"));
        QTest::keyClick(modal, Qt::Key_Escape);
        QTRY_VERIFY(!topModal(f->ui));
        QTRY_COMPARE(QApplication::focusWidget(), t->fromCard());
        // Enter on a card saves (here refused: no account chosen yet).
        f->ui.env.toasts().clear();
        Fixture::pressOnFocus(Qt::Key_Return);
        QVERIFY(!topModal(f->ui));
        QCOMPARE(f->bills().size(), 0);
        QVERIFY(!f->ui.env.toasts().texts().isEmpty());
    }

    // Saved from the keypad: a transfer and a repayment, each one stored bill with its type and
    // sides, both balances moved, "bill.add" once, the upload started, the page closed.
    void savedFromThePage_data()
    {
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("toggleOff");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("toBalance");
        QTest::newRow("transfer into funds") << B << false << 2 << 700.0;
        QTest::newRow("repayment of a card") << C << false << 3 << -100.0;
        QTest::newRow("transfer into a card, mark off") << C << true << 2 << -100.0;
    }
    void savedFromThePage()
    {
        QFETCH(qint64, to);
        QFETCH(bool, toggleOff);
        QFETCH(int, type);
        QFETCH(double, toBalance);
        world();
        KV::saveSysBool(TransferState::KEY_HUANKUAN_TIPS, true);
        TransferPage *t = openTransfer();
        QPointer<SubmitBillPage> page = entryPage(t);
        choose(t->fromCard(), A);
        choose(t->toCard(), to);
        if (toggleOff)
            tap(t->huanKuanSwitch());
        QTRY_COMPARE(QApplication::focusWidget(), page.data());
        Fixture::typeKeys(QStringLiteral("200"));
        Fixture::pressOnFocus(Qt::Key_Return);
        const QList<Bill> bills = f->bills();
        QCOMPARE(bills.size(), 1);
        const Bill &bill = bills.first();
        QCOMPARE(bill.type, std::optional<int>(type));
        QCOMPARE(bill.money, std::optional<double>(200));
        QCOMPARE(bill.fromid, std::optional<qint64>(A));
        QCOMPARE(bill.targetid, std::optional<qint64>(to));
        QCOMPARE(balance(A), 800.0);
        QCOMPARE(balance(to), toBalance);
        QCOMPARE(f->billAdds, 1);
        QTRY_VERIFY(!page);
        QTRY_COMPARE(f->server->count(QStringLiteral("bill/syncall")), 1);
        QTest::qWait(50);
    }

    // The transfer tab at both window sizes, light and dark: cards filled, the repayment row.
    void screenshots_data() { addThemedScenes({"transfer_desktop", "transfer_phone", "transfer_empty_phone"}); }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        const bool phone = scene.contains(QLatin1String("phone"));
        world(phone ? QSize(375, 812) : QSize(1200, 700), dark);
        KV::saveSysBool(TransferState::KEY_HUANKUAN_TIPS, true);
        TransferPage *t = openTransfer();
        if (!scene.contains(QLatin1String("empty"))) {
            choose(t->fromCard(), A);
            choose(t->toCard(), C);
        }
        QTest::qWait(100);
        const QImage shot = saveWindowShot(f->ui.window);
        QVERIFY(!shot.isNull());
        // Nothing of the form is cut off.
        for (QWidget *w : {static_cast<QWidget *>(t->fromCard()), t->swapButton(), static_cast<QWidget *>(t->toCard())})
            QVERIFY(t->rect().contains(QRect(w->mapTo(t, QPoint(0, 0)), w->size())));
    }
};

QTEST_MAIN(TstTransferPage)
#include "tst_transfer_page.moc"
