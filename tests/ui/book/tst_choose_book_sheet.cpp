// The book chooser: local rows first and the server's when a day has passed, the default book
// when nothing is stored, the checked row, a failed load, the manage action and Esc; the
// chooser row's subtitle.
#include "book_ui_fixture.h"

#include "core/db/book_dao.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/book/book_functions.h"
#include "ui/book/book_items.h"
#include "ui/book/book_list_page.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_switch.h"

namespace {
const QString kList = QStringLiteral("book/list");

QList<BookItemForChooseWidget *> rows(const ChooseBookSheet *sheet)
{
    QList<BookItemForChooseWidget *> out;
    for (QWidget *row : sheet->rowWidgets()) {
        if (auto *item = qobject_cast<BookItemForChooseWidget *>(row))
            out << item;
    }
    return out;
}

QStringList names(const ChooseBookSheet *sheet)
{
    QStringList out;
    for (const BookItemForChooseWidget *row : rows(sheet))
        out << row->book().name.value_or(QString());
    return out;
}

constexpr qint64 kNow = 1'750'000'000'000;
constexpr qint64 kHour = 60 * 60 * 1000;
} // namespace

class TstChooseBookSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::resetForTests(); }

    // The subtitle of a chooser row: hidden, then the members, with nothing between them.
    void rowSubtitle_data()
    {
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("shown, alone") << 1 << 1 << QString();
        QTest::newRow("shown, shared") << 1 << 2 << QStringLiteral("成员数: 2");
        QTest::newRow("hidden, alone") << 0 << 1 << QStringLiteral("已隐藏");
        QTest::newRow("hidden, 3 members") << 0 << 3 << QStringLiteral("已隐藏成员数: 3");
    }
    void rowSubtitle()
    {
        QFETCH(int, visible);
        QFETCH(int, members);
        QFETCH(QString, subtitle);
        loadChineseTexts();
        Book book = BookUiWorld::storedBook(5, QStringLiteral("旅行"), visible, members);
        QCOMPARE(BookUi::chooseRowSubtitle(book), subtitle);

        // As the row shows it: the name, then the subtitle when there is one.
        UiFixture ui;
        BookItemForChooseWidget row(book, false, {});
        QStringList expected{QStringLiteral("旅行")};
        if (!subtitle.isEmpty())
            expected << subtitle;
        QCOMPARE(labelTexts(&row), expected);
    }

    // The stale test: a day for the shown books; for all books, a day for either list.
    void staleTest_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<qint64>("age1"); // minutes since the stamp, -1 none
        QTest::addColumn<qint64>("age0");
        QTest::addColumn<bool>("stale");
        const qint64 justUnder = 24 * 60 - 1;
        const qint64 justOver = 24 * 60 + 1;
        QTest::newRow("shown, under a day") << 1 << justUnder << -1LL << false;
        QTest::newRow("shown, over a day") << 1 << justOver << 0LL << true;
        QTest::newRow("shown, no stamp") << 1 << -1LL << 0LL << true;
        QTest::newRow("all, both under a day") << -1 << justUnder << justUnder << false;
        QTest::newRow("all, shown over a day") << -1 << justOver << 0LL << true;
        QTest::newRow("all, hidden over a day") << -1 << 0LL << justOver << true;
        QTest::newRow("all, no hidden stamp") << -1 << 0LL << -1LL << true;
    }
    void staleTest()
    {
        QFETCH(int, filter);
        QFETCH(qint64, age1);
        QFETCH(qint64, age0);
        QFETCH(bool, stale);
        BookUiWorld world;
        Clock::setNowMs(kNow);
        for (auto [list, age] : {std::pair{1, age1}, std::pair{0, age0}}) {
            if (age >= 0)
                KV::saveUserInt(ThrottleKeys::bookList(list), kNow - age * 60 * 1000);
        }
        QCOMPARE(ChooseBookSheet::isStale(filter), stale);
    }

    // Nothing stored and an empty server list: the default book alone.
    void nothingStoredShowsTheDefaultBook()
    {
        BookUiWorld world;
        world.server.reply(kList, BookUiWorld::bookList({}));
        auto *sheet = new ChooseBookSheet({}, S::title_choose_book(), 1, Book::DEFAULT_BOOK_ID);
        showSheet(world.ui.context(), sheet);
        QTRY_COMPARE(world.server.count(kList), 1);
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(names(sheet), QStringList{QStringLiteral("默认账本")});
        QCOMPARE(rows(sheet).first()->book().bookid, std::optional<qint64>(-1));
        QVERIFY(rows(sheet).first()->radio()->isOn());
        QCOMPARE(world.server.requestsTo(kList).last().formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        QCOMPARE(world.server.requestsTo(kList).last().formValue(QStringLiteral("t")), QStringLiteral("1"));
        QCOMPARE(child<QLabel>(sheet, "pnSheetTitle")->text(), QStringLiteral("选择账本"));
    }

    // Stored books and a stale list: the local rows, then the server's; the selected row is
    // checked and choosing it again calls nothing; another row calls back with its book.
    void selectedRowAndChoosing()
    {
        BookUiWorld world;
        QVERIFY(BookDao().saveAll(
            {BookUiWorld::storedBook(1, QStringLiteral("日常")), BookUiWorld::storedBook(2, QStringLiteral("旅行"))}));
        world.server.reply(kList, BookUiWorld::bookList({BookUiWorld::serverBook(1, QStringLiteral("日常")),
                                                         BookUiWorld::serverBook(2, QStringLiteral("旅行")),
                                                         BookUiWorld::serverBook(3, QStringLiteral("装修"))}));
        QList<qint64> chosen;
        auto *sheet = new ChooseBookSheet([&](const Book &book) { chosen << book.bookid.value_or(0); },
                                          S::title_choose_book(), 1, 2);
        const RouteHandle handle = showSheet(world.ui.context(), sheet);
        QTRY_COMPARE(names(sheet),
                     (QStringList{QStringLiteral("日常"), QStringLiteral("旅行"), QStringLiteral("装修")}));
        QList<BookItemForChooseWidget *> shown = rows(sheet);
        QCOMPARE(shown[0]->radio()->isOn(), false);
        QCOMPARE(shown[1]->radio()->isOn(), true);
        QCOMPARE(shown[2]->radio()->isOn(), false);

        tap(shown[1]->tile());
        tap(shown[1]->radio());
        QCOMPARE(chosen, QList<qint64>());
        tap(shown[2]->tile());
        QCOMPARE(chosen, QList<qint64>{3});
        tap(shown[0]->radio());
        QCOMPARE(chosen, (QList<qint64>{3, 1}));
        QVERIFY(handle.isOpen()); // the sheet never closes itself
        QVERIFY(BookDao().findById(qint64(3)));
    }

    // A failed server load keeps the local rows (never the default book alone) and records no
    // stamp; a fresh list asks nothing.
    void failedLoadKeepsLocalRows()
    {
        BookUiWorld world;
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(1, QStringLiteral("日常")),
                                   BookUiWorld::storedBook(2, QStringLiteral("旅行"), 0, 3)}));
        world.server.reply(kList, FakeReply::envelope({}, 500, QStringLiteral("服务器错误")));
        auto *sheet = new ChooseBookSheet({}, S::title_choose_book_to_copy(), -1);
        showSheet(world.ui.context(), sheet);
        QTRY_COMPARE(world.server.count(kList), 1);
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(names(sheet), (QStringList{QStringLiteral("日常"), QStringLiteral("旅行")}));
        QCOMPARE(world.server.requestsTo(kList).last().formValue(QStringLiteral("t")), QStringLiteral("-1"));
        QCOMPARE(labelTexts(rows(sheet)[1]), (QStringList{QStringLiteral("旅行"), QStringLiteral("已隐藏成员数: 3")}));
        QVERIFY(!KV::getUserInt(ThrottleKeys::bookList(1)));
        QCOMPARE(BookDao().count(), 2);

        BookUiWorld::freshStamps();
        auto *again = new ChooseBookSheet({}, S::title_choose_book(), -1);
        showSheet(world.ui.context(), again);
        QTRY_VERIFY(!again->isLoading());
        QCOMPARE(names(again), (QStringList{QStringLiteral("日常"), QStringLiteral("旅行")}));
        QCOMPARE(world.server.count(kList), 1);
    }

    // "管理" pushes the book list over the sheet, which stays open; Esc closes the sheet.
    void manageAndEscape()
    {
        BookUiWorld world;
        BookUiWorld::freshStamps();
        auto *sheet = new ChooseBookSheet({}, S::title_choose_book(), 1);
        const RouteHandle handle = showSheet(world.ui.context(), sheet);
        QTRY_VERIFY(!sheet->isLoading());
        auto *manage = sheet->titleRow()->findChild<PNButtonBase *>();
        QVERIFY(manage);
        QCOMPARE(manage->findChild<QLabel *>()->text(), QStringLiteral("管理"));
        tap(manage);
        auto *page = qobject_cast<BookListPage *>(world.ui.navigator()->topRoute()->widget());
        QVERIFY(page);
        QCOMPARE(page->filter(), 1);
        QVERIFY(handle.isOpen());
        world.ui.navigator()->pop();
        QTRY_COMPARE(world.ui.navigator()->topModal(), handle.route());

        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
        QTRY_VERIFY(!handle.isOpen());
    }
};

QTEST_MAIN(TstChooseBookSheet)
#include "tst_choose_book_sheet.moc"
