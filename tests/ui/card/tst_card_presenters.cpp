// The card notebook without widgets: type counts and chips, the shown list, the reorder rule,
// the copy texts, the form's checks and number input, and the presenters against a fake server
// (local first, the throttle, overtaken and late lists, saving, deleting, submitting).
#include "fake_server.h"
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/config/configs.h"
#include "core/db/card_dao.h"
#include "core/db/db_provider.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/clock.h"
#include "ui/card/list/card_manage_presenter.h"
#include "ui/card/submit/card_number_formatter.h"
#include "ui/card/submit/submit_card_presenter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {
// The one user of these tests: logIn signs in as this id, card() stamps it on each card, and the
// requests' uid fields are compared with it.
const QString kUid = QStringLiteral("u1");
// These four paths are the keys under which the fake server is given its replies, and the list
// path also counts its requests.
const QString kList = QStringLiteral("usercard/mycards");
const QString kDelete = QStringLiteral("usercard/delete");
const QString kReorder = QStringLiteral("usercard/reorder");
const QString kSubmit = QStringLiteral("usercard/submit");
using Counts = QList<QPair<int, int>>;

// Without a bank name the card gets one numbered by its id, and the card number ends in the id
// too, so cards with different ids differ in those fields as well. Tests that depend on order must
// pass sort or createtime, as both default to 0.
Card card(qint64 id, int type, const QString &bank = QString(), int sort = 0, qint64 createtime = 0)
{
    Card c;
    c.id = id;
    c.userid = kUid;
    c.type = type;
    c.bank = bank.isEmpty() ? QStringLiteral("银行%1").arg(id) : bank;
    c.cardno = QStringLiteral("62220000%1").arg(id);
    c.sort = sort;
    c.createtime = createtime;
    return c;
}

// Goes through the card's own toJson, so the fake replies use the same keys as the cards the app
// posts.
QJsonObject cardJson(const Card &c)
{
    return c.toJson().toJsonObject();
}

FakeReply listReply(const QList<Card> &cards)
{
    QJsonArray list;
    for (const Card &c : cards)
        list.append(cardJson(c));
    return FakeReply::envelope({{QStringLiteral("list"), list}});
}

// A card without an id shows up as 0, so a lost id fails a comparison instead of shortening the
// list.
QList<qint64> idsOf(const QList<Card> &cards)
{
    QList<qint64> ids;
    for (const Card &c : cards)
        ids << c.id.value_or(0);
    return ids;
}

// Reads the table through a new CardDao and not the presenter's memory. Tests compare it with
// shownCards() to tell what was stored from what is merely on screen.
QList<qint64> storedIds()
{
    return idsOf(CardDao().listByUser(kUid));
}

// A view that records what its presenter tells it.
class RecordingView : public QObject, public CardManageView
{
public:
    QList<bool> lists; // fromServer of each onGetList
    int failed = 0;
    int skipped = 0;
    int deleted = 0;
    void onGetList(bool fromServer) override { lists << fromServer; }
    void onGetListFailed() override { ++failed; }
    void onRefreshSkipped() override { ++skipped; }
    void onDelete() override { ++deleted; }
};

// Keeps one entry for each finish, so a test can check both the outcome and that the view was told
// exactly once.
class RecordingSubmitView : public QObject, public SubmitCardView
{
public:
    QList<bool> finished;
    void onSubmitFinished(bool success) override { finished << success; }
};

// Waits for a task of the presenter.
template <typename T> T wait(QCoro::Task<T> task)
{
    // waitFor runs an event loop until the coroutine ends, so network replies and timers are still
    // handled while the test stands here. A task can only be moved, hence the std::move.
    return QCoro::waitFor(std::move(task));
}
void wait(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}
} // namespace

// Each private slot is a test, and a slot with the same name plus _data supplies its rows. init
// and cleanup run around each row, so no row sees the cards, requests or view calls of another.
class TstCardPresenters : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<RecordingView> view;
    std::unique_ptr<CardManagePresenterImpl> presenter;

    void logIn()
    {
        User user;
        user.id = kUid;
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("token")));
    }
    // A presenter whose cards are the given ones (from the device).
    void loadLocal(const QList<Card> &cards)
    {
        // The cards go into the table before the refresh, since refreshAuto is what brings them
        // from there into the presenter.
        QVERIFY(CardDao().replaceUserCards(kUid, cards));
        // Marks the list as just fetched. Without this mark the refresh would find the list
        // expired and ask the server even though there are cards.
        recordExpire(ThrottleKeys::cardList);
        // Needed for the empty notebook, which does send a request. With cards the reply stays
        // unused, and the request count is still 0 when the test goes on.
        server->reply(kList, listReply(cards));
        wait(presenter->refreshAuto());
        // An empty notebook asks the server even when the list is fresh.
        QCOMPARE(server->count(kList), cards.isEmpty() ? 1 : 0);
    }

private Q_SLOTS:
    // The order matters: the server has to be started before its address goes into the
    // configuration, and the view must exist before the presenter that is given a pointer to it.
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        logIn();
        view = std::make_unique<RecordingView>();
        presenter = std::make_unique<CardManagePresenterImpl>(view.get());
    }
    // Takes things down in the reverse order of init, so the presenter is gone before the view it
    // points to. A test may already have reset the presenter itself; resetting an empty unique_ptr
    // does nothing.
    void cleanup()
    {
        presenter.reset();
        view.reset();
        server.reset();
        env.reset();
    }

    // ---- counts, chips and the shown list -------------------------------------------------

    void typeCountsInOrderOfTheFirstCard_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<Counts>("counts");
        QTest::addColumn<bool>("chips");
        // An empty notebook has no entries at all, not even the one for -1 with a count of 0.
        QTest::newRow("no card") << QList<int>{} << Counts{} << false;
        // The entry for -1 stands for all types and holds the total. Two cards of one type give no
        // chips, as there is nothing to choose between.
        QTest::newRow("one type") << QList<int>{1, 1} << Counts{{-1, 2}, {1, 2}} << false;
        QTest::newRow("debit then credit") << QList<int>{0, 1} << Counts{{-1, 2}, {0, 1}, {1, 1}} << true;
        // Types follow their first appearance, not their value: 1 comes first with two cards, then
        // 3 with three, then 0 with one, and the total in front is 6.
        QTest::newRow("credit first") << QList<int>{1, 3, 0, 1, 3, 3} << Counts{{-1, 6}, {1, 2}, {3, 3}, {0, 1}}
                                      << true;
    }
    void typeCountsInOrderOfTheFirstCard()
    {
        QFETCH(QList<int>, types);
        QFETCH(Counts, counts);
        QFETCH(bool, chips);
        QList<Card> cards;
        // The index serves as sort, so the cards come back from the table in the order of the
        // row's types. The expected counts depend on that order.
        for (int i = 0; i < types.size(); ++i)
            cards << card(i + 1, types[i], QString(), i);
        loadLocal(cards);
        QCOMPARE(presenter->typeCounts(), counts);
        QCOMPARE(presenter->showTypeChips(), chips);
        // An empty notebook is reported twice, first from the device and then from the server's
        // empty list. With fresh cards there is only the report from the device.
        QCOMPARE(view->lists, cards.isEmpty() ? (QList<bool>{false, true}) : QList<bool>{false});
    }

    void theShownListFollowsTheType()
    {
        // The types are 0, 1, 0, 2, so type 0 picks cards that are not neighbours and type 3 has
        // none.
        loadLocal({card(1, 0, {}, 0), card(2, 1, {}, 1), card(3, 0, {}, 2), card(4, 2, {}, 3)});
        QCOMPARE(presenter->chosenType(), -1);
        QCOMPARE(idsOf(presenter->shownCards()), (QList<qint64>{1, 2, 3, 4}));
        presenter->changeType(0);
        QCOMPARE(idsOf(presenter->shownCards()), (QList<qint64>{1, 3}));
        // A type without cards is accepted and shows an empty list; it does not fall back to all
        // cards.
        presenter->changeType(3);
        QCOMPARE(idsOf(presenter->shownCards()), QList<qint64>{});
        presenter->changeType(-1);
        QCOMPARE(idsOf(presenter->shownCards()), (QList<qint64>{1, 2, 3, 4}));
    }

    void deletingTheLastCardOfTheTypeShowsAll()
    {
        loadLocal({card(1, 0, {}, 0), card(2, 1, {}, 1), card(3, 0, {}, 2)});
        // The fake server answers a delete with the deleted card. The reply has to be in place
        // before deleteCard sends its request.
        server->reply(kDelete, FakeReply::envelope(cardJson(card(2, 1))));
        presenter->changeType(1);
        QVERIFY(wait(presenter->deleteCard(card(2, 1))));
        QCOMPARE(server->last().formValue(QStringLiteral("did")), QStringLiteral("2"));
        QCOMPARE(server->last().formValue(QStringLiteral("uid")), kUid);
        // Card 2 was the only one of type 1. Staying on that type would leave an empty list, so
        // the choice goes back to -1 and cards 1 and 3 appear.
        QCOMPARE(presenter->chosenType(), -1);
        QCOMPARE(idsOf(presenter->shownCards()), (QList<qint64>{1, 3}));
        // The emptied type loses its entry altogether instead of staying with a count of 0.
        QCOMPARE(presenter->typeCounts(), (Counts{{-1, 2}, {0, 2}}));
        QCOMPARE(storedIds(), (QList<qint64>{1, 3}));
        QCOMPARE(view->deleted, 1);

        // A card of a type that keeps others stays on that type.
        presenter->changeType(0);
        server->reply(kDelete, FakeReply::envelope(cardJson(card(1, 0))));
        QVERIFY(wait(presenter->deleteCard(card(1, 0))));
        QCOMPARE(presenter->chosenType(), 0);
        QCOMPARE(idsOf(presenter->shownCards()), QList<qint64>{3});
    }

    void aFailedDeleteChangesNothing()
    {
        loadLocal({card(1, 0, {}, 0), card(2, 1, {}, 1)});
        // The envelope carries an error code. The delete must then leave the screen and the table
        // alone, and onDelete must not be called.
        server->reply(kDelete, FakeReply::envelope({}, 500, QStringLiteral("忙")));
        QVERIFY(!wait(presenter->deleteCard(card(2, 1))));
        QCOMPARE(idsOf(presenter->shownCards()), (QList<qint64>{1, 2}));
        QCOMPARE(storedIds(), (QList<qint64>{1, 2}));
        QCOMPARE(view->deleted, 0);
    }

    // ---- reordering -------------------------------------------------------------------------

    void theReorderRule_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QList<qint64>>("order");
        // The target is a gap in the list as it was before the move. Going down, the card's own
        // removal shifts the gap by one: from 0 to 2 puts card 1 at index 1, giving 2, 1, 3, 4.
        QTest::newRow("down by one (reported past itself)") << 0 << 2 << true << QList<qint64>{2, 1, 3, 4};
        // With four cards, 4 is the gap after the last one and still valid. Card 2 leaves index 1
        // and lands at index 3.
        QTest::newRow("to the end") << 1 << 4 << true << QList<qint64>{1, 3, 4, 2};
        QTest::newRow("up to the top") << 3 << 0 << true << QList<qint64>{4, 1, 2, 3};
        QTest::newRow("below zero counts as zero") << 2 << -3 << true << QList<qint64>{3, 1, 2, 4};
        // Dropping a card on its own place counts as a move that succeeded, although the order
        // stays the same.
        QTest::newRow("in place") << 2 << 2 << true << QList<qint64>{1, 2, 3, 4};
        // A negative target is clamped, but one this far beyond the end is refused and the list is
        // left untouched.
        QTest::newRow("past the end") << 0 << 6 << false << QList<qint64>{1, 2, 3, 4};
        // The last index of four cards is 3, so 4 names no card to move, even though it is valid
        // as a target.
        QTest::newRow("no such card") << 4 << 0 << false << QList<qint64>{1, 2, 3, 4};
    }
    void theReorderRule()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, moved);
        QFETCH(QList<qint64>, order);
        loadLocal({card(1, 0, {}, 0), card(2, 0, {}, 1), card(3, 1, {}, 2), card(4, 1, {}, 3)});
        QCOMPARE(presenter->moveCard(from, to), moved);
        QCOMPARE(idsOf(presenter->shownCards()), order);
        // Nothing is stored before the order is saved.
        QCOMPARE(storedIds(), (QList<qint64>{1, 2, 3, 4}));
    }

    void savingTheOrderStoresEachPlace()
    {
        loadLocal({card(1, 0, {}, 0), card(2, 0, {}, 1), card(3, 1, {}, 2)});
        server->reply(kReorder, FakeReply::envelope());
        QVERIFY(presenter->moveCard(2, 0));
        QVERIFY(wait(presenter->saveOrders()));
        // The whole new order is posted as a JSON array of ids, not just the card that moved.
        QCOMPARE(server->last().formValue(QStringLiteral("v")), QStringLiteral("[3,1,2]"));
        QCOMPARE(storedIds(), (QList<qint64>{3, 1, 2}));
        // After a save, sort is the index in the new order: card 3 gets 0, card 1 gets 1 and card
        // 2 gets 2. Rows that kept their old sort would come back as 1, 2, 3.
        QCOMPARE(CardDao().findById(3)->sort, std::optional<int>(0));
        QCOMPARE(CardDao().findById(2)->sort, std::optional<int>(2));
        // The saved order stays when the type changes back and forth.
        presenter->changeType(0);
        // Choosing a type rebuilds the shown list, which is how an unsaved order gets lost.
        // Getting 3, 1, 2 back proves that the save also reached the cards the list is rebuilt
        // from.
        presenter->changeType(-1);
        QCOMPARE(idsOf(presenter->shownCards()), (QList<qint64>{3, 1, 2}));
    }

    void aFailedOrderSaveStoresNothing()
    {
        loadLocal({card(1, 0, {}, 0), card(2, 0, {}, 1)});
        server->reply(kReorder, FakeReply::envelope({}, 500, QStringLiteral("忙")));
        QVERIFY(presenter->moveCard(1, 0));
        QVERIFY(!wait(presenter->saveOrders()));
        QCOMPARE(idsOf(presenter->shownCards()), (QList<qint64>{2, 1})); // still on screen, unsaved
        QCOMPARE(storedIds(), (QList<qint64>{1, 2}));
        // Choosing a type drops the unsaved order.
        presenter->changeType(-1);
        QCOMPARE(idsOf(presenter->shownCards()), (QList<qint64>{1, 2}));
    }

    // ---- copying ----------------------------------------------------------------------------

    void copyTexts_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("numberText");
        QTest::addColumn<QString>("allText");
        // Blanks are taken out of the number in both texts. An empty holder and an absent remark
        // leave out their whole lines, and no line break follows the last line.
        QTest::newRow("typed with blanks, bank only") << "1234 5678 9012 3456"
                                                      << "X"
                                                      << ""
                                                      << ""
                                                      << "1234567890123456"
                                                      << "卡号: 1234567890123456\r\n银行: X";
        QTest::newRow("everything") << "6222"
                                    << "招商银行"
                                    << "安"
                                    << "工资"
                                    << "6222"
                                    << "卡号: 6222\r\n银行: 招商银行\r\n户主: 安\r\n备注: 工资";
        // The remark follows the bank directly, so a missing holder leaves no gap between them.
        QTest::newRow("remark without holder") << "1 2"
                                               << "B"
                                               << ""
                                               << "r"
                                               << "12"
                                               << "卡号: 12\r\n银行: B\r\n备注: r";
    }
    void copyTexts()
    {
        QFETCH(QString, number);
        QFETCH(QString, bank);
        QFETCH(QString, owner);
        QFETCH(QString, remark);
        Card c;
        c.cardno = number;
        c.bank = bank;
        c.owner = owner;
        if (!remark.isEmpty())
            c.remark = remark; // and an absent remark otherwise
        // QTEST fetches the expected column by its name, which is why the two text columns have no
        // QFETCH above.
        QTEST(CardManagePresenterImpl::copyNumberText(c), "numberText");
        QTEST(CardManagePresenterImpl::copyAllText(c), "allText");
    }

    // ---- loading ----------------------------------------------------------------------------

    void whenTheServerIsAsked_data()
    {
        QTest::addColumn<bool>("localCards");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("requests");
        // Together the rows give the rule: an automatic refresh asks when there are no cards or
        // the list has expired, a forced one ignores both, and a logged out user causes no request
        // either way.
        QTest::newRow("cards, fresh") << true << true << false << true << 0;
        QTest::newRow("cards, expired") << true << false << false << true << 1;
        // Freshness does not hold back an empty notebook. Otherwise a user without cards on the
        // device would see nothing until the throttle ran out.
        QTest::newRow("no cards, fresh") << false << true << false << true << 1;
        QTest::newRow("forced, fresh") << true << true << true << true << 1;
        QTest::newRow("logged out, forced") << false << false << true << false << 0;
        QTest::newRow("logged out") << false << false << false << false << 0;
    }
    void whenTheServerIsAsked()
    {
        QFETCH(bool, localCards);
        QFETCH(bool, fresh);
        QFETCH(bool, forced);
        QFETCH(bool, loggedIn);
        QFETCH(int, requests);
        if (localCards)
            QVERIFY(CardDao().replaceUserCards(kUid, {card(1, 0)}));
        if (fresh)
            recordExpire(ThrottleKeys::cardList);
        if (!loggedIn) {
            AccountManager::instance().onLogout();
            // Waits until the logout has taken effect; a refresh started while the user still
            // counts as logged in would test the wrong case.
            QTRY_VERIFY(!AccountManager::instance().isLogin());
        }
        // Both cards have sort 0, so createtime decides their order: 200 puts card 7 before card
        // 8. Card 1, present in some rows, is missing here and must disappear from the table.
        server->reply(kList, listReply({card(7, 1, {}, 0, 200), card(8, 0, {}, 0, 100)}));
        wait(forced ? presenter->refreshByUser() : presenter->refreshAuto());
        QCOMPARE(server->count(kList), requests);
        if (requests) {
            QCOMPARE(server->last().formValue(QStringLiteral("uid")), kUid);
            QCOMPARE(idsOf(presenter->allCards()), (QList<qint64>{7, 8}));
            QCOMPARE(storedIds(), (QList<qint64>{7, 8})); // by sort, then newest first
            // A list that was received and stored counts as fresh from then on, also in the row
            // that started out expired.
            QVERIFY(!isExpired(ThrottleKeys::cardList, ThrottleIntervals::cardList));
            QCOMPARE(view->lists.last(), true);
        }
        // A forced refresh that asks nothing still ends (the refresh button stops spinning).
        QCOMPARE(view->skipped, forced && !requests ? 1 : 0);
        // Only a refresh that is not forced reads the device first.
        QCOMPARE(view->lists.value(0, true), forced);
    }

    void aFailedListKeepsTheCards()
    {
        loadLocal({card(1, 0)});
        server->reply(kList, FakeReply::envelope({}, 500, QStringLiteral("忙")));
        wait(presenter->refreshByUser());
        // The failure reaches the view through its own call, and the cards from the device stay
        // both on screen and in the table.
        QCOMPARE(view->failed, 1);
        QCOMPARE(idsOf(presenter->shownCards()), QList<qint64>{1});
        QCOMPARE(storedIds(), QList<qint64>{1});
    }

    void aListOvertakenByANewerRefreshIsDropped()
    {
        loadLocal({card(1, 0)});
        // Drops the report made by loadLocal, so that the final check counts the two refreshes
        // alone.
        view->lists.clear();
        int calls = 0;
        // Answers by order of arrival: cards 11 and 12 for the first request, card 21 for the
        // second. The handler refers to the local counter, so both refreshes must be waited for
        // before the test returns.
        server->handle(kList, [&](const RecordedRequest &) {
            ++calls;
            return calls == 1 ? listReply({card(11, 0), card(12, 1)}) : listReply({card(21, 2)});
        });
        // Two refreshes in flight: only the later one counts.
        auto first = presenter->refreshByUser();
        // Started before the first one is waited for, so both are under way at once. Both requests
        // do go out; what is dropped is the outdated answer.
        auto second = presenter->refreshByUser();
        wait(std::move(first));
        wait(std::move(second));
        QCOMPARE(server->count(kList), 2);
        QCOMPARE(idsOf(presenter->allCards()), QList<qint64>{21});
        QCOMPARE(storedIds(), QList<qint64>{21});
        // A single report means the overtaken list was kept from the view as well as from the
        // table.
        QCOMPARE(view->lists, QList<bool>{true});
    }

    void aListArrivingAfterThePageIsGoneIsDropped()
    {
        loadLocal({card(1, 0)});
        server->reply(kList, listReply({card(9, 0)}));
        auto task = presenter->refreshByUser();
        // Destroys the presenter while its request is still open. The reply must then neither
        // touch the dead object nor change the table.
        presenter.reset();
        QTRY_COMPARE(server->count(kList), 1);
        // Once the request has been seen, this leaves time for the reply to come back. Checking at
        // once would pass even if a late list were stored.
        QTest::qWait(100);
        QCOMPARE(storedIds(), QList<qint64>{1});
        // The one report is the one from loadLocal; the late list added none.
        QCOMPARE(view->lists.size(), 1);
    }

    void aFailedReplaceKeepsTheNotebook()
    {
        loadLocal({card(1, 0), card(2, 0)});
        // A second card the table refuses: the list cannot be stored whole.
        QSqlQuery q(DBProvider::database());
        // The trigger lets card 5 in and refuses card 6, so the replace fails halfway. Unless it
        // is undone as a whole, the old cards 1 and 2 would be gone or card 5 would remain.
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse_card BEFORE INSERT ON user_card WHEN NEW.bank = 'bad' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        // loadLocal marked the list as fresh. Without removing that mark, the last check could not
        // tell whether this refresh had set it.
        KV::removeUser(ThrottleKeys::cardList);
        server->reply(kList, listReply({card(5, 0), card(6, 0, QStringLiteral("bad"))}));
        // The failed store is expected to log a warning. Qt Test also fails the test if no such
        // message comes, so the line checks that the failure is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".*")));
        wait(presenter->refreshByUser());
        QCOMPARE(idsOf(presenter->shownCards()), (QList<qint64>{5, 6}));         // shown as the server has them
        QCOMPARE(storedIds(), (QList<qint64>{1, 2}));                            // the stored notebook is whole
        QVERIFY(isExpired(ThrottleKeys::cardList, ThrottleIntervals::cardList)); // asked again next time
    }

    // ---- the form ---------------------------------------------------------------------------

    void formChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QStringList>("errors"); // name, number, owner, remark
        // Exactly the longest name allowed, used below for both sides of the limit.
        const QString n20(20, u'名');
        QTest::newRow("all good") << "招商银行"
                                  << "6222 0000"
                                  << ""
                                  << "" << QStringList{{}, {}, {}, {}};
        QTest::newRow("blank name") << "   "
                                    << "1"
                                    << ""
                                    << "" << QStringList{"名称不能为空", {}, {}, {}};
        // The text has 22 characters, but the length is taken after trimming, so 20 count and the
        // name passes.
        QTest::newRow("name of 20 in blanks") << " " + n20 + " "
                                              << "1"
                                              << ""
                                              << "" << QStringList{{}, {}, {}, {}};
        QTest::newRow("name of 21") << n20 + "x"
                                    << "1"
                                    << ""
                                    << "" << QStringList{"名称不能超过20个字符", {}, {}, {}};
        QTest::newRow("no number") << "A"
                                   << "  "
                                   << ""
                                   << "" << QStringList{{}, "卡号不能为空", {}, {}};
        QTest::newRow("number of 31") << "A" << QString(31, u'1') << ""
                                      << "" << QStringList{{}, "卡号不能超过30个字符", {}, {}};
        QTest::newRow("holder of 21") << "A"
                                      << "1" << QString(21, u'人') << ""
                                      << QStringList{{}, {}, "持卡人不能超过20个字符", {}};
        // Holder and remark are optional, so blanks alone are no error there, unlike in the name
        // and the number.
        QTest::newRow("blank holder and remark") << "A"
                                                 << "1"
                                                 << "  "
                                                 << "  " << QStringList{{}, {}, {}, {}};
        QTest::newRow("remark of 101") << "A"
                                       << "1"
                                       << "" << QString(101, u'注') << QStringList{{}, {}, {}, "备注不能超过100个字符"};
        // The fields are checked independently: one error does not hide the next, and all four
        // messages come back together.
        QTest::newRow("everything wrong")
            << ""
            << "" << QString(21, u'人') << QString(101, u'注')
            << QStringList{"名称不能为空", "卡号不能为空", "持卡人不能超过20个字符", "备注不能超过100个字符"};
    }
    void formChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, owner);
        QFETCH(QString, remark);
        QFETCH(QStringList, errors);
        // The braces fill the form in the order type, name, number, holder, remark.
        const CardFormErrors got = CardForm::check({0, name, number, owner, remark});
        QCOMPARE((QStringList{got.name, got.number, got.owner, got.remark}), errors);
        QCOMPARE(got.ok(), errors == QStringList({{}, {}, {}, {}}));
    }

    void theCardToPost()
    {
        // Without a card to edit, the id, user and time stay unset. Text fields are trimmed at the
        // ends, while the number also loses the blanks between its groups.
        const Card fresh = CardForm::build({3, "  华泰证券 ", " 1234 5678 9012 3456 ", " 安 ", " 备注 "}, std::nullopt);
        QVERIFY(!fresh.id);
        QVERIFY(!fresh.userid);
        QVERIFY(!fresh.createtime);
        QCOMPARE(fresh.sort, std::optional<int>(0));
        QCOMPARE(fresh.type, std::optional<int>(3));
        QCOMPARE(fresh.bank, std::optional<QString>(QStringLiteral("华泰证券")));
        QCOMPARE(fresh.cardno, std::optional<QString>(QStringLiteral("1234567890123456")));
        QCOMPARE(fresh.owner, std::optional<QString>(QStringLiteral("安")));
        QCOMPARE(fresh.remark, std::optional<QString>(QStringLiteral("备注")));
        // The unset fields still have their keys, and the comparison covers the order of the keys
        // too.
        QCOMPARE(fresh.toJson().keys(),
                 (QStringList{"id", "userid", "type", "cardno", "bank", "owner", "remark", "createtime", "sort"}));

        // An edit keeps the id, the user, the time and the place.
        const Card edited = CardForm::build({1, "B", "9", "", ""}, card(4, 0, QStringLiteral("A"), 5, 1700000000));
        QCOMPARE(edited.id, std::optional<qint64>(4));
        QCOMPARE(edited.userid, std::optional<QString>(kUid));
        QCOMPARE(edited.sort, std::optional<int>(5));
        QCOMPARE(edited.createtime, std::optional<qint64>(1700000000));
        QCOMPARE(edited.bank, std::optional<QString>(QStringLiteral("B")));
        // The type comes from the form, which says 1, and not from the edited card, which had 0.
        QCOMPARE(edited.type, std::optional<int>(1));
    }

    void theNameRowOfASecuritiesAccount_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        for (int type : {0, 1, 2})
            QTest::addRow("type %d", type) << type << "银行名称"
                                           << "输入银行名称（比如 招商银行 ）";
        // Type 3 alone has its own label and hint; the other three types share the bank wording.
        QTest::newRow("securities") << 3 << "证券公司"
                                    << "输入证券公司名称（比如 招商证券 ）";
    }
    void theNameRowOfASecuritiesAccount()
    {
        QFETCH(int, type);
        QTEST(CardForm::nameLabel(type), "label");
        QTEST(CardForm::nameHint(type), "hint");
    }

    void theNumberInput_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("beforeCaret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("typedCaret");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caret");
        // The caret keeps its place among the digits, and blanks before it are added. Five digits
        // precede it, and the new blank after the fourth moves it from 5 to 6.
        QTest::newRow("a fifth digit opens a group") << "1234" << 4 << "12345" << 5 << "1234 5" << 6;
        QTest::newRow("sixteen digits pasted") << "" << 0 << "1234567890123456" << 16 << "1234 5678 9012 3456" << 19;
        QTest::newRow("blanks and dashes dropped") << "" << 0 << "6222-0000 1111" << 14 << "6222 0000 1111" << 14;
        QTest::newRow("letters dropped") << "12" << 2 << "12a" << 3 << "12" << 2;
        // Two digits stand before the caret once the x is dropped, so it goes from 3 back to 2.
        QTest::newRow("a digit typed inside") << "1234 5678" << 2 << "12x34 5678" << 3 << "1234 5678" << 2;
        QTest::newRow("a digit inserted in the middle") << "1234 5678" << 2 << "12934 5678" << 3 << "1293 4567 8" << 3;
        // The 9 is the fifth digit and so opens the second group; the caret follows it past the
        // blank to 6, and the old 8 moves into a third group.
        QTest::newRow("typed before a blank") << "1234 5678" << 4 << "12349 5678" << 5 << "1234 9567 8" << 6;
        // Removing only the blank would change nothing, as it would be put back at once. The old
        // caret stood behind the blank, so this was a backspace and takes the digit before it, the
        // 4.
        QTest::newRow("backspace over a blank") << "1234 5678" << 5 << "12345678" << 4 << "1235 678" << 3;
        // The new text and caret equal those of the row above; only the old caret, here in front
        // of the blank, tells the cases apart. This time the digit behind the blank, the 5, goes.
        QTest::newRow("delete over a blank") << "1234 5678" << 4 << "12345678" << 4 << "1234 678" << 4;
        // Two of the 22 digits are cut off, and four blanks separate the five groups, which puts
        // the caret at 24.
        QTest::newRow("at most 20 digits") << "" << 0 << QString(22, u'9') << 22 << "9999 9999 9999 9999 9999" << 24;
        // Full-width digits count as digits in Unicode, so a general digit test would let them
        // through. Here only the ASCII 3 stays.
        QTest::newRow("full-width digits dropped") << "" << 0 << "１２3" << 3 << "3" << 1;
    }
    void theNumberInput()
    {
        QFETCH(QString, before);
        QFETCH(int, beforeCaret);
        QFETCH(QString, typed);
        QFETCH(int, typedCaret);
        QFETCH(QString, shown);
        QFETCH(int, caret);
        const TextEditingValue got = CardNumberFormatter().formatEditUpdate({before, beforeCaret}, {typed, typedCaret});
        QCOMPARE(got.text, shown);
        QCOMPARE(got.cursor, caret);
    }

    // ---- submitting -------------------------------------------------------------------------

    void submittingANewCard()
    {
        RecordingSubmitView submitView;
        SubmitCardPresenterImpl submitter(&submitView);
        // The card as the server returns it, with an id and a time that the posted card lacks.
        // Finding row 77 afterwards shows that the reply is what gets stored.
        Card saved = card(77, 3, QStringLiteral("华泰证券"), 0, 1700000000);
        server->reply(kSubmit, FakeReply::envelope(cardJson(saved)));
        int events = 0;
        EventScope scope;
        // The handler counts through a reference. The counter is declared before the scope and
        // therefore outlives it.
        scope.add(QString::fromLatin1(Events::cardSubmit), [&](const QVariant &) {
            ++events;
            // The card is stored before the list hears of it.
            QVERIFY(CardDao().exist(77));
        });

        const Card posted = CardForm::build({3, "华泰证券", "1234 5678", "", ""}, std::nullopt);
        QVERIFY(wait(submitter.startSubmit(posted)));
        const RecordedRequest request = server->last();
        QCOMPARE(request.formValue(QStringLiteral("uid")), kUid);
        const QJsonObject v = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
        QCOMPARE(v.keys().size(), 9);
        // A missing key would be undefined and not null in QJsonObject, so this also proves that
        // the id key is sent for a new card.
        QVERIFY(v.value(QStringLiteral("id")).isNull());
        QCOMPARE(v.value(QStringLiteral("cardno")).toString(), QStringLiteral("12345678"));
        QCOMPARE(v.value(QStringLiteral("type")).toInt(), 3);
        QCOMPARE(events, 1);
        QCOMPARE(submitView.finished, QList<bool>{true});
        QCOMPARE(CardDao().findById(77)->bank, std::optional<QString>(QStringLiteral("华泰证券")));

        // An edit updates the row.
        saved.bank = QStringLiteral("改名");
        server->reply(kSubmit, FakeReply::envelope(cardJson(saved)));
        // The id is 77 again, so the existing row is changed. The event is sent for edits as well,
        // which brings the count to 2.
        QVERIFY(wait(submitter.startSubmit(saved)));
        QCOMPARE(CardDao().findById(77)->bank, std::optional<QString>(QStringLiteral("改名")));
        QCOMPARE(events, 2);
    }

    void aFailedSubmitStoresNothing()
    {
        RecordingSubmitView submitView;
        SubmitCardPresenterImpl submitter(&submitView);
        server->reply(kSubmit, FakeReply::envelope({}, 400, QStringLiteral("名称不能为空")));
        int events = 0;
        EventScope scope;
        scope.add(QString::fromLatin1(Events::cardSubmit), [&](const QVariant &) { ++events; });
        QVERIFY(!wait(submitter.startSubmit(CardForm::build({0, "A", "1", "", ""}, std::nullopt))));
        // The view hears of a failure too, with false, so it can end its waiting state.
        QCOMPARE(submitView.finished, QList<bool>{false});
        QCOMPARE(events, 0);
        // Nothing was loaded in this test, so any row in the table would have come from the failed
        // submit.
        QCOMPARE(CardDao().count(), 0);
        // The server's own message is what the user gets to see, and it appears exactly once.
        QCOMPARE(env->toasts().texts(), QStringList{"名称不能为空"});
    }
};

// Supplies main(), which creates the application object and runs the slots. The moc include after
// it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstCardPresenters)
#include "tst_card_presenters.moc"
