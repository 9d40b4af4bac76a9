// The book form driven as a person uses it: creating and editing a book (the request sent, the
// stored row, the events, the opener's callback), the name checks, a second tap while saving,
// a refusal, the start day and type sheets, a custom cover picked, cropped and uploaded (with
// the picker and crop stand-ins), what ends such a procedure early, and the month chooser's
// start-day row.
#include "book_ui_fixture.h"

#include "core/config/api_configs.h"
#include "core/db/book_dao.h"
#include "core/db/kv_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/mvp/notifier.h"
#include "core/network/image_cache.h"
#include "platform/gui/image_picker.h"
#include "platform/object_store.h"
#include "ui/base/base.h"
#include "ui/book/book_submit_page.h"
#include "ui/book/choose_book_cover_sheet.h"
#include "ui/book/choose_book_type_sheet.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/imagecrop/image_crop_page.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/choose_date_sheet.h"
#include "ui/widget/image_tips.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/network_image.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/toast_overlay.h"

#include <QCoroSignal>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
const QString kSubmit = QStringLiteral("book/submit");
const QString kToken = QStringLiteral("common/uploadtoken");
const QString kCovers = QStringLiteral("settings/headimages");
const QString kTypes = QStringLiteral("book/typeList");
const QString kUploadToken = QStringLiteral("upload-token-secret");
const QString kEditedCover = QStringLiteral("https://img.example/c.jpg");

FakeReply savedBook(const QJsonObject &book)
{
    return FakeReply::envelope(QJsonObject{{QStringLiteral("v"), book}});
}

// The server's answer to a submit: the book as sent, with an id and the period as sent.
FakeReply echoBook(const RecordedRequest &request, qint64 id)
{
    const QJsonObject sent = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
    QJsonObject book = BookUiWorld::serverBook(sent.value(QStringLiteral("bookid")).toInteger(id),
                                               sent.value(QStringLiteral("name")).toString(), 1, 1,
                                               sent.value(QStringLiteral("cover")).toString());
    const QString range = sent.value(QStringLiteral("range")).toString();
    book.insert(QStringLiteral("config"),
                range.isEmpty() ? QJsonValue() : QJsonValue(QStringLiteral(R"({"range":"%1"})").arg(range)));
    return savedBook(book);
}

Book storedBook(qint64 id, const QString &name, const QString &range = QString(), const QString &cover = "-")
{
    Book book = BookUiWorld::storedBook(id, name, 1, 1, cover);
    if (!range.isNull()) {
        BookConfig config;
        config.setRangeValue(range);
        book.config = config;
    }
    return book;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

template <typename T> T *topModalContent(BookUiWorld &world)
{
    Route *route = world.ui.navigator()->topModal();
    if (!route || !route->widget())
        return nullptr;
    if (auto *direct = qobject_cast<T *>(route->widget()))
        return direct;
    return route->widget()->findChild<T *>();
}

// A picture of a landscape, as a user would pick one.
QString writePicture(const QString &path, QSize size = QSize(1600, 900))
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(40 + x * 200 / size.width(), 90 + y * 120 / size.height(), 160);
    }
    return image.save(path, "JPEG", 90) ? path : QString();
}
} // namespace

class TstBookSubmitPage : public QObject
{
    Q_OBJECT
    QStringList events;
    FakeImagePicker *picker = nullptr;
    QList<QString> cropInputs;
    bool cropCancels = false;

    void listen()
    {
        events.clear();
        for (const char *name : {Events::bookRefreshLocal, Events::bookSubmit, Events::bookRangeChanged}) {
            const QString n = QLatin1String(name);
            eventBus().addListener(n, [this, n](const QVariant &payload) {
                if (payload.userType() == qMetaTypeId<Book>())
                    events << n + u':' + payload.value<Book>().name.value_or(QString());
                else
                    events << (payload.isValid() ? n + u':' + payload.toList().value(0).toString() : n);
            });
        }
    }
    BookSubmitPage *open(BookUiWorld &world, std::optional<Book> book = std::nullopt,
                         BookSubmitPage::OnSaved onSaved = {})
    {
        auto *page = new BookSubmitPage(std::move(book), std::move(onSaved));
        gotoPage(world.ui.context(), page);
        (void)QTest::qWaitForWindowExposed(&world.ui.window);
        if (!QTest::qWaitFor([page] { return page->isVisible(); }))
            QTest::qFail("the form did not show", __FILE__, __LINE__);
        return page;
    }
    static void typeName(BookSubmitPage *page, const QString &name)
    {
        tap(page->nameField());
        page->nameField()->selectAll();
        QTest::keyClick(page->nameField(), Qt::Key_Delete);
        typeText(page->nameField(), name);
    }
    static bool isOpen(BookSubmitPage *page) { return page && Route::of(page) && Route::of(page)->isOpen(); }
    void chooseStartDay(BookUiWorld &world, BookSubmitPage *page, int day)
    {
        tap(page->startDayRow());
        ChooseDateSheet *sheet = topModalContent<ChooseDateSheet>(world);
        QVERIFY(sheet);
        QCOMPARE(sheet->days(), 28);
        QTRY_VERIFY(sheet->dayCell(day)->isVisible());
        tap(sheet->dayCell(day));
        QTRY_VERIFY(!world.ui.navigator()->topModal());
    }
    // The cover sheet's custom tile and the upload tips' acknowledge: the custom-cover
    // procedure starts.
    void startCustomCover(BookUiWorld &world, BookSubmitPage *page)
    {
        tap(page->coverRow());
        ChooseBookCoverSheet *covers = topModalContent<ChooseBookCoverSheet>(world);
        QVERIFY(covers);
        QTRY_COMPARE(covers->grid()->count(), 3);
        tap(covers->grid()->cells()[0]); // the custom tile
        UploadImageTipsSheet *tips = topModalContent<UploadImageTipsSheet>(world);
        QVERIFY(tips);
        tap(tips->confirmButton());
    }
    void serveCovers(BookUiWorld &world)
    {
        world.server.reply(kCovers, FakeReply::envelope(QJsonObject{
                                        {QStringLiteral("list"), QJsonArray{QStringLiteral("https://img.example/a.jpg")}}}));
    }
    void serveToken(BookUiWorld &world, int ec = 200)
    {
        world.server.reply(kToken, FakeReply::envelope(QJsonObject{{QStringLiteral("v"), kUploadToken}}, ec,
                                                       ec == 200 ? QString() : QStringLiteral("暂不能上传")));
    }
    // The upload address of the fake server, answering with the key it was given.
    void serveUploads(BookUiWorld &world, int status = 200)
    {
        world.server.handlePost(QStringLiteral("/upload"), [status](const RecordedRequest &r) {
            if (status != 200)
                return FakeReply{status, QByteArray(R"({"error":"bad token"})"), "application/json", false};
            return FakeReply::json(QJsonObject{
                {QStringLiteral("key"), QString::fromUtf8(r.part(QStringLiteral("key"))->data)}});
        });
        ObjectStore::setInstance(std::make_unique<HttpObjectStore>(QUrl(world.server.baseUrl() + "upload")));
    }
    QString pictureSource(BookUiWorld &world) { return writePicture(world.ui.env.path(QStringLiteral("beach.jpg"))); }

private Q_SLOTS:
    void init()
    {
        auto fake = std::make_unique<FakeImagePicker>();
        picker = fake.get();
        ImagePicker::setInstance(std::move(fake));
        cropInputs.clear();
        cropCancels = false;
        // The crop stand-in: the middle of the picture at the asked ratio, as the crop page cuts it.
        ImageCropPage::setCropperForTests([this](QString path, int width, int height) -> QCoro::Task<ImageCropPage::Result> {
            cropInputs << path + QStringLiteral(" %1x%2").arg(width).arg(height);
            if (cropCancels)
                co_return std::nullopt;
            const QSize picture = QImageReader(path).size();
            const qreal share = qMin<qreal>(1, picture.width() * height / qreal(width) / picture.height());
            co_return ImageCropPage::cropToFile(path, QRectF(0, (1 - share) / 2, 1, share), QSize(width, height),
                                                ImageCropPage::cropFolder());
        });
    }
    void cleanup()
    {
        ImagePicker::setInstance(nullptr);
        ObjectStore::setInstance(nullptr);
        ImageCropPage::setCropperForTests({});
        ChooseMonthWidget::setRangeConfigPage({});
    }

    // A new book: the title, the default cover in the preview, the type and start day chosen
    // through their sheets, the exact request, the stored book, the list refresh and the
    // page closed.
    void create()
    {
        BookUiWorld world;
        listen();
        world.server.reply(kTypes, FakeReply::envelope(QJsonObject{
                                       {QStringLiteral("list"),
                                        QJsonArray{QJsonObject{{"type", 1}, {"name", "日常账本"}, {"desc", "日常"}},
                                                   QJsonObject{{"type", 2}, {"name", "旅行账本"}, {"desc", "旅行"}}}}}));
        world.server.handle(kSubmit, [](const RecordedRequest &r) { return echoBook(r, 31); });
        BookSubmitPage *page = open(world);
        QVERIFY(!page->isEditMode());
        QVERIFY(labelTexts(page).contains(QStringLiteral("新建账本")));
        QCOMPARE(page->cover(), BookSubmitPage::defaultCover());
        QCOMPARE(page->preview()->cover(), std::optional<QString>(BookSubmitPage::defaultCover()));
        QVERIFY(page->preview()->isPreview());
        QVERIFY(page->typeRow());
        QCOMPARE(page->typeLabel()->text(), QStringLiteral("请选择"));
        QCOMPARE(page->startDayLabel()->text(), QStringLiteral("01号"));

        tap(page->typeRow());
        auto *types = topModalContent<ChooseBookTypeSheet>(world);
        QVERIFY(types);
        QTRY_COMPARE(types->rowWidgets().size(), 2);
        tap(types->rowWidgets()[1]);
        QTRY_VERIFY(!world.ui.navigator()->topModal());
        QCOMPARE(page->typeLabel()->text(), QStringLiteral("旅行账本"));
        QCOMPARE(page->chosenType()->type, std::optional<int>(2));

        chooseStartDay(world, page, 10);
        QCOMPARE(page->startDayLabel()->text(), QStringLiteral("10号"));
        typeName(page, QStringLiteral("  春节旅行 "));
        QPointer<BookSubmitPage> guard(page);
        tap(page->saveButton());
        QTRY_VERIFY(!isOpen(guard));

        QCOMPARE(world.server.count(kSubmit), 1);
        const RecordedRequest request = world.server.requestsTo(kSubmit).first();
        QCOMPARE(request.formValue(QStringLiteral("uid")), QStringLiteral("u1"));
        QCOMPARE(request.formValue(QStringLiteral("v")),
                 QStringLiteral(R"({"name":"春节旅行","cover":"%1","type":2,"range":"m10"})")
                     .arg(BookSubmitPage::defaultCover()));
        const std::optional<Book> stored = BookDao().findById(31);
        QVERIFY(stored);
        QCOMPARE(stored->name, std::optional<QString>(QStringLiteral("春节旅行")));
        QCOMPARE(stored->config->range(), QStringLiteral("m10"));
        QCOMPARE(events, QStringList{QStringLiteral("book_refresh_local:1")});
    }

    // Editing the current book from day 10 back to day 1: the name shown, no type row, the
    // request with the book's id and no period, the opener handed the book as it now is, the
    // current book and the three events.
    void editBackToTheCalendarMonth()
    {
        BookUiWorld world;
        const Book book = storedBook(7, QStringLiteral("家庭"), QStringLiteral("m10"), QStringLiteral("https://img.example/c.jpg"));
        QVERIFY(BookDao().insertOrReplace(book));
        QVERIFY(BookManager::instance().switchBook(book, false));
        listen();
        world.server.handle(kSubmit, [](const RecordedRequest &r) { return echoBook(r, 0); });
        QList<Book> handed;
        BookSubmitPage *page = open(world, book, [&](const Book &b) { handed << b; });
        QVERIFY(page->isEditMode());
        QVERIFY(labelTexts(page).contains(QStringLiteral("修改账本")));
        QVERIFY(!page->typeRow());
        QCOMPARE(page->nameField()->text(), QStringLiteral("家庭"));
        QCOMPARE(page->cover(), QStringLiteral("https://img.example/c.jpg"));
        QCOMPARE(page->startDayLabel()->text(), QStringLiteral("10号"));

        chooseStartDay(world, page, 1);
        QCOMPARE(page->startDayLabel()->text(), QStringLiteral("01号"));
        typeName(page, QStringLiteral("家"));
        QPointer<BookSubmitPage> guard(page);
        tap(page->saveButton());
        QTRY_VERIFY(!isOpen(guard));

        QCOMPARE(world.server.requestsTo(kSubmit).first().formValue(QStringLiteral("v")),
                 QStringLiteral(R"({"name":"家","cover":"%1","bookid":7})").arg(kEditedCover));
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed[0].name, std::optional<QString>(QStringLiteral("家")));
        QVERIFY(handed[0].config);
        QVERIFY(handed[0].config->range().isEmpty());
        QCOMPARE(handed[0].config->startDay(), 1);
        QCOMPARE(BookManager::instance().currentBook()->name, std::optional<QString>(QStringLiteral("家")));
        QVERIFY(!BookManager::instance().currentBook()->config);
        QVERIFY(!BookDao().findById(7)->config);
        QCOMPARE(events, (QStringList{"book_refresh_local:1", "book.submit:家", "book.rangechanged"}));
    }

    // A yearly book shows "全年" and keeps its period: "range" is "y" and no period change is
    // announced.
    void aYearlyBookKeepsItsPeriod()
    {
        BookUiWorld world;
        const Book book = storedBook(7, QStringLiteral("年账"), QStringLiteral("y"));
        QVERIFY(BookDao().insertOrReplace(book));
        QVERIFY(BookManager::instance().switchBook(book, false));
        listen();
        world.server.handle(kSubmit, [](const RecordedRequest &r) { return echoBook(r, 0); });
        BookSubmitPage *page = open(world, book);
        QCOMPARE(page->startDayLabel()->text(), QStringLiteral("全年"));
        tap(page->startDayRow());
        ChooseDateSheet *sheet = topModalContent<ChooseDateSheet>(world);
        QVERIFY(sheet);
        for (int day = 1; day <= 28; ++day)
            QVERIFY(!sheet->isDayMarked(day));
        closeRoute(sheet);
        QTRY_VERIFY(!world.ui.navigator()->topModal());
        QPointer<BookSubmitPage> guard(page);
        tap(page->saveButton());
        QTRY_VERIFY(!isOpen(guard));
        QCOMPARE(world.server.requestsTo(kSubmit).first().formValue(QStringLiteral("v")),
                 QStringLiteral(R"({"name":"年账","cover":"-","bookid":7,"range":"y"})"));
        QCOMPARE(BookDao().findById(7)->config->range(), QStringLiteral("y"));
        QCOMPARE(events, (QStringList{"book_refresh_local:1", "book.submit:年账"}));
    }

    // A name of blanks only, or of more than 20 characters: the toast, the focus on the name,
    // nothing sent.
    void badNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("toast");
        QTest::newRow("blanks only") << "    " << "请输入账本名称";
        QTest::newRow("21 characters") << " " + QString(21, u'帐') + " " << "名称不能超过20个字符";
    }
    void badNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, toast);
        BookUiWorld world;
        BookSubmitPage *page = open(world);
        page->nameField()->setText(name); // past the field's own limit
        page->saveButton()->setFocus();
        tap(page->saveButton());
        QCOMPARE(world.ui.env.toasts().texts(), QStringList{toast});
        QTRY_VERIFY(page->nameField()->hasFocus());
        QVERIFY(!page->isSaving());
        QCOMPARE(world.server.count(kSubmit), 0);
        QVERIFY(isOpen(page));
    }

    // The window's toast of a name complaint goes once the book is saved with a good name; a
    // toast with another text stays.
    void aNameComplaintGoesWithTheSave()
    {
        BookUiWorld world;
        ToastOverlay *overlay = world.ui.window.toastOverlay();
        Toasts::setSink(overlay);
        world.server.reply(kSubmit, savedBook(BookUiWorld::serverBook(5, QStringLiteral("家"))));
        QPointer<BookSubmitPage> page = open(world);
        typeName(page, QString());
        tap(page->saveButton());
        QVERIFY(overlay->isShowing());
        QCOMPARE(overlay->text(), QStringLiteral("请输入账本名称"));
        overlay->dismissToast(QStringLiteral("名称不能超过20个字符"));
        QVERIFY(overlay->isShowing());

        typeName(page, QStringLiteral("家"));
        tap(page->saveButton());
        QTRY_VERIFY(!isOpen(page));
        QVERIFY(!overlay->isShowing());
        QCOMPARE(world.server.count(kSubmit), 1);
    }

    // While the request runs the button spins and a second tap sends nothing.
    void aSecondTapWhileSavingSendsNothing()
    {
        BookUiWorld world;
        world.server.reply(kSubmit, FakeReply::never());
        BookSubmitPage *page = open(world);
        typeName(page, QStringLiteral("家"));
        tap(page->saveButton());
        QTRY_COMPARE(world.server.count(kSubmit), 1);
        QVERIFY(page->isSaving());
        QVERIFY(page->saveButton()->isLoading());
        page->saveButton()->click();
        page->_onSave();
        QTest::qWait(200);
        QCOMPARE(world.server.count(kSubmit), 1);
    }

    // A refusal: the request layer's toast, the page open with all its input, nothing stored,
    // no event.
    void aRefusalKeepsTheInput()
    {
        BookUiWorld world;
        listen();
        world.server.reply(kSubmit, FakeReply::envelope({}, 400, QStringLiteral("账本名称已存在")));
        BookSubmitPage *page = open(world);
        typeName(page, QStringLiteral("家"));
        chooseStartDay(world, page, 28);
        tap(page->saveButton());
        QTRY_VERIFY(world.ui.env.toasts().texts().contains(QStringLiteral("账本名称已存在")));
        QTRY_VERIFY(!page->isSaving());
        QVERIFY(!page->saveButton()->isLoading());
        QVERIFY(isOpen(page));
        QCOMPARE(page->nameField()->text(), QStringLiteral("家"));
        QCOMPARE(page->startDayLabel()->text(), QStringLiteral("28号"));
        QCOMPARE(world.server.requestsTo(kSubmit).first().formValue(QStringLiteral("v")),
                 QStringLiteral(R"({"name":"家","cover":"%1","range":"m28"})").arg(BookSubmitPage::defaultCover()));
        QCOMPARE(BookDao().totalCount(QStringLiteral("u1"), -1), 0);
        QVERIFY(events.isEmpty());
    }

    // A preset cover from the sheet becomes the preview's cover and is saved.
    void aPresetCover()
    {
        BookUiWorld world;
        serveCovers(world);
        world.server.handle(kSubmit, [](const RecordedRequest &r) { return echoBook(r, 5); });
        BookSubmitPage *page = open(world);
        tap(page->coverRow());
        ChooseBookCoverSheet *covers = topModalContent<ChooseBookCoverSheet>(world);
        QVERIFY(covers);
        QTRY_COMPARE(covers->grid()->count(), 3);
        tap(covers->grid()->cells()[2]);
        QTRY_VERIFY(!world.ui.navigator()->topModal());
        QCOMPARE(page->cover(), QStringLiteral("https://img.example/a.jpg"));
        QCOMPARE(page->preview()->picture()->address(), QStringLiteral("https://img.example/a.jpg"));

        // The preview opens the sheet too; the plain cover leaves the card without a picture.
        tap(page->preview());
        covers = topModalContent<ChooseBookCoverSheet>(world);
        QVERIFY(covers);
        QTRY_COMPARE(covers->grid()->count(), 3);
        tap(covers->grid()->cells()[1]);
        QTRY_VERIFY(!world.ui.navigator()->topModal());
        QCOMPARE(page->cover(), QStringLiteral("-"));
        QVERIFY(!page->preview()->picture());
        typeName(page, QStringLiteral("家"));
        tap(page->saveButton());
        QTRY_COMPARE(world.server.count(kSubmit), 1);
        QVERIFY(world.server.requestsTo(kSubmit).last().formValue(QStringLiteral("v")).contains(QStringLiteral(R"("cover":"-")")));
    }

    // A custom cover: the picked picture cropped to 1080 × 435, an upload token of kind 2, the
    // file posted to the object store under a key of the user; the preview shows the cover
    // host, the key and "!headimages" from the cache without a download; no temporary file
    // stays and the loading box is gone. Saving sends that address.
    void aCustomCover()
    {
        BookUiWorld world;
        serveCovers(world);
        serveToken(world);
        serveUploads(world);
        world.server.handle(kSubmit, [](const RecordedRequest &r) { return echoBook(r, 5); });
        // Covers are served by the fake server, so a download would show among its requests.
        QVERIFY(ApiConfigs::save(QStringLiteral("pub_image_host"), QString(world.server.baseUrl() + QStringLiteral("objects/"))));
        picker->pickFile(pictureSource(world));
        BookSubmitPage *page = open(world);
        startCustomCover(world, page);

        QTRY_VERIFY(page->cover() != BookSubmitPage::defaultCover());
        QCOMPARE(picker->pickCount, 1);
        QCOMPARE(cropInputs.size(), 1);
        QVERIFY(cropInputs[0].startsWith(world.ui.env.cacheDir() + QStringLiteral("/picked/")));
        QVERIFY(cropInputs[0].endsWith(QStringLiteral(" 1080x435")));
        const RecordedRequest token = world.server.requestsTo(kToken).value(0);
        QCOMPARE(token.formValue(QStringLiteral("dt")), QStringLiteral("2"));
        RecordedRequest upload;
        for (const RecordedRequest &r : world.server.requests())
            if (r.path == QStringLiteral("/upload"))
                upload = r;
        QCOMPARE(upload.path, QStringLiteral("/upload"));
        QCOMPARE(upload.part(QStringLiteral("token"))->data, kUploadToken.toUtf8());
        const QString key = QString::fromUtf8(upload.part(QStringLiteral("key"))->data);
        QVERIFY(QRegularExpression(QStringLiteral("^u1_[0-9a-f]{32}$")).match(key).hasMatch());
        const QString address = ApiConfigs::getCoverImageHost() + key + QStringLiteral("!headimages");
        QCOMPARE(page->cover(), address);

        // Shown from the cache: the uploaded bytes, no download.
        QCOMPARE(ImageCache::instance().lookup(address), std::optional<QByteArray>(upload.part("file")->data));
        QTRY_VERIFY(page->preview()->picture() && page->preview()->picture()->isLoaded());
        QCOMPARE(page->preview()->picture()->address(), address);
        for (const RecordedRequest &r : world.server.requests())
            QVERIFY2(r.method != u"GET" || r.path != QUrl(address).path(), qPrintable(r.path));
        const QImage uploaded = QImage::fromData(upload.part("file")->data);
        QCOMPARE(uploaded.width(), 1080);
        QVERIFY(qAbs(uploaded.width() / double(uploaded.height()) - 1080 / 435.0) < 0.02);

        QTRY_VERIFY(!world.ui.navigator()->topModal());
        QCOMPARE(filesIn(world.ui.env.cacheDir() + QStringLiteral("/picked")), QStringList());
        QCOMPARE(filesIn(ImageCropPage::cropFolder()), QStringList());

        typeName(page, QStringLiteral("家"));
        tap(page->saveButton());
        QTRY_COMPARE(world.server.count(kSubmit), 1);
        QVERIFY(world.server.requestsTo(kSubmit)[0].formValue(QStringLiteral("v")).contains(address));
    }

    // What ends the procedure early keeps the cover, closes the loading box and leaves no
    // temporary file: a cancelled crop (nothing asked of the server), a refused token (no
    // upload), a failed upload.
    void earlyEnds_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("tokens");
        QTest::addColumn<int>("uploads");
        QTest::newRow("crop cancelled") << "crop" << 0 << 0;
        QTest::newRow("token refused") << "token" << 1 << 0;
        QTest::newRow("upload failed") << "upload" << 1 << 1;
    }
    void earlyEnds()
    {
        QFETCH(QString, end);
        QFETCH(int, tokens);
        QFETCH(int, uploads);
        BookUiWorld world;
        serveCovers(world);
        serveToken(world, end == u"token" ? 500 : 200);
        serveUploads(world, end == u"upload" ? 401 : 200);
        cropCancels = end == u"crop";
        picker->pickFile(pictureSource(world));
        BookSubmitPage *page = open(world);
        startCustomCover(world, page);
        QTRY_COMPARE(cropInputs.size(), 1);
        QTRY_COMPARE(world.server.count(kToken), tokens);
        QTRY_VERIFY(!world.ui.navigator()->topModal());
        int posted = 0;
        for (const RecordedRequest &r : world.server.requests())
            posted += r.path == u"/upload";
        QCOMPARE(posted, uploads);
        QCOMPARE(page->cover(), BookSubmitPage::defaultCover());
        QCOMPARE(page->preview()->picture()->address(), BookSubmitPage::defaultCover());
        QCOMPARE(filesIn(world.ui.env.cacheDir() + QStringLiteral("/picked")), QStringList());
        QCOMPARE(filesIn(ImageCropPage::cropFolder()), QStringList());
    }

    // A pick that fails tells the user ("图片选择失败" on a desktop); a closed chooser does
    // nothing. Neither shows the loading box.
    void pickFailures()
    {
        BookUiWorld world;
        serveCovers(world);
        picker->fail();
        picker->cancel();
        BookSubmitPage *page = open(world);
        startCustomCover(world, page);
        QTRY_COMPARE(world.ui.env.toasts().texts(), QStringList{QStringLiteral("图片选择失败")});
        QVERIFY(!world.ui.navigator()->topModal());
        startCustomCover(world, page);
        QTRY_COMPARE(picker->pickCount, 2);
        QVERIFY(!world.ui.navigator()->topModal());
        QCOMPARE(world.ui.env.toasts().texts().size(), 1);
        QVERIFY(cropInputs.isEmpty());
    }

    // An upload that ends after a newer picture's procedure started, or after the form
    // closed, changes nothing; its files go all the same.
    void lateUploadsChangeNothing()
    {
        BookUiWorld world;
        serveCovers(world);
        serveToken(world);
        auto store = std::make_unique<FakeObjectStore>();
        FakeObjectStore *fakeStore = store.get();
        auto gate = std::make_shared<ChangeNotifier>();
        auto held = std::make_shared<bool>(true);
        fakeStore->handler = [gate, held](const FakeObjectStore::Call &call) -> QCoro::Task<ObjectUploadResult> {
            const QString key = call.key;
            if (*held) {
                *held = false; // only the first upload waits
                co_await qCoro(gate.get(), &ChangeNotifier::changed);
            }
            co_return ObjectUploadResult::stored(key);
        };
        ObjectStore::setInstance(std::move(store));
        picker->pickFile(pictureSource(world));
        picker->pickFile(writePicture(world.ui.env.path(QStringLiteral("hill.jpg")), QSize(900, 900)));
        BookSubmitPage *page = open(world);

        startCustomCover(world, page);
        QTRY_COMPARE(fakeStore->calls.size(), 1);
        // The user taps the loading box away and picks another picture, which arrives first.
        LoadingDialog *box = topModalContent<LoadingDialog>(world);
        QVERIFY(box);
        box->cancel();
        QTRY_VERIFY(!world.ui.navigator()->topModal());
        startCustomCover(world, page);
        QTRY_COMPARE(fakeStore->calls.size(), 2);
        const QString second = ApiConfigs::getCoverImageHost() + fakeStore->calls[1].key + QStringLiteral("!headimages");
        QTRY_COMPARE(page->cover(), second);
        gate->notifyListeners(); // the first upload ends now
        QTest::qWait(100);
        QCOMPARE(page->cover(), second);
        QTRY_COMPARE(filesIn(ImageCropPage::cropFolder()), QStringList());
        QCOMPARE(filesIn(world.ui.env.cacheDir() + QStringLiteral("/picked")), QStringList());

        // Closed while uploading.
        *held = true;
        picker->pickFile(pictureSource(world));
        startCustomCover(world, page);
        QTRY_COMPARE(fakeStore->calls.size(), 3);
        QPointer<BookSubmitPage> guard(page);
        closeRoute(page);
        QTRY_VERIFY(!guard);
        gate->notifyListeners();
        QTRY_COMPARE(filesIn(ImageCropPage::cropFolder()), QStringList());
        QCOMPARE(filesIn(world.ui.env.cacheDir() + QStringLiteral("/picked")), QStringList());
        QTRY_VERIFY(!world.ui.navigator()->topModal());
    }

    // The month chooser's start-day row opens the form of the current book.
    void theMonthChoosersRangeRowOpensTheForm()
    {
        BookUiWorld world;
        const Book book = storedBook(7, QStringLiteral("家庭"), QStringLiteral("m10"));
        QVERIFY(BookDao().insertOrReplace(book));
        QVERIFY(BookManager::instance().switchBook(book, false));
        BookSubmitPage::registerRangeConfigPage();
        ChooseMonthWidget *chooser = buildChooseMonthSheet(2025, 3, std::nullopt, false, {}, true, true);
        showSheet(world.ui.context(), chooser);
        QVERIFY(chooser->rangeConfigRow());
        tap(chooser->rangeConfigRow());
        BookSubmitPage *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<BookSubmitPage *>(world.ui.navigator()->topRoute()->widget())));
        QVERIFY(page->isEditMode());
        QCOMPARE(page->book()->bookid, std::optional<qint64>(7));
        QCOMPARE(page->nameField()->text(), QStringLiteral("家庭"));
        QCOMPARE(page->startDayLabel()->text(), QStringLiteral("10号"));
    }
};

QTEST_MAIN(TstBookSubmitPage)
#include "tst_book_submit_page.moc"
