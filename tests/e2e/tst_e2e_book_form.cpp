// The book form against the real local server: creating a book, editing it from day 10 back
// to the calendar month (on the device and in the server's next book list), and a custom cover
// picked, cut on the crop page, uploaded to the server's object store and served from there.

#include "../ui/ui_fixture.h"
#include "e2e_helpers.h"

#include "core/account/client_configs_refresh.h"
#include "core/book/book_manager.h"
#include "core/config/api_configs.h"
#include "core/config/configs.h"
#include "core/db/book_dao.h"
#include "core/network/api/book_api.h"
#include "core/network/image_cache.h"
#include "platform/gui/image_picker.h"
#include "platform/object_store.h"
#include "ui/base/base.h"
#include "ui/book/book_submit_page.h"
#include "ui/book/choose_book_cover_sheet.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/imagecrop/crop_view.h"
#include "ui/imagecrop/image_crop_page.h"
#include "ui/widget/choose_date_sheet.h"
#include "ui/widget/image_tips.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_text_field.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
// Accepts either the route's own widget or a T nested below it, so a sheet inside a wrapper is
// found too. Null means that no modal is open or that it holds no T, so callers check the result
// before tapping.
template <typename T> T *topModalContent(UiFixture &ui)
{
    Route *route = ui.navigator()->topModal();
    if (!route || !route->widget())
        return nullptr;
    if (auto *direct = qobject_cast<T *>(route->widget()))
        return direct;
    return route->widget()->findChild<T *>();
}

// Asks the server instead of the local database, so a match proves that the change left the
// device. A failed request and an absent name both give nullopt; with duplicate names the first
// one listed wins.
std::optional<Book> listedBook(const QString &uid, const QString &name)
{
    const APIResult list = QCoro::waitFor(BookAPI::list(uid, -1));
    if (!list.isSuccess())
        return std::nullopt;
    for (const Book &book : *list.dataAs<QList<Book>>()) {
        if (book.name == name)
            return book;
    }
    return std::nullopt;
}

} // namespace

// Each test gets a fresh fixture, a fresh server process and Ann signed in. The helpers drive the
// form by taps, and the tests then compare what the local database, the book manager and the
// server hold.
class TstE2eBookForm : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<LocalServerProcess> server;
    E2eUser ann;

    BookSubmitPage *open(std::optional<Book> book = std::nullopt)
    {
        auto *page = new BookSubmitPage(std::move(book));
        gotoPage(ui->context(), page);
        // Taps need a visible page, so the event loop runs until it shows. qFail only records the
        // failure, so the page is still returned to the caller.
        if (!QTest::qWaitFor([page] { return page->isVisible(); }))
            QTest::qFail("the form did not show", __FILE__, __LINE__);
        return page;
    }
    // The checks return from this helper only; after a failure the calling test carries on with
    // the failure already recorded.
    void chooseStartDay(BookSubmitPage *page, int day)
    {
        tap(page->startDayRow());
        ChooseDateSheet *sheet = topModalContent<ChooseDateSheet>(*ui);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->dayCell(day)->isVisible());
        tap(sheet->dayCell(day));
        // The callers go on to tap the form, so the sheet must have left the top first.
        QTRY_VERIFY(!ui->navigator()->topModal());
    }
    void save(BookSubmitPage *page)
    {
        // The page may be deleted while the wait below runs; the QPointer then turns null instead
        // of dangling.
        QPointer<BookSubmitPage> guard(page);
        tap(page->saveButton());
        // Saved counts as any of three states: page deleted, page without a route, or route no
        // longer open. The null test has to come first, as the others use the page. The limit is
        // 10 seconds because saving goes through the server.
        QTRY_VERIFY_WITH_TIMEOUT(!guard || !Route::of(guard) || !Route::of(guard)->isOpen(), 10000);
    }

private Q_SLOTS:
    void init()
    {
        ui = std::make_unique<UiFixture>(QSize(375, 812));
        server = std::make_unique<LocalServerProcess>();
        QVERIFY(server->start());
        // The address comes from the running server, so the start is checked before it, and users
        // are registered only after it.
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        ann = E2e::registerUser(*server, QStringLiteral("ann@example.com"));
        QVERIFY(E2e::actAs(ann));
        // Runs after Ann is signed in, so that the manager starts out with her as the user.
        BookManager::instance().init();
    }
    void cleanup()
    {
        // Both instances are shared by the whole process. Without the reset, a later test would
        // inherit the fake picker and an object store pointing at a stopped server.
        ImagePicker::setInstance(nullptr);
        ObjectStore::setInstance(nullptr);
        // Reverse of init: the server goes first, the fixture last.
        server.reset();
        ui.reset();
    }

    void createThenEditBackToTheCalendarMonth()
    {
        BookSubmitPage *page = open();
        tap(page->nameField());
        typeText(page->nameField(), QStringLiteral("家庭"));
        chooseStartDay(page, 10);
        save(page);
        std::optional<Book> stored;
        for (const Book &book : BookDao().listAll()) {
            if (book.name == QStringLiteral("家庭"))
                stored = book;
        }
        QVERIFY(stored);
        // Start day 10 is kept as the range "m10"; the server's copy must turn back into the
        // number 10.
        QCOMPARE(stored->config->range(), QStringLiteral("m10"));
        QCOMPARE(listedBook(ann.id(), QStringLiteral("家庭"))->config->startDay(), 10);

        // Edited as the current book: back to day 1.
        QVERIFY(BookManager::instance().switchBook(*stored, false));
        page = open(*stored);
        // Shows that the form took the day from the stored book, so the next choice is a real
        // change from 10 to 1.
        QCOMPARE(page->startDayLabel()->text(), QStringLiteral("10号"));
        chooseStartDay(page, 1);
        save(page);
        const std::optional<Book> after = BookDao().findById(*stored->bookid);
        QVERIFY(after);
        // The calendar month has two valid forms, no config at all or a config whose start day is
        // 1, and either passes.
        QVERIFY(!after->config || after->config->startDay() == 1);
        // The manager holds the current book apart from the database row, so the edit has to reach
        // both.
        const std::optional<Book> &current = BookManager::instance().currentBook();
        QVERIFY(!current->config || current->config->startDay() == 1);
        const std::optional<Book> listed = listedBook(ann.id(), QStringLiteral("家庭"));
        QVERIFY(listed);
        QVERIFY(!listed->config || listed->config->range().isEmpty());
        QVERIFY(ui->env.toasts().texts().isEmpty());
    }

    void aCustomCoverThroughTheServersObjectStore()
    {
        // The server names its object host in the device configuration.
        QCoro::waitFor(refresh_client_configs(false));
        QCOMPARE(ApiConfigs::getCoverImageHost(), server->baseUrl() + QStringLiteral("objects/"));
        // Uploads go to "upload" while finished covers are served from "objects/"; both are
        // appended directly, so the base URL has to end in a slash.
        ObjectStore::setInstance(std::make_unique<HttpObjectStore>(QUrl(server->baseUrl() + QStringLiteral("upload"))));
        auto picker = std::make_unique<FakeImagePicker>();
        const QString picture = ui->env.path(QStringLiteral("sea.jpg"));
        QImage image(1600, 1000, QImage::Format_RGB32);
        image.fill(QColor(0x3A6EA5));
        QVERIFY(image.save(picture, "JPEG"));
        // The file must be set before the picker is moved into ImagePicker, as the local pointer
        // is empty afterwards.
        picker->pickFile(picture);
        ImagePicker::setInstance(std::move(picker));

        BookSubmitPage *page = open();
        tap(page->coverRow());
        ChooseBookCoverSheet *covers = topModalContent<ChooseBookCoverSheet>(*ui);
        QVERIFY(covers);
        QTRY_VERIFY(covers->grid()->count() >= 3);
        // The first cell leads to the user's own picture, not to a catalogue cover, which is why
        // the upload tips open next.
        tap(covers->grid()->cells()[0]);
        UploadImageTipsSheet *tips = topModalContent<UploadImageTipsSheet>(*ui);
        QVERIFY(tips);
        tap(tips->confirmButton());

        // The crop page, over the loading box.
        ImageCropPage *crop = nullptr;
        // The assignment sits inside the retried condition: the cast gives null while another
        // route is on top, and crop is set once the crop page is there.
        QTRY_VERIFY((crop = qobject_cast<ImageCropPage *>(ui->navigator()->topRoute()->widget())));
        QTRY_VERIFY(crop->cropView()->area());
        tap(crop->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(page->cover().startsWith(server->baseUrl() + QStringLiteral("objects/")), 10000);
        const QString address = page->cover();
        QVERIFY(address.endsWith(QStringLiteral("!headimages")));
        QTRY_VERIFY(!ui->navigator()->topModal());
        // The full address, suffix included, is the cache key. The cached bytes must equal what
        // the server sends, so the device shows the very picture it uploaded.
        const std::optional<QByteArray> cached = ImageCache::instance().lookup(address);
        QVERIFY(cached);
        QCOMPARE(E2e::httpGet(address, ann.token).body, *cached);
        // The cut picture is only an intermediate file, so none may remain once the upload is
        // done.
        QCOMPARE(QDir(ImageCropPage::cropFolder()).entryList(QDir::Files), QStringList());

        tap(page->nameField());
        typeText(page->nameField(), QStringLiteral("海边"));
        save(page);
        QCOMPARE(listedBook(ann.id(), QStringLiteral("海边"))->cover, std::optional<QString>(address));
    }
};

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TstE2eBookForm)
#include "tst_e2e_book_form.moc"
