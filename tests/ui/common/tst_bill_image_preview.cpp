// A bill's images in its detail sheet: the thumbnails come from the image cache that the upload
// filled (no download), and a tap opens the preview at that image, with saving, whose save
// hands the cached picture to the file saver.
#include "../ui_fixture.h"
#include "bill_fixtures.h"

#include "app/page_entries.h"
#include "core/bean/bill.h"
#include "core/network/image_cache.h"
#include "platform/gui/file_saver.h"
#include "ui/base/base.h"
#include "ui/billview/bill_preview_sheet.h"
#include "ui/common/imagepreview/image_preview_page.h"
#include "ui/widget/network_image.h"

#include <QBuffer>

namespace {
// Encodes a one-colour picture in memory. The caller passes a different colour per key, so the two
// full pictures have different bytes and the comparison after saving can tell them apart.
QByteArray jpeg(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}
} // namespace

class TstBillImagePreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this even when a check has returned early from the test, so the fake saver
    // never stays installed.
    void cleanup() { FileSaver::setInstance(nullptr); }

    void thumbnailOpensThePreview()
    {
        UiFixture ui;
        registerPageEntries();
        auto fake = std::make_unique<FakeFileSaver>();
        // Ownership moves to FileSaver on the next line; this plain pointer stays usable only
        // until cleanup() replaces the instance.
        FakeFileSaver *saver = fake.get();
        FileSaver::setInstance(std::move(fake));

        const QStringList keys{QStringLiteral("u1_0a1b"), QStringLiteral("u1_2c3d")};
        QList<QByteArray> full;
        for (int i = 0; i < keys.size(); ++i) {
            full << jpeg(QSize(600, 400), i ? QColor(20, 90, 200) : QColor(200, 90, 20));
            // The same key is stored under two addresses with different sizes, 600 × 400 and 240 ×
            // 160, so the size read later shows which one the preview took.
            QVERIFY(ImageCache::instance().store(Bill::getImageUrls(keys[i], false), full[i]));
            QVERIFY(ImageCache::instance().store(Bill::getImageUrls(keys[i], true), jpeg(QSize(240, 160), Qt::gray)));
        }
        Bill spend = BillFixtures::bill(7001, 0, 12.5, QStringLiteral("2026-12-14T10:00:00+08:00"));
        spend.images = keys;
        showSheet(ui.context(), new BillPreviewSheet(spend), {.compatForPC = true});
        QWidget *row = ui.navigator()->findChild<QWidget *>(QStringLiteral("previewImages"));
        QVERIFY(row);
        QList<QWidget *> thumbs;
        for (QWidget *w : row->findChildren<QWidget *>()) {
            // A property that was never set gives an invalid QVariant, which drops the row's other
            // descendants.
            if (w->property("imageKey").isValid())
                thumbs << w;
        }
        QCOMPARE(thumbs.size(), 2);
        for (NetworkCoverImage *image : row->findChildren<NetworkCoverImage *>())
            QTRY_VERIFY(image->isLoaded());
        // Counted only once both thumbnails report loaded; an earlier check could pass before a
        // download had begun.
        QCOMPARE(ImageCache::instance().downloadCount(), 0);

        // Index 1 is the second picture, hence the title "2/2" and the comparison with full[1].
        tap(thumbs[1]);
        auto *preview = qobject_cast<ImagePreviewPage *>(ui.navigator()->topModal()->widget());
        QVERIFY(preview);
        QCOMPARE(preview->titleText(), QStringLiteral("2/2"));
        QVERIFY(preview->saveButton());
        QTRY_COMPARE(preview->view()->phase(), ImagePreviewView::Phase::Shown);
        QCOMPARE(preview->view()->image().size(), QSize(600, 400));
        tap(preview->saveButton());
        QTRY_COMPARE(saver->saves.size(), 1);
        // Byte equality, not just equal size: the picture must reach the saver without being
        // encoded again.
        QCOMPARE(saver->saves[0].bytes, full[1]);
        QVERIFY(saver->saves[0].name.startsWith(QStringLiteral("PN")));
        QTRY_COMPARE(ui.env.toasts().texts(), QStringList{QStringLiteral("图片已保存！")});
        QCOMPARE(ImageCache::instance().downloadCount(), 0);
    }
};

QTEST_MAIN(TstBillImagePreview)
#include "tst_bill_image_preview.moc"
