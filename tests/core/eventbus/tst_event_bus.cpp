/*
 * Drives the process-wide EventBus through registration, delivery and removal and checks which
 * handlers ran, in what order, and what sendEvent returned. The handlers append to a log or raise
 * a counter in the running test, and the checks follow straight after the send, so they rely on
 * delivery being finished when sendEvent returns. The later tests change the listeners from inside
 * a handler, directly or by ending an EventScope. The lambdas refer to locals of their test, so a
 * name must not be sent from another test while such a handler is still registered; the tests keep
 * to separate event names.
 */
#include "core/eventbus/event_bus.h"
#include "test_env.h"

#include <QTest>

// TestEnv is rebuilt around each test, while the bus reference stays bound to the same singleton
// for the whole run.
class TstEventBus : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    EventBus &bus = EventBus::instance();

private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void deliversInRegistrationOrderWithThePayload()
    {
        QStringList calls;
        bus.addListener(QStringLiteral("bill.add"), [&](const QVariant &p) { calls << "a:" + p.toString(); });
        bus.addListener(QStringLiteral("bill.add"), [&](const QVariant &p) { calls << "b:" + p.toString(); });
        bus.addListener(QStringLiteral("bill.edit"), [&](const QVariant &) { calls << "other"; });
        QVERIFY(bus.sendEvent(QStringLiteral("bill.add"), QStringLiteral("x")));
        QCOMPARE(calls, (QStringList{"a:x", "b:x"}));

        calls.clear();
        // Without a payload the handlers get a QVariant whose toString() is empty, hence "a:"
        // instead of "a:x".
        QVERIFY(bus.sendEvent(QStringLiteral("bill.add")));
        QCOMPARE(calls, (QStringList{"a:", "b:"}));
    }

    void resultTellsWhetherTheNameHasAList()
    {
        QVERIFY(!bus.sendEvent(QStringLiteral("nobody")));

        // The id returned here names one registration; removing by name and id leaves the emptied
        // list in place, which sendEvent still reports as true.
        const auto id = bus.addListener(QStringLiteral("one"), [](const QVariant &) {});
        bus.removeListener(QStringLiteral("one"), id);
        QVERIFY(bus.sendEvent(QStringLiteral("one"))); // list emptied one by one: still true

        bus.addListener(QStringLiteral("two"), [](const QVariant &) {});
        bus.removeListener(QStringLiteral("two")); // whole list dropped
        QVERIFY(!bus.sendEvent(QStringLiteral("two")));

        // Id 0 means the registration was refused, for an empty name or a null handler. The
        // refused handler does not create a list for "x" either, so the send below returns false.
        QCOMPARE(bus.addListener(QString(), [](const QVariant &) {}), EventBus::ListenerId(0));
        QCOMPARE(bus.addListener(QStringLiteral("x"), nullptr), EventBus::ListenerId(0));
        QVERIFY(!bus.sendEvent(QStringLiteral("x")));
    }

    void sameHandlerTwiceIsCalledTwice()
    {
        int calls = 0;
        auto h = [&](const QVariant &) { ++calls; };
        // Both registrations hold a copy of the same lambda, so only the id can tell them apart.
        // Removing the first takes the count per send from 2 to 1.
        const auto first = bus.addListener(QStringLiteral("e"), h);
        bus.addListener(QStringLiteral("e"), h);
        bus.sendEvent(QStringLiteral("e"));
        QCOMPARE(calls, 2);
        bus.removeListener(QStringLiteral("e"), first);
        calls = 0;
        bus.sendEvent(QStringLiteral("e"));
        QCOMPARE(calls, 1);
    }

    void changesDuringDeliveryDoNotChangeThatDelivery()
    {
        QStringList calls;
        // Both ids are captured by reference and filled in after registration, so they must be
        // declared before the lambdas and be set before the first send.
        EventBus::ListenerId second = 0;
        const QString name = QStringLiteral("account.change");
        EventBus::ListenerId self = 0;
        self = bus.addListener(name, [&](const QVariant &) {
            calls << "first";
            bus.removeListener(name, self);   // itself
            bus.removeListener(name, second); // and the next one
            bus.addListener(name, [&](const QVariant &) { calls << "added"; });
        });
        second = bus.addListener(name, [&](const QVariant &) { calls << "second"; });
        bus.addListener(name, [&](const QVariant &) { calls << "third"; });

        QVERIFY(bus.sendEvent(name));
        // Removed handlers are still called in this delivery, the added one is not.
        QCOMPARE(calls, (QStringList{"first", "second", "third"}));

        calls.clear();
        // The first send removed "first" and "second" and put "added" at the end of the list. With
        // "first" gone, nothing registers another "added", so this send logs just two entries.
        bus.sendEvent(name);
        QCOMPARE(calls, (QStringList{"third", "added"}));
    }

    void droppingTheWholeListDuringDelivery()
    {
        QStringList calls;
        const QString name = QStringLiteral("account.setpwd.success");
        bus.addListener(name, [&](const QVariant &) {
            calls << "a";
            bus.removeListener(name);
        });
        bus.addListener(name, [&](const QVariant &) { calls << "b"; });
        QVERIFY(bus.sendEvent(name));
        QCOMPARE(calls, (QStringList{"a", "b"}));
        // The name has no list after the first handler dropped it, so this returns false although
        // the previous send still reached "b".
        QVERIFY(!bus.sendEvent(name));
    }

    void nestedSendsAreDeliveredBeforeTheOuterGoesOn()
    {
        QStringList calls;
        bus.addListener(QStringLiteral("outer"), [&](const QVariant &) {
            calls << "outer1";
            // The inner send runs to its end inside this handler, which puts "inner" between the
            // two outer entries.
            bus.sendEvent(QStringLiteral("inner"));
        });
        bus.addListener(QStringLiteral("outer"), [&](const QVariant &) { calls << "outer2"; });
        bus.addListener(QStringLiteral("inner"), [&](const QVariant &) { calls << "inner"; });
        bus.sendEvent(QStringLiteral("outer"));
        QCOMPARE(calls, (QStringList{"outer1", "inner", "outer2"}));
    }

    // A page whose handler closes the page (and another page) during a delivery.
    void scopeEndingDuringDeliveryIsSafe()
    {
        struct Page : QObject
        {
            // The scope is a member, so deleting the page ends it and takes the page's handlers
            // off the bus.
            EventScope scope{this};
            QStringList *log;
            QString name;
            Page(QStringList *l, QString n) : log(l), name(std::move(n)) {}
        };
        QStringList calls;
        const QString ev = QStringLiteral("bill.delete");
        auto *a = new Page(&calls, QStringLiteral("a"));
        auto *b = new Page(&calls, QStringLiteral("b"));
        // The page pointers are captured by value and the name is logged before the deletes, since
        // neither page may be touched afterwards.
        a->scope.add(ev, [&, a, b](const QVariant &) {
            calls << a->name;
            delete b; // closes another page
            delete a; // and itself
        });
        b->scope.add(ev, [&, b](const QVariant &) { calls << b->name; });
        bus.addListener(ev, [&](const QVariant &) { calls << "tail"; });

        QVERIFY(bus.sendEvent(ev));
        // "b" is missing: a handler whose scope has ended is skipped even in the running delivery,
        // unlike one taken off with removeListener. The unscoped "tail" still runs and is the one
        // listener left.
        QCOMPARE(calls, (QStringList{"a", "tail"}));
        QCOMPARE(bus.listenerCount(ev), 1);
    }

    void scopeRemovesItsHandlersAndOnlyThose()
    {
        int scoped = 0, other = 0;
        {
            // The inner block ends the scope before the last two sends. scoped therefore stays at
            // 1, while the handler added straight to the bus counts both sends of book.switch and
            // reaches 2.
            EventScope scope;
            scope.add(QStringLiteral("book.switch"), [&](const QVariant &) { ++scoped; });
            scope.add(QStringLiteral("book.delete"), [&](const QVariant &) { ++scoped; });
            bus.addListener(QStringLiteral("book.switch"), [&](const QVariant &) { ++other; });
            bus.sendEvent(QStringLiteral("book.switch"));
            QCOMPARE(scoped, 1);
        }
        bus.sendEvent(QStringLiteral("book.switch"));
        bus.sendEvent(QStringLiteral("book.delete"));
        QCOMPARE(scoped, 1);
        QCOMPARE(other, 2);
        QCOMPARE(bus.listenerCount(QStringLiteral("book.delete")), 0);
    }
};

QTEST_GUILESS_MAIN(TstEventBus)
#include "tst_event_bus.moc"
