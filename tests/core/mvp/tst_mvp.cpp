/*
 * Checks the change notifiers, the mixin that owns a set of them, and a presenter's link to its
 * view. Small helper types count what reaches them, and each test compares such a count with the
 * expected one. The notifier rules run as a table with a new notifier for each row, while the
 * other tests are single sequences that end with a notifier or view being destroyed.
 */
#include "core/mvp/mvp.h"
#include "core/mvp/notifier.h"

#include <QPointer>
#include <QTest>

namespace {
class CountView : public QObject, public IView
{
public:
    int calls = 0;
};

class CountPresenter : public IPresenter<CountView>
{
public:
    using IPresenter::IPresenter;
    int stored = 0;
    void load()
    {
        ++stored; // loads and stores whether or not a view is there
        if (auto *v = view())
            ++v->calls;
    }
};

class NotifierPage : public ChangeNotifierMixin
{
public:
    // QPointer does not own its object: it turns null when the notifier is deleted, which is how
    // the test sees the disposal.
    QPointer<VNotifier<int>> counter = new VNotifier<int>(0);
    QPointer<VNotifier<QString>> unused = new VNotifier<QString>();
    int heard = 0;
    void start() { initChangeNotifiers(); }
    void end() { disposeChangeNotifiers(); }

protected:
    NotifierMap changeNotifier() override
    {
        // An empty listener list is a valid entry: `unused` is in the map so that it is disposed
        // with the rest.
        return {{counter.data(), {[this] { ++heard; }}}, {unused.data(), {}}};
    }
};
} // namespace

class TstMvp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void notifierRules_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<int>("expectedValue");
        QTest::addColumn<int>("notifications");
        QTest::newRow("equal value") << 1 << false << true << 1 << 0;
        QTest::newRow("new value") << 2 << false << true << 2 << 1;
        QTest::newRow("equal, forced") << 1 << true << true << 1 << 1;
        QTest::newRow("new, silent") << 3 << false << false << 3 << 0;
        QTest::newRow("equal, forced, silent") << 1 << true << false << 1 << 0;
    }
    void notifierRules()
    {
        QFETCH(int, value);
        QFETCH(bool, force);
        QFETCH(bool, notify);
        // Starts from 1, so a row with value 1 is the equal case: it notifies only when force and
        // notify are both true.
        VNotifier<int> n(1);
        int count = 0;
        connect(&n, &ChangeNotifier::changed, this, [&] { ++count; });
        n.update(value, force, notify);
        QTEST(n.value(), "expectedValue");
        QTEST(count, "notifications");
    }

    void stringNotifierIgnoresEqualText()
    {
        StringValueNotifier n(QStringLiteral("CNY"));
        int count = 0;
        connect(&n, &ChangeNotifier::changed, this, [&] { ++count; });
        n.update(QStringLiteral("CNY"));
        n.update(QStringLiteral("USD"));
        QCOMPARE(count, 1);
        QCOMPARE(n.value(), QStringLiteral("USD"));
    }

    void mixinDisposesEveryNotifier()
    {
        NotifierPage page;
        page.start();
        page.counter->setValue(5);
        QCOMPARE(page.heard, 1);
        page.end();
        QVERIFY(page.counter.isNull());
        QVERIFY(page.unused.isNull()); // no listeners, still disposed
    }

    void presenterWithoutViewStillLoads()
    {
        CountPresenter none;
        none.load();
        QCOMPARE(none.stored, 1);
        QVERIFY(!none.hasView());

        auto *view = new CountView;
        CountPresenter p(view);
        p.load();
        QCOMPARE(view->calls, 1);
        delete view; // the page ended: the presenter no longer calls back
        QVERIFY(!p.hasView());
        // `stored` still goes from 1 to 2, so the load itself does not depend on the view.
        p.load();
        QCOMPARE(p.stored, 2);
    }
};

QTEST_GUILESS_MAIN(TstMvp)
#include "tst_mvp.moc"
