// The book pages against the real local server: the book list lists the user's books, a tap
// switches the current book, the copy option copies a book; the type and cover sheets read
// the server's catalogues.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/db/book_dao.h"
#include "core/db/book_type_dao.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/network/api/book_api.h"
#include "ui/base/base.h"
#include "ui/book/book_items.h"
#include "ui/book/book_list_page.h"
#include "ui/book/choose_book_cover_sheet.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/book/choose_book_type_sheet.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_grid_view.h"

namespace {
// Names in grid order, with an empty string for a book without a name. A page that has no grid yet
// gives an empty list, so this can be polled right after the page opens.
QStringList cardNames(const BookListPage *page)
{
    QStringList out;
    if (!page->grid())
        return out;
    for (QWidget *cell : page->grid()->cells())
        out << qobject_cast<BookItemWidget *>(cell)->book().name.value_or(QString());
    return out;
}

// Expects the grid to exist, so wait on cardNames first. Gives the first card with that name, or
// null if there is none.
BookItemWidget *card(const BookListPage *page, const QString &name)
{
    for (QWidget *cell : page->grid()->cells()) {
        auto *item = qobject_cast<BookItemWidget *>(cell);
        if (item->book().name == name)
            return item;
    }
    return nullptr;
}
} // namespace

// Both tests start with an empty device and a new server, and register their own user. They act
// through pages and sheets, then check that the local tables and the server agree with what was
// shown.
class TstE2eBookPages : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>();
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
    }
    void cleanup()
    {
        // The server stops before the fixture goes, in reverse order of init.
        server.reset();
        ui.reset();
    }

    void listSwitchAndCopy()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(E2e::actAs(ann));
        BookManager::instance().init();
        // A book made elsewhere (another device).
        BookForm form;
        form.name = QStringLiteral("家庭");
        form.cover = QStringLiteral("-");
        form.type = 1;
        QCOMPARE(QCoro::waitFor(BookAPI::submit(ann.id(), form)).ec, 200);

        // Listing: nothing stored, so the page asks the server and stores its list.
        auto *page = new BookListPage(1);
        gotoPage(ui->context(), page);
        // Polled, because the names appear only after the server's answer; the order matters too,
        // with the default book first.
        QTRY_COMPARE(cardNames(page), (QStringList{QStringLiteral("默认账本"), QStringLiteral("家庭")}));
        QCOMPARE(BookDao().totalCount(ann.id(), 1), 2);

        // Switching.
        QPointer<BookListPage> guard(page);
        BookItemWidget *family = card(page, QStringLiteral("家庭"));
        QVERIFY(family);
        // The id is read before the tap, since switching closes the page and its cards may be gone
        // afterwards.
        const qint64 familyId = family->book().bookid.value_or(0);
        tap(family, QPoint(20, 20));
        // Checked without waiting: the switch must be complete when the tap returns, both in the
        // manager and in the stored key.
        QCOMPARE(BookManager::instance().currentBookId(), familyId);
        QCOMPARE(KV::getUserInt(BookManager::KEY_CURRENT_BOOKID), std::optional<qint64>(familyId));
        QTRY_VERIFY(!guard || !Route::of(guard));

        // Copying: the option sheet, the chooser of all books, the server's copy shown last.
        page = new BookListPage(1);
        gotoPage(ui->context(), page);
        QTRY_COMPARE(cardNames(page).size(), 2);
        QVERIFY(card(page, QStringLiteral("家庭"))->checkMark());
        tap(page->findChild<QWidget *>(QStringLiteral("bookAddAction")));
        auto *options = ui->navigator()->topModal()->widget()->findChild<SimpleOptionListSheet *>();
        QVERIFY(options);
        QTRY_COMPARE(options->rowWidgets().size(), 3);
        // Copying is the second of the three options, so a change in their order has to be
        // followed here.
        tap(options->rowWidgets()[1]);
        ChooseBookSheet *chooser = nullptr;
        // The option sheet can still be the top modal for a moment, so the search repeats until
        // the chooser is found there.
        QTRY_VERIFY((chooser = ui->navigator()->topModal()->widget()->findChild<ChooseBookSheet *>()));
        QTRY_VERIFY(!chooser->isLoading());
        QTRY_COMPARE(chooser->rowWidgets().size(), 2);
        auto *familyRow = qobject_cast<BookItemForChooseWidget *>(chooser->rowWidgets()[1]);
        QCOMPARE(familyRow->book().name, std::optional<QString>(QStringLiteral("家庭")));
        // Row 1 was just confirmed to be the family book; tapping its tile starts the copy.
        tap(familyRow->tile());
        QTRY_COMPARE(cardNames(page),
                     (QStringList{QStringLiteral("默认账本"), QStringLiteral("家庭"), QStringLiteral("家庭副本")}));
        QTRY_VERIFY(!ui->navigator()->topModal());
        // The stored count goes from 2 to 3, so the copy was saved on the device and not merely
        // drawn in the grid.
        QCOMPARE(BookDao().totalCount(ann.id(), 1), 3);
        // The server lists the copy too.
        const APIResult list = QCoro::waitFor(BookAPI::list(ann.id(), 1));
        QCOMPARE(list.dataAs<QList<Book>>()->size(), 3);
        // This toast belongs to the switch near the start of the test; the fixture keeps the
        // texts, and contains leaves room for others.
        QVERIFY(ui->env.toasts().texts().contains(QStringLiteral("账本切换完毕")));
    }

    void typeAndCoverCatalogues()
    {
        const E2eUser ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(E2e::actAs(ann));
        auto *types = new ChooseBookTypeSheet({}, S::title_book_select_type());
        showSheet(ui->context(), types);
        QTRY_VERIFY(!types->isLoading());
        QVERIFY(!types->rowWidgets().isEmpty());
        // One row for each stored type shows that the sheet also wrote the fetched catalogue to
        // the database.
        QCOMPARE(BookTypeDao().count(), int(types->rowWidgets().size()));
        // Closed so that the cover sheet is the only one open.
        closeRoute(types);

        QStringList chosen;
        // The callback writes to a local list, so the tap has to happen within this test; the
        // count is compared straight after it.
        auto *covers = new ChooseBookCoverSheet([&](const QString &cover) { chosen << cover; });
        showSheet(ui->context(), covers);
        QTRY_VERIFY(!covers->isLoading());
        // Two cells are the minimum, because the first is not one of the server's pictures.
        QTRY_VERIFY(covers->grid()->cells().size() >= 2);
        tap(covers->grid()->cells()[1]); // the first of the server's pictures
        QCOMPARE(chosen.size(), 1);
        // The callback receives a full address on this server, not a relative path.
        QVERIFY(chosen.first().startsWith(server->baseUrl()));
    }
};

// The pages and sheets are widgets, so the test needs the QApplication made here.
QTEST_MAIN(TstE2eBookPages)
#include "tst_e2e_book_pages.moc"
