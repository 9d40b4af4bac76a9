// Category management against the real local server through the client's presenter: the tree
// the login stores, sorting, moving between levels, and deleting a category that a bill uses
// after the check, with the bill moved on both sides.

#include "e2e_helpers.h"
#include "test_env.h"

#include "core/account/login_completion.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/category/category_presenter.h"
#include "core/config/configs.h"
#include "core/db/bill_dao.h"
#include "core/network/api/bill_api.h"
#include "core/sync/data_syncer.h"

#include <QDateTime>
#include <QTest>

namespace {
// Keeps the order and the length of the list: a category without a name adds an empty string
// instead of being skipped. Comparing two results therefore compares the sorting too.
QStringList names(const QList<Category> &list)
{
    QStringList out;
    for (const Category &c : list)
        out << c.name.value_or(QString());
    return out;
}

// Looks at one level only and does not go down into the children. Not finding a name in a tree
// thus means that it is not on the first level, and to search the children a caller passes a
// subList. The pointer leads into the given list and is valid only while that list lives
// unchanged.
const Category *find(const QList<Category> &tree, const QString &name)
{
    for (const Category &c : tree) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}
} // namespace

// Changes categories through ManagePresenter and then looks at both sides: loadList and
// loadSubList for the device, serverTree for the server. A change counts as done only when the two
// agree.
class TstE2eCategories : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<LocalServerProcess> server;
    E2eUser ann;

    QList<Category> serverTree(int type)
    {
        ManagePresenter presenter;
        // The refresh returns a pair of lists; type 0 takes the first and any other type the
        // second.
        const auto lists = QCoro::waitFor(presenter.refresh(-1, type));
        return type == 0 ? lists.first : lists.second;
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(!ann.id().isEmpty());
        // Without the pre-login the device would have no categories, and the tests read its tree
        // before they change anything.
        QVERIFY(QCoro::waitFor(LoginCompletion::_onPreLogin(ann.user, ann.token)));
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    // The login stores the children under their parents, as the management tabs read them.
    void theLoginStoresTheWholeTree()
    {
        const QList<Category> stored = ManagePresenter().loadList(-1, 0);
        // The 12 categories and the 5 children below are what a newly registered user starts with,
        // so these numbers have to follow the server's starting set.
        QCOMPARE(stored.size(), 12);
        QCOMPARE(stored.first().name, std::optional<QString>(QStringLiteral("餐饮")));
        QCOMPARE(stored.first().getSubListCount(), 5);
        QCOMPARE(names(stored), names(serverTree(0)));
    }

    void sortingFirstLevelAndChildren()
    {
        ManagePresenter presenter;
        QList<Category> tree = presenter.loadList(-1, 0);
        // With 12 categories this moves index 0 to index 11 and the others up by one, so the
        // category with the five children ends up last.
        tree.move(0, tree.size() - 1);
        QVERIFY(QCoro::waitFor(presenter.reOrder(tree, 0, true)));
        // The expected order is the local copy changed above; the device and the server are each
        // compared with it.
        QCOMPARE(names(presenter.loadList(-1, 0)), names(tree));
        QCOMPARE(names(serverTree(0)), names(tree));
        // The children of the last one keep their places under it.
        QCOMPARE(presenter.loadList(-1, 0).last().getSubListCount(), 5);

        const qint64 food = tree.last().id.value_or(0);
        QList<Category> children = presenter.loadSubList(food);
        QCOMPARE(children.size(), 5);
        std::reverse(children.begin(), children.end());
        // The last argument is false for children and was true for the first level above.
        QVERIFY(QCoro::waitFor(presenter.reOrder(children, 0, false)));
        const QList<Category> again = serverTree(0);
        // The found pointer leads into this list, which is why the server's answer is held in a
        // variable.
        QCOMPARE(names(*find(again, *tree.last().name)->subList), names(children));
        QCOMPARE(names(presenter.loadSubList(food)), names(children));
    }

    void movingBetweenLevels()
    {
        ManagePresenter presenter;
        // The submit tells only whether it worked, so the new category's id is looked up by name
        // in the device's tree afterwards.
        QVERIFY(QCoro::waitFor(presenter.submit(-1, -1, 0, QStringLiteral("零食"), QString(), 0)));
        const QList<Category> tree = presenter.loadList(-1, 0);
        const Category *snacks = find(tree, QStringLiteral("零食"));
        QVERIFY(snacks);
        // The ids are copied out as numbers. The tree is a snapshot from before the moves and does
        // not follow them.
        const qint64 id = snacks->id.value_or(0);
        const qint64 food = find(tree, QStringLiteral("餐饮"))->id.value_or(0);
        const qint64 traffic = find(tree, QStringLiteral("交通"))->id.value_or(0);

        // A parent id puts the category under that parent; -1, used at the end, brings it back to
        // the first level.
        QVERIFY(QCoro::waitFor(presenter.changeLevel(id, food)));
        QVERIFY(!find(serverTree(0), QStringLiteral("零食")));
        // Five children plus the moved one. The check before shows that it left the first level,
        // this one shows where it went.
        QVERIFY(presenter.loadSubList(food).size() == 6);
        QVERIFY(QCoro::waitFor(presenter.moveSubCategory(id, traffic)));
        // The temporary tree lives until the end of the statement, so the pointers found inside it
        // are still valid here.
        QVERIFY(find(*find(serverTree(0), QStringLiteral("交通"))->subList, QStringLiteral("零食")));
        QVERIFY(find(*find(presenter.loadList(-1, 0), QStringLiteral("交通"))->subList, QStringLiteral("零食")));
        QVERIFY(QCoro::waitFor(presenter.changeLevel(id, -1)));
        QVERIFY(find(serverTree(0), QStringLiteral("零食")));
        QVERIFY(find(presenter.loadList(-1, 0), QStringLiteral("零食")));
    }

    void deletingACategoryThatABillUses()
    {
        ManagePresenter presenter;
        QVERIFY(QCoro::waitFor(presenter.submit(-1, -1, 0, QStringLiteral("零食"), QString(), 0)));
        const QList<Category> tree = presenter.loadList(-1, 0);
        const qint64 snacks = find(tree, QStringLiteral("零食"))->id.value_or(0);
        const qint64 food = find(tree, QStringLiteral("餐饮"))->id.value_or(0);

        // A bill waiting for upload: the server knows nothing of it, the check counts it.
        const qint64 time = QDateTime(QDate(2025, 3, 5), QTime(12, 0)).toSecsSinceEpoch();
        Bill bill = Bill::newInstance(ann.id(), Bill::SPEND, QStringLiteral("薯片"), 12.0, time, std::nullopt);
        // A fixed id, so that the same bill can be found on the device again after the category is
        // gone.
        bill.id = 7001;
        bill.bookId = -1;
        // This link is what the delete check counts and what the deletion later has to change.
        bill.cateid = snacks;
        QVERIFY(BillDao().insert(bill));
        std::optional<DeleteCategoryCheckResult> check = QCoro::waitFor(presenter.deleteCheck(snacks));
        QVERIFY(check);
        QCOMPARE(check->count, 1);
        QCOMPARE(check->other, 0);

        // Uploaded, the server counts it itself.
        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        check = QCoro::waitFor(presenter.deleteCheck(snacks));
        QCOMPARE(check->count, 1);
        // Without a receiving category the server refuses; with one, both sides move the bill.
        QVERIFY(!QCoro::waitFor(presenter.deleteCategory(snacks, -1)));
        // The refused deletion must not have removed the category from the device either.
        QVERIFY(presenter.loadList(-1, 0).size() == tree.size());
        QVERIFY(QCoro::waitFor(presenter.deleteCategory(snacks, food, Book::newDefaultBook())));
        QVERIFY(!find(presenter.loadList(-1, 0), QStringLiteral("零食")));
        QVERIFY(!find(serverTree(0), QStringLiteral("零食")));
        // The device's copy of the bill now points to the receiving category.
        QCOMPARE(BillDao().findById(qint64(7001), false)->cateid, std::optional<qint64>(food));
        // Asks for March 2025, the month of the bill's time of 5 March, so the bill falls inside
        // the answer.
        const APIResult month = QCoro::waitFor(BillAPI::list(ann.id(), -1, 2025, 3, std::nullopt, {}, {}, false));
        const auto *list = month.dataAs<std::shared_ptr<MonthBillList>>();
        // Two checks: the result holds data of this type, and the shared pointer in it is not
        // null.
        QVERIFY(list && *list);
        const QList<Bill> bills = (*list)->dayList.bills();
        QCOMPARE(bills.size(), 1);
        QCOMPARE(bills.first().cateid, std::optional<qint64>(food));
    }
};

QTEST_MAIN(TstE2eCategories)
#include "tst_e2e_categories.moc"
