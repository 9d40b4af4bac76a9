// The category form against the real local server: one category from a catalogue icon,
// several at once with a repeat, and the edit of an income category opened as management
// opens it.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/category/category_presenter.h"
#include "core/config/configs.h"
#include "core/db/category_icon_dao.h"
#include "core/kv/kv.h"
#include "ui/base/base.h"
#include "ui/category/category_submit_page.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"

#include <QLabel>

namespace {
// Searches the given level only, not the children, and returns nullptr when the name is not there.
// The result points into the list, so the list has to outlive it.
const Category *find(const QList<Category> &tree, const QString &name)
{
    for (const Category &c : tree) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}
} // namespace

// Works the form as a user would, by typing and tapping, then asks the server what it stored.
// Tests open a page with open(), and wait with closed() for a successful save before they read the
// result.
class TstE2eCategoryForm : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;
    E2eUser ann;

    // Fetches from the server on each call; type 0 gives the first list of the pair and any other
    // type the second.
    QList<Category> serverTree(int type)
    {
        ManagePresenter presenter;
        const auto lists = QCoro::waitFor(presenter.refresh(-1, type));
        return type == 0 ? lists.first : lists.second;
    }

    // Shows the form and waits up to 10 seconds for its icons, because the tests tap them right
    // away. Returns nullptr when they do not arrive, so callers check the page first. A category
    // in edit opens the form for changing it.
    CategorySubmitPage *open(std::optional<int> type, std::optional<Category> edit)
    {
        auto *page = new CategorySubmitPage(-1, type, std::move(edit), std::nullopt);
        gotoPage(ui->context(), page);
        if (!QTest::qWaitFor([page] { return !page->iconGroups().isEmpty() && !page->iconCells().isEmpty(); },
                             10000))
            return nullptr;
        return page;
    }

    // Waits up to 10 seconds for the page to leave the navigator.
    bool closed(CategorySubmitPage *page)
    {
        // The page may be destroyed while this waits. The guard then turns null, which counts as
        // closed and is tested before the pointer is used.
        QPointer<CategorySubmitPage> guard(page);
        return QTest::qWaitFor([&] { return !guard || !ui->navigator()->pages().contains(guard.data()); }, 10000);
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(1200, 700));
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(E2e::actAs(ann));
    }
    void cleanup()
    {
        server.reset();
        ui.reset();
    }

    void addingOneFromAnIcon()
    {
        CategorySubmitPage *page = open(0, std::nullopt);
        QVERIFY(page);
        QVERIFY(!CategoryIconDao().getAll().isEmpty()); // the fetched catalogue was stored
        page->nameField()->clear();
        typeText(page->nameField(), QStringLiteral("咖啡店"));
        // Tapping an icon may change the name, so the test asks only that the field is not empty
        // and then types the name again. The saved name is then known whatever the icon put there.
        tap(page->iconCells().first());
        const QString iconName = page->nameField()->text();
        QVERIFY(!iconName.isEmpty());
        page->nameField()->clear();
        typeText(page->nameField(), QStringLiteral("咖啡店"));
        tap(page->saveButton());
        // The save runs on after the tap; asking the server before the page has closed could miss
        // the new category.
        QVERIFY(closed(page));
        const QList<Category> tree = serverTree(0);
        const Category *created = find(tree, QStringLiteral("咖啡店"));
        QVERIFY(created);
        // The icon chosen by the tap has to survive clearing and retyping the name.
        QVERIFY(!created->icon.value_or(QString()).isEmpty());
        // The save also has to reach the device's own list, which is read here without a request.
        QVERIFY(find(ManagePresenter().loadList(-1, 0), QStringLiteral("咖啡店")));
    }

    void addingSeveralThenARepeat()
    {
        QVERIFY(KV::saveUserBool(QStringLiteral("category_multi_showv2"), true));
        QStringList names;
        // The first round creates two categories and the second picks the same two icons again, so
        // that both are repeats.
        for (int round = 0; round < 2; ++round) {
            CategorySubmitPage *page = open(1, std::nullopt);
            QVERIFY(page);
            tap(page->multipleSwitch());
            // The last two icons of the first group.
            const QList<QWidget *> cells = page->iconCells();
            QVERIFY(cells.size() >= 2);
            // Counting from the end picks the same cells in both rounds as long as the icon list
            // stays the same.
            tap(cells.at(cells.size() - 1));
            tap(cells.at(cells.size() - 2));
            if (round == 0) {
                // The names are taken before saving, since the page and its chosen icons are gone
                // once it has closed.
                for (const CategoryIcon &i : page->chosenIcons())
                    names << i.name.value_or(QString());
            }
            tap(page->saveButton());
            if (round == 0) {
                QVERIFY(closed(page));
                for (const QString &name : names)
                    QVERIFY2(find(serverTree(1), name), qPrintable(name));
            } else {
                QWidget *sheet = nullptr;
                // The assignment is part of the condition, so each retry searches again and the
                // sheet is ready to use afterwards.
                QTRY_VERIFY_WITH_TIMEOUT((sheet = ui->navigator()->findChild<QWidget *>("categoryRepeatSheet")), 10000);
                // Both icons of this round were added in the first one, so the sheet lists two.
                QCOMPARE(sheet->findChild<PNGridView *>("categoryRepeatGrid")->count(), 2);
                // Unlike the first round, the page stays open behind the sheet, with its choice
                // emptied.
                QVERIFY(ui->navigator()->pages().contains(page));
                QVERIFY(page->chosenIcons().isEmpty());
            }
        }
    }

    void editingAnIncomeCategory()
    {
        const QList<Category> income = serverTree(1);
        QVERIFY(!income.isEmpty());
        const Category target = income.first();
        // Management opens an edit with type 0.
        CategorySubmitPage *page = open(0, target);
        QVERIFY(page);
        page->nameField()->clear();
        typeText(page->nameField(), QStringLiteral("主业收入"));
        tap(page->saveButton());
        QVERIFY(closed(page));
        const QList<Category> after = serverTree(1);
        QVERIFY(find(after, QStringLiteral("主业收入")));
        // The same id shows that the category was renamed and not added a second time.
        QCOMPARE(find(after, QStringLiteral("主业收入"))->id, target.id);
        // The form was opened with type 0 for a category of type 1. The category's own type has to
        // win, so the new name must not turn up in the other list.
        QVERIFY(!find(serverTree(0), QStringLiteral("主业收入")));
    }
};

QTEST_MAIN(TstE2eCategoryForm)
#include "tst_e2e_category_form.moc"
