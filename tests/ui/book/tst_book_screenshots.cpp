// Offscreen pictures of the book pages in the light and the dark look, at a desktop and a
// phone size: the book list with one book, with several (shared, plain and picture covers),
// the empty hidden-books page, the book chooser and the type and cover sheets.
// The pictures go to $PENNORA_SCREENSHOT_DIR, else to "screenshots" beside the test.
#include "book_ui_fixture.h"

#include "core/db/book_dao.h"
#include "core/db/book_type_dao.h"
#include "core/db/kv_dao.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/book/book_list_page.h"
#include "ui/book/choose_book_cover_sheet.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/book/choose_book_type_sheet.h"
#include "ui/widget/network_image.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>

namespace {
// A picture of a landscape-like gradient, as a cover would be.
QByteArray coverPicture(QColor top, QColor bottom)
{
    QImage image(694, 280, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 694, 280);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillRect(image.rect(), gradient);
    p.setBrush(QColor(255, 255, 255, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(540, 70), 48, 48);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void serveCovers(FakeServer &server)
{
    const QList<QPair<QString, QPair<QColor, QColor>>> covers{
        {QStringLiteral("/c1.png"), {QColor(0x3A6EA5), QColor(0x9BC4E2)}},
        {QStringLiteral("/c2.png"), {QColor(0x2E7D32), QColor(0xC5E1A5)}},
        {QStringLiteral("/c3.png"), {QColor(0xB85C38), QColor(0xF2C57C)}},
        {QStringLiteral("/c4.png"), {QColor(0x5E4B8B), QColor(0xD1C4E9)}},
    };
    for (const auto &cover : covers)
        server.serveFile(cover.first,
                         FakeReply{200, coverPicture(cover.second.first, cover.second.second), "image/png"});
}
} // namespace

class TstBookScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scenes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("scene");
        for (bool dark : {false, true}) {
            for (QSize size : {QSize(1200, 700), QSize(375, 812)}) {
                for (const char *scene : {"list_one", "list_several", "hidden_empty", "chooser", "types", "covers"})
                    QTest::addRow("book_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << size << QString::fromLatin1(scene);
            }
        }
    }
    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(QString, scene);
        BookUiWorld world(size, true, dark);
        serveCovers(world.server);
        BookUiWorld::freshStamps();
        recordExpire(ThrottleKeys::bookType);
        recordExpire(ThrottleKeys::bookCover);
        const QString host = world.server.baseUrl();

        if (scene == QLatin1String("list_one")) {
            QVERIFY(BookDao().saveAll({BookUiWorld::storedBook(1, QStringLiteral("日常账本"), 1, 1, host + "c1.png")}));
            KV::saveUserInt(BookManager::KEY_CURRENT_BOOKID, 1);
        } else if (scene != QLatin1String("hidden_empty")) {
            QVERIFY(BookDao().saveAll({
                BookUiWorld::storedBook(1, QStringLiteral("日常账本"), 1, 1, host + "c1.png"),
                BookUiWorld::storedBook(2, QStringLiteral("家庭共享"), 1, 3, host + "c2.png"),
                BookUiWorld::storedBook(3, QStringLiteral("装修记录"), 1, 1, QStringLiteral("-")),
                BookUiWorld::storedBook(4, QStringLiteral("旅行基金"), 1, 2, host + "c3.png"),
                BookUiWorld::storedBook(5, QStringLiteral("旧的账本"), 0, 4, host + "c4.png"),
            }));
            KV::saveUserInt(BookManager::KEY_CURRENT_BOOKID, 2);
        }
        BookManager::instance().init();

        QWidget *waitFor = nullptr;
        if (scene.startsWith(QLatin1String("list")) || scene == QLatin1String("hidden_empty")) {
            auto *page = new BookListPage(scene == QLatin1String("hidden_empty") ? 0 : 1);
            gotoPage(world.ui.context(), page);
            QTRY_VERIFY(page->isLoaded());
            waitFor = page;
        } else {
            auto *page = new BookListPage(1);
            gotoPage(world.ui.context(), page);
            QTRY_VERIFY(page->isLoaded());
            if (scene == QLatin1String("chooser")) {
                auto *sheet = new ChooseBookSheet({}, S::title_choose_book(), -1, 2);
                showSheet(page, sheet);
                QTRY_VERIFY(!sheet->isLoading());
                waitFor = sheet;
            } else if (scene == QLatin1String("types")) {
                QList<BookType> types;
                const QList<QPair<QString, QString>> rows{
                    {QStringLiteral("日常账本"), QStringLiteral("衣食住行，日常开销")},
                    {QStringLiteral("旅行账本"), QStringLiteral("交通、住宿、门票")},
                    {QStringLiteral("装修账本"), QStringLiteral("建材、人工、家电")}};
                for (int i = 0; i < rows.size(); ++i) {
                    BookType t;
                    t.type = i + 1;
                    t.name = rows[i].first;
                    t.desc = rows[i].second;
                    types << t;
                }
                QVERIFY(BookTypeDao().saveAll(types));
                auto *sheet = new ChooseBookTypeSheet({}, S::title_book_select_type());
                showSheet(page, sheet);
                QTRY_VERIFY(!sheet->isLoading());
                waitFor = sheet;
            } else {
                QVERIFY(KVDao().insertOrReplace(
                    KeyValue(ChooseBookCoverSheet::kCoversKey,
                             QStringLiteral("[\"%1c1.png\",\"%1c2.png\",\"%1c3.png\",\"%1c4.png\"]").arg(host))));
                auto *sheet = new ChooseBookCoverSheet({}, [] {});
                showSheet(page, sheet);
                QTRY_VERIFY(!sheet->isLoading());
                waitFor = sheet;
            }
        }
        // Let the pictures arrive.
        QTest::qWait(50);
        for (auto *image : waitFor->findChildren<NetworkCoverImage *>()) {
            // The covers this server serves (its built-in pictures it does not have).
            if (image->address().startsWith(host) && !image->address().startsWith(host + QStringLiteral("static/")))
                QTRY_VERIFY2(image->isLoaded(), qPrintable(image->address()));
        }
        QTest::qWait(20);
        const QImage shot = saveWindowShot(world.ui.window);
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), world.ui.window.size() * shot.devicePixelRatio());
    }
};

QTEST_MAIN(TstBookScreenshots)
#include "tst_book_screenshots.moc"
