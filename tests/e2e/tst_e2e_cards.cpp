// The card notebook: the client's card calls and parsers against the real local server, a card
// saved, edited, ordered and deleted, and the notebook stored on the device from the server's list.

#include "e2e_helpers.h"
#include "test_env.h"

#include "core/config/configs.h"
#include "core/db/card_dao.h"
#include "core/network/api/card_api.h"

#include <QTest>

namespace {
// Leaves the id unset, so submitting the card creates a new one. The remark is the same for each
// card built here, which lets one search of the server's log cover them.
Card newCard(const QString &bank, const QString &number, int type)
{
    Card card;
    card.type = type;
    card.bank = bank;
    card.cardno = number;
    card.owner = QString();
    card.remark = QStringLiteral("工资卡");
    return card;
}

// Gives nullopt when the call failed, when the result holds no data of this type, or when the
// parsed card is itself empty. Callers therefore need a single check before they use the card.
std::optional<Card> submitted(const APIResult &result)
{
    const auto *card = result.dataAs<std::optional<Card>>();
    // The condition is the whole of "isSuccess() && card", so the pointer is read only when it is
    // set. The card is returned by value because the callers pass a temporary result that is gone
    // after their statement.
    return result.isSuccess() && card ? *card : std::nullopt;
}
} // namespace

// Drives the card API directly, without a presenter. Each test gets its own server and device
// environment from init, registers its own users and picks the acting one with actAs before making
// card calls.
class TstE2eCards : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        // Later API calls go to this address, so it is set before a test registers its first user.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        // The server goes before the environment, the reverse of init.
        server.reset();
        env.reset();
    }

    void aNotebookKeptOnTheServer()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        QVERIFY(E2e::actAs(ann));

        const std::optional<Card> first = submitted(QCoro::waitFor(
            CardAPI::submit(ann.id(), newCard(QStringLiteral("招商银行"), QStringLiteral("6225880112345678"), 0))));
        // The optional is tested before the id inside it, and both have to be set because the
        // steps below dereference them.
        QVERIFY(first && first->id);
        QCOMPARE(first->userid, std::optional<QString>(ann.id()));
        // newCard sets no creation time, so a positive value was filled in after the card was
        // submitted. A missing one counts as 0 and fails.
        QVERIFY(first->createtime.value_or(0) > 0);
        // This number starts with zeros, which would be lost if it were ever handled as an
        // integer; the stored copy is compared with the full text further down.
        const std::optional<Card> second = submitted(QCoro::waitFor(
            CardAPI::submit(ann.id(), newCard(QStringLiteral("华泰证券"), QStringLiteral("001234567890"), 3))));
        QVERIFY(second && second->id);

        // An edit keeps the id.
        Card edited = *first;
        // The copy carries the id of the first card, and that makes the submit an edit. The list
        // of two further down shows that no third card was added.
        edited.bank = QStringLiteral("招商银行信用卡");
        edited.type = 1;
        const std::optional<Card> saved = submitted(QCoro::waitFor(CardAPI::submit(ann.id(), edited)));
        QVERIFY(saved);
        QCOMPARE(saved->id, first->id);
        QCOMPARE(saved->type, std::optional<int>(1));

        // The ids are given in the wanted order and the sort values count from 0, so the second
        // card is expected to have sort 1.
        QVERIFY(QCoro::waitFor(CardAPI::reorder(ann.id(), {*first->id, *second->id})).isSuccess());
        const APIResult listed = QCoro::waitFor(CardAPI::list(ann.id()));
        // The pointer leads into the result, so the result is kept in a named variable until the
        // cards have been stored on the device.
        const auto *cards = listed.dataAs<QList<Card>>();
        QVERIFY(cards);
        QCOMPARE(cards->size(), 2);
        QCOMPARE(cards->at(0).id, first->id);
        QCOMPARE(cards->at(0).bank, std::optional<QString>(QStringLiteral("招商银行信用卡")));
        QCOMPARE(cards->at(1).sort, std::optional<int>(1));

        // The device keeps the list in the server's order.
        QVERIFY(CardDao().replaceUserCards(ann.id(), *cards));
        const QList<Card> stored = CardDao().listByUser(ann.id());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).id, first->id);
        QCOMPARE(stored.at(1).cardno, std::optional<QString>(QStringLiteral("001234567890")));

        QVERIFY(QCoro::waitFor(CardAPI::deleteById(ann.id(), *second->id)).isSuccess());
        QCOMPARE(QCoro::waitFor(CardAPI::list(ann.id())).dataAs<QList<Card>>()->size(), 1);
        // No message was shown to the user during any of the calls above.
        QVERIFY(env->toasts().texts().isEmpty());
        // Nothing of a card reaches the server's log.
        QVERIFY(!server->log().contains(QStringLiteral("6225880112345678")));
        QVERIFY(!server->log().contains(QStringLiteral("工资卡")));
    }

    void anotherUsersCardIsOutOfReach()
    {
        // Both users are on the same server, so the card that bob tries to delete really exists
        // there.
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        const E2eUser bob = E2e::registerUser(*server, QStringLiteral("bob@example.com"));
        QVERIFY(E2e::actAs(ann));
        const std::optional<Card> card =
            submitted(QCoro::waitFor(CardAPI::submit(ann.id(), newCard(QStringLiteral("甲"), QStringLiteral("1"), 0))));
        QVERIFY(card);
        QVERIFY(E2e::actAs(bob));
        // Bob sends his own user id with the id of ann's card. The answer is 404, and his own list
        // stays empty.
        QCOMPARE(QCoro::waitFor(CardAPI::deleteById(bob.id(), *card->id)).ec, 404);
        QCOMPARE(QCoro::waitFor(CardAPI::list(bob.id())).dataAs<QList<Card>>()->size(), 0);
        // Back to ann, to show that the refused delete left her card in place.
        QVERIFY(E2e::actAs(ann));
        QCOMPARE(QCoro::waitFor(CardAPI::list(ann.id())).dataAs<QList<Card>>()->size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstE2eCards)
#include "tst_e2e_cards.moc"
