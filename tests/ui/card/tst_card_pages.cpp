// The card list and the card form as a person uses them, in an offscreen window against a fake
// server: loading, chips, sort mode and dragging, saving the order, the option dialog (copy,
// edit, delete), the sort guide, logging out, the add and help actions, and the form's checks
// and saving. Screenshots of the list, its empty state, the option dialog and the form.
#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/config/configs.h"
#include "core/db/card_dao.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/toast.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/url_opener.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/card/list/card_item_widget.h"
#include "ui/card/list/card_manage.h"
#include "ui/card/submit/card_submit.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_reorderable_list.h"
#include "ui/widget/pn_simple_dialog.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/tips_sheets.h"
#include "ui/widget/toast_overlay.h"

#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

namespace {
// The one account in these tests: logIn() signs in as it, card() stamps it on the cards and
// storedIds() reads its rows. All three must use the same id, or the page would not find the
// seeded cards.
const QString kUid = QStringLiteral("u1");
// These paths key the fake server: reply() sets the answer for a path and count() tells how many
// requests reached it.
const QString kList = QStringLiteral("usercard/mycards");
const QString kDelete = QStringLiteral("usercard/delete");
const QString kReorder = QStringLiteral("usercard/reorder");
const QString kSubmit = QStringLiteral("usercard/submit");

// Builds a card with owner and remark left unset. Without a number it derives one from the id,
// padded to four digits: id 2 gives 6222000011110002, which the form then shows as 6222 0000 1111
// 0002. The creation time grows with the id, so cards with different ids differ there too.
Card card(qint64 id, int type, const QString &bank, int sort, const QString &number = QString())
{
    Card c;
    c.id = id;
    c.userid = kUid;
    c.type = type;
    c.bank = bank;
    c.cardno = number.isEmpty() ? QStringLiteral("622200001111%1").arg(id, 4, 10, QLatin1Char('0')) : number;
    c.sort = sort;
    c.createtime = 1700000000 + id;
    return c;
}

// Puts the cards into the answer in the order given. No cards make an empty array under "list", a
// successful answer that leads to the empty state.
FakeReply listReply(const QList<Card> &cards)
{
    QJsonArray list;
    for (const Card &c : cards)
        list.append(c.toJson().toJsonObject());
    return FakeReply::envelope({{QStringLiteral("list"), list}});
}

// A card without an id counts as 0 instead of being skipped, so it shows up in a comparison of
// ids.
QList<qint64> idsOf(const QList<Card> &cards)
{
    QList<qint64> ids;
    for (const Card &c : cards)
        ids << c.id.value_or(0);
    return ids;
}

// Reads what the page displays, not what its presenter holds: the id comes from the "cardId"
// property of each card's widget, in the order of the views.
QList<qint64> shownIds(const CardManage *page)
{
    QList<qint64> ids;
    for (QWidget *view : page->cardViews())
        ids << view->property("cardId").toLongLong();
    return ids;
}

// Reads the database afresh at each call. Tests compare this with shownIds() to tell a change that
// is only on the page from one that was stored.
QList<qint64> storedIds()
{
    return idsOf(CardDao().listByUser(kUid));
}

// The texts of the visible chips, in order.
QStringList chipTexts(const CardManage *page)
{
    QStringList texts;
    // Cards of a single type have no chip bar, which gives an empty list here.
    if (!page->typeChipBar())
        return texts;
    for (PNButtonBase *chip : page->typeChipBar()->findChildren<PNButtonBase *>(QStringLiteral("cardTypeChip")))
        texts << chip->accessibleName();
    return texts;
}

// Compares the whole text, count included, so the caller must name the chip with its current
// count, as in "信用卡(1)". The chip bar must exist; a text that no chip has gives null.
PNButtonBase *chipNamed(const CardManage *page, const QString &text)
{
    for (PNButtonBase *chip : page->typeChipBar()->findChildren<PNButtonBase *>(QStringLiteral("cardTypeChip")))
        if (chip->accessibleName() == text)
            return chip;
    return nullptr;
}

// The top modal route's widget.
QWidget *topModal(Navigator *navigator)
{
    // Null when no dialog or sheet is open; the tests wait for that to know that one has closed.
    Route *route = navigator->topModal();
    return route ? route->widget() : nullptr;
}

// The content of the top modal route when it is a T (the frame itself or inside it).
template <typename T> T *topModalAs(Navigator *navigator)
{
    QWidget *frame = topModal(navigator);
    if (!frame)
        return nullptr;
    // The frame itself is tried first because findChild() looks only at descendants and would miss
    // a frame that is the T.
    if (auto *content = qobject_cast<T *>(frame))
        return content;
    return frame->findChild<T *>();
}

// Null both when no dialog is open and when the open one has no option with exactly this text.
PNSimpleDialogOption *optionNamed(Navigator *navigator, const QString &text)
{
    QWidget *dialog = topModal(navigator);
    if (!dialog)
        return nullptr;
    for (PNSimpleDialogOption *option : dialog->findChildren<PNSimpleDialogOption *>())
        if (option->text() == text)
            return option;
    return nullptr;
}

// Visibility is taken relative to root, so the result does not depend on whether root's own
// ancestors are shown. The texts come in the order of the widget tree, and several tests compare
// that order, such as a sheet's title before its rows.
QStringList labelTextsIn(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// Drags the handle with the mouse until its row's middle lies at y of the list.
void dragHandle(PNReorderableList *list, QWidget *handle, int toY)
{
    const QPoint grab = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grab);
    const QWidget *frame = handle->parentWidget();
    const int startY = frame->y() + frame->height() / 2;
    // Six moves instead of one jump, so that the list sees a drag in progress. Multiplying before
    // dividing makes the last step land exactly on toY: over a distance of 50 the offsets are 8,
    // 16, 25, 33, 41 and 50.
    for (int step = 1; step <= 6; ++step) {
        const int y = startY + (toY - startY) * step / 6;
        // The handle moves with the row: aim at the list's point from where it is now.
        const QPoint inList(handle->mapTo(list, grab).x(), y);
        QTest::mouseMove(handle, handle->mapFrom(list, inList));
    }
    // The point is mapped from the list once more, as the row may have moved with the last step
    // and a point kept from before would then be off.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFrom(list, QPoint(10, toY)));
}
} // namespace

// Each run of a test function gets its own server, window, login, URL opener and clipboard from
// init(). A test usually prepares the device with seed() and the server with reply(), opens a
// page, and acts on it with taps and keys. It then compares three places: what the page shows,
// what the database holds and which requests arrived. Replies must be set before the action that
// asks for them.
class TstCardPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    // Kept apart from the window, so makeUi() can build another window that talks to the same
    // server.
    std::unique_ptr<FakeServer> server;
    RecordingUrlOpener *opener = nullptr;

    // The checks in this and the other void helpers return from the helper only; the test is then
    // marked as failed, but its caller goes on.
    void logIn()
    {
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("token")));
    }
    // Cards on the device whose list is fresh: the page asks the server nothing.
    void seed(const QList<Card> &cards)
    {
        // Both steps are needed to keep the page from asking: a fresh mark over an empty card
        // table still leads to a request, and so do cards without the mark.
        QVERIFY(CardDao().replaceUserCards(kUid, cards));
        recordExpire(ThrottleKeys::cardList);
    }
    CardManage *openList()
    {
        auto *page = new CardManage;
        gotoPage(ui->context(), page);
        // The check sits in a lambda because QTRY_VERIFY contains a plain return, which does not
        // compile in a function that returns a pointer. Waiting is needed since the page starts
        // with its app bar alone and builds the list after a delay.
        [&] { QTRY_VERIFY(page->hasList()); }();
        return page;
    }
    // Two types in mixed order: cards 1 and 3 are of type 0 and card 2 of type 1. A filter on type
    // 0 must therefore pick cards that are not neighbours, and the sort values 0, 1, 2 match the
    // order of the ids.
    QList<Card> threeCards() const
    {
        return {card(1, 0, QStringLiteral("招商银行"), 0), card(2, 1, QStringLiteral("中信银行"), 1),
                card(3, 0, QStringLiteral("工商银行"), 2)};
    }

    // A new window (and test world) of the size and look, talking to the fake server.
    void makeUi(QSize size = QSize(1200, 700), bool dark = false)
    {
        // The old fixture goes before the new one is made. A plain assignment would build the new
        // one first and have both alive at once. The API host and the login are set afterwards,
        // because they belong to the new test world.
        ui.reset();
        ui = std::make_unique<UiFixture>(size, dark);
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        logIn();
    }

private Q_SLOTS:
    // Runs before each test function and again before each data row, so rows share no cards,
    // requests or toasts. The server must be listening before makeUi(), which takes its address.
    // The fake opener and clipboard keep the tests away from the real browser and the system
    // clipboard.
    void init()
    {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        makeUi();
        auto recording = std::make_unique<RecordingUrlOpener>();
        // The plain pointer is taken before ownership moves to UrlOpener. It is good until
        // cleanup() replaces the instance.
        opener = recording.get();
        UrlOpener::setInstance(std::move(recording));
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    }
    void cleanup()
    {
        // The window goes first, so that no page is left that could still talk to a server already
        // gone.
        ui.reset();
        server.reset();
        UrlOpener::setInstance(nullptr);
        Clipboard::setInstance(nullptr);
    }

    // ---- loading ----------------------------------------------------------------------------

    void onlyTheAppBarUntilTheFirstList()
    {
        seed(threeCards());
        auto *page = new CardManage;
        gotoPage(ui->context(), page);
        // Half the start delay has the page on screen but not yet started, which is why there is
        // neither a list nor a presenter.
        QTest::qWait(CardManage::kStartDelayMs / 2);
        QVERIFY(!page->hasList());
        QVERIFY(!page->presenter());
        QCOMPARE(labelTextsIn(page), QStringList{"卡片备份"});
        QTRY_VERIFY(page->hasList());
        QCOMPARE(shownIds(page), (QList<qint64>{1, 2, 3}));
    }

    // Only cards that are both present and fresh spare the request. The server's ids 9 and 8 do
    // not occur on the device, so the ids shown tell where the list came from. Card 9 has sort 0
    // and card 8 sort 1, so 9 comes first.
    void theListAsksTheServerWhenEmptyOrExpired_data()
    {
        QTest::addColumn<bool>("localCards");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::newRow("fresh cards") << true << true << 0 << QList<qint64>{1, 2, 3};
        QTest::newRow("expired cards") << true << false << 1 << QList<qint64>{9, 8};
        QTest::newRow("no cards") << false << true << 1 << QList<qint64>{9, 8};
    }
    void theListAsksTheServerWhenEmptyOrExpired()
    {
        QFETCH(bool, localCards);
        QFETCH(bool, fresh);
        QFETCH(int, requests);
        QFETCH(QList<qint64>, shown);
        if (localCards)
            QVERIFY(CardDao().replaceUserCards(kUid, threeCards()));
        // Without this record the list counts as expired.
        if (fresh)
            recordExpire(ThrottleKeys::cardList);
        server->reply(kList, listReply({card(9, 1, QStringLiteral("甲"), 0), card(8, 2, QStringLiteral("乙"), 1)}));
        CardManage *page = openList();
        QTRY_COMPARE(shownIds(page), shown);
        // The list may already be right while a request nobody expects is on its way; the pause
        // lets it arrive before the count.
        QTest::qWait(50);
        QCOMPARE(server->count(kList), requests);
        // The answer replaces the stored cards rather than adding to them: the local 1, 2 and 3
        // are gone.
        if (requests)
            QCOMPARE(storedIds(), (QList<qint64>{9, 8}));

        // The refresh button always asks, and stops spinning when the list is there.
        PNRefreshAppBarButton *refresh = page->refreshButton();
        QVERIFY(refresh && refresh->isVisible());
        // A different answer from here on, so that card 7 can only have come through the refresh
        // button.
        server->reply(kList, listReply({card(7, 0, QStringLiteral("丙"), 0)}));
        tap(refresh);
        // Counts add up over the test: the fresh row goes from 0 to 1, the other two from 1 to 2.
        QTRY_COMPARE(server->count(kList), requests + 1);
        QTRY_COMPARE(shownIds(page), QList<qint64>{7});
        // The button is asked for again, as the page may have built a new one with the new list.
        QVERIFY(!page->refreshButton()->isRefreshing());
        QCOMPARE(storedIds(), QList<qint64>{7});
    }

    void theChipsFilterTheList()
    {
        seed(threeCards());
        CardManage *page = openList();
        // Chips in the order in which each type's first card comes.
        QCOMPARE(chipTexts(page), (QStringList{"全部(3)", "储蓄卡(2)", "信用卡(1)"}));
        // The bar draws its bottom line only when no chips follow it; cardsOfOneTypeShowNoChips()
        // checks the other side.
        QVERIFY(!page->appBar()->hasBottomLine());
        QVERIFY(page->reorderableList());

        tap(chipNamed(page, QStringLiteral("信用卡(1)")));
        QCOMPARE(shownIds(page), QList<qint64>{2});
        // Dragging is offered only while all cards are shown, since saving sends the ids of the
        // full list.
        QVERIFY(!page->reorderableList()); // a plain list
        QVERIFY(chipNamed(page, QStringLiteral("信用卡(1)"))->property("chosen").toBool());
        tap(chipNamed(page, QStringLiteral("全部(3)")));
        QCOMPARE(shownIds(page), (QList<qint64>{1, 2, 3}));
    }

    void cardsOfOneTypeShowNoChips()
    {
        // Two cards but one type: the number of types decides about the chips, not the number of
        // cards.
        seed({card(1, 1, QStringLiteral("甲"), 0), card(2, 1, QStringLiteral("乙"), 1)});
        CardManage *page = openList();
        QVERIFY(!page->typeChipBar());
        QVERIFY(page->appBar()->hasBottomLine());
    }

    // ---- ordering ---------------------------------------------------------------------------

    void sortModeDragAndSave()
    {
        seed(threeCards());
        server->reply(kReorder, FakeReply::envelope());
        CardManage *page = openList();
        PNReorderableList *list = page->reorderableList();
        QVERIFY(list);
        // On a desktop the handles show in sort mode only.
        QVERIFY(!list->handleAt(0)->isVisible());
        tap(child<QWidget>(page, "cardSort"));
        QVERIFY(page->isSortMode());
        // Fetched anew, because switching the mode may have built another list widget.
        list = page->reorderableList();
        QVERIFY(list->handleAt(0)->isVisible());
        QVERIFY(!page->saveOrderButton());

        // The first card dragged below the second.
        const QWidget *second = list->rows().at(1)->parentWidget();
        // Three quarters down the second row is past its middle, so the rows swap, yet short of
        // the third. With rows 80 high and no gap, the second starts at 80 and has its middle at
        // 120; the target is 140, and the third row starts at 160.
        dragHandle(list, list->handleAt(0), second->y() + second->height() * 3 / 4);
        QTRY_VERIFY(page->hasUnsavedOrder());
        QCOMPARE(shownIds(page), (QList<qint64>{2, 1, 3}));
        // The drag changes the page alone. The database keeps the old order until the server has
        // accepted the new one.
        QCOMPARE(storedIds(), (QList<qint64>{1, 2, 3}));
        QVERIFY(page->saveOrderButton());
        QCOMPARE(labelTextsIn(page->saveOrderButton()), QStringList{"保存排序"});

        tap(page->saveOrderButton());
        QTRY_VERIFY(!page->hasUnsavedOrder());
        QCOMPARE(server->count(kReorder), 1);
        // The order travels as a compact JSON array of ids, first card first.
        QCOMPARE(server->last().formValue(QStringLiteral("v")), QStringLiteral("[2,1,3]"));
        QCOMPARE(server->last().formValue(QStringLiteral("uid")), kUid);
        QCOMPARE(storedIds(), (QList<qint64>{2, 1, 3}));
        // A card's sort becomes its position in the saved order: card 2 gets 0, card 1 gets 1 and
        // card 3 keeps 2.
        QCOMPARE(CardDao().findById(1)->sort, std::optional<int>(1));
        QVERIFY(!page->saveOrderButton());
        QVERIFY(!page->isSortMode());
        QCOMPARE(shownIds(page), (QList<qint64>{2, 1, 3}));
    }

    void aFailedOrderSaveKeepsTheOrderUnsaved()
    {
        seed(threeCards());
        // An answer that arrives but carries an error code. Its message is what the user gets to
        // read in the toast.
        server->reply(kReorder, FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        CardManage *page = openList();
        tap(child<QWidget>(page, "cardSort"));
        PNReorderableList *list = page->reorderableList();
        // Close to the top of the list, above the middle of the first row, so the third card
        // becomes the first.
        dragHandle(list, list->handleAt(2), 4);
        QTRY_COMPARE(shownIds(page), (QList<qint64>{3, 1, 2}));
        tap(page->saveOrderButton());
        // First the request, then the end of saving. The checks below would also hold before the
        // answer came, so without both waits they would prove nothing about the failure.
        QTRY_COMPARE(server->count(kReorder), 1);
        QTRY_VERIFY(!page->isSaving());
        QVERIFY(page->hasUnsavedOrder());
        QVERIFY(page->saveOrderButton());
        QVERIFY(!page->saveOrderButton()->isLoading());
        // After a success the page leaves sort mode; after a failure it stays, with the dragged
        // order and a working save button, so the user can try again.
        QVERIFY(page->isSortMode());
        QCOMPARE(shownIds(page), (QList<qint64>{3, 1, 2}));
        QCOMPARE(storedIds(), (QList<qint64>{1, 2, 3}));
        QCOMPARE(ui->env.toasts().texts(), QStringList{"服务器忙"});
    }

    void aChipDropsAnUnsavedOrder()
    {
        seed(threeCards());
        CardManage *page = openList();
        tap(child<QWidget>(page, "cardSort"));
        PNReorderableList *list = page->reorderableList();
        dragHandle(list, list->handleAt(2), 4);
        QTRY_VERIFY(page->saveOrderButton());
        tap(chipNamed(page, QStringLiteral("储蓄卡(2)")));
        QVERIFY(!page->hasUnsavedOrder());
        QVERIFY(!page->saveOrderButton());
        QCOMPARE(shownIds(page), (QList<qint64>{1, 3}));
        // Going back to all cards shows the stored order, so the chip really dropped the drag and
        // did not just hide it behind the filter.
        tap(chipNamed(page, QStringLiteral("全部(3)")));
        QCOMPARE(shownIds(page), (QList<qint64>{1, 2, 3}));
        QCOMPARE(server->count(kReorder), 0);
    }

    // The guide needs something to sort: a single card gets none.
    void theSortGuideOncePerUser_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("shown");
        QTest::newRow("one card") << 1 << false;
        QTest::newRow("two cards") << 2 << true;
    }
    void theSortGuideOncePerUser()
    {
        QFETCH(int, cards);
        QFETCH(bool, shown);
        seed(threeCards().mid(0, cards));
        CardManage *page = openList();
        // Waits past the delay in both rows, because the absence of the guide means something only
        // once its time has come.
        QTest::qWait(CardManage::kGuideDelayMs + 100);
        auto *guide = topModalAs<SimpleTipsSheet>(ui->navigator());
        QCOMPARE(bool(guide), shown);
        if (!shown)
            return;
        const QStringList texts = labelTextsIn(guide);
        // Title, text and button are all there is to read in the sheet.
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.at(0), QStringLiteral("拖拽排序"));
        QVERIFY(texts.at(1).contains(QStringLiteral("长按卡片列表，上下拖拽可对卡片重新排序")));
        QCOMPARE(texts.at(2), QStringLiteral("好的，知道了"));
        tap(guide->findChild<SimpleSheetConfirmButtonWidget *>()->button());
        QTRY_VERIFY(!topModal(ui->navigator()));
        // The mark is kept per user and outlives the page. That is why the new page opened below
        // stays quiet although its own delay passes again.
        QVERIFY(KV::getUserBool(CardManage::kSortGuideKey));

        // Not again for this user.
        closeRoute(page);
        openList();
        QTest::qWait(CardManage::kGuideDelayMs + 100);
        QVERIFY(!topModal(ui->navigator()));
    }

    // ---- the option dialog ------------------------------------------------------------------

    void copyingFromTheOptionDialog_data()
    {
        // The number is copied without the spaces it was stored with. "All" joins its lines with a
        // carriage return and line feed and leaves out owner and remark, which this card does not
        // have.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("copied");
        QTest::newRow("number") << "复制卡号"
                                << "1234567890123456";
        QTest::newRow("all") << "复制全部"
                             << "卡号: 1234567890123456\r\n银行: X";
    }
    void copyingFromTheOptionDialog()
    {
        QFETCH(QString, option);
        QFETCH(QString, copied);
        Card typed = card(1, 0, QStringLiteral("X"), 0, QStringLiteral("1234 5678 9012 3456"));
        seed({typed});
        CardManage *page = openList();
        tap(page->cardViews().at(0));
        QWidget *dialog = topModal(ui->navigator());
        QVERIFY(dialog);
        // The title is the only label; the options carry their text themselves, which is why
        // optionNamed() looks for them by their own class.
        QCOMPARE(labelTextsIn(dialog), QStringList{"操作"});
        tap(optionNamed(ui->navigator(), option));
        QTRY_VERIFY(!topModal(ui->navigator()));
        QCOMPARE(Clipboard::instance().text(), copied);
        QCOMPARE(ui->env.toasts().texts(), QStringList{"复制成功"});
        // Copying needs nothing from the server, and the fresh seeded list spares the page's own
        // request, so the total is zero for all paths.
        QCOMPARE(server->requests().size(), 0);
    }

    void deletingFromTheOptionDialog()
    {
        seed(threeCards());
        // The server answers a delete with the deleted card.
        server->reply(kDelete, FakeReply::envelope(card(2, 1, QStringLiteral("中信银行"), 1).toJson().toJsonObject()));
        CardManage *page = openList();
        tap(page->cardViews().at(1));
        tap(optionNamed(ui->navigator(), QStringLiteral("删除")));
        // Asked first.
        auto *confirm = topModalAs<PNDialogReact>(ui->navigator());
        // The assignment inside the check repeats until the confirmation is the top modal; right
        // after the tap the option dialog may still be there, and the result is null.
        QTRY_VERIFY(confirm = topModalAs<PNDialogReact>(ui->navigator()));
        QVERIFY(labelTextsIn(confirm).contains(QStringLiteral("确定要删除此卡号吗？")));
        QVERIFY(labelTextsIn(confirm).contains(QStringLiteral("提示")));
        QCOMPARE(server->count(kDelete), 0);
        tap(confirm->confirmButton());
        QTRY_COMPARE(shownIds(page), (QList<qint64>{1, 3}));
        QCOMPARE(server->count(kDelete), 1);
        // Form values are text, so the id of the deleted card arrives as "2".
        QCOMPARE(server->last().formValue(QStringLiteral("did")), QStringLiteral("2"));
        QCOMPARE(storedIds(), (QList<qint64>{1, 3}));
        // One type is left: no chips.
        QVERIFY(!page->typeChipBar());
    }

    void cancellingTheDeleteKeepsTheCard()
    {
        seed(threeCards());
        CardManage *page = openList();
        tap(page->cardViews().at(0));
        tap(optionNamed(ui->navigator(), QStringLiteral("删除")));
        PNDialogReact *confirm = nullptr;
        QTRY_VERIFY(confirm = topModalAs<PNDialogReact>(ui->navigator()));
        tap(confirm->cancelButton());
        // Neither the confirmation nor the option dialog behind it is left open.
        QTRY_VERIFY(!topModal(ui->navigator()));
        QCOMPARE(server->count(kDelete), 0);
        QCOMPARE(shownIds(page), (QList<qint64>{1, 2, 3}));
    }

    void editingFromTheOptionDialog()
    {
        seed(threeCards());
        CardManage *page = openList();
        tap(page->cardViews().at(1));
        tap(optionNamed(ui->navigator(), QStringLiteral("修改")));
        CardSubmit *form = nullptr;
        // Until the form has opened, the last page is the list, the cast gives null and the check
        // tries again.
        QTRY_VERIFY(form = qobject_cast<CardSubmit *>(ui->navigator()->pages().last()));
        QTRY_COMPARE(form->nameField()->text(), QStringLiteral("中信银行"));
        // The field shows groups of four digits, while the stored number has none of the spaces.
        QCOMPARE(form->numberField()->text(), QStringLiteral("6222 0000 1111 0002"));
        QCOMPARE(form->typeValue()->text(), QStringLiteral("信用卡"));
        // The list's sort guide falls due while the form is open (as on a slow machine, or for a
        // quick hand): it does not come over the form, whose typing it would take.
        QTest::qWait(CardManage::kGuideDelayMs + 100);
        QVERIFY(!topModal(ui->navigator()));

        Card saved = card(2, 1, QStringLiteral("中信银行信用卡"), 1);
        server->reply(kSubmit, FakeReply::envelope(saved.toJson().toJsonObject()));
        form->nameField()->setFocus();
        // Only the ending is typed: it goes after the 中信银行 already in the field and makes 中信银行信用卡.
        typeText(form->nameField(), QStringLiteral("信用卡"));
        tap(form->saveButton());
        QTRY_VERIFY(!ui->navigator()->pages().contains(form));
        const QJsonObject v = QJsonDocument::fromJson(server->last().formValue(QStringLiteral("v")).toUtf8()).object();
        // An edit sends the card's id and its old sort along, so the card keeps its identity and
        // its place. A new card sends a null id instead, as savingANewCard() checks.
        QCOMPARE(v.value(QStringLiteral("id")).toInteger(), 2LL);
        QCOMPARE(v.value(QStringLiteral("sort")).toInt(), 1);
        QCOMPARE(v.value(QStringLiteral("bank")).toString(), QStringLiteral("中信银行信用卡"));
        QCOMPARE(v.value(QStringLiteral("cardno")).toString(), QStringLiteral("6222000011110002"));
        // The changed card stays second, and the page takes the new name without loading the list
        // from the server again.
        QTRY_VERIFY(labelTextsIn(page->cardViews().at(1)).contains(QStringLiteral("中信银行信用卡")));
        QCOMPARE(server->count(kList), 0);
        // Back on the list, the guide comes.
        QTRY_VERIFY(topModalAs<SimpleTipsSheet>(ui->navigator()));
    }

    // ---- the app bar ------------------------------------------------------------------------

    void theHelpPageOpensInTheBrowser()
    {
        seed(threeCards());
        CardManage *page = openList();
        tap(child<QWidget>(page, "cardHelp"));
        QTRY_COMPARE(opener->opened().size(), 1);
        // Only the beginning is compared, so whatever the page appends to the address does not
        // matter.
        QVERIFY(opener->opened().at(0).toString().startsWith(CardManage::helpUrl()));
        QVERIFY(CardManage::helpUrl().startsWith(QStringLiteral("https://")));
    }

    void theEmptyStateLinksToHelp()
    {
        server->reply(kList, listReply({}));
        // An empty list also counts as a list, so openList() returns here as well.
        CardManage *page = openList();
        QTRY_COMPARE(server->count(kList), 1);
        QWidget *empty = child<QWidget>(page, "cardEmpty");
        QVERIFY(empty && empty->isVisible());
        QVERIFY(labelTextsIn(empty).contains(QStringLiteral("暂无备份记录")));
        QVERIFY(labelTextsIn(empty).contains(QStringLiteral("什么是卡片备份？")));
        // Without cards there is no sort and no help action in the bar.
        QVERIFY(!child<QWidget>(page, "cardSort"));
        QVERIFY(!child<QWidget>(page, "cardHelp"));
        tap(child<QWidget>(page, "cardHelpLink"));
        QTRY_COMPARE(opener->opened().size(), 1);
    }

    void addingNeedsALogin()
    {
        // init() has logged the user in, so this test has to log out first.
        AccountManager::instance().onLogout();
        QTRY_VERIFY(!AccountManager::instance().isLogin());
        CardManage *page = openList();
        tap(child<QWidget>(page, "cardAdd"));
        QCOMPARE(ui->env.toasts().texts(), QStringList{"请先登录"});
        // The toast comes instead of the form: the list is still the last page.
        QCOMPARE(ui->navigator()->pages().last(), page);
    }

    void loggingOutEmptiesThePage()
    {
        seed(threeCards());
        CardManage *page = openList();
        QCOMPARE(page->cardViews().size(), 3);
        // Starts the count afresh, so the check at the end covers only what happens after the
        // logout.
        server->clearRequests();
        AccountManager::instance().onLogout();
        QTRY_VERIFY(page->cardViews().isEmpty());
        QVERIFY(child<QWidget>(page, "cardEmpty"));
        // Time for a stray request to arrive. A logged-in page without cards would ask the server;
        // one emptied by a logout must not.
        QTest::qWait(50);
        QCOMPARE(server->count(kList), 0);
    }

    // ---- the form ---------------------------------------------------------------------------

    void savingANewCard()
    {
        seed({card(1, 0, QStringLiteral("招商银行"), 0)});
        CardManage *page = openList();
        tap(child<QWidget>(page, "cardAdd"));
        CardSubmit *form = nullptr;
        QTRY_VERIFY(form = qobject_cast<CardSubmit *>(ui->navigator()->pages().last()));
        // No edited card marks the form as one for a new card.
        QVERIFY(!form->editedCard());
        QCOMPARE(form->typeValue()->text(), QStringLiteral("储蓄卡"));

        form->nameField()->setFocus();
        typeText(form->nameField(), QStringLiteral("中信银行"));
        QTest::keyClick(form->nameField(), Qt::Key_Return); // on to the number
        QVERIFY(form->numberField()->hasFocus());
        // The field keeps only the digits and groups them itself: the typed hyphen is gone and a
        // space stands in its place.
        typeText(form->numberField(), QStringLiteral("6222-1234 5678 9012"));
        QCOMPARE(form->numberField()->text(), QStringLiteral("6222 1234 5678 9012"));
        QTest::keyClick(form->numberField(), Qt::Key_Return);
        QVERIFY(form->ownerField()->hasFocus());
        // The spaces around the name are typed on purpose; the request below must carry the name
        // without them.
        typeText(form->ownerField(), QStringLiteral("  安  "));

        // The answer gives the new card its id, 50, which the form cannot know before saving.
        Card saved = card(50, 0, QStringLiteral("中信银行"), 0, QStringLiteral("6222123456789012"));
        saved.owner = QStringLiteral("安");
        server->reply(kSubmit, FakeReply::envelope(saved.toJson().toJsonObject()));
        tap(form->saveButton());
        QTRY_VERIFY(!ui->navigator()->pages().contains(form));

        const RecordedRequest request = server->requestsTo(kSubmit).at(0);
        QCOMPARE(request.formValue(QStringLiteral("uid")), kUid);
        const QJsonObject v = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
        // QJsonObject returns its keys sorted, hence the alphabetical list. All nine are sent,
        // even those without a value.
        QCOMPARE(v.keys(),
                 (QStringList{"bank", "cardno", "createtime", "id", "owner", "remark", "sort", "type", "userid"}));
        // Id, user and creation time go out as explicit nulls; the user is named by the separate
        // "uid" value.
        QVERIFY(v.value(QStringLiteral("id")).isNull());
        QVERIFY(v.value(QStringLiteral("userid")).isNull());
        QVERIFY(v.value(QStringLiteral("createtime")).isNull());
        QCOMPARE(v.value(QStringLiteral("type")).toInt(), 0);
        QCOMPARE(v.value(QStringLiteral("bank")).toString(), QStringLiteral("中信银行"));
        QCOMPARE(v.value(QStringLiteral("cardno")).toString(), QStringLiteral("6222123456789012"));
        QCOMPARE(v.value(QStringLiteral("owner")).toString(), QStringLiteral("安"));
        QCOMPARE(v.value(QStringLiteral("remark")).toString(), QString());
        QCOMPARE(v.value(QStringLiteral("sort")).toInt(), 0);

        // Stored, and the list shows it after "card.submit" without asking the server.
        QVERIFY(CardDao().exist(50));
        QTRY_COMPARE(page->cardViews().size(), 2);
        // Both cards have sort 0, so the test asks only whether the new one is there, not where.
        QVERIFY(shownIds(page).contains(50));
        QCOMPARE(server->count(kList), 0);
    }

    void aFailedSaveKeepsTheInput()
    {
        CardSubmit *form = new CardSubmit;
        gotoPage(ui->context(), form);
        server->reply(kSubmit, FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        form->nameField()->setFocus();
        typeText(form->nameField(), QStringLiteral("招商银行"));
        form->numberField()->setFocus();
        typeText(form->numberField(), QStringLiteral("12345678"));
        tap(form->saveButton());
        // Checked right after the tap, before the event loop has had time to handle an answer.
        QVERIFY(form->isSaving());
        QVERIFY(form->saveButton()->isLoading());
        QTRY_VERIFY(!form->isSaving());
        QVERIFY(!form->saveButton()->isLoading());
        QCOMPARE(ui->navigator()->pages().last(), form);
        QCOMPARE(form->nameField()->text(), QStringLiteral("招商银行"));
        QCOMPARE(form->numberField()->text(), QStringLiteral("1234 5678"));
        // A card is stored only after the server has accepted it, so a failed save leaves the
        // table empty.
        QCOMPARE(CardDao().count(), 0);
        QCOMPARE(ui->env.toasts().texts(), QStringList{"服务器忙"});
        // The button works again.
        server->reply(kSubmit, FakeReply::envelope(card(5, 0, QStringLiteral("招商银行"), 0).toJson().toJsonObject()));
        tap(form->saveButton());
        QTRY_VERIFY(!ui->navigator()->pages().contains(form));
        QCOMPARE(server->count(kSubmit), 2);
    }

    void theFormsChecksShowUnderTheFields()
    {
        CardSubmit *form = new CardSubmit;
        gotoPage(ui->context(), form);
        form->nameField()->setFocus();
        // Spaces alone count as an empty name.
        typeText(form->nameField(), QStringLiteral("   "));
        // The focus is put elsewhere first; otherwise finding it on the name field later would not
        // show that the save moved it there.
        form->ownerField()->setFocus();
        tap(form->saveButton());
        QCOMPARE(form->errorOf(form->nameField())->text(), QStringLiteral("名称不能为空"));
        QVERIFY(form->errorOf(form->nameField())->isVisible());
        QCOMPARE(form->errorOf(form->numberField())->text(), QStringLiteral("卡号不能为空"));
        QVERIFY(!form->errorOf(form->ownerField())->isVisible());
        QVERIFY(!form->errorOf(form->remarkField())->isVisible());
        QVERIFY(form->nameField()->hasFocus()); // the first failing field
        QCOMPARE(server->count(kSubmit), 0);

        // Fixed fields lose their message at the next save.
        typeText(form->nameField(), QStringLiteral("A"));
        server->reply(kSubmit, FakeReply::never());
        tap(form->saveButton());
        // The name now passes and its message goes, while the number is still empty. Each save
        // checks the fields anew.
        QVERIFY(!form->errorOf(form->nameField())->isVisible());
        QVERIFY(form->errorOf(form->numberField())->isVisible());
    }

    // A message goes as soon as its field is typed into; its line keeps its room while the user
    // types, so the fields under it stay where they are (a click aimed at the card number after
    // typing the bank name lands on it, and the digits go there). The next save lays the form
    // out again: the save button comes back to where it stood before the messages.
    void aMessageGoesWhenItsFieldIsFilled()
    {
        CardSubmit *form = new CardSubmit;
        gotoPage(ui->context(), form);
        QTRY_VERIFY(form->saveButton()->isVisible());
        // The positions taken below are compared to the pixel, so the first layout must have
        // settled.
        QTest::qWait(100); // laid out
        const int buttonAt = form->saveButton()->mapTo(form, QPoint(0, 0)).y();
        tap(form->saveButton());
        QVERIFY(form->errorOf(form->nameField())->isVisible());
        QVERIFY(form->errorOf(form->numberField())->isVisible());
        // Both messages take up room and push the button down. This second position is the one it
        // must hold while the user types.
        QTRY_VERIFY(form->saveButton()->mapTo(form, QPoint(0, 0)).y() > buttonAt);
        QTest::qWait(50);
        const QPoint numberAt = form->numberField()->mapTo(form, QPoint(0, 0));
        const int buttonWithMessages = form->saveButton()->mapTo(form, QPoint(0, 0)).y();

        form->nameField()->setFocus();
        typeText(form->nameField(), QStringLiteral("招商银行"));
        QVERIFY(!form->errorOf(form->nameField())->isVisible());
        QVERIFY(form->errorOf(form->numberField())->isVisible());
        QTest::qWait(50); // a layout would have run
        // The message is hidden but its line is still reserved, so the number field has not moved
        // at all.
        QCOMPARE(form->numberField()->mapTo(form, QPoint(0, 0)), numberAt);
        // The click where the card number stood reaches it; the digits go there.
        QTest::mouseClick(form->window()->windowHandle(), Qt::LeftButton, {},
                          form->numberField()->mapTo(form->window(), QPoint(40, form->numberField()->height() / 2)));
        QTRY_VERIFY(form->numberField()->hasFocus());
        typeText(form->numberField(), QStringLiteral("622202"));
        QCOMPARE(form->nameField()->toPlainText(), QStringLiteral("招商银行"));
        QVERIFY(form->numberField()->toPlainText().remove(u' ').startsWith(QStringLiteral("622202")));
        QVERIFY(!form->errorOf(form->numberField())->isVisible());
        QTest::qWait(50);
        // Both messages are gone by now, and still the button has not moved up.
        QCOMPARE(form->saveButton()->mapTo(form, QPoint(0, 0)).y(), buttonWithMessages);

        // The next save lays the form out again.
        server->reply(kSubmit, FakeReply::never());
        tap(form->saveButton());
        QTRY_COMPARE(form->saveButton()->mapTo(form, QPoint(0, 0)).y(), buttonAt);
    }

    void choosingASecuritiesAccount()
    {
        CardSubmit *form = new CardSubmit;
        gotoPage(ui->context(), form);
        QCOMPARE(form->nameLabel()->text(), QStringLiteral("银行名称"));
        QCOMPARE(form->nameField()->placeholderText(), QStringLiteral("输入银行名称（比如 招商银行 ）"));
        tap(form->typeRow());
        // The rows stand in the order of the type numbers, so the row at index 3 chooses type 3.
        // The label and the hint of the name field follow the type, from bank to securities
        // company.
        SimpleOptionListSheet *sheet = nullptr;
        QTRY_VERIFY(sheet = topModalAs<SimpleOptionListSheet>(ui->navigator()));
        QTRY_COMPARE(sheet->rowWidgets().size(), 4);
        QCOMPARE(labelTextsIn(sheet), (QStringList{"卡片类型", "储蓄卡", "信用卡", "银行存折", "证券账户"}));
        tap(sheet->rowWidgets().at(3));
        QTRY_VERIFY(!topModal(ui->navigator()));
        QCOMPARE(form->chosenType(), 3);
        QCOMPARE(form->typeValue()->text(), QStringLiteral("证券账户"));
        QCOMPARE(form->nameLabel()->text(), QStringLiteral("证券公司"));
        QCOMPARE(form->nameField()->placeholderText(), QStringLiteral("输入证券公司名称（比如 招商证券 ）"));
    }

    // By keyboard: Tab goes from the type row through the fields to the save button in the
    // order they stand, Shift+Tab back; Enter on the type row opens the types, Enter in a field
    // moves on, and Enter in the last field or on the save button saves.
    void theFormByKeyboard_data()
    {
        QTest::addColumn<QString>("from");   // the widget focused first
        QTest::addColumn<QString>("keys");   // pressed one after the other
        QTest::addColumn<QString>("result"); // the widget focused then, "sheet" or "saved"
        QTest::newRow("Tab from the type row") << "cardTypeRow"
                                               << "Tab"
                                               << "cardName";
        // Three steps: number, owner, remark.
        QTest::newRow("Tab through the fields") << "cardName"
                                                << "Tab Tab Tab"
                                                << "cardRemark";
        QTest::newRow("Tab from the last field") << "cardRemark"
                                                 << "Tab"
                                                 << "cardSave";
        // Two steps back: from the owner to the number, then to the name.
        QTest::newRow("Shift+Tab back") << "cardOwner"
                                        << "Backtab Backtab"
                                        << "cardName";
        QTest::newRow("Enter on the type row") << "cardTypeRow"
                                               << "Enter"
                                               << "sheet";
        // Enter in a field only moves the focus: to the number, then to the owner, with nothing
        // sent.
        QTest::newRow("Enter moves on") << "cardName"
                                        << "Enter Enter"
                                        << "cardOwner";
        QTest::newRow("Enter in the last field") << "cardRemark"
                                                 << "Enter"
                                                 << "saved";
        QTest::newRow("Enter on the save button") << "cardSave"
                                                  << "Enter"
                                                  << "saved";
    }
    void theFormByKeyboard()
    {
        QFETCH(QString, from);
        QFETCH(QString, keys);
        CardSubmit *form = new CardSubmit;
        gotoPage(ui->context(), form);
        QTRY_VERIFY(form->saveButton()->isVisible());
        form->nameField()->setFocus();
        // Name and number are filled in for every row, so that the rows ending in "saved" pass the
        // form's checks.
        typeText(form->nameField(), QStringLiteral("招商银行"));
        form->numberField()->setFocus();
        typeText(form->numberField(), QStringLiteral("12345678"));
        server->reply(kSubmit, FakeReply::envelope(card(5, 0, QStringLiteral("招商银行"), 0).toJson().toJsonObject()));
        auto *start = form->findChild<QWidget *>(from);
        QVERIFY(start);
        // The Tab reason makes the widget take the focus as if it had been reached by keyboard.
        start->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(start->hasFocus());
        // Qt reports Shift+Tab as a key of its own, Backtab, with the Shift modifier still set.
        const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> named{
            {QStringLiteral("Tab"), {Qt::Key_Tab, Qt::NoModifier}},
            {QStringLiteral("Backtab"), {Qt::Key_Backtab, Qt::ShiftModifier}},
            {QStringLiteral("Enter"), {Qt::Key_Return, Qt::NoModifier}}};
        for (const QString &name : keys.split(u' ')) {
            // Looked up before each key, because the key before may have moved the focus.
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClick(focused, named.value(name).first, named.value(name).second);
        }
        QFETCH(QString, result);
        if (result == QLatin1String("sheet")) {
            QTRY_VERIFY(topModalAs<SimpleOptionListSheet>(ui->navigator()));
        } else if (result == QLatin1String("saved")) {
            QTRY_COMPARE(server->count(kSubmit), 1);
            QTRY_VERIFY(!ui->navigator()->pages().contains(form));
        } else {
            QVERIFY(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->objectName(), result);
            // Moving through the form must not save it.
            QCOMPARE(server->count(kSubmit), 0);
        }
    }

    void aTapOutsideTheFieldsTakesTheFocus()
    {
        CardSubmit *form = new CardSubmit;
        gotoPage(ui->context(), form);
        form->remarkField()->setFocus();
        QVERIFY(form->remarkField()->hasFocus());
        // Four pixels above the bottom edge, halfway across: a spot outside the fields. The click
        // is sent to the form itself.
        QTest::mouseClick(form, Qt::LeftButton, Qt::NoModifier, QPoint(form->width() / 2, form->height() - 4));
        QVERIFY(!form->remarkField()->hasFocus());
    }

    // ---- screenshots ------------------------------------------------------------------------

    void screenshots_data()
    {
        // The scene's name steers the test: its beginning picks the content, and the ending _375
        // picks the narrow window. The dark column comes from the themed scenes.
        addThemedScenes({"cards_chips_1200", "cards_chips_375", "cards_empty_1200", "cards_empty_375",
                         "cards_options_1200", "cards_options_375", "card_form_securities_1200",
                         "card_form_securities_375"});
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        // Replaces the window made by init() with one of the scene's size and look. Everything
        // below must come after it, since it also starts a new test world.
        makeUi(scene.endsWith(QLatin1String("_375")) ? QSize(375, 812) : QSize(1200, 700), dark);
        Toasts::setSink(ui->window.toastOverlay());
        // Marks the guide as seen, or it could come up over the list in the picture. The mark
        // belongs to the user, so it needs the login done by makeUi().
        KV::saveUserBool(CardManage::kSortGuideKey, true);
        Card withAll = card(1, 0, QStringLiteral("招商银行"), 0, QStringLiteral("6225880112345678"));
        withAll.owner = QStringLiteral("王小明");
        withAll.remark = QStringLiteral("工资卡");
        Card credit = card(2, 1, QStringLiteral("中信银行"), 1, QStringLiteral("4392260012348888"));
        Card broker = card(3, 3, QStringLiteral("华泰证券"), 2, QStringLiteral("001234567890"));
        broker.owner = QStringLiteral("王小明");

        if (scene.startsWith(QLatin1String("card_form"))) {
            auto *form = new CardSubmit;
            gotoPage(ui->context(), form);
            // Sets the type directly, without the sheet, so no modal is left in the picture.
            form->setType(3);
            form->nameField()->setText(QStringLiteral("华泰证券"));
            form->numberField()->setText(QStringLiteral("0012 3456 7890"));
            // Leaves a focused field in the picture.
            form->ownerField()->setFocus();
        } else {
            if (!scene.startsWith(QLatin1String("cards_empty")))
                seed({withAll, credit, broker});
            else
                server->reply(kList, listReply({}));
            CardManage *page = openList();
            // Waits for the request of the unseeded page. The other scenes are seeded as fresh and
            // send none.
            if (scene.startsWith(QLatin1String("cards_empty")))
                QTRY_COMPARE(server->count(kList), 1);
            if (scene.startsWith(QLatin1String("cards_options")))
                tap(page->cardViews().at(0));
        }
        QTest::qWait(50);
        const QImage shot = saveWindowShot(ui->window);
        // The test checks only that a picture was made, not what it looks like.
        QVERIFY(!shot.isNull());
    }
};

// Supplies main() for this test program. The moc file is included below because the Q_OBJECT class
// is declared in a source file and not in a header.
QTEST_MAIN(TstCardPages)
#include "tst_card_pages.moc"
