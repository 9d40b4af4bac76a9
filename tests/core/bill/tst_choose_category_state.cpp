// The category grid of bill entry without widgets: the choice kept per book and type, the
// preselection walk, the default open panel, taps on parents and sub-categories, loads that
// finish late, and the grid's shape.
#include "test_env.h"

#include "core/bill/category_presenter_source.h"
#include "core/bill/choose_category_state.h"
#include "core/eventbus/event_names.h"

#include <QCoroTimer>
#include <QTest>
#include <QTimer>

namespace {

// Builds a category of type 0 in the default book. Sub-categories can be passed without a parent,
// because their parent id and level are overwritten here; a sub built on its own needs the parent
// argument to get level 2.
Category cat(qint64 id, const QString &name, QList<Category> subs = {}, qint64 parent = Category::NON_PARENT_ID)
{
    Category c;
    c.id = id;
    c.name = name;
    // The icon follows from the id, which lets a test tell whose icon a cell shows.
    c.icon = QStringLiteral("icon%1").arg(id);
    c.type = 0;
    c.bookId = -1;
    c.level = parent > 0 ? 2 : 1;
    c.parentid = parent;
    for (Category &s : subs) {
        s.parentid = id;
        s.level = 2;
    }
    // Without subs the field keeps its default instead of receiving an empty list.
    if (!subs.isEmpty())
        c.subList = subs;
    return c;
}

// 餐饮 (午餐, 晚餐), 交通, 购物.
QList<Category> tree()
{
    return {cat(1, QStringLiteral("餐饮"), {cat(11, QStringLiteral("午餐")), cat(12, QStringLiteral("晚餐"))}),
            cat(2, QStringLiteral("交通")), cat(3, QStringLiteral("购物"))};
}

// A category store whose server refresh answers after a delay.
class FakeSource : public CategorySource
{
public:
    QList<Category> local = tree();
    // Empty unless a test fills it, so by default a refresh answers with nothing;
    // emptyRefreshKeepsTheList builds on that.
    QList<Category> server;
    // A refresh is due by default. Tests that want the local list alone switch it off.
    bool due = true;
    int refreshDelayMs = 0;
    int loads = 0;
    int refreshes = 0;

    QCoro::Task<QList<Category>> loadList(qint64, int) override
    {
        ++loads;
        // A copy: the task's co_return moves from what it is given.
        co_return QList<Category>(local);
    }
    bool needRefresh(qint64, int) override { return due; }
    QCoro::Task<QList<QList<Category>>> refresh(qint64, int) override
    {
        ++refreshes;
        // Without a delay the task finishes with no suspension. With one it returns to the event
        // loop, and a test can tap, switch books or close in the meantime.
        if (refreshDelayMs > 0) {
            QTimer timer;
            timer.start(refreshDelayMs);
            co_await timer;
        }
        // The first list is the one the grid shows, the second stays empty in these tests. The
        // server list is read after the wait, so its content at the time of the answer counts.
        co_return QList<QList<Category>>{QList<Category>(server), {}};
    }
};

qint64 idOf(const std::optional<Category> &c)
{
    // Both "no category" and a category without an id become -1, so a -1 in the chosen list stands
    // for a reported empty choice.
    return c && c->id ? *c->id : -1;
}

} // namespace

class TstChooseCategoryState : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Owned by the test and deleted in cleanup(). States refer to it, so they must be gone by
    // then; as locals of the test functions they are.
    ChooseCategoryNotifier *notifier = nullptr;
    FakeSource source;
    qint64 bookId = -1;
    QList<qint64> chosen;

    // The book is read through a callback, so changing bookId later switches the book for an
    // existing state. Choices are logged in order, which lets tests check how often onChoose was
    // called and not just the last result.
    std::unique_ptr<ChooseCategoryState> make(qint64 initCateId = -1, bool expand = true)
    {
        ChooseCategoryState::Options o;
        o.cateType = 0;
        o.initCateId = initCateId;
        o.bookId = [this] { return bookId; };
        o.onChoose = [this](const std::optional<Category> &c) { chosen << idOf(c); };
        o.expandSubList = expand;
        return std::make_unique<ChooseCategoryState>(*notifier, source, o);
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        notifier = new ChooseCategoryNotifier;
        // QTest uses one object for all test functions, so lists, counters and flags have to be
        // put back here.
        source = FakeSource();
        bookId = -1;
        chosen.clear();
    }
    void cleanup()
    {
        delete notifier;
        env.reset();
    }

    void notifierKeys()
    {
        QCOMPARE(ChooseCategoryNotifier::_key(-1, 0), QStringLiteral("-1_0"));
        Category c = cat(2, QStringLiteral("交通"));
        QVERIFY(!notifier->select(std::nullopt, -1));
        QVERIFY(notifier->select(c, 70));
        // select() tells whether the choice changed: storing the same category again returns
        // false, as does storing none where none was kept.
        QVERIFY(!notifier->select(c, 70));
        QCOMPARE(idOf(notifier->get(70, 0)), qint64(2));
        // The book passed to select() forms the key, not the category's own bookId, which is -1
        // here.
        QVERIFY(!notifier->get(-1, 0));
        QVERIFY(!notifier->get(70, 1));
    }

    void newBillSelectsTheFirstAndOpensItsPanel_data()
    {
        QTest::addColumn<bool>("expand");
        QTest::newRow("expandsublist on") << true;
        QTest::newRow("expandsublist off") << false;
    }
    void newBillSelectsTheFirstAndOpensItsPanel()
    {
        QFETCH(bool, expand);
        source.due = false;
        auto s = make(-1, expand);
        // The constructor loads nothing; the list appears once _initCategoryList() has run.
        QVERIFY(!s->isLoaded());
        QCoro::waitFor(s->_initCategoryList());
        QVERIFY(s->isLoaded());
        QCOMPARE(idOf(s->selected()), qint64(1));
        QCOMPARE(chosen, QList<qint64>{1});
        QCOMPARE(source.refreshes, 0);
        if (expand) {
            QCOMPARE(idOf(s->openNode()->category), qint64(1));
            QCOMPARE(s->openNode()->row, 0);
            QCOMPARE(s->openNode()->column, 0);
        } else {
            QVERIFY(!s->openNode());
        }
    }

    void editedSubCategory()
    {
        source.due = false;
        auto s = make(12);
        QCoro::waitFor(s->_initCategoryList());
        QCOMPARE(idOf(s->selected()), qint64(12));
        // The panel opens by itself for the default choice, not for a given one, even with
        // expandSubList on.
        QVERIFY(!s->openNode());
        const auto look = s->parentCell(tree().at(0));
        QVERIFY(look.selected);
        // A parent whose sub-category is selected shows "parent-sub" as its name and takes over
        // the icon of the sub.
        QCOMPARE(look.name, QStringLiteral("餐饮-晚餐"));
        QCOMPARE(look.icon, QStringLiteral("icon12"));
        QVERIFY(!s->parentCell(tree().at(1)).selected);
        // The match goes by id; the name is left empty on purpose.
        QVERIFY(s->isSubSelected(cat(12, QString())));
    }

    void missingPreselectionChoosesNone()
    {
        source.due = false;
        auto s = make(99);
        QCoro::waitFor(s->_initCategoryList());
        QVERIFY(!s->selected());
        // An unknown id does not fall back to the first category. The page is still told, once,
        // that nothing is chosen.
        QCOMPARE(chosen, QList<qint64>{-1});
    }

    void taps()
    {
        source.due = false;
        auto s = make(12);
        QCoro::waitFor(s->_initCategoryList());
        // Tapping the parent of the selected sub-category opens its panel and keeps the sub.
        s->_onClickParent(tree().at(0), 0, 0);
        QCOMPARE(idOf(s->openNode()->category), qint64(1));
        QCOMPARE(idOf(s->selected()), qint64(12));
        // Tapping the open parent closes the panel and selects the parent itself.
        s->_onClickParent(tree().at(0), 0, 0);
        // Closing leaves a node marked as closed, so openNode() stays set after a panel was open;
        // a state that never opened one has none.
        QVERIFY(s->openNode()->isClosed());
        QCOMPARE(idOf(s->selected()), qint64(1));
        s->_onClickSub(cat(11, QString(), {}, 1));
        QCOMPARE(idOf(s->selected()), qint64(11));
        // A parent without sub-categories closes the panel.
        s->_onClickParent(tree().at(2), 0, 2);
        QVERIFY(s->openNode()->isClosed());
        QCOMPARE(idOf(s->selected()), qint64(3));
        // 12 comes from the preselection. The tap that merely opened the panel is missing, because
        // it changed no selection.
        QCOMPARE(chosen, (QList<qint64>{12, 1, 11, 3}));
    }

    void refreshAfterTheUsersChoiceKeepsIt()
    {
        source.refreshDelayMs = 30;
        source.server = tree();
        source.server.append(cat(4, QStringLiteral("娱乐")));
        auto s = make();
        // A QCoro task starts at once and runs to its first suspension. It is kept in a variable
        // so that the test can act while the refresh is pending and wait for it later.
        auto loading = s->_initCategoryList();
        QTRY_VERIFY(s->isLoaded());
        QCOMPARE(idOf(s->selected()), qint64(1));
        // This tap falls into the 30 ms before the server answers. The refresh then replaces the
        // list, three entries becoming four, but must leave the user's choice at 2.
        s->_onClickParent(tree().at(1), 0, 1);
        QCoro::waitFor(loading);
        QCOMPARE(source.refreshes, 1);
        QCOMPARE(s->list().size(), 4);
        QCOMPARE(idOf(s->selected()), qint64(2));
    }

    void refreshWithoutAChoiceSelectsTheFirstAgain()
    {
        source.server = {cat(5, QStringLiteral("新")), cat(2, QStringLiteral("交通"))};
        auto s = make();
        QCoro::waitFor(s->_initCategoryList());
        // The local list had first selected 1. As nobody tapped, the choice follows the server
        // list to its new first entry, even though this replaces an earlier selection.
        QCOMPARE(idOf(s->selected()), qint64(5));
        QCOMPARE(s->list().size(), 2);
    }

    void emptyRefreshKeepsTheList()
    {
        auto s = make();
        QCoro::waitFor(s->_initCategoryList());
        QCOMPARE(source.refreshes, 1);
        // An empty answer is not taken as "all categories deleted"; the three local entries stay.
        QCOMPARE(s->list().size(), 3);
    }

    void lateLoadsAreIgnored()
    {
        source.refreshDelayMs = 30;
        source.server = {cat(5, QStringLiteral("新"))};
        auto s = make();
        auto first = s->_initCategoryList();
        QTRY_VERIFY(s->isLoaded());
        // A book switch starts a newer load: the first refresh's answer is dropped.
        bookId = 70;
        source.local = {cat(7, QStringLiteral("旅行"))};
        // The newer load ends without a refresh, so the one answer still under way belongs to the
        // old book.
        source.due = false;
        QCoro::waitFor(s->onBookChanged());
        QCoro::waitFor(first);
        QCOMPARE(s->list().size(), 1);
        QCOMPARE(idOf(s->selected()), qint64(7));
        QCOMPARE(idOf(notifier->get(70, 0)), qint64(7));
        // The choice of the old book is kept next to the new one, and the dropped answer has not
        // turned it into 5.
        QCOMPARE(idOf(notifier->get(-1, 0)), qint64(1));

        // A load that ends after the page closed changes nothing.
        source.due = true;
        auto late = s->onBookChanged();
        // The refresh still waits out its 30 ms here, so the state is closed in the middle of the
        // load.
        s->close();
        QCoro::waitFor(late);
        QCOMPARE(s->list().size(), 1);
    }

    void eventsOfTheOtherTypeAreIgnored()
    {
        source.due = false;
        auto s = make();
        QCoro::waitFor(s->_initCategoryList());
        // A list of another length makes a reload visible: the size stays 3 after the event of
        // type 1 and drops to 1 after that of type 0.
        source.local = {cat(9, QStringLiteral("九"))};
        QCoro::waitFor(s->onCategoryEvent(1));
        QCOMPARE(s->list().size(), 3);
        QCoro::waitFor(s->onCategoryEvent(0));
        QCOMPARE(s->list().size(), 1);
        QCOMPARE(idOf(s->selected()), qint64(1)); // the selection is not re-derived
    }

    void categoryEvents()
    {
        source.due = false;
        auto s = make();
        s->listenToCategoryEvents();
        QCoro::waitFor(s->_initCategoryList());
        source.local = {cat(9, QStringLiteral("九"))};
        // The income type's delete leaves the spending grid; its update reloads it.
        eventBus().sendEvent(QLatin1String(Events::categoryDelete), QVariantList{qint64(5), 1});
        eventBus().sendEvent(QLatin1String(Events::categoryReorder), 1);
        QCOMPARE(s->list().size(), 3);
        eventBus().sendEvent(QLatin1String(Events::categoryUpdate), 0);
        // The reload runs as a task that the event does not wait for, hence the retrying
        // comparison.
        QTRY_COMPARE(s->list().size(), 1);
        source.local = tree();
        eventBus().sendEvent(QLatin1String(Events::categoryDelete), QVariantList{qint64(9), 0});
        QTRY_COMPARE(s->list().size(), 3);
        // Gone with the state.
        s.reset();
        // Nothing is compared after this event; a handler that outlived the state would run on a
        // destroyed object.
        eventBus().sendEvent(QLatin1String(Events::categoryUpdate), 0);
    }

    void loadsOverTheCategoryPresenter()
    {
        // The stored tree of the default book, loaded from the server a moment ago.
        ManagePresenter::storeServerLists(-1, 0, {tree(), {}});
        // Storing the lists also marks them as fresh. Otherwise the load below would go on to ask
        // the server.
        QVERIFY(!ManagePresenter::needRefresh(-1, 0));
        PresenterCategorySource stored;
        // Type, preselection and panel option keep their defaults, which lead to the same result
        // as a new bill: the first category selected and its panel open.
        ChooseCategoryState::Options o;
        o.bookId = [] { return qint64(-1); };
        o.onChoose = [this](const std::optional<Category> &c) { chosen << idOf(c); };
        ChooseCategoryState s(*notifier, stored, o);
        QCoro::waitFor(s._initCategoryList());
        QCOMPARE(s.list().size(), 3);
        QCOMPARE(s.list().first().getSubListCount(), 2);
        QCOMPARE(idOf(s.selected()), qint64(1));
        QCOMPARE(idOf(s.openNode()->category), qint64(1));
        QCOMPARE(chosen, QList<qint64>{1});
    }

    void layout_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("widthOverHeight");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        using W = ChooseCategoryState::Window;
        QTest::newRow("small phone") << int(W::SmallPhone) << false << 0.5 << 5 << 0.9;
        QTest::newRow("wide desktop") << int(W::Desktop) << true << 1.3 << 8 << 2.0;
        // For a landscape desktop the shape of the window decides the cell ratio: 2.0 at a width
        // of 1.3 times the height, 1.0 at 1.2. The column count is 8 in both cases.
        QTest::newRow("narrow desktop") << int(W::Desktop) << true << 1.2 << 8 << 1.0;
        QTest::newRow("tablet landscape") << int(W::Tablet) << true << 1.5 << 6 << 2.2;
        QTest::newRow("tablet portrait") << int(W::Tablet) << false << 0.7 << 6 << 1.2;
        QTest::newRow("phone portrait") << int(W::Other) << false << 0.5 << 5 << 1.0;
        QTest::newRow("phone landscape") << int(W::Other) << true << 2.0 << 5 << 2.0;
    }
    void layout()
    {
        QFETCH(int, window);
        QFETCH(bool, landscape);
        QFETCH(double, widthOverHeight);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        const auto l = ChooseCategoryState::layoutFor(ChooseCategoryState::Window(window), landscape, widthOverHeight);
        QCOMPARE(l.columns, columns);
        QCOMPARE(l.aspectRatio, ratio);
    }

    void rowsOfTwelve()
    {
        QList<Category> twelve;
        for (int i = 1; i <= 12; ++i)
            twelve << cat(i, QString::number(i));
        // Twelve entries in rows of five give 5, 5 and 2, so the last row is left short and begins
        // with the eleventh.
        const auto rows = ChooseCategoryState::rows(twelve, 5);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).size(), 5);
        QCOMPARE(rows.at(2).size(), 2);
        QCOMPARE(idOf(rows.at(2).at(0)), qint64(11));
        // An empty list gives no rows at all, not one empty row.
        QVERIFY(ChooseCategoryState::rows({}, 5).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstChooseCategoryState)
#include "tst_choose_category_state.moc"
