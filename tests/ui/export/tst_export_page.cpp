// The export page as a person uses it, offscreen against FakeServer: the rows and their sheets,
// the paged requests, the refusal, no data, failures of a page and of the write, the result row
// on a desktop and on a phone, and screenshots before and after an export and of the type sheet.

#include "../ui_fixture.h"
#include "book_fixtures.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/book_dao.h"
#include "core/export/exporter.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "platform/device_info.h"
#include "platform/gui/file_opener.h"
#include "platform/gui/file_saver.h"
#include "platform/gui/url_opener.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/book/book_items.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/export/export_bill_type_sheet.h"
#include "ui/export/export_page.h"
#include "ui/widget/date_filter_panel.h"
#include "ui/widget/filter_panel.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPainter>
#include <QScopeGuard>
#include <QTranslator>
#include <QJsonArray>
#include <QLabel>
#include <QTimeZone>

namespace {
const QString kFetch = QStringLiteral("export/fetchlist");
const QString kMe = QStringLiteral("u1");
const QString kHeader =
    QStringLiteral("DataId,时间,分类,类型,金额,币种,账户1,账户2,备注,已报销,手续费,优惠券,记账者,账单标记,账单图片");

QJsonObject billJson(qint64 id, double money, const QString &remark, const QString &user = QStringLiteral("小明"))
{
    const qint64 time = QDateTime(QDate(2026, 5, 10), QTime(9, 30), QTimeZone("Asia/Shanghai")).toSecsSinceEpoch();
    return QJsonObject{{"id", id},         {"userid", kMe}, {"bookid", -1},       {"type", 0},
                       {"money", money},   {"status", 1},   {"time", time},       {"updatetime", time},
                       {"remark", remark}, {"cateid", 0},   {"createtime", time}, {"username", user}};
}

FakeReply page(const QJsonArray &bills, bool more)
{
    return FakeReply::envelope(QJsonObject{{"list", bills}, {"hasmore", more ? 1 : 0}});
}

Asset account(qint64 id, const QString &name)
{
    Asset a;
    a.assetId = id;
    a.userId = kMe;
    a.name = name;
    a.icon = QString();
    a.money = 100;
    a.type = 1;
    a.stype = 11;
    a.createtime = 1700000000;
    return a;
}
} // namespace

class TstExportPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UiFixture> ui;
    std::unique_ptr<FakeServer> server;
    RecordingFileOpener *opener = nullptr;
    RecordingUrlOpener *urls = nullptr;
    FakeFileSaver *files_ = nullptr; // the save dialog
    // What the fake server answers for each page index; a missing page is an empty last page.
    QHash<int, FakeReply> pages;

    void start(QSize size = QSize(1200, 700), bool dark = false)
    {
        ui = std::make_unique<UiFixture>(size, dark);
        Clock::setZone(QTimeZone("Asia/Shanghai"));
        Clock::setNowMs(QDateTime(QDate(2026, 5, 20), QTime(14, 5), QTimeZone("Asia/Shanghai")).toMSecsSinceEpoch());
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start());
        QVERIFY(Configs::updateAPIHost(server->baseUrl()));
        server->handle(kFetch, [this](const RecordedRequest &request) {
            const int index = request.formValue(QStringLiteral("page")).toInt();
            return pages.value(index, page({}, false));
        });
        auto files = std::make_unique<RecordingFileOpener>();
        opener = files.get();
        FileOpener::setInstance(std::move(files));
        auto saver = std::make_unique<FakeFileSaver>();
        files_ = saver.get();
        FileSaver::setInstance(std::move(saver));
        auto browser = std::make_unique<RecordingUrlOpener>();
        urls = browser.get();
        UrlOpener::setInstance(std::move(browser));
        User user;
        user.id = kMe;
        user.name = QStringLiteral("小明");
        QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("tok")));
        BookManager::instance().init();
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
    }
    ExportPage *open()
    {
        auto *p = new ExportPage;
        gotoPage(ui->context(), p);
        [&] { QTRY_VERIFY(p->isReady()); }();
        return p;
    }
    template <typename T> T *topModal() const
    {
        const Route *route = ui->navigator()->topModal();
        if (!route || !route->widget())
            return nullptr;
        if (auto *self = qobject_cast<T *>(route->widget()))
            return self;
        return route->widget()->findChild<T *>();
    }
    QStringList toasts() const { return ui->env.toasts().texts(); }
    QStringList exportedFiles() const { return QDir(ui->env.exportDir()).entryList(QDir::Files | QDir::Hidden); }
    // The file's text after its byte-order mark (a file without one reads as such).
    static QString fileText(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray bytes = file.readAll();
        if (!bytes.startsWith("\xEF\xBB\xBF"))
            return QStringLiteral("(no byte-order mark) ") + QString::fromUtf8(bytes);
        return QString::fromUtf8(bytes.mid(3));
    }
    // Taps the start button and waits until the export has ended.
    void exportNow(ExportPage *p)
    {
        QVERIFY(p->startButton());
        tap(p->startButton());
        QTRY_VERIFY(!p->isExporting());
    }
    QString expectedPath() const
    {
        return QDir(ui->env.exportDir()).filePath(QStringLiteral("Pen_Nora_2026-05-20-14-05.csv"));
    }
    void chooseTypes(ExportPage *p, const QList<int> &types, bool confirm)
    {
        tap(p->row("exportTypeRow"));
        ExportBillTypeSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = topModal<ExportBillTypeSheet>()));
        QTRY_COMPARE(sheet->rowWidgets().size(), 7);
        for (int type : types)
            tap(sheet->findChild<QWidget *>(QStringLiteral("exportType_%1").arg(type)));
        if (confirm)
            tap(sheet->confirmAction());
    }

private Q_SLOTS:
    void cleanup()
    {
        server.reset();
        ui.reset();
        FileOpener::setInstance(nullptr);
        FileSaver::setInstance(nullptr);
        UrlOpener::setInstance(nullptr);
        DeviceInfo::setInstance(nullptr);
        Clock::setNowMs(std::nullopt);
        Clock::setZone(std::nullopt);
        pages.clear();
    }

    // One book: no book row, the default book (-1), no "flts"; two pages are asked one after
    // the other and written into the named file; the result row replaces the start button.
    void oneBookExportsTheDefaultBookInPages()
    {
        start();
        pages.insert(0, page({billJson(3, -12.5, QStringLiteral("=1+2")), billJson(2, 8, QStringLiteral("书"))}, true));
        pages.insert(1, page({billJson(1, 30, QStringLiteral("午饭, 食堂"))}, false));
        ExportPage *p = open();
        QVERIFY(!p->row("exportBookRow"));
        QCOMPARE(p->rowValue("exportDateRow"), QStringLiteral("请选择"));
        QCOMPARE(p->rowValue("exportTypeRow"), QStringLiteral("请选择"));
        QCOMPARE(p->rowValue("exportAssetRow"), QStringLiteral("请选择"));
        QVERIFY(!p->row("exportResultRow"));

        exportNow(p);
        const QList<RecordedRequest> requests = server->requestsTo(kFetch);
        QCOMPARE(requests.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(requests[i].formValue(QStringLiteral("uid")), kMe);
            QCOMPARE(requests[i].formValue(QStringLiteral("page")), QString::number(i));
            QCOMPARE(requests[i].formValue(QStringLiteral("bookid")), QStringLiteral("-1"));
            QVERIFY(!requests[i].hasForm(QStringLiteral("flts")));
        }
        QCOMPARE(p->resultFilePath(), expectedPath());
        QCOMPARE(exportedFiles(), QStringList{QStringLiteral("Pen_Nora_2026-05-20-14-05.csv")});
        QCOMPARE(fileText(expectedPath()),
                 kHeader + QStringLiteral("\r\npn3,2026-05-10 09:30:00,其它,支出,-12.5,CNY,,,'=1+2,,,,小明,,"
                                          "\r\npn2,2026-05-10 09:30:00,其它,支出,8.0,CNY,,,书,,,,小明,,"
                                          "\r\npn1,2026-05-10 09:30:00,其它,支出,30.0,CNY,,,\"午饭, 食堂\",,,,小明,,"));
        QCOMPARE(toasts(), QStringList{QStringLiteral("导出完成！")});
        QVERIFY(!p->startButton());
        // The result row shows on the event loop's next pass after the last page is written.
        QTRY_VERIFY(p->row("exportResultRow") && p->row("exportResultRow")->isVisible());
        QCOMPARE(child<QLabel>(p, "exportResultTitle")->text(), QStringLiteral("导出结果(3条)"));
        QVERIFY(!p->findChild<QLabel *>(QStringLiteral("exportResultDropped"))); // no text lost a character
        QCOMPARE(child<QLabel>(p, "exportResultPath")->accessibleName(),
                 QStringLiteral("文件路径: ") + QDir::toNativeSeparators(expectedPath()));
        QVERIFY(p->row("exportMistranslateLink")->isVisible());

        // On a desktop the result row opens the file; the link opens the guide.
        tap(p->row("exportResultRow"));
        QCOMPARE(opener->opened(), QStringList{expectedPath()});
        QVERIFY(opener->shared().isEmpty());
        tap(p->row("exportMistranslateLink"));
        QCOMPARE(urls->opened().size(), 1);
        QCOMPARE(urls->opened()[0].adjusted(QUrl::RemoveQuery), QUrl(ExportPage::guideUrl()));
        QCOMPARE(ExportPage::guideUrl(), QStringLiteral("https://docs.pennora.app/export_guide_ios.html"));
    }

    // On a desktop the save dialog decides the file: it proposes the export folder and the
    // dated name; closed, nothing is fetched and the start button comes back; another name
    // chosen, the file is written there.
    void theSaveDialogDecidesTheFile()
    {
        start();
        pages.insert(0, page({billJson(2, 8, QStringLiteral("书"))}, false));
        ExportPage *p = open();
        files_->pathAnswers = {std::nullopt};
        exportNow(p);
        QCOMPARE(files_->proposedPaths, QStringList{expectedPath()});
        QCOMPARE(server->count(kFetch), 0);
        QVERIFY(toasts().isEmpty());
        QVERIFY(p->startButton());
        QVERIFY(!p->startButton()->isLoading());
        QVERIFY(exportedFiles().isEmpty());

        const QString chosen = ui->env.path(QStringLiteral("elsewhere.csv"));
        files_->pathAnswers = {chosen};
        exportNow(p);
        QCOMPARE(server->count(kFetch), 1);
        QCOMPARE(p->resultFilePath(), chosen);
        QCOMPARE(fileText(chosen), kHeader + QStringLiteral("\r\npn2,2026-05-10 09:30:00,其它,支出,8.0,CNY,,,书,,,,小明,,"));
        QVERIFY(exportedFiles().isEmpty());
    }

    // With several books the book row shows the current book; the chosen book is exported.
    void severalBooksOfferTheBookRow()
    {
        start();
        QVERIFY(BookDao().saveAll({testBook(11, kMe), testBook(12, kMe, QString(), 0)}));
        ExportPage *p = open();
        QVERIFY(p->hasSeveralBooks());
        QVERIFY(p->row("exportBookRow"));
        QCOMPARE(p->rowValue("exportBookRow"), BookManager::instance().currentBook()->name.value_or(QString()));
        tap(p->row("exportBookRow"));
        ChooseBookSheet *chooser = nullptr;
        QTRY_VERIFY((chooser = topModal<ChooseBookSheet>()));
        QCOMPARE(chooser->filter(), -1);
        QCOMPARE(chooser->selectedBookId(), std::nullopt);
        QCOMPARE(child<QLabel>(chooser, "pnSheetTitle")->text(), QStringLiteral("从哪个账本导出"));
        QTRY_VERIFY(!chooser->isLoading());
        const QList<Book> books = chooser->items();
        const auto at = std::find_if(books.cbegin(), books.cend(), [](const Book &b) { return b.bookid == 12; });
        QVERIFY(at != books.cend()); // the hidden book too
        tap(qobject_cast<BookItemForChooseWidget *>(chooser->rowWidgets().at(int(at - books.cbegin())))->tile());
        QTRY_VERIFY(!topModal<ChooseBookSheet>());
        QCOMPARE(p->rowValue("exportBookRow"), QStringLiteral("book 12"));
        pages.insert(0, page({billJson(1, 5, QStringLiteral("x"))}, false));
        exportNow(p);
        // The export's own call: a cover's download may reach the server after it.
        QCOMPARE(server->requestsTo(kFetch).last().formValue(QStringLiteral("bookid")), QStringLiteral("12"));
    }

    // "全部" closes the type sheet at once; other types are marked until "确定".
    void theTypeSheet()
    {
        start();
        ExportPage *p = open();
        chooseTypes(p, {-1}, false);
        QTRY_VERIFY(!topModal<ExportBillTypeSheet>());
        QCOMPARE(p->rowValue("exportTypeRow"), QStringLiteral("全部"));

        chooseTypes(p, {Bill::SPEND, Bill::INCOME}, false);
        ExportBillTypeSheet *sheet = topModal<ExportBillTypeSheet>();
        QVERIFY(sheet);
        QTest::qWait(50);
        QCOMPARE(topModal<ExportBillTypeSheet>(), sheet); // still open
        QStringList marked;
        for (QWidget *row : sheet->rowWidgets()) {
            if (row->findChild<QWidget *>(QStringLiteral("exportTypeMark")))
                marked << row->objectName();
        }
        QCOMPARE(marked, (QStringList{QStringLiteral("exportType_0"), QStringLiteral("exportType_1")}));
        QCOMPARE(p->rowValue("exportTypeRow"), QStringLiteral("全部")); // nothing reported yet
        tap(sheet->confirmAction());
        QTRY_VERIFY(!topModal<ExportBillTypeSheet>());
        QCOMPARE(p->rowValue("exportTypeRow"), QStringLiteral("支出,收入"));

        // The sheet starts from the page's choice; "确定" without a tap keeps it.
        chooseTypes(p, {Bill::REFUND}, true);
        QTRY_VERIFY(!topModal<ExportBillTypeSheet>());
        QCOMPARE(p->rowValue("exportTypeRow"), QStringLiteral("支出,收入,其它"));
        pages.insert(0, page({billJson(1, 5, QStringLiteral("x"))}, false));
        exportNow(p);
        QCOMPARE(server->last().formValue(QStringLiteral("flts")), QStringLiteral(R"({"types":"0,1,20"})"));
    }

    // The date panel in a sheet, the account chooser, and "flts" in the order date, types,
    // account, with the time-zone header of the month.
    void theFiltersGoInOrder()
    {
        start();
        AssetDao().insert(account(41, QStringLiteral("招行")));
        AssetDao().insert(account(42, QStringLiteral("现金")));
        server->reply(QStringLiteral("asset/list"),
                      FakeReply::envelope(QJsonObject{
                          {"list", QJsonArray{account(41, QStringLiteral("招行")).toJson().toJsonObject(),
                                              account(42, QStringLiteral("现金")).toJson().toJsonObject()}}}));
        ExportPage *p = open();
        // The account first: the order of "flts" does not follow the order of choosing.
        tap(p->row("exportAssetRow"));
        ChooseAssetSheetWidget *assets = nullptr;
        QTRY_VERIFY((assets = topModal<ChooseAssetSheetWidget>()));
        QTRY_VERIFY(!assets->isLoading() && assets->rowWidgets().size() == 2);
        const QList<std::optional<Asset>> rows = assets->items();
        const int at = rows[0] && rows[0]->assetId == 41 ? 0 : 1;
        tap(assets->rowWidgets().at(at));
        QTRY_VERIFY(!topModal<ChooseAssetSheetWidget>());
        QCOMPARE(p->rowValue("exportAssetRow"), QStringLiteral("招行"));

        chooseTypes(p, {-1}, false);
        QTRY_VERIFY(!topModal<ExportBillTypeSheet>());

        tap(p->row("exportDateRow"));
        DateFilterPanel *panel = nullptr;
        QTRY_VERIFY((panel = topModal<DateFilterPanel>()));
        QVERIFY(!panel->workingFilter());
        tap(panel->chip(DateFilterPanel::ThisMonth));
        QTRY_VERIFY(!topModal<DateFilterPanel>());
        QCOMPARE(p->rowValue("exportDateRow"), QStringLiteral("本月"));

        pages.insert(0, page({billJson(1, 5, QStringLiteral("x"))}, false));
        exportNow(p);
        const RecordedRequest request = server->last();
        QCOMPARE(request.formValue(QStringLiteral("flts")),
                 QStringLiteral(R"({"month":"2026,5","types":"-1","assets":"41"})"));
        QCOMPARE(request.header("Tzoffset"), QByteArray("28800"));
    }

    // A custom range reads as its two days; the sheet starts from the page's filter.
    void aCustomRangeShowsItsDays()
    {
        start();
        ExportPage *p = open();
        tap(p->row("exportDateRow"));
        DateFilterPanel *panel = nullptr;
        QTRY_VERIFY((panel = topModal<DateFilterPanel>()));
        panel->onDatePicked(QDate(2026, 1, 5), true);
        panel->onDatePicked(QDate(2026, 2, 8), false);
        tap(panel->confirmButton());
        QTRY_VERIFY(!topModal<DateFilterPanel>());
        QCOMPARE(p->rowValue("exportDateRow"), QStringLiteral("2026-01-05 ~ 2026-02-08"));
        tap(p->row("exportDateRow"));
        QTRY_VERIFY((panel = topModal<DateFilterPanel>()));
        QVERIFY(panel->workingFilter() == p->dateFilter());
        tap(panel->chip(DateFilterPanel::TwoYears));
        QTRY_VERIFY(!topModal<DateFilterPanel>());
        QCOMPARE(p->rowValue("exportDateRow"), QStringLiteral("2025-2026"));
    }

    // No bill: "暂无数据", the start button stays, and no refusal follows.
    void noBillKeepsTheStartButton()
    {
        start();
        ExportPage *p = open();
        exportNow(p);
        QCOMPARE(toasts(), QStringList{QStringLiteral("暂无数据")});
        QVERIFY(p->startButton());
        QVERIFY(!p->row("exportResultRow"));
        QVERIFY(exportedFiles().isEmpty());
        exportNow(p);
        QCOMPARE(server->count(kFetch), 2);
    }

    // A failed second page writes nothing: no file, no result row, no export toast; the
    // request layer's message stands alone, and the export may be tried again at once.
    void aFailedPageWritesNothing()
    {
        start();
        pages.insert(0, page({billJson(2, 8, QStringLiteral("书"))}, true));
        pages.insert(1, FakeReply::envelope(QJsonObject(), 500, QStringLiteral("服务器开小差了")));
        ExportPage *p = open();
        exportNow(p);
        QCOMPARE(server->count(kFetch), 2);
        QVERIFY(exportedFiles().isEmpty());
        QVERIFY(p->resultFilePath().isEmpty());
        QVERIFY(p->startButton());
        QVERIFY(!toasts().contains(QStringLiteral("导出失败！")));
        QVERIFY(!toasts().contains(QStringLiteral("导出完成！")));
        QCOMPARE(toasts(), QStringList{QStringLiteral("服务器开小差了")});
        pages.insert(1, page({}, false));
        exportNow(p);
        QCOMPARE(server->count(kFetch), 4);
        QCOMPARE(p->resultFilePath(), expectedPath());
    }

    // A second tap while the export runs does nothing.
    void aSecondTapDuringAnExport()
    {
        start();
        pages.insert(0, page({billJson(2, 8, QStringLiteral("书"))}, false));
        ExportPage *p = open();
        ProcessButton *button = p->startButton();
        tap(button);
        QVERIFY(p->isExporting());
        QVERIFY(button->isLoading());
        tap(button);
        p->_startExport();
        QTRY_VERIFY(!p->isExporting());
        QCOMPARE(server->count(kFetch), 1);
        QCOMPARE(toasts(), QStringList{QStringLiteral("导出完成！")});
    }

    // A write that fails (an export folder that cannot be written: here a plain file stands in
    // its place, which holds for every user) leaves no file and no result row and says only
    // "导出失败！"; a second export within 10 s is refused without a request, later it goes.
    void aFailedWriteAndTheRefusal()
    {
        start();
        const QString blocker = ui->env.path(QStringLiteral("blocker"));
        QFile plain(blocker);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        AppPaths::setExportDir(blocker);
        pages.insert(0, page({billJson(2, 8, QStringLiteral("书"))}, false));
        ExportPage *p = open();
        exportNow(p);
        QCOMPARE(toasts(), QStringList{QStringLiteral("导出失败！")});
        QVERIFY(QFileInfo(blocker).isFile());
        QVERIFY(p->resultFilePath().isEmpty());
        QVERIFY(!p->row("exportResultRow"));
        QVERIFY(p->startButton());
        AppPaths::setExportDir(ui->env.exportDir());

        ui->env.toasts().clear();
        Clock::advanceMs(ExportPage::kRefuseMs - 1);
        tap(p->startButton());
        QCOMPARE(toasts(), QStringList{QStringLiteral("操作太频繁，请稍后重试")});
        QVERIFY(!p->isExporting());
        QTest::qWait(50);
        QCOMPARE(server->count(kFetch), 1);

        Clock::advanceMs(1);
        exportNow(p);
        QCOMPARE(server->count(kFetch), 2);
        QTRY_COMPARE(p->resultFilePath(), expectedPath());
    }

    // An export whose page closes stops: no further request, no file.
    void closingThePageStopsTheExport()
    {
        start();
        pages.insert(0, page({billJson(2, 8, QStringLiteral("书"))}, true));
        pages.insert(1, page({billJson(1, 8, QStringLiteral("书"))}, false));
        ExportPage *p = open();
        QPointer<ExportPage> guard(p);
        tap(p->startButton());
        closeRoute(p);
        QTRY_VERIFY(!guard);
        QTest::qWait(200);
        QCOMPARE(server->count(kFetch), 1);
        QVERIFY(exportedFiles().isEmpty());
    }

    // On a phone the result row opens the share sheet with the CSV file, its subject and the
    // row as the anchor; no "导出完成！" there.
    void aPhoneSharesTheFile()
    {
        start(QSize(375, 812));
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = OsKind::Android;
        DeviceInfo::setInstance(std::move(info));
        pages.insert(0, page({billJson(2, 8, QStringLiteral("书"))}, false));
        ExportPage *p = open();
        exportNow(p);
        QVERIFY(toasts().isEmpty());
        QCOMPARE(child<QLabel>(p, "exportResultPath")->accessibleName(), expectedPath());
        QWidget *result = p->row("exportResultRow");
        tap(result);
        QVERIFY(opener->opened().isEmpty());
        QCOMPARE(opener->shared().size(), 1);
        const RecordingFileOpener::Share share = opener->shared().first();
        QCOMPARE(share.path, expectedPath());
        QCOMPARE(share.mimeType, QStringLiteral("text/csv"));
        QCOMPARE(share.subject, QStringLiteral("Pennora导出文件"));
        QCOMPARE(share.anchor, QRect(result->mapTo(result->window(), QPoint(0, 0)), result->size()));
    }

    void displayPaths_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("android") << int(OsKind::Android) << "/storage/emulated/0/Documents/Pen_Nora_x.csv"
                                 << "Documents/Pen_Nora_x.csv";
        QTest::newRow("ios") << int(OsKind::IOS) << "/var/mobile/Documents/Pen_Nora_x.csv"
                             << "Pen_Nora_x.csv";
        QTest::newRow("linux") << int(OsKind::Linux) << "/home/a/Downloads/Pen_Nora_x.csv"
                               << "/home/a/Downloads/Pen_Nora_x.csv";
    }
    void displayPaths()
    {
        QFETCH(int, os);
        QFETCH(QString, path);
        QFETCH(QString, shown);
        auto info = std::make_unique<FakeDeviceInfo>();
        info->osKind = OsKind(os);
        DeviceInfo::setInstance(std::move(info));
        QCOMPARE(ExportPage::displayPath(path), shown);
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("scene");
        for (const QSize size : {QSize(1200, 700), QSize(375, 812)}) {
            for (bool dark : {false, true}) {
                for (const char *scene : {"before", "after", "types"})
                    QTest::addRow("export_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << size << dark << QString::fromLatin1(scene);
            }
        }
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        start(size, dark);
        ExportPage *p = open();
        if (scene == u"after") {
            chooseTypes(p, {Bill::SPEND, Bill::INCOME}, true);
            QTRY_VERIFY(!topModal<ExportBillTypeSheet>());
            pages.insert(0,
                         page({billJson(2, 8, QStringLiteral("书")), billJson(1, 30, QStringLiteral("午饭"))}, false));
            exportNow(p);
            QVERIFY(p->row("exportResultRow"));
        } else if (scene == u"types") {
            chooseTypes(p, {Bill::SPEND, Bill::BAOXIAO}, false);
        }
        QTest::qWait(400);
        QVERIFY(!saveWindowShot(ui->window).isNull());
    }

    // The desktop's own save dialog over the page, at a large and a small window: it opens with
    // the proposed name, and closing it exports nothing.
    void saveDialogScreenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("export_save_dialog_1280x800") << QSize(1280, 800);
        QTest::newRow("export_save_dialog_760x560") << QSize(760, 560);
    }
    void saveDialogScreenshots()
    {
        QFETCH(QSize, size);
        start(size);
        // Qt's own texts in the program's language, as the program loads them at its start.
        QTranslator qtTexts;
        QVERIFY(qtTexts.load(QLocale(QStringLiteral("zh")), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&qtTexts);
        const auto removeTexts = qScopeGuard([&] { QCoreApplication::removeTranslator(&qtTexts); });
        FileSaver::setInstance(std::make_unique<DesktopFileSaver>());
        ExportPage *p = open();
        QVERIFY(p->startButton());
        tap(p->startButton());
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = ui->window.findChild<QFileDialog *>(QStringLiteral("saveFileDialog"))) &&
                    dialog->isVisible());
        QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QFileInfo(expectedPath()).fileName());
        QTest::qWait(200);
        // The window with the dialog drawn where it stands over it.
        QImage shot = ui->window.grab().toImage();
        {
            QPainter painter(&shot);
            const QPoint at = dialog->frameGeometry().topLeft() - ui->window.frameGeometry().topLeft();
            painter.drawPixmap(at, dialog->grab());
        }
        QVERIFY(shot.save(screenshotDir() + u'/' + QString::fromLatin1(QTest::currentDataTag()) +
                          QStringLiteral(".png")));
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!p->isExporting());
        QCOMPARE(server->count(kFetch), 0);
    }
};

QTEST_MAIN(TstExportPage)
#include "tst_export_page.moc"
