// The image panel: the tiles by count and platform, picking (login first, as many as fit, the
// source dialog, failures), the cells following the upload queue (spinner, done, "Error"),
// what entry pages ask of it (prepared, keys), removing and clearing, the preview from a
// cell, reports after the panel closed, and screenshots.
#include "../ui_fixture.h"
#include "upload_fixture.h"

#include "core/bean/bill.h"
#include "core/network/image_cache.h"
#include "platform/device_info.h"
#include "platform/gui/image_picker.h"
#include "ui/base/base.h"
#include "ui/common/imagepanel/image_panel_widget.h"
#include "ui/common/imagepreview/image_preview_page.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_simple_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {
QString cellKinds(const QList<ImageItem> &cells)
{
    QString out;
    for (const ImageItem &cell : cells)
        out += cell.item ? u'I' : cell.camera ? u'C' : cell.gallery ? u'G' : cell.add ? u'A' : u'_';
    return out;
}

QList<FileItemPtr> storedItems(int count)
{
    QList<FileItemPtr> items;
    for (int i = 0; i < count; ++i)
        items << FileItem::stored(QStringLiteral("u1_key%1").arg(i));
    return items;
}

QStringList tileNames(const ImagePanelWidget *panel)
{
    QStringList out;
    for (const QWidget *tile : panel->tiles())
        out << tile->objectName();
    return out;
}
} // namespace

class TstImagePanel : public QObject
{
    Q_OBJECT

    // The panel on a page of its own, as it lies over an entry page's keypad.
    struct World
    {
        explicit World(QSize size = QSize(1200, 700), bool login = true, bool phone = false, bool dark = false)
            : ui(size, dark), upload(ui.env, login)
        {
            if (phone) {
                auto device = std::make_unique<FakeDeviceInfo>();
                device->osKind = OsKind::Android;
                DeviceInfo::setInstance(std::move(device));
            }
            auto fake = std::make_unique<FakeImagePicker>();
            picker = fake.get();
            ImagePicker::setInstance(std::move(fake));
        }
        ~World()
        {
            ImagePicker::setInstance(nullptr);
            DeviceInfo::setInstance(nullptr);
        }
        ImagePanelWidget *open(const QList<FileItemPtr> &initial = {})
        {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("panelPage"));
            page->setAutoFillBackground(true);
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(0, 0, 0, 0);
            column->addStretch(1);
            auto *panel = new ImagePanelWidget(initial);
            panel->setMinimumHeight(300);
            column->addWidget(panel);
            gotoPage(ui.context(), page);
            (void)QTest::qWaitFor([panel] { return panel->isVisible(); });
            return panel;
        }
        QString picture(const QString &name) { return upload.picture(name); }

        UiFixture ui;
        UploadWorld upload;
        FakeImagePicker *picker = nullptr;
    };

private Q_SLOTS:
    // The cells by number of images: the images, then on phones camera and gallery (add at 5),
    // on desktops the gallery alone; padded to 6 from 4 images on; nothing more at 6.
    void cells_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("kinds");
        QTest::newRow("0 desktop") << 0 << false << "G";
        QTest::newRow("0 phone") << 0 << true << "CG";
        QTest::newRow("3 desktop") << 3 << false << "IIIG";
        QTest::newRow("3 phone") << 3 << true << "IIICG";
        QTest::newRow("4 desktop") << 4 << false << "IIIIG_";
        QTest::newRow("4 phone") << 4 << true << "IIIICG";
        QTest::newRow("5 desktop") << 5 << false << "IIIIIG";
        QTest::newRow("5 phone") << 5 << true << "IIIIIA";
        QTest::newRow("6 desktop") << 6 << false << "IIIIII";
        QTest::newRow("6 phone") << 6 << true << "IIIIII";
    }
    void cells()
    {
        QFETCH(int, count);
        QFETCH(bool, phone);
        QFETCH(QString, kinds);
        QCOMPARE(cellKinds(ImagePanelState::buildCells(storedItems(count), phone)), kinds);
    }

    // The tiles for 3 to 6 images in a real window: rows of three, the cell size of the
    // window (120 on a desktop, 72 on a phone), and the hint from the second image on.
    void tiles_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<int>("rows");
        const QString camera = QStringLiteral("imagePanelCamera"), gallery = QStringLiteral("imagePanelGallery"),
                      add = QStringLiteral("imagePanelAdd");
        QTest::newRow("3 desktop") << 3 << false << QStringList{gallery} << 2;
        QTest::newRow("3 phone") << 3 << true << QStringList{camera, gallery} << 2;
        QTest::newRow("4 desktop") << 4 << false << QStringList{gallery} << 2;
        QTest::newRow("4 phone") << 4 << true << QStringList{camera, gallery} << 2;
        QTest::newRow("5 desktop") << 5 << false << QStringList{gallery} << 2;
        QTest::newRow("5 phone") << 5 << true << QStringList{add} << 2;
        QTest::newRow("6 desktop") << 6 << false << QStringList() << 2;
        QTest::newRow("6 phone") << 6 << true << QStringList() << 2;
        QTest::newRow("1 desktop") << 1 << false << QStringList{gallery} << 1;
    }
    void tiles()
    {
        QFETCH(int, count);
        QFETCH(bool, phone);
        QFETCH(QStringList, tiles);
        QFETCH(int, rows);
        World world(phone ? QSize(375, 812) : QSize(1200, 700), true, phone);
        ImagePanelWidget *panel = world.open(storedItems(count));
        QCOMPARE(tileNames(panel), tiles);
        QCOMPARE(panel->cells().size(), count);
        const int side = phone ? 72 : 120;
        for (const ImageItemWidget *cell : panel->cells())
            QCOMPARE(cell->size(), QSize(side, side));
        for (const QWidget *tile : panel->tiles())
            QCOMPARE(tile->size(), QSize(side, side));
        int shownRows = 0;
        for (const QWidget *row : panel->findChildren<QWidget *>(QStringLiteral("imagePanelRow")))
            shownRows += row->isVisibleTo(panel) ? 1 : 0;
        QCOMPARE(shownRows, rows);
        QCOMPARE(panel->maxCountHint() != nullptr, count >= 2);
        if (panel->maxCountHint())
            QCOMPARE(panel->maxCountHint()->text(), QStringLiteral("最多可添加6张图片"));
        // A second row with tiles only is spread across the width, not packed to the left.
        if (phone && count == 3) {
            const QWidget *cameraTile = panel->tiles()[0];
            const QWidget *galleryTile = panel->tiles()[1];
            QVERIFY(cameraTile->mapTo(panel, QPoint()).x() > 20);
            QVERIFY(galleryTile->mapTo(panel, QPoint()).x() + side < panel->width() - 20);
            QCOMPARE(cameraTile->mapTo(panel, QPoint()).y(), galleryTile->mapTo(panel, QPoint()).y());
        }
    }

    // Four files picked into a panel of three images: three are added and queued, the fourth
    // is dropped without a message; then no tile is left.
    void fourFilesIntoThreeImages()
    {
        World world;
        world.upload.holdUploads = true;
        ImagePanelWidget *panel = world.open(storedItems(3));
        QStringList files;
        for (int i = 0; i < 4; ++i)
            files << world.picture(QStringLiteral("f%1.png").arg(i));
        world.picker->pickFiles(files);
        tap(panel->tiles().value(0));
        QTRY_COMPARE(panel->items().size(), 6);
        QCOMPARE(world.picker->calls.size(), 1);
        QCOMPARE(world.picker->calls[0].kind, QStringLiteral("images"));
        QVERIFY(world.picker->calls[0].multiple);
        QCOMPARE(panel->items()[3]->path.isEmpty() ? QString() : QFileInfo(files[0]).fileName(), QStringLiteral("f0.png"));
        QCOMPARE(FileUploadProcessor::instance().queuedItems(), panel->items().mid(3));
        QVERIFY(panel->tiles().isEmpty());
        QCOMPARE(panel->cells().size(), 6);
        QVERIFY(world.ui.env.toasts().texts().isEmpty());
        QTRY_COMPARE(world.upload.gates.size(), 3);
    }

    // With nobody logged in a tile asks for a login and picks nothing.
    void loginFirst()
    {
        World world(QSize(1200, 700), false);
        ImagePanelWidget *panel = world.open();
        tap(panel->tiles().value(0));
        QCOMPARE(world.ui.env.toasts().texts(), QStringList{QStringLiteral("请先登录")});
        QCOMPARE(world.picker->pickCount, 0);
        QVERIFY(panel->items().isEmpty());
    }

    // A file pick that fails shows "图片选择失败" on a desktop; a cancelled one adds nothing.
    void pickerFailures()
    {
        World world;
        ImagePanelWidget *panel = world.open();
        world.picker->fail();
        tap(panel->tiles().value(0));
        QTRY_COMPARE(world.ui.env.toasts().texts(), QStringList{QStringLiteral("图片选择失败")});
        world.picker->cancel();
        tap(panel->tiles().value(0));
        QTRY_COMPARE(world.picker->pickCount, 2);
        QVERIFY(panel->items().isEmpty());
        QVERIFY(!world.ui.navigator()->topModal());
    }

    // A phone's add tile (five images) opens the source dialog: "操作", "拍照", "选择相册" and
    // "取消"; the camera takes one photo of quality 70 within 1920 × 3400.
    void sourceDialogOnPhone()
    {
        World world(QSize(375, 812), true, true);
        world.upload.holdUploads = true;
        ImagePanelWidget *panel = world.open(storedItems(5));
        QCOMPARE(tileNames(panel), QStringList{QStringLiteral("imagePanelAdd")});
        tap(panel->tiles()[0]);
        Route *dialog = world.ui.navigator()->topModal();
        QVERIFY(dialog);
        QStringList texts;
        for (const QLabel *label : dialog->widget()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("操作")));
        QStringList options;
        for (const PNSimpleDialogOption *option : dialog->widget()->findChildren<PNSimpleDialogOption *>())
            options << option->text();
        QCOMPARE(options, (QStringList{"拍照", "选择相册", "取消"}));
        world.picker->pickFile(world.picture(QStringLiteral("photo.png")));
        tap(dialog->widget()->findChild<QWidget *>(QStringLiteral("imageSourceCamera")));
        QTRY_COMPARE(panel->items().size(), 6);
        QCOMPARE(world.picker->calls[0].kind, QStringLiteral("photo"));
        QCOMPARE(world.picker->calls[0].options.imageQuality, 70);
        QCOMPARE(world.picker->calls[0].options.maxWidth, 1920);
        QCOMPARE(world.picker->calls[0].options.maxHeight, 3400);
        QVERIFY(panel->tiles().isEmpty());
    }

    // A picked image shows a spinner and keeps the panel unprepared while it waits and uploads;
    // once stored it is prepared and its key comes back. A failed upload shows "Error" and
    // keeps the panel unprepared until the image is removed.
    void cellsFollowTheQueue()
    {
        World world;
        world.upload.holdUploads = true;
        ImagePanelWidget *panel = world.open(storedItems(1));
        QVERIFY(panel->isImagePrepared());
        world.picker->pickFiles({world.picture(QStringLiteral("a.png")), world.picture(QStringLiteral("b.png"))});
        tap(panel->tiles().value(0));
        QTRY_COMPARE(world.upload.gates.size(), 2);
        QCOMPARE(panel->cells().size(), 3);
        ImageItemWidget *a = panel->cells()[1];
        ImageItemWidget *b = panel->cells()[2];
        QVERIFY(a->showsSpinner() && b->showsSpinner());
        QVERIFY(a->showsLocalImage());
        QVERIFY(!panel->isImagePrepared());
        QCOMPARE(panel->getImageKeys(), std::optional<QStringList>(QStringList{QStringLiteral("u1_key0")}));

        world.upload.gates[0]->open();
        QTRY_COMPARE(a->shownStatus(), int(FileItem::Done));
        QVERIFY(!a->showsSpinner());
        QVERIFY(!panel->isImagePrepared());
        world.upload.gates[1]->open(true);
        QTRY_COMPARE(b->shownStatus(), int(FileItem::Failed));
        QVERIFY(!b->showsSpinner());
        QVERIFY(b->showsError());
        QVERIFY(!panel->isImagePrepared());
        QCOMPARE(panel->getImageKeys(),
                 std::optional<QStringList>(QStringList{QStringLiteral("u1_key0"), panel->items()[1]->fileKey}));

        tap(b->removeButton());
        QTRY_COMPARE(panel->items().size(), 2);
        QVERIFY(panel->isImagePrepared());
        // Done and cleaned up, the image is shown from the cache by its key on the next build.
        QTRY_VERIFY(panel->items()[1]->path.isEmpty());
        const int downloads = ImageCache::instance().downloadCount();
        tap(panel->cells()[0]->removeButton());
        QTRY_COMPARE(panel->cells().size(), 1);
        QVERIFY(panel->cells()[0]->networkImage());
        QTRY_VERIFY(panel->cells()[0]->networkImage()->isLoaded());
        QCOMPARE(ImageCache::instance().downloadCount(), downloads);
    }

    // A report repaints a cell only when its status changed.
    void refreshOnlyOnChange()
    {
        World world;
        const FileItemPtr item = FileItem::picked(world.picture(QStringLiteral("a.png")));
        ImagePanelWidget *panel = world.open({item});
        ImageItemWidget *cell = panel->cells()[0];
        const int built = cell->rebuildCount();
        cell->refreshState(FileItem::Waiting, 0.5);
        QCOMPARE(cell->rebuildCount(), built);
        cell->refreshState(FileItem::Uploading, 0.5);
        cell->refreshState(FileItem::Uploading, 0.9);
        QCOMPARE(cell->rebuildCount(), built + 1);
    }

    // An edited bill's images (key only) are prepared, shown by their full-size address, and
    // come back in order; an empty panel gives none, not an empty list; clearing empties it.
    void editedBillImages()
    {
        World world;
        ImagePanelWidget *empty = world.open();
        QCOMPARE(empty->getImageKeys(), std::nullopt);
        QVERIFY(empty->isImagePrepared());
        ImagePanelWidget *panel = world.open(storedItems(2));
        QVERIFY(panel->isImagePrepared());
        QCOMPARE(panel->getImageKeys(), std::optional<QStringList>(QStringList{"u1_key0", "u1_key1"}));
        QCOMPARE(panel->cells()[1]->networkImage()->address(), Bill::getImageUrls(QStringLiteral("u1_key1"), false));
        QVERIFY(!panel->cells()[0]->showsSpinner());
        QSignalSpy changed(panel, &ImagePanelWidget::imagesChanged);
        panel->clearImages();
        QCOMPARE(panel->items().size(), 0);
        QCOMPARE(panel->getImageKeys(), std::nullopt);
        QCOMPARE(tileNames(panel), QStringList{QStringLiteral("imagePanelGallery")});
        QCOMPARE(changed.size(), 1);
    }

    // A tap on an image opens the preview at that image, without saving.
    void cellOpensThePreview()
    {
        World world;
        ImagePanelWidget *panel = world.open(
            {FileItem::picked(world.picture(QStringLiteral("a.png"))), FileItem::picked(world.picture(QStringLiteral("b.png")))});
        tap(panel->cells()[1]);
        Route *top = world.ui.navigator()->topModal();
        QVERIFY(top);
        auto *preview = qobject_cast<ImagePreviewPage *>(top->widget());
        QVERIFY(preview);
        QCOMPARE(preview->titleText(), QStringLiteral("2/2"));
        QVERIFY(!preview->saveButton());
        QCOMPARE(preview->view()->phase(), ImagePreviewView::Phase::Shown);
    }

    // Reports that come after the panel has gone change nothing: it stopped listening, the
    // upload runs to its end.
    void reportsAfterThePanelClosed()
    {
        World world;
        world.upload.holdUploads = true;
        QPointer<ImagePanelWidget> panel = world.open();
        world.picker->pickFiles({world.picture(QStringLiteral("a.png"))});
        tap(panel->tiles().value(0));
        QTRY_COMPARE(world.upload.gates.size(), 1);
        const FileItemPtr item = panel->items()[0];
        QCOMPARE(FileUploadProcessor::instance().callbackCount(), 1);
        closeRoute(panel);
        QTRY_VERIFY(!panel);
        QCOMPARE(FileUploadProcessor::instance().callbackCount(), 0);
        world.upload.gates[0]->open();
        QTRY_COMPARE(item->status, int(FileItem::Done));
    }

    // The image row's indicator: the count and "张" with a right arrow, nothing for none.
    void indicator()
    {
        World world;
        ImagePanelWidget *panel = world.open(storedItems(2));
        QCOMPARE(ImagePanelWidget::imageCountText(panel), QStringLiteral("2张"));
        QCOMPARE(ImagePanelWidget::imageCountText(nullptr), QString());
        std::unique_ptr<QWidget> closed(ImagePanelWidget::buildImageIndicator(panel, false));
        QCOMPARE(closed->findChild<QLabel *>(QStringLiteral("imageIndicatorCount"))->text(), QStringLiteral("2张"));
        std::unique_ptr<QWidget> open(ImagePanelWidget::buildImageIndicator(panel, true));
        QVERIFY(!open->findChild<QLabel *>(QStringLiteral("imageIndicatorCount")));
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true}) {
            QTest::addRow("image_panel_desktop_%s", dark ? "dark" : "light") << QSize(1200, 700) << false << dark;
            QTest::addRow("image_panel_phone_%s", dark ? "dark" : "light") << QSize(375, 812) << true << dark;
        }
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, phone);
        QFETCH(bool, dark);
        World world(size, true, phone, dark);
        world.upload.holdUploads = true;
        ImagePanelWidget *panel = world.open();
        world.picker->pickFiles({world.upload.picture(QStringLiteral("a.png"), QSize(300, 200), QColor(230, 120, 40)),
                                 world.upload.picture(QStringLiteral("b.png"), QSize(200, 300), QColor(40, 150, 90))});
        tap(panel->tiles().value(phone ? 1 : 0));
        QTRY_COMPARE(world.upload.gates.size(), 2);
        world.upload.gates[1]->open(true);
        QTRY_VERIFY(panel->cells().value(1) && panel->cells()[1]->showsError());
        QTest::qWait(20);
        QVERIFY(!saveWindowShot(world.ui.window).isNull());
    }
};

QTEST_MAIN(TstImagePanel)
#include "tst_image_panel.moc"
