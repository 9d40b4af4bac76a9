// The header card as the book form previews covers in it: the card's shape, the picture or the
// plain card, which address it shows (logged out, a set cover, the current book), a new cover
// replacing the old picture, and a picture still loading for an old cover dropped.
#include "../book/book_ui_fixture.h"

#include "core/network/image_cache.h"
#include "ui/base/base.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/widget/network_image.h"

#include <QBuffer>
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
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("picture");
        const QString builtIn = MainHeaderWidget::defaultHeaderImage();
        QTest::newRow("logged out") << false << "https://img.example/x.jpg"
                                    << "" << builtIn << true;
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
};

QTEST_MAIN(TstMainHeaderWidget)
#include "tst_main_header_widget.moc"
