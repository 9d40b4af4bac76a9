// Screenshots of the demo user's pages, taken from the server's demo data in the program's own
// window: the home page, bill entry, the categories, the budgets, an account's detail and the
// shared book's home, at 1280 × 800 and 760 × 560, in the light and the dark look
// ("demo-<page>-<size>-<look>.png"); and the README's three pictures at 1200 × 700
// ("readme-home.png", "readme-bill-entry.png", "readme-statistics.png"). Each page is shown once
// its pictures have come (or have been drawn as stand-ins).

#include "flow_fixture.h"

#include "core/book/book_manager.h"
#include "core/db/asset_dao.h"
#include "core/db/book_dao.h"
#include "core/utils/clock.h"
#include "ui/asset/detail/asset_detail_pages.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/bill/add_bill_chips.h"
#include "ui/budget/budget_manage_page.h"
#include "ui/category/category_manage_page.h"
#include "ui/home_page/main_dash_board.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/network_image.h"

namespace {
const QString kShared = QStringLiteral("家庭账本");

// Whether every picture shown under the root has come or been given up.
bool picturesSettled(const QWidget *root)
{
    for (CircleImage *circle : Flow::visibleChildren<CircleImage>(root))
        if (circle->content() == CircleImage::Content::Picture && !circle->hasPicture() && !circle->isFailed())
            return false;
    for (NetworkCoverImage *cover : Flow::visibleChildren<NetworkCoverImage>(root))
        if (!cover->isLoaded() && !cover->isFailed() && !cover->address().isEmpty())
            return false;
    for (NetworkImage *image : Flow::visibleChildren<NetworkImage>(root))
        if (!image->isLoaded() && !image->isFailed())
            return false;
    for (AssetIconWidget *icon : Flow::visibleChildren<AssetIconWidget>(root))
        if (!icon->hasPicture() && !icon->isFailed() && icon->localImage().isEmpty())
            return false;
    return true;
}
} // namespace

class TstFlowDemoScreenshots : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;

    // Saves the window under the name once the top page's pictures have settled.
    void save(const QString &name)
    {
        QWidget *root = f->window();
        (void)QTest::qWaitFor([&] { return picturesSettled(root); }, Flow::kNetMs);
        QTest::qWait(400); // the last repaints and animations
        QVERIFY(f->window()->grab().save(screenshotDir() + u'/' + name + QStringLiteral(".png")));
    }
    void open(QWidget *page)
    {
        gotoPage(f->home(), page);
        QVERIFY(QTest::qWaitFor([&] { return f->topPage() == page; }, 5000));
    }
    void closeTop()
    {
        QPointer<QWidget> page = f->topPage();
        if (!f->closeTopPage() && page)
            f->nav()->pop();
        QVERIFY(QTest::qWaitFor([&] { return f->nav()->pages().size() == 1; }, 5000));
    }
    void waitHome()
    {
        QVERIFY(QTest::qWaitFor([this] { return f->home()->isVisible(); }, 5000));
        QTest::qWait(1500); // the month's list and dashboards after a resize or a switch
    }
    std::optional<Book> sharedBook()
    {
        const QString uid = AccountManager::instance().userId();
        for (const Book &book : BookDao().listAll())
            if (book.name == kShared && BookDao().findByUserAndId(book.bookid, uid))
                return book;
        return std::nullopt;
    }
    std::optional<Asset> account(const QString &name)
    {
        for (const Asset &asset : AssetDao().listAllAssets(AccountManager::instance().userId(), true))
            if (asset.name == name)
                return asset;
        return std::nullopt;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<FlowFixture>(QSize(1280, 800));
        QVERIFY(f->startServer({QStringLiteral("--demo")}));
        QVERIFY(f->startApp());
        QVERIFY(f->logInInWindow(QStringLiteral("demo@example.com"), QStringLiteral("demo1234")));
        QTRY_VERIFY_WITH_TIMEOUT(!f->shownRemarks().isEmpty(), Flow::kNetMs);
    }
    void cleanup()
    {
        f.reset();
    }

    void theDemoUsersPages()
    {
        const QDate today = Clock::now().date();
        const std::optional<Book> shared = sharedBook();
        QVERIFY(shared);
        const std::optional<Book> own = BookManager::instance().currentBook();
        QVERIFY(own);
        // The accounts reach the device with the account chooser of bill entry.
        SubmitBillPage *entry = f->openEntry();
        QVERIFY(entry);
        tap(entry->assetChip());
        QTRY_VERIFY_WITH_TIMEOUT(account(QStringLiteral("工资卡")).has_value(), Flow::kNetMs);
        const std::optional<Asset> salaryCard = account(QStringLiteral("工资卡"));
        while (f->nav()->topModal())
            f->nav()->topModal()->close();
        closeTop();
        for (const bool dark : {false, true}) {
            static_cast<FixedSystemAppearance &>(SystemAppearance::instance()).setDark(dark);
            for (const QSize size : {QSize(1280, 800), QSize(760, 560)}) {
                f->window()->resize(size);
                const QString tail = QStringLiteral("-%1x%2-%3")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                waitHome();
                save(QStringLiteral("demo-home") + tail);

                open(new SubmitBillPage);
                save(QStringLiteral("demo-bill-entry") + tail);
                closeTop();

                open(new CategoryManagePage(0, *own));
                save(QStringLiteral("demo-categories") + tail);
                closeTop();

                open(new BudgetManagePage(today.year(), today.month()));
                save(QStringLiteral("demo-budgets") + tail);
                closeTop();

                open(new CommonAssetDetailPage(*salaryCard));
                save(QStringLiteral("demo-account-detail") + tail);
                closeTop();

                QVERIFY(BookManager::instance().switchBook(*shared, false));
                waitHome();
                save(QStringLiteral("demo-shared-home") + tail);
                QVERIFY(BookManager::instance().switchBook(*own, false));
            }
        }
    }

    void theReadmePictures()
    {
        f->window()->resize(1200, 700);
        waitHome();
        save(QStringLiteral("readme-home"));
        open(new SubmitBillPage);
        save(QStringLiteral("readme-bill-entry"));
        closeTop();
        const QDate today = Clock::now().date();
        auto *stat = new BillStatPage(today.year(), today.month());
        open(stat);
        QTRY_VERIFY_WITH_TIMEOUT(stat->statistics().totalspend.value_or(0) > 0, Flow::kNetMs);
        save(QStringLiteral("readme-statistics"));
    }
};

FLOW_MAIN(TstFlowDemoScreenshots)
#include "tst_flow_demo_screenshots.moc"
