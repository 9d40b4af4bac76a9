// The crop page: the frame of the output's ratio, moving and zooming the picture under it
// (never uncovering the frame, zoom 1 to 2), the cut file in the cache folder, cancel, and a
// picture that cannot be cut.
#include "../ui_fixture.h"

#include "core/utils/app_paths.h"
#include "ui/base/base.h"
#include "ui/imagecrop/crop_geometry.h"
#include "ui/imagecrop/crop_view.h"
#include "ui/imagecrop/image_crop_page.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QWheelEvent>

namespace {
// A picture whose left half is red and right half blue, so a cut shows where it came from.
QString writeHalves(const QString &path, QSize size, const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, x < size.width() / 2 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
    }
    return image.save(path, format) ? path : QString();
}

void wheel(QWidget *widget, int notches)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}
} // namespace

class TstImageCrop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The frame keeps the output's ratio, as large as the view allows less the inset, centred:
    // 1080 : 435 for a cover, square for an avatar.
    void frame_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QSize>("output");
        QTest::addColumn<QRectF>("frame");
        const qreal coverHeight = (343 - 32) * 435.0 / 1080;
        QTest::newRow("cover, phone") << QSizeF(343, 600) << QSize(1080, 435)
                                      << QRectF(16, (600 - coverHeight) / 2, 311, coverHeight);
        QTest::newRow("cover, wide view") << QSizeF(1168, 300) << QSize(1080, 435)
                                          << QRectF((1168 - 268 * 1080.0 / 435) / 2, 16, 268 * 1080.0 / 435, 268);
        QTest::newRow("avatar, phone") << QSizeF(343, 600) << QSize(720, 720) << QRectF(16, 300 - 155.5, 311, 311);
        QTest::newRow("avatar, desktop") << QSizeF(1168, 560) << QSize(720, 720)
                                         << QRectF((1168 - 528) / 2.0, 16, 528, 528);
        QTest::newRow("no room") << QSizeF(20, 600) << QSize(720, 720) << QRectF();
    }
    void frame()
    {
        QFETCH(QSizeF, view);
        QFETCH(QSize, output);
        QFETCH(QRectF, frame);
        const QRectF got = CropGeometry::frameRect(view, qreal(output.width()) / output.height());
        QCOMPARE(got.isEmpty(), frame.isEmpty());
        if (frame.isEmpty())
            return;
        QVERIFY2(qAbs(got.x() - frame.x()) < 0.01 && qAbs(got.y() - frame.y()) < 0.01 &&
                     qAbs(got.width() - frame.width()) < 0.01 && qAbs(got.height() - frame.height()) < 0.01,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
        QVERIFY(qAbs(got.width() / got.height() - qreal(output.width()) / output.height()) < 1e-9);
    }

    // The picture covers the frame at every zoom and position; the area under the frame is
    // its part as fractions; sampling never enlarges.
    void placement()
    {
        const QSizeF picture(2000, 1000);
        const QRectF frame(16, 100, 400, 400 / 2.4785714285714286);
        const qreal cover = CropGeometry::coverScale(picture, frame.size());
        QCOMPARE(cover, 0.2); // 400 / 2000 covers, the height has room
        CropGeometry::Placement at{frame.center(), cover};
        QRectF area = CropGeometry::cropArea(at, picture, frame);
        QCOMPARE(area.width(), 1.0);
        QVERIFY(qAbs(area.center().y() - 0.5) < 1e-9);

        // Dragging far to the right stops where the picture's left edge meets the frame's.
        at.center += QPointF(5000, 0);
        at = CropGeometry::clampToFrame(at, picture, frame);
        QCOMPARE(at.rect(picture).left(), frame.left());
        // Zoom 2 around the frame's right edge: the area halves and stays inside the picture.
        at = CropGeometry::zoomAround(at, picture, frame, 1, 2, QPointF(frame.right(), frame.center().y()));
        area = CropGeometry::cropArea(at, picture, frame);
        QVERIFY(qAbs(area.width() - 0.5) < 1e-9);
        QVERIFY(area.left() >= 0 && area.right() <= 1 && area.top() >= 0 && area.bottom() <= 1);
        const QRectF shown = at.rect(picture);
        QVERIFY(shown.contains(frame));
        QCOMPARE(CropGeometry::clampZoom(5), 2.0);
        QCOMPARE(CropGeometry::clampZoom(0.3), 1.0);

        QCOMPARE(CropGeometry::sampleSize(QSize(4000, 3000), QRectF(0, 0, 0.5, 0.2), QSize(1080, 435)), QSize(2160, 1620));
        QCOMPARE(CropGeometry::sampleSize(QSize(800, 600), QRectF(0, 0, 1, 0.5), QSize(1080, 435)), QSize(800, 600));
        QCOMPARE(CropGeometry::areaInPixels(QRectF(0.5, 0.25, 0.5, 0.5), QSize(100, 40)), QRect(50, 10, 50, 20));
        QCOMPARE(CropGeometry::areaInPixels(QRectF(0.9, 0.9, 0.5, 0.5), QSize(100, 40)), QRect(90, 36, 10, 4));
    }

    // The page: black, "取消" and the done icon, the hint; saving cuts the part under the frame
    // into a new file of the cache's crop folder at the output size; the page closes with it.
    void saveCutsTheFramedPart_data()
    {
        QTest::addColumn<QSize>("output");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("cover") << QSize(1080, 435) << QSize(3000, 2000);
        QTest::newRow("avatar") << QSize(720, 720) << QSize(1200, 1600);
        QTest::newRow("small picture") << QSize(1080, 435) << QSize(600, 400);
    }
    void saveCutsTheFramedPart()
    {
        QFETCH(QSize, output);
        QFETCH(QSize, picture);
        UiFixture ui(QSize(375, 812));
        const QString source = writeHalves(ui.env.path(QStringLiteral("p.png")), picture);
        QList<ImageCropPage::Result> results;
        auto *page = new ImageCropPage(source, output.width(), output.height(),
                                       [&](const ImageCropPage::Result &r) { results << r; });
        gotoPage(ui.context(), page);
        QTRY_VERIFY(page->cropView()->area());
        QCOMPARE(page->cropView()->pictureSize(), picture);
        const QRectF frame = page->cropView()->frame();
        QVERIFY(qAbs(frame.width() / frame.height() - qreal(output.width()) / output.height()) < 1e-6);
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("imageCropHint")));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("imageCropHint"))->text(),
                 QStringLiteral("可通过手指触摸缩放调整裁剪范围"));
        QCOMPARE(page->saveButton()->toolTip(), QStringLiteral("保存"));

        // Zoom in, then move the picture as far left as it goes: the frame shows its right
        // (blue) part.
        wheel(page->cropView(), 10);
        QCOMPARE(page->cropView()->zoom(), 2.0);
        QTest::mousePress(page->cropView(), Qt::LeftButton, Qt::NoModifier, frame.center().toPoint());
        QVERIFY(page->cropView()->isGridShown());
        QTest::mouseMove(page->cropView(), frame.center().toPoint() - QPoint(150, 0));
        QTest::mouseMove(page->cropView(), frame.center().toPoint() - QPoint(1000, 0));
        QTest::mouseRelease(page->cropView(), Qt::LeftButton, Qt::NoModifier, frame.center().toPoint() - QPoint(1000, 0));
        QVERIFY(!page->cropView()->isGridShown());
        const QRectF area = *page->cropView()->area();
        QVERIFY(area.left() > 0);
        QVERIFY(qAbs(area.right() - 1) < 1e-6);

        QPointer<ImageCropPage> guard(page);
        tap(page->saveButton());
        QTRY_COMPARE(results.size(), 1);
        QTRY_VERIFY(!guard);
        QVERIFY(results[0]);
        const QString file = *results[0];
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(ui.env.cacheDir() + QStringLiteral("/crop")).absolutePath());
        QCOMPARE(QFileInfo(file).suffix(), QStringLiteral("jpg"));
        const QImage cut(file);
        QVERIFY(!cut.isNull());
        QVERIFY(qAbs(cut.width() - qMin(output.width(), qRound(area.width() * picture.width()))) <= 1);
        QVERIFY(qAbs(qreal(cut.width()) / cut.height() - qreal(output.width()) / output.height()) < 0.02);
        const QColor right = cut.pixelColor(cut.width() - 3, cut.height() / 2);
        QVERIFY2(right.blue() > 180 && right.red() < 60, qPrintable(right.name()));
        QVERIFY(QFile::exists(source)); // the picked file is the caller's
        QVERIFY(ui.env.toasts().texts().isEmpty());
    }

    // The wheel zooms between 1 and 2; the area shrinks to half at 2.
    void wheelZooms()
    {
        UiFixture ui(QSize(375, 812));
        const QString source = writeHalves(ui.env.path(QStringLiteral("p.png")), QSize(2000, 1000));
        auto *page = new ImageCropPage(source, 720, 720, {});
        gotoPage(ui.context(), page);
        QTRY_VERIFY(page->cropView()->area());
        const qreal before = page->cropView()->area()->width();
        wheel(page->cropView(), 30);
        QCOMPARE(page->cropView()->zoom(), 2.0);
        QVERIFY(qAbs(page->cropView()->area()->width() - before / 2) < 1e-6);
        wheel(page->cropView(), -50);
        QCOMPARE(page->cropView()->zoom(), 1.0);
        QVERIFY(qAbs(page->cropView()->area()->width() - before) < 1e-6);
    }

    // Cancel closes with no result and no message; a picture that cannot be read closes with
    // no result after "图片裁剪失败，请重试". Either reports once; nothing is left in the folder.
    void cancelAndFailure_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("cancel") << true << false << QStringList();
        QTest::newRow("unreadable picture") << false << true << QStringList{"图片裁剪失败，请重试"};
    }
    void cancelAndFailure()
    {
        QFETCH(bool, readable);
        QFETCH(bool, save);
        QFETCH(QStringList, toasts);
        UiFixture ui(QSize(1200, 700));
        QString source = ui.env.path(QStringLiteral("p.jpg"));
        if (readable) {
            QVERIFY(!writeHalves(source, QSize(800, 600), "JPEG").isEmpty());
        } else {
            QFile broken(source);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a picture at all");
        }
        QList<ImageCropPage::Result> results;
        auto *page = new ImageCropPage(source, 1080, 435, [&](const ImageCropPage::Result &r) { results << r; });
        gotoPage(ui.context(), page);
        QTRY_VERIFY(page->isVisible());
        QPointer<ImageCropPage> guard(page);
        tap(save ? page->saveButton() : page->cancelButton());
        QTRY_VERIFY(!guard);
        QCOMPARE(results.size(), 1);
        QVERIFY(!results[0]);
        QCOMPARE(ui.env.toasts().texts(), toasts);
        QCOMPARE(QDir(ImageCropPage::cropFolder()).entryList(QDir::Files), QStringList());
    }

    // crop() waits for the page: what it closed with, also when it is closed by the back key.
    void cropWaitsForThePage()
    {
        UiFixture ui(QSize(375, 812));
        const QString source = writeHalves(ui.env.path(QStringLiteral("p.png")), QSize(900, 900));
        std::optional<ImageCropPage::Result> got;
        auto wait = [&]() -> QCoro::Task<> { got = co_await ImageCropPage::crop(ui.context(), source, 720, 720); };
        wait();
        ImageCropPage *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<ImageCropPage *>(ui.navigator()->topRoute()->widget())));
        QTRY_VERIFY(page->cropView()->area());
        tap(page->saveButton());
        QTRY_VERIFY(got);
        QVERIFY(*got);
        QCOMPARE(QImage(**got).size(), QSize(720, 720));

        got.reset();
        wait();
        QTRY_VERIFY((page = qobject_cast<ImageCropPage *>(ui.navigator()->topRoute()->widget())));
        QVERIFY(ui.navigator()->pop());
        QTRY_VERIFY(got);
        QVERIFY(!*got);
    }
};

QTEST_MAIN(TstImageCrop)
#include "tst_image_crop.moc"
