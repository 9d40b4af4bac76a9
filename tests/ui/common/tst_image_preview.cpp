// The image preview: the title and paging by keys and drags, zoom from 1 to 2.5 by wheel and
// keys, closing by Esc, tap and the close icon, local and remote pictures (loading, failure,
// none), saving through the file saver or the gallery, and screenshots.
#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/bean/bill.h"
#include "core/network/image_cache.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"
#include "platform/gui/file_saver.h"
#include "ui/base/base.h"
#include "ui/common/imagepreview/image_preview_page.h"
#include "ui/widget/loading_dialog.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QWheelEvent>

namespace {
// Encodes a one-colour picture in memory, with the buffer writing straight into the returned
// array. The save tests serve these bytes and later compare them with what the saver was given, so
// one result has to be kept for both uses.
QByteArray jpegBytes(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Turns the wheel over the widget's centre. Qt counts 120 units to a notch, so 1 gives +120 and
// zooms in, while -1 gives -120 and zooms out. The event is sent, not posted, so the zoom can be
// checked as soon as this returns.
void wheel(QWidget *widget, int notches)
{
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Drags in a single step: press, one move straight to the end point, release. The move is built by
// hand so that it reports the left button as held, which is what tells a drag from plain hovering.
void drag(QWidget *widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
}
} // namespace

// Qt Test runs the private slots as tests and takes rows from the slots ending in _data. Every
// test builds its own World, so pages, server and fakes are not carried over from one test or row
// to the next. The helpers stay outside the slots section so that they are not run as tests.
class TstImagePreview : public QObject
{
    Q_OBJECT

    struct World
    {
        // The raw pointer is taken before the fake is moved into FileSaver, which owns it from
        // then on. Tests use it to set the outcome and read the recorded saves while the World
        // lives.
        explicit World(QSize size = QSize(1200, 700), bool dark = false) : ui(size, dark)
        {
            QVERIFY(server.start());
            auto fake = std::make_unique<FakeFileSaver>();
            saver = fake.get();
            FileSaver::setInstance(std::move(fake));
        }
        // The fakes are installed globally, so they are taken out here for the next test.
        // DeviceInfo is reset too because saveOnPhone installs its fake after the World is built.
        // This body runs before the members are destroyed, so the window and the server still
        // exist at this point.
        ~World()
        {
            FileSaver::setInstance(nullptr);
            DeviceInfo::setInstance(nullptr);
        }
        // Writes the picture into the test environment's directory and returns its path, or an
        // empty string when it could not be written.
        QString picture(const QString &name, QSize size, QColor color)
        {
            QImage image(size, QImage::Format_RGB32);
            image.fill(color);
            const QString path = ui.env.path(name);
            return image.save(path, "PNG") ? path : QString();
        }
        // Registers the reply under a path with a leading slash but builds the address without
        // one, because the base address already ends in a slash: "a.jpg" is served at
        // "/img/a.jpg".
        QString serve(const QString &name, const QByteArray &bytes)
        {
            server.serveFile(QStringLiteral("/img/") + name, FakeReply{200, bytes, "image/jpeg", false});
            return server.baseUrl() + QStringLiteral("img/") + name;
        }
        // Opens the preview through its own entry point and waits until it is visible. The result
        // is null when the route holds some other widget. A wait that times out is not reported
        // here, so the checks that follow have to notice it.
        ImagePreviewPage *open(const QList<FileItemPtr> &items, int index, bool save)
        {
            const RouteHandle handle = ImagePreviewPage::open(ui.context(), items, index, save);
            auto *page = qobject_cast<ImagePreviewPage *>(handle.widget());
            if (page)
                (void)QTest::qWaitFor([page] { return page->isVisible(); });
            return page;
        }
        // The widths differ on purpose: 300, 400 and 500 for the first three, all 200 high. The
        // size of the shown image therefore tells which item is on screen, independently of the
        // title. The colours repeat after three.
        QList<FileItemPtr> locals(int count)
        {
            const QList<QColor> colors{QColor(200, 60, 60), QColor(60, 160, 80), QColor(60, 90, 200)};
            QList<FileItemPtr> items;
            for (int i = 0; i < count; ++i)
                items << FileItem::picked(picture(QStringLiteral("p%1.png").arg(i), QSize(300 + 100 * i, 200),
                                                  colors.value(i % 3)));
            return items;
        }

        // The fixture is declared first, so it is built before the server and destroyed after it.
        UiFixture ui;
        FakeServer server;
        FakeFileSaver *saver = nullptr;
    };

    // Takes a guarded pointer so that it can be asked while the preview closes: a destroyed page,
    // a page without a route and a closed route all give false. The order matters, since each test
    // protects the one after it.
    static bool isOpen(QPointer<ImagePreviewPage> page) { return page && Route::of(page) && Route::of(page)->isOpen(); }

private Q_SLOTS:
    // The title follows the page: 1/3 on the first, 3/3 after paging to the last, and no
    // further; arrow keys and sideways drags page.
    void titleAndPaging()
    {
        World world;
        ImagePreviewPage *page = world.open(world.locals(3), 0, false);
        QVERIFY(page);
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("1/3"));
        QCOMPARE(page->view()->phase(), ImagePreviewView::Phase::Shown);
        QCOMPARE(page->view()->image().size(), QSize(300, 200));
        QTest::keyClick(page, Qt::Key_Right);
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("2/3"));
        QCOMPARE(page->view()->image().size(), QSize(400, 200));
        QTest::keyClick(page, Qt::Key_Right);
        // This press comes on the last page already and has to leave it there, not wrap round to
        // 1/3.
        QTest::keyClick(page, Qt::Key_Right);
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("3/3"));
        QCOMPARE(page->currentIndex(), 2);
        QTest::keyClick(page, Qt::Key_Left);
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("2/3"));
        const QPoint centre = page->view()->rect().center();
        // Dragging to the right goes back a page and dragging to the left goes forward, as if the
        // picture were pushed aside.
        drag(page->view(), centre, centre + QPoint(120, 0));
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("1/3"));
        drag(page->view(), centre, centre - QPoint(120, 0));
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("2/3"));
        // A tap closes the preview and a drag also ends with a release, so this makes sure that
        // paging drags were not taken for taps.
        QVERIFY(isOpen(page));
    }

    // Opening at an index starts there; the page is black with the title in the middle.
    void opensAtTheIndex()
    {
        World world;
        ImagePreviewPage *page = world.open(world.locals(3), 1, false);
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("2/3"));
        QCOMPARE(page->geometry(), world.ui.navigator()->rect());
        const QImage shot = page->grab().toImage();
        // The point lies 4 pixels in from the left and bottom edges, where the page itself should
        // show. No test picture is black, so a picture reaching into this corner would fail the
        // check.
        QCOMPARE(shot.pixelColor(4, shot.height() - 4), QColor(Qt::black));
    }

    // Zoom from 1 to 2.5 by the wheel and the + and - keys; paging starts the next picture at 1.
    void zoom()
    {
        World world;
        ImagePreviewPage *page = world.open(world.locals(2), 0, false);
        const QRectF fitted = page->view()->imageRect();
        wheel(page->view(), 1);
        QCOMPARE(page->view()->zoom(), 1.25);
        // One notch should widen the picture 1.25 times; asking only for more than 1.2 leaves room
        // for rounding.
        QVERIFY(page->view()->imageRect().width() > fitted.width() * 1.2);
        // Ten more notches go well past the upper limit, so the exact 2.5 shows that the zoom is
        // held there. The ten notches back do the same for the lower limit of 1.
        for (int i = 0; i < 10; ++i)
            wheel(page->view(), 1);
        QCOMPARE(page->view()->zoom(), 2.5);
        for (int i = 0; i < 10; ++i)
            wheel(page->view(), -1);
        QCOMPARE(page->view()->zoom(), 1.0);
        QTest::keyClick(page, Qt::Key_Plus);
        QCOMPARE(page->view()->zoom(), 1.25);
        QTest::keyClick(page, Qt::Key_Minus);
        // The first minus brings 1.25 back to 1; the second has to change nothing.
        QTest::keyClick(page, Qt::Key_Minus);
        QCOMPARE(page->view()->zoom(), 1.0);
        QTest::keyClick(page, Qt::Key_Plus);
        // The picture being left is at 1.25 here, so the 1.0 below can only come from a reset on
        // paging.
        QTest::keyClick(page, Qt::Key_Right);
        QCOMPARE(page->view()->zoom(), 1.0);
        // A zoomed picture is moved by a drag, not paged.
        QTest::keyClick(page, Qt::Key_Plus);
        QTest::keyClick(page, Qt::Key_Plus);
        const QPoint centre = page->view()->rect().center();
        drag(page->view(), centre, centre - QPoint(100, 0));
        QCOMPARE(page->currentIndex(), 1);
        QVERIFY(isOpen(page));
    }

    // Esc, a tap on the picture and the close icon each close the preview.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("esc") << "esc";
        QTest::newRow("tap") << "tap";
        QTest::newRow("close icon") << "icon";
    }
    // Runs once for each way of closing. The page is held by a guarded pointer because closing may
    // delete it while the test is still waiting.
    void closing()
    {
        QFETCH(QString, how);
        World world;
        QPointer<ImagePreviewPage> page = world.open(world.locals(2), 0, true);
        QVERIFY(isOpen(page));
        if (how == u"esc")
            QTest::keyClick(page, Qt::Key_Escape);
        else if (how == u"tap")
            tap(page->view());
        else
            tap(page->closeButton());
        QTRY_VERIFY(!isOpen(page));
        // With the preview gone no modal route may be left over.
        QVERIFY(!world.ui.navigator()->topModal());
    }

    // "保存" only when saving is offered.
    void saveButtonOnlyWhenOffered()
    {
        World world;
        ImagePreviewPage *without = world.open(world.locals(1), 0, false);
        QVERIFY(!without->saveButton());
        // Looking the button up by object name as well shows that it is not there at all, not
        // merely hidden.
        QVERIFY(!child<QWidget>(without, "imagePreviewSave"));
        // The first preview is closed before the second opens, so only one is on screen at a time.
        closeRoute(without);
        ImagePreviewPage *with = world.open(world.locals(1), 0, true);
        QVERIFY(with->saveButton());
        QVERIFY(with->saveButton()->isVisible());
        QVERIFY(labelTextsOf(with->saveButton()).contains(QStringLiteral("保存")));
    }

    // A stored picture loads through the image cache with a spinner meanwhile; one that cannot
    // be had shows "加载失败 "; an item with nothing shows "NONE"; an uploaded item is shown by
    // the full-size address of its key.
    void remotePictures()
    {
        World world;
        const QString slow = world.server.baseUrl() + QStringLiteral("img/slow.jpg");
        const QByteArray bytes = jpegBytes(QSize(320, 240), QColor(250, 200, 20));
        // The lambda is called on the spot, only to set the content type on the reply before it is
        // registered. The slow reply keeps the picture on its way long enough for the loading
        // phase to be seen.
        world.server.serveFile(QStringLiteral("/img/slow.jpg"), [&] {
            FakeReply reply = FakeReply::drip(bytes, 5, 2000);
            reply.contentType = "image/jpeg";
            return reply;
        }());
        // One item for each outcome: a picture that arrives slowly, an address the server was
        // given no file for, and an item with neither path, key nor address.
        const QList<FileItemPtr> items{FileItem::remote(slow),
                                       FileItem::remote(world.server.baseUrl() + QStringLiteral("img/missing.jpg")),
                                       std::make_shared<FileItem>()};
        ImagePreviewPage *page = world.open(items, 0, true);
        QCOMPARE(page->view()->phase(), ImagePreviewView::Phase::Loading);
        QVERIFY(child<QWidget>(page, "imagePreviewSpinner")->isVisible());
        QTRY_COMPARE(page->view()->phase(), ImagePreviewView::Phase::Shown);
        QCOMPARE(page->view()->image().size(), QSize(320, 240));
        QVERIFY(!child<QWidget>(page, "imagePreviewSpinner")->isVisible());

        QTest::keyClick(page, Qt::Key_Right);
        QTRY_COMPARE(page->view()->phase(), ImagePreviewView::Phase::Failed);
        QCOMPARE(page->view()->text(), QStringLiteral("加载失败 "));
        QTest::keyClick(page, Qt::Key_Right);
        // Compared without waiting, unlike the failure above: with nothing to fetch, the page has
        // its final state at once.
        QCOMPARE(page->view()->phase(), ImagePreviewView::Phase::None);
        QCOMPARE(page->view()->text(), QStringLiteral("NONE"));
        // Back to the first: no second download.
        QTest::keyClick(page, Qt::Key_Left);
        // The second press passes the failed page and lands on the first picture again. It has to
        // be shown immediately, and the request count below proves that it did not come from the
        // server a second time.
        QTest::keyClick(page, Qt::Key_Left);
        QCOMPARE(page->view()->phase(), ImagePreviewView::Phase::Shown);
        QCOMPARE(std::count_if(world.server.requests().begin(), world.server.requests().end(),
                               [](const RecordedRequest &r) { return r.path == u"/img/slow.jpg"; }),
                 1);

        QCOMPARE(ImagePreviewPage::addressOf(*FileItem::stored(QStringLiteral("u1_k"))),
                 Bill::getImageUrls(QStringLiteral("u1_k"), false));
    }

    // A picture that arrives after the preview closed changes nothing.
    void lateLoadAfterClose()
    {
        World world;
        world.server.serveFile(QStringLiteral("/img/late.jpg"), [] {
            FakeReply reply = FakeReply::drip(jpegBytes(QSize(100, 100), Qt::red), 20, 200);
            reply.contentType = "image/jpeg";
            return reply;
        }());
        // The guarded pointer lets the test wait until the page is really destroyed, not just
        // closed.
        QPointer<ImagePreviewPage> page =
            world.open({FileItem::remote(world.server.baseUrl() + QStringLiteral("img/late.jpg"))}, 0, false);
        closeRoute(page);
        QTRY_VERIFY(!page);
        // Waiting for the cache to hold the picture proves that the load finished after the page
        // had gone. The short wait after it gives a late report time to arrive and do harm.
        QTRY_VERIFY(ImageCache::instance().lookup(world.server.baseUrl() + QStringLiteral("img/late.jpg")));
        QTest::qWait(50);
        QVERIFY(!world.ui.navigator()->topModal());
    }

    // Saving on a desktop hands the cached bytes to the file saver under "PN" and the time in
    // seconds; "图片已保存！" when saved, nothing when cancelled, "图片保存失败" when the write
    // failed; a picture not in the cache is not saved, without a message. The loading box closes
    // every time.
    void saveOnDesktop_data()
    {
        // The outcome travels as an int and is cast back in the test. The row "not in the cache"
        // uses Saved on purpose: if a save were made after all, both the save count and the toast
        // would give it away.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("saves");
        QTest::newRow("saved") << int(FileSaveOutcome::Saved) << true << QStringList{"图片已保存！"} << 1;
        QTest::newRow("cancelled") << int(FileSaveOutcome::Cancelled) << true << QStringList() << 1;
        QTest::newRow("write failed") << int(FileSaveOutcome::Failed) << true << QStringList{"图片保存失败"} << 1;
        QTest::newRow("not in the cache") << int(FileSaveOutcome::Saved) << false << QStringList() << 0;
    }
    void saveOnDesktop()
    {
        QFETCH(int, outcome);
        QFETCH(bool, cached);
        QFETCH(QStringList, toasts);
        QFETCH(int, saves);
        World world;
        world.saver->outcome = FileSaveOutcome(outcome);
        const QByteArray bytes = jpegBytes(QSize(50, 40), QColor(10, 200, 200));
        const QString address = world.serve(QStringLiteral("a.jpg"), bytes);
        ImagePreviewPage *page = world.open({FileItem::remote(address)}, 0, true);
        QTRY_COMPARE(page->view()->phase(), ImagePreviewView::Phase::Shown);
        // Deletes only the cached file, after the picture is already shown. The preview still
        // displays it, but there are no bytes left to hand to the saver.
        if (!cached)
            QVERIFY(QFile::remove(ImageCache::instance().filePath(address)));
        // The clock is fixed so that the file name can be foretold: 1760000000123 ms is cut to
        // 1760000000 whole seconds, giving "PN1760000000".
        Clock::setNowMs(1'760'000'000'123);
        tap(page->saveButton());
        // The preview is itself a modal route, so the loading box is gone when the preview is on
        // top again, or when no modal is left.
        QTRY_VERIFY(!world.ui.navigator()->topModal() || world.ui.navigator()->topModal()->widget() == page);
        // The clock is set back only after the wait, since the save takes its name from it, but
        // before the comparisons, because a failing one returns at once and would leave the clock
        // fixed for later tests.
        Clock::resetForTests();
        QCOMPARE(world.saver->saves.size(), saves);
        if (saves) {
            QCOMPARE(world.saver->saves[0].name, QStringLiteral("PN1760000000"));
            // Equal bytes mean that the cached file is passed on as it came and not encoded again
            // from the shown image.
            QCOMPARE(world.saver->saves[0].bytes, bytes);
            QVERIFY(!world.saver->saves[0].toGallery);
        }
        QCOMPARE(world.ui.env.toasts().texts(), toasts);
        QTRY_VERIFY(!world.ui.navigator()->findChild<LoadingDialog *>());
        // The storage permission belongs to the phone path; a desktop save must not ask for it.
        QCOMPARE(world.saver->permissionRequests, 0);
    }

    // Phones and tablets ask for the storage permission first (refused: nothing at all), then
    // hand the bytes to the gallery; only an answer with "isSuccess" counts as saved.
    void saveOnPhone_data()
    {
        QTest::addColumn<bool>("permission");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("saves");
        QTest::newRow("saved") << true << true << QStringList{"图片已保存！"} << 1;
        QTest::newRow("gallery without the entry") << true << false << QStringList() << 1;
        QTest::newRow("permission refused") << false << true << QStringList() << 0;
    }
    // Follows the phone path by replacing the device after the World is up; the World's destructor
    // removes the fake again. With the permission refused, neither a save nor a message may
    // follow.
    void saveOnPhone()
    {
        QFETCH(bool, permission);
        QFETCH(bool, answered);
        QFETCH(QStringList, toasts);
        QFETCH(int, saves);
        World world(QSize(375, 812));
        auto device = std::make_unique<FakeDeviceInfo>();
        device->osKind = OsKind::Android;
        DeviceInfo::setInstance(std::move(device));
        world.saver->permission = permission;
        // An answer without "isSuccess" replaces the fake's own. The bytes still reach the
        // gallery, so one save is recorded, but no toast appears.
        if (!answered)
            world.saver->galleryAnswer = QVariantMap{{QStringLiteral("error"), QStringLiteral("full")}};
        const QByteArray bytes = jpegBytes(QSize(50, 40), QColor(10, 200, 200));
        ImagePreviewPage *page = world.open({FileItem::remote(world.serve(QStringLiteral("a.jpg"), bytes))}, 0, true);
        QTRY_COMPARE(page->view()->phase(), ImagePreviewView::Phase::Shown);
        tap(page->saveButton());
        QTRY_COMPARE(world.saver->permissionRequests, 1);
        // The request for permission comes before the save, so the rest needs a moment to run. In
        // the refused row there is nothing to wait for, and a fixed pause gives an unwanted save
        // the chance to show up.
        QTest::qWait(20);
        QCOMPARE(world.saver->saves.size(), saves);
        if (saves) {
            QVERIFY(world.saver->saves[0].toGallery);
            QCOMPARE(world.saver->saves[0].bytes, bytes);
        }
        QCOMPARE(world.ui.env.toasts().texts(), toasts);
        QTRY_VERIFY(!world.ui.navigator()->findChild<LoadingDialog *>());
    }

    // Four rows: the desktop and the phone size, each light and dark.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true}) {
            QTest::addRow("image_preview_desktop_%s", dark ? "dark" : "light") << QSize(1200, 700) << dark;
            QTest::addRow("image_preview_phone_%s", dark ? "dark" : "light") << QSize(375, 812) << dark;
        }
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        World world(size, dark);
        // Opens in the middle of three with saving offered, so that the title "2/3" and the save
        // button are both in the shot.
        ImagePreviewPage *page = world.open(world.locals(3), 1, true);
        QVERIFY(page);
        QTest::qWait(20);
        // Checks only that a shot was taken; its pixels are not compared here.
        QVERIFY(!saveWindowShot(world.ui.window).isNull());
    }

private:
    // Collects the texts of the labels inside a widget at any depth, for a button whose caption is
    // a child label. The widget's own text is not included.
    static QStringList labelTextsOf(const QWidget *widget)
    {
        QStringList out;
        for (const QLabel *label : widget->findChildren<QLabel *>())
            out << label->text();
        return out;
    }
};

// Supplies main() with the application object that widgets need. The moc output has to be included
// below because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(TstImagePreview)
#include "tst_image_preview.moc"
