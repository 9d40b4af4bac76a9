// The book list page: loading, the grid's columns and cards, switching, the tap guards, the
// refresh event, the actions (new, copy, join, hidden books, guide, refresh) and the hidden
// books' page.
#include "book_ui_fixture.h"

#include "core/config/api_configs.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "platform/gui/url_opener.h"
#include "ui/base/base.h"
#include "ui/book/book_detail_page.h"
#include "ui/book/book_items.h"
#include "ui/book/book_list_page.h"
#include "ui/book/book_submit_page.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/book/join_book_page.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/network_image.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/refresh_buttons.h"

#include <QStyle>

#include <cmath>

namespace {
// The request paths these tests use to script the fake server's answers and to count what the page
// asked for. A count of zero for kList is how a test proves that the page worked from the local
// store alone.
const QString kList = QStringLiteral("book/list");
const QString kCopy = QStringLiteral("book/copy");

// The cards in the order of the grid's cells, so index 0 is the first book shown. A page that has
// no grid yet gives an empty list. A cell of another class would come out as a null entry, so the
// size still equals the number of cells.
QList<BookItemWidget *> cards(const BookListPage *page)
{
    QList<BookItemWidget *> out;
    if (!page->grid())
        return out;
    for (QWidget *cell : page->grid()->cells())
        out << qobject_cast<BookItemWidget *>(cell);
    return out;
}

// The ids in display order, which lets one comparison check both the content and the sorting. A
// card whose book has no id counts as 0.
QList<qint64> shownIds(const BookListPage *page)
{
    QList<qint64> out;
    for (const BookItemWidget *card : cards(page))
        out << card->book().bookid.value_or(0);
    return out;
}

// Returns as soon as the page is pushed, before it has loaded: a caller has to wait for isLoaded()
// before it reads the grid or the cards. Filter 1 lists the shown books, 0 the hidden ones.
BookListPage *openPage(BookUiWorld &world, int filter = 1)
{
    auto *page = new BookListPage(filter);
    gotoPage(world.ui.context(), page);
    return page;
}

// The relative luminance of a colour and the contrast ratio of two (WCAG 2).
double luminance(const QColor &c)
{
    // Turns a channel from 0..1 into linear light: a straight line for the darkest values, a power
    // curve above. 0 stays 0 and 1 stays 1, and the three weights below add up to 1, so black has
    // luminance 0 and white 1.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the two colours does not matter, as the lighter one always goes on top. Equal
// colours give 1; black and white give (1 + 0.05) / (0 + 0.05) = 21, the largest value possible.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The default cover the server gives a book without a cover of its own: a light blue gradient.
const QByteArray kDefaultCover =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 347 140" width="694" height="280"><defs>)svg"
    R"svg(<linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#a1c4fd"/>)svg"
    R"svg(<stop offset="1" stop-color="#c2e9fb"/></linearGradient></defs><rect width="347" height="140" )svg"
    R"svg(fill="url(#g)"/><circle cx="290" cy="28" r="56" fill="#ffffff" fill-opacity="0.18"/>)svg"
    R"svg(<circle cx="60" cy="128" r="48" fill="#ffffff" fill-opacity="0.14"/></svg>)svg";

// Null when the top route shows a widget of another class, so the tests use it both to fetch a
// page and to check which kind of page is on top.
template <typename T> T *topPage(BookUiWorld &world)
{
    return qobject_cast<T *>(world.ui.navigator()->topRoute()->widget());
}
} // namespace

// The tests build a BookUiWorld, save their books through BookDao and only then open the page,
// because it fills its grid from the local store. Where books are stored, freshStamps() keeps the
// page from asking the server by itself, so any request counted afterwards comes from the action
// under test.
class TstBookListPage : public QObject
{
    Q_OBJECT
    RecordingUrlOpener *m_opener = nullptr;

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so the list of opened
    // addresses starts empty each time.
    void init()
    {
        auto opener = std::make_unique<RecordingUrlOpener>();
        // The plain pointer has to be taken before the move, which leaves the unique_ptr empty. It
        // only observes: the recorder belongs to UrlOpener from the next line on.
        m_opener = opener.get();
        UrlOpener::setInstance(std::move(opener));
    }
    // Runs after a failed test too, so the recorder of one test does not stay installed for the
    // next. m_opener is not to be used again until init() has set it anew.
    void cleanup() { UrlOpener::setInstance(nullptr); }

    // One book: a single column of the wide ratio with large corners; several: two columns
    // (three in a landscape window) of ratio 2.
    void gridLayout_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("books");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        QTest::newRow("one book, landscape") << QSize(1200, 700) << 1 << 1 << 4.0;
        // 2.4785714285714286 is 347 / 140, the same proportions as the viewBox of kDefaultCover.
        // In landscape the single card is flatter, 4 to 1.
        QTest::newRow("one book, portrait") << QSize(375, 812) << 1 << 1 << 2.4785714285714286;
        QTest::newRow("three books, landscape") << QSize(1200, 700) << 3 << 3 << 2.0;
        QTest::newRow("three books, portrait") << QSize(375, 812) << 3 << 2 << 2.0;
    }
    void gridLayout()
    {
        QFETCH(QSize, window);
        QFETCH(int, books);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        BookUiWorld world(window);
        BookUiWorld::freshStamps();
        QList<Book> stored;
        for (int i = 1; i <= books; ++i)
            stored << BookUiWorld::storedBook(i, QStringLiteral("账本%1").arg(i));
        QVERIFY(BookDao().saveAll(stored));
        BookListPage *page = openPage(world);
        // Holds only because loading finishes later, through the event loop: nothing may be
        // processed between openPage() and this check.
        QVERIFY(!page->isLoaded());
        QVERIFY(!page->appBar()); // the placeholder page comes first
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(world.server.count(kList), 0); // fresh: nothing asked
        QCOMPARE(page->grid()->shape().columns, columns);
        QCOMPARE(page->grid()->shape().aspectRatio, ratio);
        QCOMPARE(page->grid()->shape().mainAxisSpacing, 12);
        QCOMPARE(page->grid()->shape().crossAxisSpacing, 12);
        QCOMPARE(cards(page).size(), books);
        QCOMPARE(cards(page).first()->options().largeCorners, columns == 1);
        QVERIFY(labelTexts(page->appBar()).contains(QStringLiteral("多账本")));
        const QRect first = cards(page).first()->geometry();
        // Widths and heights are whole pixels, so the ratio can only be met roughly: a card of 301
        // by 150 gives 2.007 where 2 is wanted, well within the 0.05 allowed.
        QVERIFY(qAbs(double(first.width()) / first.height() - ratio) < 0.05);
    }

    // The default book's name reads on its cover: against the pixels behind the name's text,
    // grabbed from the card, its colour has a contrast of at least 4.5:1, whatever the cover
    // shows (the server's light default picture, a white one, a dark one, none yet while it
    // loads, the stand-in of one that failed), in both looks.
    void theNameReadsOnTheCover_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("status"); // of the cover's answer; 0: none comes
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QByteArray>("type");
        const QByteArray white = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="694" height="280">)svg"
                                 R"svg(<rect width="694" height="280" fill="#ffffff"/></svg>)svg";
        const QByteArray night = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="694" height="280">)svg"
                                 R"svg(<rect width="694" height="280" fill="#1a2238"/></svg>)svg";
        // Five states of the cover in two looks make ten rows. Status 0 is not an HTTP status but
        // the mark for a reply that never comes, which the test turns into FakeReply::never().
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("default cover, %s", look) << dark << 200 << kDefaultCover << QByteArray("image/svg+xml");
            QTest::addRow("white cover, %s", look) << dark << 200 << white << QByteArray("image/svg+xml");
            QTest::addRow("dark cover, %s", look) << dark << 200 << night << QByteArray("image/svg+xml");
            QTest::addRow("cover loading, %s", look) << dark << 0 << QByteArray() << QByteArray();
            QTest::addRow("cover failed, %s", look) << dark << 404 << QByteArray() << QByteArray("text/plain");
        }
    }
    void theNameReadsOnTheCover()
    {
        QFETCH(bool, dark);
        QFETCH(int, status);
        QFETCH(QByteArray, picture);
        QFETCH(QByteArray, type);
        BookUiWorld world(QSize(1200, 700), true, dark);
        BookUiWorld::freshStamps();
        const QString path = QStringLiteral("/static/covers/cover_default.svg");
        // Has to be in place before the page opens, since a card may ask for its picture as soon
        // as it exists.
        world.server.serveFile(path, status == 0 ? FakeReply::never() : FakeReply{status, picture, type});
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(-1, QStringLiteral("默认账本"), 1, 1, QString())}));
        BookListPage *page = openPage(world);
        QTRY_VERIFY(page->isLoaded());
        // value(0) gives null for an empty list where an index would assert, so a missing card
        // ends in the readable failure of the next line.
        BookItemWidget *card = cards(page).value(0);
        QVERIFY(card && card->coverImage());
        // A cover that never arrives offers no event to wait for, so a fixed time passes and the
        // check below makes sure it is still not loaded. Otherwise the wait ends with either
        // outcome, and that check tells them apart: loaded for 200, not for 404.
        if (status == 0)
            QTest::qWait(300);
        else
            QTRY_VERIFY(card->coverImage()->isLoaded() || card->coverImage()->isFailed());
        QCOMPARE(card->coverImage()->isLoaded(), status == 200);
        QTest::qWait(50);

        auto *name = card->findChild<QLabel *>(QStringLiteral("bookName"));
        QVERIFY(name && name->isVisible());
        // Where the text stands on the card.
        const QRect box = QStyle::alignedRect(Qt::LeftToRight, name->alignment(),
                                              name->fontMetrics().size(0, name->text()), name->contentsRect());
        // The text's box is known in the label's own coordinates, while grab() on the card wants
        // the card's. Both pictures use this same rectangle, so a pixel at (x, y) in one lies
        // exactly over (x, y) in the other.
        const QRect onCard(name->mapTo(card, box.topLeft()), box.size());
        // Text reaching beyond the card would have no cover behind it, and the pixels compared
        // below would mean nothing.
        QVERIFY(card->rect().contains(onCard));
        // The card with the text, and behind it: grabbed without the text.
        const QImage shown = card->grab(onCard).toImage();
        // Only the name is hidden, so whatever else the card paints there, such as a shade over
        // the cover, stays part of the ground.
        name->setVisible(false);
        const QImage ground = card->grab(onCard).toImage();
        // Shown again so that the window picture saved at the end has the name on it.
        name->setVisible(true);
        // The text as it is seen: the pixel that stands out most from the ground behind it (the
        // core of a stroke, whatever lies over the text).
        QColor text;
        // A contrast is never below 1, so the first pixel always beats this start value and text
        // is valid unless the grabbed picture is empty. If the name were not painted at all, text
        // would be a colour of the ground itself; its contrast with that same pixel is 1, and the
        // test fails as it should.
        double most = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (const double c = contrast(shown.pixelColor(x, y), ground.pixelColor(x, y)); c > most) {
                    most = c;
                    text = shown.pixelColor(x, y);
                }
        QVERIFY(text.isValid());
        // Starts at the largest contrast there is, so that any pixel can lower it.
        double worst = 21;
        // The text colour is held against every pixel of the ground, not just the one beneath it,
        // so the lightest or darkest spot of a gradient decides. For white text a ground of
        // luminance 0.18 gives 1.05 / 0.23 = 4.57 and passes; one of 0.20 gives 1.05 / 0.25 = 4.2
        // and fails.
        for (int y = 0; y < ground.height(); ++y)
            for (int x = 0; x < ground.width(); ++x)
                worst = qMin(worst, contrast(text, ground.pixelColor(x, y)));
        QVERIFY2(worst >= 4.5,
                 qPrintable(QStringLiteral("%1 on the cover: %2:1").arg(text.name()).arg(worst, 0, 'f', 2)));
        QVERIFY(!saveWindowShot(world.ui.window).isNull());
    }

    // A tap makes the book current (stored choice, "book.switch", the toast) and closes the
    // page; the current book's card is checked and a tap on it does nothing.
    void tapSwitches()
    {
        BookUiWorld world;
        BookUiWorld::freshStamps();
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(1, QStringLiteral("日常")),
                                   BookUiWorld::storedBook(2, QStringLiteral("旅行"), 1, 2)}));
        // The choice is stored before init(), so that the manager starts with book 1 as the
        // current one. The check mark on the first card below depends on this order.
        KV::saveUserInt(BookManager::KEY_CURRENT_BOOKID, 1);
        BookManager::instance().init();
        int switches = 0;
        EventScope scope;
        scope.add(QString::fromLatin1(Events::bookSwitch), [&](const QVariant &) { ++switches; });

        BookListPage *page = openPage(world);
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(shownIds(page), (QList<qint64>{1, 2}));
        QVERIFY(cards(page)[0]->checkMark());
        QVERIFY(!cards(page)[1]->checkMark());
        // Book 2 was stored with 2 as its last argument and shows the member line; book 1 kept the
        // default and has none.
        QVERIFY(cards(page)[1]->findChild<QWidget *>(QStringLiteral("bookMembers")));
        QVERIFY(!cards(page)[0]->findChild<QWidget *>(QStringLiteral("bookMembers")));

        // The point (20, 20) lies near the top left corner, away from the more button at the top
        // right, so the tap reaches the card itself.
        tap(cards(page)[0], QPoint(20, 20));
        QCOMPARE(switches, 0);
        QCOMPARE(topPage<BookListPage>(world), page);

        // Switching closes the page, which may delete it while the test still runs. The QPointer
        // turns null in that case, so the last check can accept both a deleted page and one that
        // is merely off its route.
        QPointer<BookListPage> guard(page);
        tap(cards(page)[1], QPoint(20, 20));
        // Checked without waiting: the event, the stored choice and the toast must all be done by
        // the time the tap returns. Only the closing of the page may take longer.
        QCOMPARE(switches, 1);
        QCOMPARE(KV::getUserInt(BookManager::KEY_CURRENT_BOOKID), std::optional<qint64>(2));
        QCOMPARE(BookManager::instance().currentBookId(), 2);
        QCOMPARE(world.ui.env.toasts().texts(), QStringList{QStringLiteral("账本切换完毕")});
        QTRY_VERIFY(!guard || !Route::of(guard));
    }

    // The more button opens the book's settings; the new-book options push the book form and
    // the join page; help opens the guide.
    void moreAndEntryPoints()
    {
        BookUiWorld world;
        BookUiWorld::freshStamps();
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(1, QStringLiteral("日常"))}));
        BookListPage *page = openPage(world);
        QTRY_VERIFY(page->isLoaded());
        tap(cards(page)[0]->moreButton());
        auto *detail = topPage<BookDetailPage>(world);
        QVERIFY(detail);
        QCOMPARE(detail->book().bookid, std::optional<qint64>(1));
        // Back to the list page, whose add action is tapped next.
        world.ui.navigator()->pop();

        // Rows 0 and 2 each lead straight to a page. Row 1, the copy, first asks for a book and
        // has its own tests below.
        for (int index : {0, 2}) {
            tap(page->findChild<QWidget *>(QStringLiteral("bookAddAction")));
            auto *options = world.ui.navigator()->topModal()->widget()->findChild<SimpleOptionListSheet *>();
            QVERIFY(options);
            QTRY_COMPARE(options->rowWidgets().size(), 3);
            tap(options->rowWidgets()[index]);
            // The sheet has to be gone before the top page is examined, as the chosen page is
            // opened in the course of its closing.
            QTRY_VERIFY(!world.ui.navigator()->topModal());
            if (index == 0) {
                QVERIFY(topPage<BookSubmitPage>(world));
                QVERIFY(!topPage<BookSubmitPage>(world)->isEditMode());
            } else {
                QVERIFY(topPage<JoinBookPage>(world));
            }
            world.ui.navigator()->pop();
        }

        tap(page->findChild<QWidget *>(QStringLiteral("bookHelpAction")));
        QCOMPARE(m_opener->opened().size(), 1);
        // Only the start is compared, so the address may carry further parts after the guide's
        // own.
        QVERIFY(m_opener->opened().first().toString().startsWith(ApiConfigs::getBookGuideUrl()));
    }

    // The option sheet of the new action: three options with their hints and icons.
    void newOptionSheet()
    {
        BookUiWorld world;
        BookUiWorld::freshStamps();
        BookListPage *page = openPage(world);
        QTRY_VERIFY(page->isLoaded());
        tap(page->findChild<QWidget *>(QStringLiteral("bookAddAction")));
        auto *options = world.ui.navigator()->topModal()->widget()->findChild<SimpleOptionListSheet *>();
        QVERIFY(options);
        QCOMPARE(child<QLabel>(options, "pnSheetTitle")->text(), QStringLiteral("操作"));
        QTRY_COMPARE(options->rowWidgets().size(), 3);
        // The texts come title first, then hint, so the comparison also fixes their order in the
        // row.
        QCOMPARE(labelTexts(options->rowWidgets()[0]),
                 (QStringList{QStringLiteral("新建账本"), QStringLiteral("创建新账本，分类默认由系统提供")}));
        QCOMPARE(labelTexts(options->rowWidgets()[1]),
                 (QStringList{QStringLiteral("复制账本"),
                              QStringLiteral("创建新账本，直接复制已有账本的分类、名称、封面图")}));
        QCOMPARE(labelTexts(options->rowWidgets()[2]),
                 (QStringList{QStringLiteral("加入他人账本"), QStringLiteral("通过邀请码加入他人账本一起记账")}));
    }

    // Copy: the chooser of all books, then the server's copy, stored and shown last; the
    // loading box closes.
    void copyShowsTheNewBookLast()
    {
        BookUiWorld world;
        BookUiWorld::freshStamps();
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(1, QStringLiteral("日常")),
                                   BookUiWorld::storedBook(2, QStringLiteral("旅行")),
                                   BookUiWorld::storedBook(3, QStringLiteral("旧账"), 0)}));
        QJsonObject copied = BookUiWorld::serverBook(9, QStringLiteral("日常"));
        // The answer carries sort 0, yet the list is expected to read 1, 2, 9: the copy goes to
        // the end whatever position the server gives it.
        copied[QStringLiteral("sort")] = 0;
        bool loadingShown = false;
        // The loading box is open only while the request runs, so the handler looks for it at that
        // moment and leaves the result in a flag for later. The dialog may be the modal's widget
        // or sit inside it. The handler holds references to locals, which must outlive the
        // request.
        world.server.handle(kCopy, [&](const RecordedRequest &) {
            const Route *top = world.ui.navigator()->topModal();
            loadingShown =
                top && (qobject_cast<LoadingDialog *>(top->widget()) || top->widget()->findChild<LoadingDialog *>());
            return FakeReply::envelope(QJsonObject{{QStringLiteral("v"), copied}});
        });
        BookListPage *page = openPage(world);
        QTRY_VERIFY(page->isLoaded());

        tap(page->findChild<QWidget *>(QStringLiteral("bookAddAction")));
        auto *options = world.ui.navigator()->topModal()->widget()->findChild<SimpleOptionListSheet *>();
        QTRY_COMPARE(options->rowWidgets().size(), 3);
        tap(options->rowWidgets()[1]);
        ChooseBookSheet *chooser = nullptr;
        // The expression is tried again until it is true, so chooser is set by the pass that finds
        // the sheet. The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((chooser = world.ui.navigator()->topModal()->widget()->findChild<ChooseBookSheet *>()));
        // Filter -1 takes shown and hidden books alike, which is why three rows are expected below
        // although the page itself shows two.
        QCOMPARE(chooser->filter(), -1);
        QCOMPARE(chooser->selectedBookId(), std::nullopt);
        QCOMPARE(child<QLabel>(chooser, "pnSheetTitle")->text(), QStringLiteral("选择要复制的账本"));
        QTRY_COMPARE(chooser->rowWidgets().size(), 3); // the hidden book too
        tap(qobject_cast<BookItemForChooseWidget *>(chooser->rowWidgets()[0])->tile());

        QTRY_COMPARE(world.server.count(kCopy), 1);
        // Picture downloads of the covers can come after the copy: read the copy's own request.
        const RecordedRequest copy = world.server.requestsTo(kCopy).first();
        QCOMPARE(copy.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        // The field v carries the id of the book to copy, here book 1 from the first row.
        QCOMPARE(copy.formValue(QStringLiteral("v")), QStringLiteral("1"));
        QVERIFY(loadingShown);
        QTRY_COMPARE(shownIds(page), (QList<qint64>{1, 2, 9}));
        QVERIFY(BookDao().findById(qint64(9)));
        QTRY_VERIFY(!world.ui.navigator()->topModal());
        // The new card comes from the copy's own answer; the whole list is not fetched again.
        QCOMPARE(world.server.count(kList), 0);
    }

    // A failed copy leaves the list as it is and closes the loading box.
    void failedCopyChangesNothing()
    {
        BookUiWorld world;
        BookUiWorld::freshStamps();
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(1, QStringLiteral("日常"))}));
        world.server.reply(kCopy, FakeReply::envelope({}, 500, QStringLiteral("复制失败")));
        BookListPage *page = openPage(world);
        QTRY_VERIFY(page->isLoaded());
        tap(page->findChild<QWidget *>(QStringLiteral("bookAddAction")));
        auto *options = world.ui.navigator()->topModal()->widget()->findChild<SimpleOptionListSheet *>();
        QTRY_COMPARE(options->rowWidgets().size(), 3);
        tap(options->rowWidgets()[1]);
        ChooseBookSheet *chooser = nullptr;
        QTRY_VERIFY((chooser = world.ui.navigator()->topModal()->widget()->findChild<ChooseBookSheet *>()));
        QTRY_COMPARE(chooser->rowWidgets().size(), 1);
        tap(qobject_cast<BookItemForChooseWidget *>(chooser->rowWidgets()[0])->tile());
        QTRY_COMPARE(world.server.count(kCopy), 1);
        // Once the box has closed the failure has been dealt with, so the list and the store can
        // be checked without further waiting.
        QTRY_VERIFY(!world.ui.navigator()->topModal());
        QCOMPARE(shownIds(page), QList<qint64>{1});
        QCOMPARE(BookDao().count(), 1);
    }

    // "book_refresh_local" with [0] refreshes the hidden page only, [1] the shown page only,
    // none both.
    void refreshEvent_data()
    {
        QTest::addColumn<QVariant>("payload");
        QTest::addColumn<bool>("shownRefreshed");
        QTest::addColumn<bool>("hiddenRefreshed");
        QTest::newRow("[0]") << QVariant(QVariantList{0}) << false << true;
        QTest::newRow("[1]") << QVariant(QVariantList{1}) << true << false;
        QTest::newRow("none") << QVariant() << true << true;
    }
    void refreshEvent()
    {
        QFETCH(QVariant, payload);
        QFETCH(bool, shownRefreshed);
        QFETCH(bool, hiddenRefreshed);
        BookUiWorld world;
        BookUiWorld::freshStamps();
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(1, QStringLiteral("日常")),
                                   BookUiWorld::storedBook(2, QStringLiteral("旧账"), 0)}));
        BookListPage *shown = openPage(world, 1);
        QTRY_VERIFY(shown->isLoaded());
        // Opened on top of the first page, which stays alive beneath it. Both listen at once, so
        // the event must also reach a page that is covered.
        BookListPage *hidden = openPage(world, 0);
        QTRY_VERIFY(hidden->isLoaded());
        QCOMPARE(shownIds(shown), QList<qint64>{1});
        QCOMPARE(shownIds(hidden), QList<qint64>{2});

        // Written straight to the store, past both pages: until the event arrives they go on
        // showing one book each, so a changed list can only come from the event.
        QVERIFY(BookDao().saveAll(
            {BookUiWorld::storedBook(3, QStringLiteral("新")), BookUiWorld::storedBook(4, QStringLiteral("新藏"), 0)}));
        eventBus().sendEvent(QString::fromLatin1(Events::bookRefreshLocal), payload);
        // A fixed wait, because one of the pages may have to stay unchanged and that cannot be
        // waited for as a condition.
        QTest::qWait(20);
        QCOMPARE(shownIds(shown), shownRefreshed ? (QList<qint64>{1, 3}) : QList<qint64>{1});
        QCOMPARE(shownIds(hidden), hiddenRefreshed ? (QList<qint64>{2, 4}) : QList<qint64>{2});
        QCOMPARE(world.server.count(kList), 0);
    }

    // The hidden books' page: its title, no actions at all, a hidden book refused with its
    // toast; empty, the placeholder whose tap opens the guide.
    void hiddenPage()
    {
        BookUiWorld world;
        BookUiWorld::freshStamps();
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(2, QStringLiteral("旧账"), 0)}));
        BookListPage *page = openPage(world, 0);
        QTRY_VERIFY(page->isLoaded());
        for (const char *action : {"bookRefreshButton", "bookAddAction", "bookHiddenAction", "bookHelpAction"})
            QVERIFY2(!page->findChild<QWidget *>(QString::fromLatin1(action)), action);
        QVERIFY(!page->refreshButton());
        QVERIFY(labelTexts(page->appBar()).contains(QStringLiteral("已隐藏账本")));
        // While there are books the placeholder shrinks to a single pixel; its texts appear only
        // once the list is empty.
        QCOMPARE(page->emptyPlaceHolder()->size(), QSize(1, 1));
        tap(cards(page)[0], QPoint(20, 20));
        QCOMPARE(world.ui.env.toasts().texts(), QStringList{QStringLiteral("已隐藏账本不支持选择")});
        QCOMPARE(BookManager::instance().currentBookId(), -1);
        QCOMPARE(topPage<BookListPage>(world), page);

        // Emptied on the server: the placeholder.
        world.server.reply(kList, BookUiWorld::bookList({}));
        // With true the page asks the server even though its data is fresh. waitFor() runs the
        // event loop until the coroutine is done, so the next lines can check at once.
        QCoro::waitFor(page->_refresh(true));
        QCOMPARE(shownIds(page), QList<qint64>());
        QCOMPARE(labelTexts(page->emptyPlaceHolder()),
                 (QStringList{QStringLiteral("暂无隐藏账本"), QStringLiteral("什么是隐藏账本？")}));
        QTRY_VERIFY(page->emptyPlaceHolder()->isVisible());
        tap(page->emptyPlaceHolder());
        QCOMPARE(m_opener->opened().size(), 1);
        QVERIFY(m_opener->opened().first().toString().startsWith(ApiConfigs::getBookGuideUrl()));
    }

    // The hidden-books action opens the second page; the shown page's empty list has no
    // placeholder.
    void hiddenAction()
    {
        BookUiWorld world;
        BookUiWorld::freshStamps();
        world.server.reply(kList, BookUiWorld::bookList({}));
        BookListPage *page = openPage(world);
        QTRY_VERIFY(page->isLoaded());
        QTRY_COMPARE(world.server.count(kList), 1); // the empty local list is stale
        QCOMPARE(page->emptyPlaceHolder()->size(), QSize(1, 1));
        tap(page->findChild<QWidget *>(QStringLiteral("bookHiddenAction")));
        auto *hidden = topPage<BookListPage>(world);
        // Both pages are of the same class, so the cast alone would also accept the old page; the
        // comparison proves that a second one was opened.
        QVERIFY(hidden && hidden != page);
        QCOMPARE(hidden->filter(), 0);
    }

    // The refresh button turns while the server is asked and stops when the request failed;
    // the shown list stays.
    void spinnerStopsOnFailure()
    {
        BookUiWorld world;
        BookUiWorld::freshStamps();
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(1, QStringLiteral("日常"))}));
        BookListPage *page = openPage(world);
        QTRY_VERIFY(page->isLoaded());
        QVERIFY(page->refreshButton());
        QVERIFY(!page->refreshButton()->isRefreshing());
        bool turningDuringRequest = false;
        // The button's state is read while the request is being answered. After the tap it would
        // be a matter of timing, since a quick reply may already have stopped the button.
        world.server.handle(kList, [&](const RecordedRequest &) {
            turningDuringRequest = page->refreshButton()->isRefreshing();
            return FakeReply::envelope({}, 500, QStringLiteral("服务器错误"));
        });
        tap(page->refreshButton());
        QTRY_COMPARE(world.server.count(kList), 1);
        QVERIFY(turningDuringRequest);
        QTRY_VERIFY(!page->refreshButton()->isRefreshing());
        QCOMPARE(shownIds(page), QList<qint64>{1});
        QCOMPARE(BookDao().count(), 1);

        // A successful forced load replaces the list and stops it too.
        world.server.reply(kList, BookUiWorld::bookList({BookUiWorld::serverBook(5, QStringLiteral("新")),
                                                         BookUiWorld::serverBook(1, QStringLiteral("日常"))}));
        QCoro::waitFor(page->_refresh(true));
        // The server named book 5 before book 1, but the page shows 1 first: the order on screen
        // is not simply that of the answer.
        QCOMPARE(shownIds(page), (QList<qint64>{1, 5}));
        QVERIFY(!page->refreshButton()->isRefreshing());
    }

    // Logged out: the local list of nobody, only the help action.
    void loggedOut()
    {
        BookUiWorld world(QSize(1200, 700), false);
        // A book is in the store all the same, so the empty list below shows that nobody's list
        // leaves it out, not that there was nothing to read.
        QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(1, QStringLiteral("日常"))}));
        BookListPage *page = openPage(world);
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(shownIds(page), QList<qint64>());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("bookHelpAction")));
        for (const char *action : {"bookRefreshButton", "bookAddAction", "bookHiddenAction"})
            QVERIFY2(!page->findChild<QWidget *>(QString::fromLatin1(action)), action);
        // Gives a late request time to arrive; without the wait a count of zero would prove
        // little.
        QTest::qWait(50);
        QCOMPARE(world.server.count(kList), 0);
    }
};

// Supplies main() with the application object that widgets need. The moc file follows because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstBookListPage)
#include "tst_book_list_page.moc"
