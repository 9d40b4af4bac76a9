// The header card as the book form previews covers in it: the card's shape, the picture or the
// plain card, which address it shows (logged out, a set cover, the current book), a new cover
// replacing the old picture, and a picture still loading for an old cover dropped. Then the card
// of the phone month list: the month's figures, the book chip and what the taps open.
#include "../book/book_ui_fixture.h"

#include "bill_fixtures.h"

#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/money/currency_signs.h"
#include "core/network/image_cache.h"
#include "ui/base/base.h"
#include "ui/book/book_list_page.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/home_page/main_bill_list_top_header.h"
#include "ui/statistics/bill_stat_page.h"
#include "ui/widget/network_image.h"

#include <QBuffer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QByteArray png(QColor color)
{
    QImage image(40, 16, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The card inside a plain page of the window, at the window's width less 24.
MainHeaderWidget *showCard(BookUiWorld &world, std::optional<QString> cover, bool preview = true)
{
    auto *card = new MainHeaderWidget(MonthBillList(2025, 3), std::move(cover), preview);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(card);
    layout->addStretch(1);
    gotoPage(world.ui.context(), page);
    return card;
}

// March 2025: income 1,000 and 20.5, spend 250.5 with a fee of 2, a refund of 30 on a
// spending of 100 and a reimbursed bill of 80 of which 50 came back.
MonthBillList march()
{
    using namespace BillFixtures;
    Bill refunded = bill(4, Bill::SPEND, 100, "2025-03-04T10:00:00+08:00");
    Bill fee = bill(3, Bill::SPEND, 250.5, "2025-03-03T10:00:00+08:00");
    Bill reimbursedBill = bill(5, Bill::BAOXIAO, 80, "2025-03-05T10:00:00+08:00");
    return MonthBillList(2025, 3,
                         {bill(1, Bill::INCOME, 1000, "2025-03-01T10:00:00+08:00"),
                          bill(2, Bill::INCOME, 20.5, "2025-03-02T10:00:00+08:00"), withFee(fee, 2),
                          withRefund(refunded, 30), reimbursed(reimbursedBill, 50)});
}

// The phone list's card inside a plain page, at the window's width less 24.
MainBillListTopHeaderMobile *showListCard(BookUiWorld &world)
{
    auto *header = new MainBillListTopHeaderMobile(march());
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(header);
    layout->addStretch(1);
    gotoPage(world.ui.context(), page);
    return header;
}
} // namespace

class TstMainHeaderWidget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The card: the header ratio, 12 below what is above it; with a picture the cover view
    // fills it (rounded 12, the look's overlay), and nothing else is shown in preview mode.
    void shapeAndPicture()
    {
        BookUiWorld world(QSize(375, 812));
        world.server.serveFile(QStringLiteral("/c.png"), FakeReply{200, png(Qt::darkGreen), "image/png"});
        const QString address = world.server.baseUrl() + QStringLiteral("c.png");
        MainHeaderWidget *card = showCard(world, address);
        QTRY_VERIFY(card->width() > 0);
        QCOMPARE(card->width(), 375 - 24);
        QCOMPARE(card->height(), 12 + qRound(351 / 2.4785714285714286));
        QVERIFY(card->picture());
        QCOMPARE(card->picture()->geometry(), QRect(0, 12, 351, card->height() - 12));
        QTRY_VERIFY(card->picture()->isLoaded());
        QCOMPARE(card->picture()->requestedPixelWidth(), qRound(351 * card->devicePixelRatioF()));
        QCOMPARE(card->findChildren<QWidget *>().size(), 1); // the picture only
    }

    // Which address the card shows.
    void coverAddress_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("given"); // null: none given
        QTest::addColumn<QString>("bookCover");
        QTest::addColumn<QString>("shown"); // "built-in": the default picture of the server in use
        QTest::addColumn<bool>("picture");
        QTest::newRow("logged out") << false << "https://img.example/x.jpg"
                                    << ""
                                    << "built-in" << true;
        QTest::newRow("given cover") << true << "https://img.example/x.jpg"
                                     << "https://img.example/b.jpg"
                                     << "https://img.example/x.jpg" << true;
        QTest::newRow("the current book's cover") << true << QString() << "https://img.example/b.jpg"
                                                  << "https://img.example/b.jpg" << true;
        QTest::newRow("plain cover") << true << "-"
                                     << ""
                                     << "-" << false;
        QTest::newRow("other plain cover") << true << "--"
                                           << ""
                                           << "--" << false;
    }
    void coverAddress()
    {
        QFETCH(bool, login);
        QFETCH(QString, given);
        QFETCH(QString, bookCover);
        QFETCH(QString, shown);
        QFETCH(bool, picture);
        BookUiWorld world(QSize(375, 812), login);
        if (login) {
            Book book = BookUiWorld::storedBook(7, QStringLiteral("家"), 1, 1, bookCover);
            QVERIFY(BookManager::instance().switchBook(book, false));
        }
        MainHeaderWidget *card = showCard(world, given.isNull() ? std::nullopt : std::optional<QString>(given));
        if (shown == QLatin1String("built-in"))
            shown = MainHeaderWidget::defaultHeaderImage();
        QCOMPARE(card->coverAddress(), shown);
        QCOMPARE(card->picture() != nullptr, picture);
        if (card->picture())
            QCOMPARE(card->picture()->address(), shown);
    }

    // A new cover replaces the picture; the old one's download, when it ends later, shows
    // nothing; a plain cover leaves the card colour.
    void aNewCoverWins()
    {
        BookUiWorld world(QSize(375, 812));
        world.server.serveFile(QStringLiteral("/slow.png"), FakeReply::drip(png(Qt::red), 20, 16));
        const QString slow = world.server.baseUrl() + QStringLiteral("slow.png");
        const QString fresh = QStringLiteral("https://img.example/fresh.png");
        QVERIFY(ImageCache::instance().store(fresh, png(Qt::blue)));
        MainHeaderWidget *card = showCard(world, slow);
        QTRY_VERIFY(card->picture() && card->picture()->requestedPixelWidth() > 0);
        card->setCover(fresh);
        QCOMPARE(card->cover(), std::optional<QString>(fresh));
        QTRY_VERIFY(card->picture()->isLoaded());
        QCOMPARE(card->picture()->address(), fresh);
        QTRY_VERIFY(ImageCache::instance().lookup(slow)); // the old download has ended
        QTest::qWait(50);
        QCOMPARE(card->findChildren<NetworkCoverImage *>().size(), 1);
        QCOMPARE(card->picture()->image().pixelColor(2, 2), QColor(Qt::blue));
        card->setCover(QStringLiteral("-"));
        QTRY_COMPARE(card->findChildren<NetworkCoverImage *>().size(), 0);
        QVERIFY(!card->picture());
    }

    // The month's figures over the card: the balance, and income and spend with the common
    // currency sign (several currencies on) or none; the book chip for a logged-in user only.
    void figures_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("multiCurrency");
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("chip"); // empty: no chip shown
        // income 1,000 + 20.5; spend 250.5 (its fee is part of it), 70 left of the refunded 100
        // and 30 of the reimbursed 80 that did not come back
        QTest::newRow("logged in, plain cover, one currency")
            << true << false << "-" << "670.00" << "月收入: 1020.50  月支出: 350.50" << "家";
        QTest::newRow("logged in, picture, several currencies")
            << true << true << "https://img.example/b.jpg" << "¥670.00"
            << "月收入: ¥1020.50  月支出: ¥350.50" << "家";
        QTest::newRow("a book without name") << true << false << "--" << "670.00"
                                             << "月收入: 1020.50  月支出: 350.50" << "默认账本";
        QTest::newRow("logged out") << false << false << "-" << "670.00" << "月收入: 1020.50  月支出: 350.50"
                                    << "";
    }
    void figures()
    {
        QFETCH(bool, login);
        QFETCH(bool, multiCurrency);
        QFETCH(QString, cover);
        QFETCH(QString, balance);
        QFETCH(QString, strip);
        QFETCH(QString, chip);
        BookUiWorld world(QSize(375, 812), login);
        if (login) {
            Book book = BookUiWorld::storedBook(7, chip == "默认账本" ? QString() : chip, 1, 1, cover);
            QVERIFY(BookManager::instance().switchBook(book, false));
        }
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), multiCurrency ? 1 : 0);
        CurrencySigns::resetBaseCurrency();
        MainHeaderWidget *card = showListCard(world)->card();
        QTRY_VERIFY(card->width() > 0);
        QCOMPARE(card->stripText(), strip);
        QCOMPARE(card->balanceText(), balance);
        QVERIFY(card->figures());
        QCOMPARE(card->figures()->geometry(), QRect(0, 12, card->width(), card->height() - 12));
        QCOMPARE(card->bookChip()->isVisible(), !chip.isEmpty());
        if (!chip.isEmpty()) {
            QCOMPARE(card->bookChip()->text(), chip);
            QCOMPARE(card->bookChip()->accessibleName(), QStringLiteral("当前账本"));
            // At the top right, 16 from the card's edges.
            QCOMPARE(card->bookChip()->geometry().right() + 1, card->width() - 16);
            QCOMPARE(card->bookChip()->geometry().top(), 16);
        }
        QCOMPARE(card->picture() != nullptr, MainHeaderWidget::isPictureCover(card->coverAddress()));
        QCOMPARE(card->accessibleName(), "首页统计: 月结余 " + balance + " " + strip);
    }

    // The card opens the statistics of the list's month; the chip opens the book list of the
    // manageable visible books.
    void taps()
    {
        BookUiWorld world(QSize(375, 812));
        BookUiWorld::freshStamps();
        MainBillListTopHeaderMobile *header = showListCard(world);
        QTRY_VERIFY(header->card()->width() > 0);
        tap(header->card()->figures(), QPoint(40, 60));
        auto *stat = qobject_cast<BillStatPage *>(world.ui.context());
        QVERIFY(stat);
        QCOMPARE(stat->year(), 2025);
        QCOMPARE(stat->month(), 3);
        world.ui.navigator()->pop();
        QTRY_VERIFY(!qobject_cast<BillStatPage *>(world.ui.context()));
        tap(header->card()->bookChip());
        auto *books = qobject_cast<BookListPage *>(world.ui.context());
        QVERIFY(books);
        QCOMPARE(books->filter(), 1);
    }

    // Submitting the current book renames the chip at once; another book changes nothing,
    // nor does a payload that is not a book.
    void bookSubmit()
    {
        BookUiWorld world(QSize(375, 812));
        Book book = BookUiWorld::storedBook(7, QStringLiteral("家"));
        QVERIFY(BookManager::instance().switchBook(book, false));
        MainHeaderWidget *card = showListCard(world)->card();
        QCOMPARE(card->bookChip()->text(), QStringLiteral("家"));

        Book other = BookUiWorld::storedBook(8, QStringLiteral("旅行"));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::bookSubmit), QVariant::fromValue(other));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::bookSubmit), QStringLiteral("not a book"));
        QCOMPARE(card->bookChip()->text(), QStringLiteral("家"));

        book.name = QStringLiteral("我家");
        book.cover = QStringLiteral("https://img.example/new.jpg");
        QVERIFY(BookManager::instance().updateCurrentBook(book));
        EventBus::instance().sendEvent(QString::fromLatin1(Events::bookSubmit), QVariant::fromValue(book));
        QCOMPARE(card->bookChip()->text(), QStringLiteral("我家"));
        QVERIFY(card->picture());
        QCOMPARE(card->picture()->address(), QStringLiteral("https://img.example/new.jpg"));
    }

    // The phone list's card over a loaded cover and on the plain card, both looks.
    void shots_data() { addThemedScenes({"home_header_picture", "home_header_plain"}); }
    void shots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        BookUiWorld world(QSize(375, 812), true, dark);
        world.server.serveFile(QStringLiteral("/cover.png"), FakeReply{200, png(QColor(0x3a7bd5)), "image/png"});
        const bool picture = scene == QLatin1String("home_header_picture");
        Book book = BookUiWorld::storedBook(7, QStringLiteral("家庭账本"), 1, 1,
                                            picture ? world.server.baseUrl() + QStringLiteral("cover.png")
                                                    : QStringLiteral("-"));
        QVERIFY(BookManager::instance().switchBook(book, false));
        MainHeaderWidget *card = showListCard(world)->card();
        QTRY_VERIFY(card->width() > 0);
        if (picture)
            QTRY_VERIFY(card->picture() && card->picture()->isLoaded());
        QTest::qWait(50);
        QVERIFY(!saveWindowShot(world.ui.window).isNull());
    }

    // In preview mode nothing lies over the picture: no figures, no chip to tap.
    void previewShowsThePictureOnly()
    {
        BookUiWorld world(QSize(375, 812));
        MainHeaderWidget *card = showCard(world, QStringLiteral("https://img.example/x.jpg"), true);
        QVERIFY(!card->figures());
        QVERIFY(!card->bookChip());
        QVERIFY(card->accessibleName().isEmpty());
    }
};

QTEST_MAIN(TstMainHeaderWidget)
#include "tst_main_header_widget.moc"
