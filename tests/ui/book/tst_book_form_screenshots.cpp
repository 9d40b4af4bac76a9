// Offscreen pictures of the book form in the light and the dark look, at a desktop and a phone
// size: a new book, an edited book with a picture cover, the start-day chooser and the crop
// page of a custom cover. The pictures go to $PENNORA_SCREENSHOT_DIR, else to "screenshots"
// beside the test.
#include "book_ui_fixture.h"

#include "core/bean/book_type.h"
#include "core/db/book_dao.h"
#include "core/network/image_cache.h"
#include "ui/base/base.h"
#include "ui/book/book_submit_page.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/imagecrop/crop_view.h"
#include "ui/imagecrop/image_crop_page.h"
#include "ui/widget/choose_date_sheet.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_text_field.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>

namespace {
// A cover-like picture: a sky over a sea with a sun.
QImage landscape(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x2B4C7E));
    sky.setColorAt(0.6, QColor(0xE8A87C));
    sky.setColorAt(1, QColor(0x41729F));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(255, 236, 180));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.45), size.height() * 0.12, size.height() * 0.12);
    p.fillRect(QRectF(0, size.height() * 0.62, size.width(), size.height() * 0.38), QColor(0x1F4E6B));
    p.end();
    return image;
}

QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}
} // namespace

class TstBookFormScreenshots : public QObject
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
                for (const char *scene : {"create", "edit", "start_day", "crop"})
                    QTest::addRow("book_form_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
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
        world.server.serveFile(QStringLiteral("/cover.jpg"),
                               FakeReply{200, jpeg(landscape(QSize(1080, 435))), "image/jpeg"});
        const QString cover = world.server.baseUrl() + QStringLiteral("cover.jpg");
        // The default cover of a new book, as the image host would serve it.
        QVERIFY(ImageCache::instance().store(BookSubmitPage::defaultCover(), jpeg(landscape(QSize(1080, 435)))));

        QWidget *shown = nullptr;
        if (scene == QLatin1String("crop")) {
            const QString picked = world.ui.env.path(QStringLiteral("picked.jpg"));
            QVERIFY(landscape(QSize(1600, 1000)).save(picked, "JPEG", 90));
            auto *page = new ImageCropPage(picked, 1080, 435, {});
            gotoPage(world.ui.context(), page);
            QTRY_VERIFY(page->cropView()->area());
            shown = page;
        } else {
            std::optional<Book> book;
            if (scene != QLatin1String("create")) {
                book = BookUiWorld::storedBook(7, QStringLiteral("家庭账本"), 1, 1, cover);
                BookConfig config;
                config.setRangeValue(QStringLiteral("m10"));
                book->config = config;
            }
            auto *page = new BookSubmitPage(book);
            gotoPage(world.ui.context(), page);
            QTRY_VERIFY(page->isVisible());
            if (scene == QLatin1String("start_day")) {
                tap(page->startDayRow());
                QTRY_VERIFY(world.ui.navigator()->topModal());
            }
            QTRY_VERIFY(page->preview()->picture() && page->preview()->picture()->isLoaded());
            shown = page;
        }
        QTest::qWait(50);
        const QImage shot = saveWindowShot(world.ui.window);
        QVERIFY(!shot.isNull());
        QVERIFY(shown);
    }
};

QTEST_MAIN(TstBookFormScreenshots)
#include "tst_book_form_screenshots.moc"
