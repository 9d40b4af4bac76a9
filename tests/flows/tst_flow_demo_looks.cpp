// What the demo user first sees, against the server's demo data: category icons are signs in
// the colour of their state on their own ground (bill entry, category management, the icon
// picker, budgets), account icons keep their coloured discs, the user's avatar and the books'
// covers come from the local server, and after a switch to the shared book the home page names
// that book and its chart names every category, those of the other member included.

#include "flow_fixture.h"

#include "core/book/book_manager.h"
#include "core/db/category_dao.h"
#include "pennora/build_settings.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/category/category_manage_page.h"
#include "ui/category/category_submit_page.h"
#include "ui/home_page/home_page_for_pc.h"
#include "ui/home_page/main_dash_board.h"
#include "ui/home_page/main_left_side.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/network_image.h"

#include <QPushButton>
#include <QRegularExpression>

namespace {
const QString kDemo = QStringLiteral("demo@example.com");
const QString kPassword = QStringLiteral("demo1234");
const QString kShared = QStringLiteral("家庭账本");

// The category icons (circles holding a picture) shown under the root.
QList<CircleImage *> categoryIcons(const QWidget *root)
{
    QList<CircleImage *> out;
    for (CircleImage *circle : Flow::visibleChildren<CircleImage>(root))
        if (circle->content() == CircleImage::Content::Picture)
            out << circle;
    return out;
}

bool allLoaded(const QList<CircleImage *> &icons)
{
    for (const CircleImage *icon : icons)
        if (!icon->hasPicture())
            return false;
    return !icons.isEmpty();
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <= 60;
}

// The share of the icon's middle (where the picture is drawn, at 0.6 of the circle) that shows
// something else than the circle's own ground: a sign covers part of it, a disc tinted in one
// colour all of it.
double inkShare(CircleImage *icon)
{
    const QImage shot = icon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int size = shot.width();
    // Inside the circle, above the picture's box.
    const QColor ground = shot.pixelColor(size / 2, int(size * 0.13));
    const int from = int(size * 0.22);
    const int to = int(size * 0.78);
    int ink = 0;
    int all = 0;
    for (int y = from; y < to; ++y)
        for (int x = from; x < to; ++x, ++all)
            if (!near(shot.pixelColor(x, y), ground))
                ++ink;
    return all ? double(ink) / all : 0;
}

// Whether the account icon shows a coloured (not grey) picture: the disc of its type.
bool isColoured(AssetIconWidget *icon)
{
    const QImage shot = icon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int coloured = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y).hsvSaturation() > 120)
                ++coloured;
    return coloured > shot.width() * shot.height() / 4;
}
} // namespace

class TstFlowDemoLooks : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;

    // The demo user logged in on a window of the look; false when that failed.
    bool startAs(bool dark)
    {
        f = std::make_unique<FlowFixture>(QSize(1280, 800));
        static_cast<FixedSystemAppearance &>(SystemAppearance::instance()).setDark(dark);
        return f->startServer({QStringLiteral("--demo")}) && f->startApp() && f->logInInWindow(kDemo, kPassword);
    }

    // Every category icon under the root has its picture, and each is a sign, not a disc.
    void checkSigns(QWidget *root, const QString &where)
    {
        QList<CircleImage *> icons;
        QTRY_VERIFY2_WITH_TIMEOUT(allLoaded(icons = categoryIcons(root)), qPrintable(where), Flow::kNetMs);
        for (CircleImage *icon : icons) {
            const double share = inkShare(icon);
            QVERIFY2(share > 0.04 && share < 0.7,
                     qPrintable(QStringLiteral("%1: %2 covers %3 of its box").arg(where, icon->imageUrl()).arg(share)));
        }
        f->shot(where);
    }

private Q_SLOTS:
    void cleanup()
    {
        f.reset();
        if (auto *fixed = dynamic_cast<FixedSystemAppearance *>(&SystemAppearance::instance()))
            fixed->setDark(false);
    }

    void categoryIconsAreSignsAndAccountIconsDiscs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void categoryIconsAreSignsAndAccountIconsDiscs()
    {
        QFETCH(bool, dark);
        QVERIFY(startAs(dark));
        const QString look = dark ? QStringLiteral("-dark") : QStringLiteral("-light");

        // Bill entry: the category grid, the chosen category in the bill colour.
        SubmitBillPage *entry = f->openEntry();
        QVERIFY(entry);
        checkSigns(entry, QStringLiteral("entry") + look);

        // Category management, opened from bill entry, and the icon picker of a new category.
        tap(Flow::visibleChild(entry, QStringLiteral("submitBillAddCate")));
        CategoryManagePage *manage = nullptr;
        QTRY_VERIFY((manage = f->top<CategoryManagePage>()));
        checkSigns(manage, QStringLiteral("categories") + look);
        tap(Flow::visibleChild(manage, QStringLiteral("categoryAddButton")));
        CategorySubmitPage *form = nullptr;
        QTRY_VERIFY((form = f->top<CategorySubmitPage>()));
        checkSigns(form, QStringLiteral("icon-picker") + look);
        QVERIFY(f->closeTopPage());
        QVERIFY(f->closeTopPage());
        QVERIFY(f->closeTopPage());

        // Budgets of this month.
        f->tapSideItem(NavKeys::budgets);
        BudgetManagePage *budgets = nullptr;
        QTRY_VERIFY((budgets = Flow::visibleChild<BudgetManagePage>(f->home(), QString())));
        checkSigns(budgets, QStringLiteral("budgets") + look);

        // The accounts keep their coloured discs.
        f->tapSideItem(NavKeys::assets);
        QList<AssetIconWidget *> accounts;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                accounts = Flow::visibleChildren<AssetIconWidget>(f->home());
                for (AssetIconWidget *icon : accounts)
                    if (!icon->hasPicture())
                        return false;
                return accounts.size() >= 5;
            }(),
            Flow::kNetMs);
        for (AssetIconWidget *icon : accounts)
            QVERIFY2(isColoured(icon), qPrintable(icon->iconUrl()));
    }

    void theAvatarAndTheCoversComeFromTheLocalServer()
    {
        QVERIFY(startAs(false));
        auto *avatar =
            Flow::visibleChild<CircleImage>(f->home()->side()->header(), QStringLiteral("mainLeftSideAvatar"));
        QVERIFY(avatar);
        QVERIFY(avatar->imageUrl().startsWith(f->server.baseUrl()));
        QTRY_VERIFY_WITH_TIMEOUT(avatar->hasPicture(), Flow::kNetMs);
        // The home page's book chip shows the current book's cover from the server in use.
        BookEntryForPC *entry = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((entry = Flow::visibleChild<BookEntryForPC>(f->home(), QString())) && entry->chip(),
                                 Flow::kNetMs);
        auto *chipCover = entry->chip()->findChild<NetworkCoverImage *>();
        QVERIFY(chipCover);
        QVERIFY2(chipCover->address().startsWith(f->server.baseUrl()), qPrintable(chipCover->address()));
        QTRY_VERIFY_WITH_TIMEOUT(chipCover->isLoaded() || chipCover->isFailed(), Flow::kNetMs);
        QVERIFY(chipCover->isLoaded());

        BookListPage *list = f->openBookList();
        QVERIFY(list);
        BookItemWidget *shared = FlowFixture::bookCard(list, kShared);
        QVERIFY(shared);
        auto *cover = shared->findChild<NetworkCoverImage *>(QStringLiteral("bookCoverImage"));
        QVERIFY(cover);
        QTRY_VERIFY_WITH_TIMEOUT(cover->isLoaded(), Flow::kNetMs);
        // The default book's cover is a picture of the server in use (on its own port, not the
        // build's), and it comes.
        BookItemWidget *own = FlowFixture::bookCard(list, QStringLiteral("默认账本"));
        QVERIFY(own);
        auto *ownCover = own->findChild<NetworkCoverImage *>(QStringLiteral("bookCoverImage"));
        QVERIFY(ownCover);
        QVERIFY2(ownCover->address().startsWith(f->server.baseUrl()), qPrintable(ownCover->address()));
        QTRY_VERIFY_WITH_TIMEOUT(ownCover->isLoaded() || ownCover->isFailed(), Flow::kNetMs);
        QVERIFY(ownCover->isLoaded());
        f->shot(QStringLiteral("book-list"));
    }

    void theSharedBookNamesItselfAndEveryCategory()
    {
        QVERIFY(startAs(false));
        QTRY_VERIFY_WITH_TIMEOUT(!f->shownRemarks().isEmpty(), Flow::kNetMs);
        auto *name = Flow::visibleChild<QLabel>(f->home(), QStringLiteral("bookEntryName"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("默认账本"));

        // This device has never loaded the shared book's categories.
        BookListPage *list = f->openBookList();
        QVERIFY(list);
        BookItemWidget *shared = FlowFixture::bookCard(list, kShared);
        QVERIFY(shared);
        const qint64 sharedId = shared->book().bookid.value_or(0);
        QVERIFY(CategoryDao().listAll({QStringLiteral("bookid")}, {sharedId}).isEmpty());
        QPointer<BookListPage> closing = list;
        tap(shared);
        QTRY_VERIFY_WITH_TIMEOUT(!closing && BookManager::instance().currentBookId() == sharedId, 5000);

        // The app bar names the book the next bill goes to.
        QTRY_VERIFY((name = Flow::visibleChild<QLabel>(f->home(), QStringLiteral("bookEntryName"))));
        QTRY_COMPARE(name->text(), kShared);

        // The category chart of the month names every category: no id stands in for a name.
        auto *pie =
            Flow::visibleChild<CategoryPieChartDashBoard>(f->home(), QStringLiteral("categoryPieChartDashBoard"));
        QVERIFY(pie);
        QStringList legend;
        const auto readLegend = [&] {
            legend.clear();
            for (CategoryStatItemSimpleWidget *row : Flow::visibleChildren<CategoryStatItemSimpleWidget>(pie))
                legend << row->text();
            return legend;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!readLegend().isEmpty(), Flow::kNetMs);
        static const QRegularExpression idForName(QStringLiteral("^\\d{6,}"));
        QTRY_VERIFY2_WITH_TIMEOUT(readLegend().filter(idForName).isEmpty(), qPrintable(legend.join(u'|')),
                                  Flow::kNetMs);
        QVERIFY2(!readLegend().filter(QStringLiteral("住房")).isEmpty(), qPrintable(legend.join(u'|')));
        f->shot(QStringLiteral("shared-home"));

        // The narrower arrangement's header card names it too.
        MainHeaderWidget *header = f->monthHeader();
        QVERIFY(header);
        QVERIFY(header->bookChip());
        QTRY_COMPARE(header->bookChip()->text(), kShared);
    }
};

FLOW_MAIN(TstFlowDemoLooks)
#include "tst_flow_demo_looks.moc"
