// The category form and the category chooser as a person uses them, in an offscreen window
// against a fake server: icons, names, the multiple mode with its tips, question and repeats,
// the catalogue and when it is fetched; the chooser's rows, when it asks the server and its
// book entry. Headless tables of the grouping, the icon-area layout, the filter and the type
// rule. Screenshots of the form, the repeat sheet and the chooser.
#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/category/category_icon_presenter.h"
#include "core/config/configs.h"
#include "core/db/book_dao.h"
#include "core/db/category_dao.h"
#include "core/db/category_icon_dao.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/text_utils.h"
#include "ui/base/base.h"
#include "ui/book/book_items.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/category/category_submit_page.h"
#include "ui/category/choose_category_sheet.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/pn_text_field.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

namespace {
// These paths serve both to script a reply and to count requests. A check that no request was made
// reads the same constant as the scripted route, so a misspelt path cannot make it pass by
// counting something else.
const QString kIconList = QStringLiteral("category/iconlist");
const QString kSubmit = QStringLiteral("category/submitv2");
const QString kMultiple = QStringLiteral("category/submitmultiple");
const QString kList = QStringLiteral("category/listv2");

// Derives level from the parent: cate(11, "早餐", 0, book, 1) gets level 2, while the default parent
// -1 gives level 1. The user id matches the one start() logs in with. subList stays unset, so a
// test that needs nesting fills it itself.
Category cate(qint64 id, const QString &name, int type, qint64 book = -1, qint64 parent = -1, int sort = 0)
{
    Category c;
    c.id = id;
    c.name = name;
    c.type = type;
    c.bookId = book;
    c.userid = QStringLiteral("u1");
    c.parentid = parent;
    c.level = parent > 0 ? 2 : 1;
    c.sort = sort;
    c.editable = 1;
    return c;
}

// Stores two spending parents (1 and 2), two children of 1 and one income category (5) for the
// given book. Callers run start() first. A failed QVERIFY here returns from this helper, not from
// the calling test, which then goes on with the failure recorded.
void seed(qint64 book = -1)
{
    QVERIFY(CategoryDao().saveAll({cate(1, "餐饮", 0, book, -1, 0), cate(11, "早餐", 0, book, 1, 0),
                                   cate(12, "午餐", 0, book, 1, 1), cate(2, "交通", 0, book, -1, 1),
                                   cate(5, "工资", 1, book, -1, 0)}));
}

// A group header is an entry with a group name but no name or icon. It shares one flat list with
// the icons, and the icons that follow it belong to it.
CategoryIcon group(const QString &name)
{
    CategoryIcon i;
    i.groupname = name;
    return i;
}

// The URL is built from the name, so two icons with different names have different URLs and a test
// can tell from chosenIcon() which cell was taken.
CategoryIcon icon(const QString &name)
{
    CategoryIcon i;
    i.name = name;
    i.icon = QStringLiteral("https://127.0.0.1:1/") + name + QStringLiteral(".png");
    return i;
}

// 餐饮: 早餐 午餐 晚餐 水果 零食 饮料 烟酒 买菜 (8); 交通: 地铁 公交.
QList<CategoryIcon> catalogue()
{
    // Order matters here: each header comes before its own icons. The first group holds exactly 8
    // icons, which lets the multiple-save test choose 8 without changing group. The flat list has
    // 12 entries, 2 headers and 10 icons.
    QList<CategoryIcon> list{group("餐饮")};
    for (const char *n : {"早餐", "午餐", "晚餐", "水果", "零食", "饮料", "烟酒", "买菜"})
        list << icon(QString::fromUtf8(n));
    list << group("交通") << icon("地铁") << icon("公交");
    return list;
}

// Writes a key just for the fields an entry has, so a header goes out with "group" alone and an
// icon with "name" and "icon", never with empty strings in place of missing values.
QJsonObject iconReply(const QList<CategoryIcon> &list)
{
    QJsonArray array;
    for (const CategoryIcon &i : list) {
        QJsonObject o;
        if (i.isGroup())
            o.insert("group", *i.groupname);
        if (i.name)
            o.insert("name", *i.name);
        if (i.icon)
            o.insert("icon", *i.icon);
        array.append(o);
    }
    return {{"list", array}};
}

// Builds the "list" object of a category answer. The multiple save uses the same shape, and its
// tests insert "repeats" beside the list.
QJsonObject listReply(const QList<Category> &list)
{
    QJsonArray array;
    for (const Category &c : list)
        array.append(c.toJson().toJsonObject());
    return {{"list", array}};
}

Book book(qint64 id, const QString &name)
{
    Book b;
    b.bookid = id;
    b.name = name;
    b.userid = QStringLiteral("u1");
    b.visible = 1;
    b.membercount = 1;
    return b;
}

// Returns null while no modal is open, so it can be polled with QTRY_VERIFY both for a dialog to
// appear and for it to go away.
QWidget *topModal(Navigator *navigator)
{
    Route *route = navigator->topModal();
    return route ? route->widget() : nullptr;
}

// Gives one entry per cell, at the cell's own index, even if that entry is empty. iconCell()
// relies on this when it turns a position in the names back into a cell.
QStringList cellNames(const QList<QWidget *> &cells)
{
    QStringList names;
    for (QWidget *cell : cells) {
        QStringList texts;
        // Texts of a single UTF-16 unit are passed over, so one-letter text in a cell is not taken
        // for its name. A test icon therefore needs a name of two characters or more to be found.
        for (QLabel *label : cell->findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->text().size() > 1)
                texts << label->text();
        names << texts.value(0);
    }
    return names;
}

// Reads the sheet's items rather than its row widgets, so the result does not depend on which rows
// have been built. A category without a name gives an empty string.
QStringList rowNames(const ChooseCategorySheetWidget *sheet)
{
    QStringList names;
    for (const Category &c : sheet->items())
        names << c.name.value_or(QString());
    return names;
}

// Collects the title row's labels other than the title itself. Visibility is asked relative to the
// row, so the answer holds even if the sheet as a whole is not on screen yet. Two visible labels
// would be joined with a bar and fail a comparison with a single name.
QString actionText(const AbsListSheetBase *sheet)
{
    QStringList texts;
    if (!sheet->titleRow())
        return {};
    for (QLabel *label : sheet->titleRow()->findChildren<QLabel *>())
        if (label->objectName() != QStringLiteral("pnSheetTitle") && label->isVisibleTo(sheet->titleRow()))
            texts << label->text();
    return texts.join(u'|');
}
} // namespace

// Qt Test runs each slot once for every row of its _data partner. Tests that need a window call
// start() themselves, and the headless tables do without it. Whatever start() builds is held in
// the two members and released by cleanup(), so rows do not share a window or a server.
class TstCategoryForm : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;

    // The order counts: the server must be listening before its base URL can become the API host,
    // and the login comes last. Everything a test stores afterwards, such as the per-user tips
    // flag, is written with u1 logged in, the same id that cate() and book() put in their rows.
    void start(QSize size = QSize(1200, 700), bool dark = false)
    {
        ui = std::make_unique<UiFixture>(size, dark);
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        User user;
        user.id = QStringLiteral("u1");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
    }

    // A stored catalogue, fetched just now.
    void storeCatalogue()
    {
        // Both steps are needed for a form that makes no icon request. A saved list without the
        // time stamp counts as old and is fetched again, and a stamp without a saved list does not
        // hold back the fetch; whenTheCatalogueIsFetched covers both cases.
        QVERIFY(CategoryIconDao().saveNewList(catalogue()));
        recordExpire(ThrottleKeys::categoryIcons);
    }

    // Waits until the icon groups have arrived, so callers can tap cells at once. It needs a
    // stored catalogue or a scripted icon reply; otherwise the wait runs out and it returns null,
    // which callers check with QVERIFY. That macro returns without a value, so it cannot be used
    // in here.
    CategorySubmitPage *openForm(std::optional<qint64> bookId, std::optional<int> type, std::optional<Category> edit,
                                 std::optional<Category> parent)
    {
        auto *page = new CategorySubmitPage(bookId, type, edit, parent);
        gotoPage(ui->context(), page);
        if (!QTest::qWaitFor([&] { return !page->iconGroups().isEmpty(); }))
            return nullptr;
        return page;
    }

    // Fetches the cells anew on each call, so it can follow a change of group. An icon of the
    // second group is looked up after that group's cell has been tapped. An unknown name gives
    // null.
    QWidget *iconCell(CategorySubmitPage *page, const QString &name)
    {
        const QList<QWidget *> cells = page->iconCells();
        const qsizetype i = cellNames(cells).indexOf(name);
        return i < 0 ? nullptr : cells[i];
    }

    // The callback keeps the bare pointer to the caller's list, so that list must outlive every
    // choice made in the sheet. Without a list, choices are dropped. The sheet is returned while
    // it may still be loading; callers wait on isLoading().
    ChooseCategorySheetWidget *openChooser(qint64 bookId, int level, QList<qint64> exclude, bool withBook,
                                           QList<std::pair<Category, std::optional<Book>>> *chosen = nullptr)
    {
        auto *sheet = new ChooseCategorySheetWidget(
            QStringLiteral("选择分类"), bookId, level, 0,
            [chosen](const Category &c, const std::optional<Book> &b) {
                if (chosen)
                    chosen->append({c, b});
            },
            exclude, withBook);
        showSheet(ui->context(), sheet);
        return sheet;
    }

private Q_SLOTS:
    // Qt Test calls this after each row, failed ones included. The server goes before the window,
    // the reverse of the order in which start() made them. After a headless row both pointers are
    // null and reset() does nothing.
    void cleanup()
    {
        server.reset();
        ui.reset();
    }

    // Headless tables.

    void grouping_data()
    {
        QTest::addColumn<QList<CategoryIcon>>("list");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("group first") << catalogue() << QStringList{"餐饮", "交通"} << QList<int>{8, 2};
        // Icons that come before the first header are kept in a group of their own with no name,
        // which the test reads as an empty title: a and b make a group of 2, then 交通 has 1.
        QTest::newRow("icons before a group")
            << QList<CategoryIcon>{icon("a"), icon("b"), group("交通"), icon("地铁")} << QStringList{"", "交通"}
            << QList<int>{2, 1};
        // A header followed directly by another header still yields a group, with size 0, instead
        // of being dropped or merged.
        QTest::newRow("a group without icons")
            << QList<CategoryIcon>{group("空"), group("交通"), icon("地铁")} << QStringList{"空", "交通"}
            << QList<int>{0, 1};
        // An empty list gives no group at all, not one unnamed empty group.
        QTest::newRow("empty") << QList<CategoryIcon>{} << QStringList{} << QList<int>{};
    }
    void grouping()
    {
        QFETCH(QList<CategoryIcon>, list);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, sizes);
        QStringList gotTitles;
        QList<int> gotSizes;
        for (const CategoryIconGroup &g : CategoryIconPresenter::groupIcons(list)) {
            gotTitles << g.group.groupname.value_or(QString());
            gotSizes << int(g.list.size());
        }
        QCOMPARE(gotTitles, titles);
        QCOMPARE(gotSizes, sizes);
    }

    void iconAreaLayout_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("iconSize");
        QTest::addColumn<int>("gridFlex");
        QTest::newRow("small phone") << QSizeF(375, 812) << 3 << 1.3 << 34 << 10;
        // This window is wider than it is tall, yet keeps the 3 columns of a small phone: the
        // narrow width decides before the orientation does.
        QTest::newRow("small phone landscape width") << QSizeF(360, 300) << 3 << 1.3 << 34 << 10;
        QTest::newRow("desktop landscape") << QSizeF(1200, 700) << 6 << 2.0 << 42 << 16;
        QTest::newRow("tablet landscape") << QSizeF(1024, 768) << 6 << 2.0 << 42 << 16;
        // Landscape alone does not bring the 6-column layout. At 812 by 375 the result equals that
        // of a 414 by 896 portrait phone.
        QTest::newRow("phone landscape") << QSizeF(812, 375) << 4 << 1.0 << 34 << 10;
        QTest::newRow("phone portrait") << QSizeF(414, 896) << 4 << 1.0 << 34 << 10;
        // Same width as the desktop row above, but taller than wide, so it falls back to 4 columns
        // and 34-pixel icons. The next row is narrower, at 768, and still gets the larger 42
        // icons.
        QTest::newRow("desktop-wide portrait") << QSizeF(1200, 1400) << 4 << 1.0 << 34 << 10;
        QTest::newRow("tablet portrait") << QSizeF(768, 1024) << 4 << 1.5 << 42 << 10;
    }
    void iconAreaLayout()
    {
        QFETCH(QSizeF, window);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        QFETCH(int, iconSize);
        QFETCH(int, gridFlex);
        const CategoryIconAreaLayout l = categoryIconAreaLayout(window);
        QCOMPARE(l.columns, columns);
        QCOMPARE(l.aspectRatio, ratio);
        QCOMPARE(l.iconSize, iconSize);
        // The group list's share is 2 in each case, so it is checked as a constant and has no
        // column in the table.
        QCOMPARE(l.groupFlex, 2);
        QCOMPARE(l.gridFlex, gridFlex);
    }

    // The category being edited, or the parent, decides the type, ahead of the type passed in: an
    // income category edited with type 0 sends 1. Without either, the passed type counts, and with
    // nothing at all the result is 0. The optionals are spelled out because Qt Test requires a
    // value's type to match its column exactly.
    void typeRule_data()
    {
        QTest::addColumn<std::optional<int>>("type");
        QTest::addColumn<std::optional<Category>>("edit");
        QTest::addColumn<std::optional<Category>>("parent");
        QTest::addColumn<int>("sent");
        QTest::newRow("management add, income tab") << std::optional<int>(1) << std::optional<Category>()
                                                    << std::optional<Category>() << 1;
        QTest::newRow("edit of an income category")
            << std::optional<int>(0) << std::optional<Category>(cate(5, "工资", 1)) << std::optional<Category>() << 1;
        QTest::newRow("sub-category cell of an income parent")
            << std::optional<int>() << std::optional<Category>() << std::optional<Category>(cate(5, "工资", 1)) << 1;
        QTest::newRow("bill entry long press on spending")
            << std::optional<int>(0) << std::optional<Category>() << std::optional<Category>(cate(1, "餐饮", 0)) << 0;
        QTest::newRow("no type at all") << std::optional<int>() << std::optional<Category>()
                                        << std::optional<Category>() << 0;
    }
    void typeRule()
    {
        QFETCH(std::optional<int>, type);
        QFETCH(std::optional<Category>, edit);
        QFETCH(std::optional<Category>, parent);
        QFETCH(int, sent);
        QCOMPARE(CategorySubmitPage::submitType(type, edit, parent), sent);
    }

    void chooserFilter_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<qint64>>("exclude");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("level 1") << 1 << QList<qint64>{} << QStringList{"餐饮", "交通"};
        QTest::newRow("level 2") << 2 << QList<qint64>{} << QStringList{"餐饮", "早餐", "午餐", "交通"};
        // Exclusion works row by row. Leaving out parent 1 removes 餐饮 alone; its children 早餐 and
        // 午餐 stay in the list.
        QTest::newRow("excluded parent") << 2 << QList<qint64>{1} << QStringList{"早餐", "午餐", "交通"};
        QTest::newRow("excluded sub-category") << 2 << QList<qint64>{12} << QStringList{"餐饮", "早餐", "交通"};
    }
    void chooserFilter()
    {
        QFETCH(int, level);
        QFETCH(QList<qint64>, exclude);
        QFETCH(QStringList, rows);
        // The filter takes nested parents and returns a flat list, with each parent followed by
        // its children at level 2 and parents alone at level 1. The nesting is set here by hand,
        // so no database is involved.
        Category food = cate(1, "餐饮", 0);
        food.subList = QList<Category>{cate(11, "早餐", 0, -1, 1), cate(12, "午餐", 0, -1, 1, 1)};
        QStringList names;
        for (const Category &c : ChooseCategorySheetWidget::_filterList({food, cate(2, "交通", 0)}, level, exclude))
            names << *c.name;
        QCOMPARE(names, rows);
    }

    void firstCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::newRow("chinese") << QStringLiteral("餐饮") << QStringLiteral("餐");
        // This character takes two UTF-16 units, as the emoji below does. Cutting the name after
        // one unit would leave half a surrogate pair, so the expected result is the whole pair.
        QTest::newRow("outside the basic plane") << QStringLiteral("𠀀饭") << QStringLiteral("𠀀");
        QTest::newRow("emoji") << QStringLiteral("🍜面") << QStringLiteral("🍜");
        QTest::newRow("empty") << QString() << QStringLiteral("-");
    }
    void firstCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QCOMPARE(getCategoryFirstChar(name), first);
    }

    // The form.

    void choosingAnIconFillsTheNameOnlyWhenAdding_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("name");
        QTest::newRow("adding") << false << QStringLiteral("午餐");
        QTest::newRow("editing") << true << QStringLiteral("工资");
    }
    // When adding, the icon's name replaces whatever was typed; when editing, the category keeps
    // its name and just the icon changes. The multiple row exists in the adding case only.
    void choosingAnIconFillsTheNameOnlyWhenAdding()
    {
        QFETCH(bool, editing);
        QFETCH(QString, name);
        start();
        storeCatalogue();
        CategorySubmitPage *page =
            openForm(-1, 0, editing ? std::optional<Category>(cate(5, "工资", 1)) : std::nullopt, std::nullopt);
        QVERIFY(page);
        QCOMPARE(page->multipleRow() != nullptr, !editing);
        // Typing a name first shows that the tap overwrites it: 零花 becomes 午餐. With an empty field
        // the test could not tell replacing from filling in.
        if (!editing)
            typeText(page->nameField(), QStringLiteral("零花"));
        tap(iconCell(page, QStringLiteral("午餐")));
        QCOMPARE(page->nameField()->text(), name);
        QCOMPARE(page->chosenIcon(), *icon("午餐").icon);
        // The cell at the same place in another group.
        tap(page->groupCells().at(1));
        // 午餐 and 公交 are both at index 1 of their groups. A choice remembered as a cell index alone
        // would not notice this tap, so the icon URL is compared.
        tap(iconCell(page, QStringLiteral("公交")));
        QCOMPARE(page->chosenIcon(), *icon("公交").icon);
        QCOMPARE(server->count(kIconList), 0); // stored and younger than 2 hours
    }

    void anEmptyNameIsRefused()
    {
        start();
        storeCatalogue();
        CategorySubmitPage *page = openForm(-1, 0, std::nullopt, std::nullopt);
        QVERIFY(page);
        // Three spaces rather than nothing, so the name has to be trimmed before it is found
        // empty.
        typeText(page->nameField(), QStringLiteral("   "));
        tap(page->saveButton());
        QTRY_COMPARE(ui->env.toasts().texts(), QStringList{"请输入分类名称"});
        // The toast is already up; the pause leaves time for a wrongly sent request to reach the
        // server before the count is read.
        QTest::qWait(50);
        QCOMPARE(server->count(kSubmit), 0);
    }

    void savingSendsTheTypeOfWhatItWorksOn_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("editing an income category") << true << true;
        QTest::newRow("a sub-category of an income parent") << false << true;
        QTest::newRow("refused") << false << false;
    }
    // Each case passes type 0 while working on an income category, and expects t=1 to be sent.
    // After success the page closes and the stored row follows the server's answer; after a
    // refusal the page stays open with the typed name and nothing is stored.
    void savingSendsTheTypeOfWhatItWorksOn()
    {
        QFETCH(bool, editing);
        QFETCH(bool, accepted);
        start();
        seed();
        storeCatalogue();
        Category answer = editing ? cate(5, "薪水", 1) : cate(50, "奖金", 1, -1, 5);
        server->reply(kSubmit, accepted ? FakeReply::envelope(answer.toJson().toJsonObject())
                                        : FakeReply::envelope({}, 500, QStringLiteral("名称重复")));
        // Openers pass type 0 from everywhere but the add button.
        CategorySubmitPage *page =
            editing ? openForm(std::nullopt, 0, cate(5, "工资", 1), std::nullopt)
                    : openForm(std::nullopt, 0, std::nullopt, cate(5, "工资", 1));
        QVERIFY(page);
        if (!editing) {
            QVERIFY(page->parentRow());
            QCOMPARE(page->parentRow()->findChild<QLabel *>("categoryParentName")->text(), QStringLiteral("工资"));
            QCOMPARE(page->nameRow()->findChild<QLabel *>("categoryNameLabel")->text(),
                     QStringLiteral("二级分类名称"));
        } else {
            QVERIFY(!page->parentRow());
            QCOMPARE(page->nameRow()->findChild<QLabel *>("categoryNameLabel")->text(), QStringLiteral("分类名称"));
        }
        // An edit starts with the old name in the field, so without clearing it the new text would
        // be typed onto 工资.
        page->nameField()->clear();
        typeText(page->nameField(), editing ? QStringLiteral(" 薪水 ") : QStringLiteral("奖金"));
        tap(page->saveButton());
        QTRY_COMPARE(server->count(kSubmit), 1);
        const RecordedRequest r = server->last();
        QCOMPARE(r.formValue("t"), QStringLiteral("1"));
        QCOMPARE(r.formValue("v"), editing ? QStringLiteral("薪水") : QStringLiteral("奖金"));
        // Editing sends the category's own id and no parent; adding below a parent sends the
        // parent's id and no own id. Comparing with QString() accepts a missing field and an empty
        // one alike.
        QCOMPARE(r.formValue("did"), editing ? QStringLiteral("5") : QString());
        QCOMPARE(r.formValue("parentid"), editing ? QString() : QStringLiteral("5"));
        // A sub-category opened without a book must not send a bookid field at all, so presence is
        // tested and not the value. For an edit this line checks nothing.
        QVERIFY(!r.hasForm("bookid") || editing);
        if (accepted) {
            QTRY_VERIFY(!ui->navigator()->pages().contains(page));
            QVERIFY(ui->env.toasts().texts().contains(editing ? QStringLiteral("修改成功") : QStringLiteral("添加成功")));
            // In the edit case seed() had stored id 5 as 工资, so finding 薪水 shows that the row was
            // rewritten.
            QCOMPARE(CategoryDao().findById(answer.id.value())->name, answer.name);
        } else {
            // The pause gives a page that closes by mistake the time to do so; checking at once
            // after the request was counted would prove little.
            QTest::qWait(100);
            QVERIFY(ui->navigator()->pages().contains(page));
            QCOMPARE(page->nameField()->text(), QStringLiteral("奖金"));
            QVERIFY(!CategoryDao().findById(qint64(50)));
        }
    }

    void theMultipleModeTipsOnceAndEmptiesTheChoice()
    {
        start();
        storeCatalogue();
        CategorySubmitPage *page = openForm(-1, 0, std::nullopt, cate(1, "餐饮", 0));
        QVERIFY(page);
        tap(page->multipleSwitch());
        QVERIFY(page->isMultiple());
        QWidget *tips = nullptr;
        // The assignment is evaluated again on each poll, so tips holds the dialog as soon as one
        // is open.
        QTRY_VERIFY((tips = topModal(ui->navigator())));
        QVERIFY(page->parentRow()->findChild<QWidget *>("categoryParentSubtitle")->isVisibleTo(page->parentRow()));
        QVERIFY(!page->nameRow()->isVisibleTo(page));
        tap(tips->findChild<QWidget *>("pnDialogConfirm"));
        QTRY_VERIFY(!topModal(ui->navigator()));
        // The flag is stored per user when the tips are confirmed. It is what keeps them away at
        // the end of this test, and other tests set it beforehand to skip the dialog.
        QVERIFY(KV::getUserBool(QStringLiteral("category_multi_showv2")));
        tap(iconCell(page, QStringLiteral("早餐")));
        tap(iconCell(page, QStringLiteral("午餐")));
        QCOMPARE(page->chosenIcons().size(), 2);
        QVERIFY(iconCell(page, QStringLiteral("早餐"))->property("selected").toBool());
        // A tap on the row: off, emptied, no tips.
        tap(page->multipleRow(), QPoint(20, page->multipleRow()->height() / 2));
        QVERIFY(!page->isMultiple());
        QVERIFY(page->chosenIcons().isEmpty());
        QVERIFY(page->nameRow()->isVisibleTo(page));
        // On again by the switch: the tips were confirmed once.
        tap(page->multipleSwitch());
        QVERIFY(page->isMultiple());
        QTest::qWait(100);
        QVERIFY(!topModal(ui->navigator()));
    }

    void multipleSaves_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("repeats");
        QTest::newRow("7 at once") << 7 << false << false;
        QTest::newRow("8 asked first") << 8 << true << false;
        QTest::newRow("repeats keep the page") << 2 << false << true;
    }
    // Follows one save from the empty choice to the answer: a toast when nothing is chosen, a
    // question from 8 icons on, one request for the whole choice, then either a closed page or the
    // repeat sheet.
    void multipleSaves()
    {
        QFETCH(int, count);
        QFETCH(bool, asked);
        QFETCH(bool, repeats);
        start();
        storeCatalogue();
        // Marks the tips as confirmed; otherwise switching the mode on would open their dialog
        // over the form and the following taps would not reach it.
        QVERIFY(KV::saveUserBool(QStringLiteral("category_multi_showv2"), true));
        // The server's list is the same in each case, whatever was chosen. Finding category 70 in
        // the database later therefore shows that the answer was stored, not the choice.
        QJsonObject data = listReply({cate(70, "早餐", 1, 30)});
        if (repeats)
            data.insert("repeats", QJsonArray{QJsonObject{{"name", "午餐"}, {"icon", *icon("午餐").icon}}});
        server->reply(kMultiple, FakeReply::envelope(data));
        CategorySubmitPage *page = openForm(30, 1, std::nullopt, std::nullopt);
        QVERIFY(page);
        tap(page->multipleSwitch());
        tap(page->saveButton());
        QTRY_COMPARE(ui->env.toasts().texts(), QStringList{"请选择要添加的分类"});
        const QStringList names = cellNames(page->iconCells()).mid(0, count);
        for (const QString &name : names)
            tap(iconCell(page, name));
        QCOMPARE(page->chosenIcons().size(), count);
        tap(page->saveButton());
        if (asked) {
            QWidget *dialog = nullptr;
            QTRY_VERIFY((dialog = topModal(ui->navigator())));
            QCOMPARE(dialog->findChild<QLabel *>("pnDialogMessage")->text(),
                     QStringLiteral("确定要添加选中的 8 个分类吗？"));
            // While the question is open nothing may be sent. The pause lets an early request show
            // up, and the confirm tap then releases the single request counted below.
            QTest::qWait(50);
            QCOMPARE(server->count(kMultiple), 0);
            tap(dialog->findChild<QWidget *>("pnDialogConfirm"));
        }
        QTRY_COMPARE(server->count(kMultiple), 1);
        const RecordedRequest r = server->last();
        QCOMPARE(r.formValue("t"), QStringLiteral("1"));
        QCOMPARE(r.formValue("bookid"), QStringLiteral("30"));
        // The whole choice travels as one JSON array in a form field, and the icon tapped first is
        // first in it.
        const QJsonArray sent = QJsonDocument::fromJson(r.formValue("v").toUtf8()).array();
        QCOMPARE(sent.size(), count);
        QCOMPARE(sent.first().toObject().value("name").toString(), names.first());
        QTRY_VERIFY(CategoryDao().findById(qint64(70)));
        if (repeats) {
            QWidget *sheet = nullptr;
            QTRY_VERIFY((sheet = ui->navigator()->findChild<QWidget *>("categoryRepeatSheet")));
            QCOMPARE(cellNames(sheet->findChild<PNGridView *>("categoryRepeatGrid")->cells()),
                     QStringList{"午餐"});
            // The chosen icons are cleared although the page stays open, so saving again would not
            // send the same ones twice.
            QVERIFY(page->chosenIcons().isEmpty());
            QVERIFY(ui->navigator()->pages().contains(page));
        } else {
            QTRY_VERIFY(!ui->navigator()->pages().contains(page));
        }
    }

    void whenTheCatalogueIsFetched_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("serverAnswers");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<int>("groups");
        QTest::newRow("young stored") << true << true << true << 0 << 2;
        QTest::newRow("old stored") << true << false << true << 1 << 1;
        // The time stamp is fresh here but nothing is stored, and the form fetches all the same:
        // an empty store outweighs the stamp.
        QTest::newRow("none stored") << false << true << true << 1 << 1;
        QTest::newRow("old stored, fetch fails") << true << false << false << 1 << 2;
        QTest::newRow("none stored, fetch fails") << false << false << false << 1 << 0;
    }
    // The group count tells which catalogue is on show: 2 for the stored one, 1 for the server's,
    // 0 for none. A failed fetch must leave the old stored catalogue in place, hence 2 groups in
    // that case.
    void whenTheCatalogueIsFetched()
    {
        QFETCH(bool, stored);
        QFETCH(bool, fresh);
        QFETCH(bool, serverAnswers);
        QFETCH(int, fetches);
        QFETCH(int, groups);
        start();
        if (stored)
            QVERIFY(CategoryIconDao().saveNewList(catalogue()));
        if (fresh)
            recordExpire(ThrottleKeys::categoryIcons);
        server->reply(kIconList, serverAnswers
                                     ? FakeReply::envelope(iconReply({group("新"), icon("咖啡")}))
                                     : FakeReply::envelope({}, 500, QStringLiteral("服务器忙")));
        // Built directly and not with openForm(), which waits for groups to appear and would
        // return null in the case that ends without any.
        auto *page = new CategorySubmitPage(-1, 0, std::nullopt, std::nullopt);
        gotoPage(ui->context(), page);
        // A fixed wait, since some cases expect no request and there is no event to wait for. It
        // also gives a second, unwanted fetch time to be counted.
        QTest::qWait(1200);
        QCOMPARE(server->count(kIconList), fetches);
        QCOMPARE(page->iconGroups().size(), groups);
        QVERIFY(!page->isLoadingIcons());
        if (groups == 0) {
            QVERIFY(page->emptyHint()->isVisible());
            // The refresh action tries again.
            server->reply(kIconList, FakeReply::envelope(iconReply(catalogue())));
            tap(page->refreshButton());
            QTRY_COMPARE(page->iconGroups().size(), 2);
        }
        // Counts entries, not groups: one header and one icon. Where 12 entries were stored
        // before, 2 shows that the new list replaced the old one and was not added to it.
        if (serverAnswers && fetches)
            QCOMPARE(CategoryIconDao().getAll().size(), 2);
    }

    // The chooser.

    void theChooserAsksTheServerOnlyForAnEmptyList_data()
    {
        QTest::addColumn<QList<qint64>>("exclude");
        QTest::addColumn<int>("asks");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("local rows") << QList<qint64>{} << 0 << QStringList{"餐饮", "早餐", "午餐", "交通"};
        // Every seeded spending row is excluded, so the list is empty after filtering and the
        // server is asked once. Its answer holds 餐饮 (1) and 地铁 (3); the exclusion applies to it
        // too, which leaves 地铁.
        QTest::newRow("empty by exclusion") << QList<qint64>{1, 11, 12, 2} << 1 << QStringList{"地铁"};
    }
    void theChooserAsksTheServerOnlyForAnEmptyList()
    {
        QFETCH(QList<qint64>, exclude);
        QFETCH(int, asks);
        QFETCH(QStringList, rows);
        start();
        seed();
        server->reply(kList, FakeReply::envelope(listReply({cate(1, "餐饮", 0), cate(3, "地铁", 0)})));
        ChooseCategorySheetWidget *sheet = openChooser(-1, 2, exclude, false);
        QTRY_VERIFY(!sheet->isLoading());
        QTest::qWait(50);
        QCOMPARE(server->count(kList), asks);
        QCOMPARE(rowNames(sheet), rows);
    }

    // Up, Down and Enter choose a row; Esc closes the sheet.
    void theChooserTakesArrowsEnterAndEsc()
    {
        start();
        seed();
        QList<std::pair<Category, std::optional<Book>>> chosen;
        ChooseCategorySheetWidget *sheet = openChooser(-1, 2, {}, false, &chosen);
        QTRY_VERIFY(!sheet->isLoading());
        QTRY_COMPARE(sheet->rowWidgets().size(), 4);
        QTest::qWait(400);
        QTRY_VERIFY(sheet->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == sheet);
        // Looks up the focused widget for each key, because focus may move between presses, and
        // sends the key there as the window would.
        auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        press(Qt::Key_Down);
        // The first Down goes to the first row, 餐饮, and the second to 早餐, which is the row Enter
        // is expected to choose.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first.name, std::optional<QString>(QStringLiteral("早餐")));
        QVERIFY(!chosen.first().second);
        press(Qt::Key_Escape);
        QTRY_VERIFY(!Route::of(sheet) || !Route::of(sheet)->isOpen());
    }

    void theBookEntry_data()
    {
        QTest::addColumn<qint64>("bookId");
        QTest::addColumn<QString>("entry");
        QTest::newRow("the current book") << qint64(30) << QStringLiteral("旅行");
        QTest::newRow("the default book while another is current") << qint64(-1) << QStringLiteral("默认账本");
        QTest::newRow("a stored book") << qint64(40) << QStringLiteral("家庭");
        QTest::newRow("an unknown book") << qint64(99) << QStringLiteral("账本");
    }
    // Checks both the name shown in the title row and the book handed to the callback. The default
    // book (-1) comes with a book although none is stored here; the unknown id 99 shows the
    // general word and hands over no book.
    void theBookEntry()
    {
        QFETCH(qint64, bookId);
        QFETCH(QString, entry);
        start();
        QVERIFY(BookDao().insertOrReplace(book(30, "旅行")));
        QVERIFY(BookDao().insertOrReplace(book(40, "家庭")));
        QVERIFY(BookManager::instance().switchBook(book(30, "旅行"), false));
        // Gives the book rows of its own, so items() has a first entry to choose without a
        // scripted server list.
        seed(bookId);
        QList<std::pair<Category, std::optional<Book>>> chosen;
        ChooseCategorySheetWidget *sheet = openChooser(bookId, 2, {}, true, &chosen);
        QTRY_VERIFY(!sheet->isLoading());
        QTRY_COMPARE(actionText(sheet), entry);
        sheet->choose(sheet->items().first());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().second.has_value(), bookId != 99);
    }

    void switchingTheBook()
    {
        start();
        QVERIFY(BookDao().insertOrReplace(book(30, "旅行")));
        QVERIFY(BookDao().insertOrReplace(book(40, "家庭")));
        QVERIFY(BookManager::instance().switchBook(book(30, "旅行"), false));
        // Nothing stored: each book's list comes from the server, the first book's slowly.
        server->handle(kList, [](const RecordedRequest &r) {
            if (r.formValue("bookid") == QStringLiteral("30")) {
                const QByteArray body =
                    QJsonDocument(QJsonObject{{"ec", 200}, {"data", listReply({cate(301, "机票", 0, 30)})}})
                        .toJson(QJsonDocument::Compact);
                return FakeReply::drip(body, 50, 4);
            }
            return FakeReply::envelope(listReply({cate(401, "家用", 0, 40)}));
        });
        QList<std::pair<Category, std::optional<Book>>> chosen;
        ChooseCategorySheetWidget *sheet = openChooser(30, 2, {}, true, &chosen);
        // The request for book 30 has to be under way before the book is switched; only then can
        // its late answer compete with the list of book 40.
        QTRY_COMPARE(server->count(kList), 1);
        // Picking the book shown reloads nothing.
        sheet->onBookPicked(book(30, "旅行"));
        QCOMPARE(sheet->listedBookId(), 30);
        // The book entry opens the book chooser; another book is picked in it.
        QWidget *entry = nullptr;
        // The entry is found by its accessible name, which is the name of the book on show.
        for (QWidget *w : sheet->titleRow()->findChildren<QWidget *>())
            if (w->accessibleName() == QStringLiteral("旅行"))
                entry = w;
        QVERIFY(entry);
        tap(entry);
        ChooseBookSheet *books = nullptr;
        QTRY_VERIFY((books = ui->navigator()->findChild<ChooseBookSheet *>()));
        QCOMPARE(books->selectedBookId(), std::optional<qint64>(30));
        QTRY_VERIFY(!books->isLoading());
        QWidget *family = nullptr;
        for (QWidget *row : books->rowWidgets())
            for (QLabel *label : row->findChildren<QLabel *>())
                if (label->text() == QStringLiteral("家庭"))
                    family = row;
        QVERIFY(family);
        // Closing the book chooser may delete it. The guarded pointer then turns null, and the
        // wait below accepts a deleted sheet as well as a hidden one.
        QPointer<ChooseBookSheet> booksGuard(books);
        tap(qobject_cast<BookItemForChooseWidget *>(family)->tile());
        QTRY_VERIFY(!booksGuard || !booksGuard->isVisible());
        // The listed book changes with the pick itself, before the server has answered for it. The
        // total of 2 requests below also shows that picking book 30 again had sent none.
        QCOMPARE(sheet->listedBookId(), 40);
        QTRY_COMPARE(server->count(kList), 2);
        QTRY_COMPARE(rowNames(sheet), QStringList{"家用"});
        QCOMPARE(actionText(sheet), QStringLiteral("家庭"));
        QTest::qWait(2500); // the first book's answer has come by now, and is not shown
        QCOMPARE(rowNames(sheet), QStringList{"家用"});
        sheet->choose(sheet->items().first());
        QCOMPARE(chosen.first().second->bookid, std::optional<qint64>(40));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("size");
        // Two themes, five scenes and two window sizes make 20 rows. The row name carries all
        // three, for example category_form_add_1200x700_light, so each row is distinct.
        for (bool dark : {false, true}) {
            for (const char *scene : {"add", "sub", "multiple", "repeat", "chooser"}) {
                for (const QSize &size : {QSize(1200, 700), QSize(375, 812)})
                    QTest::addRow("category_form_%s_%dx%d_%s", scene, size.width(), size.height(),
                                  dark ? "dark" : "light")
                        << dark << QString::fromLatin1(scene) << size;
            }
        }
    }
    // Brings the form or the chooser into the named scene and saves a picture. It checks that a
    // picture was made and does not compare it with a stored one, so changes in looks have to be
    // judged by eye.
    void screenshots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        QFETCH(QSize, size);
        start(size, dark);
        seed();
        storeCatalogue();
        QVERIFY(KV::saveUserBool(QStringLiteral("category_multi_showv2"), true));
        if (scene == QStringLiteral("chooser")) {
            ChooseCategorySheetWidget *sheet = openChooser(-1, 2, {}, true);
            QTRY_VERIFY(!sheet->isLoading());
        } else {
            // The add scene alone opens without a parent; sub, multiple and repeat work below 餐饮
            // and so show the parent row as well.
            CategorySubmitPage *page =
                openForm(-1, 0, std::nullopt, scene == QStringLiteral("add") ? std::nullopt
                                                                             : std::optional<Category>(cate(1, "餐饮", 0)));
            QVERIFY(page);
            if (scene == QStringLiteral("add")) {
                // The multiple and repeat scenes share their first steps, and repeat goes on to
                // save. Two icons stay below the 8 at which the question would open and hold the
                // request back.
                tap(iconCell(page, QStringLiteral("午餐")));
            } else if (scene != QStringLiteral("sub")) {
                tap(page->multipleSwitch());
                tap(iconCell(page, QStringLiteral("早餐")));
                tap(iconCell(page, QStringLiteral("水果")));
            }
            if (scene == QStringLiteral("repeat")) {
                QJsonObject data = listReply({cate(70, "早餐", 0, -1, 1)});
                // One repeat has an icon and the other has none, so the picture shows both kinds
                // of cell in the sheet.
                data.insert("repeats", QJsonArray{QJsonObject{{"name", "水果"}, {"icon", *icon("水果").icon}},
                                                  QJsonObject{{"name", "午餐"}}});
                server->reply(kMultiple, FakeReply::envelope(data));
                tap(page->saveButton());
                QTRY_VERIFY(ui->navigator()->findChild<QWidget *>("categoryRepeatSheet"));
            }
        }
        // Gives opening animations time to finish, so the picture shows the scene at rest.
        QTest::qWait(400);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstCategoryForm)
#include "tst_category_form.moc"
