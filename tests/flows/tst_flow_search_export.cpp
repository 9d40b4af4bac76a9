// Finding, taking out and bringing back bills in the window: the search page finds a bill by a
// word of its remark and by its amount; the export page writes the month's bills (a refund
// among them) to a CSV file that holds each of them once with its remark and amount; a second
// account imports that file through the import page and then holds the same bills (types,
// amounts, categories, times, remarks) on the server and on its device.

#include "flow_fixture.h"

#include "core/db/bill_dao.h"
#include "core/i18n/s.h"
#include "platform/gui/document_picker.h"
#include "platform/object_store.h"
#include "ui/export/export_page.h"
#include "ui/home_page/main_left_side.h"
#include "ui/import/import_page.h"
#include "ui/import/import_preview_page.h"
#include "ui/refund/refund_submit_page.h"
#include "ui/search/search_page.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
QStringList remarksOf(const QList<Bill> &bills)
{
    QStringList out;
    for (const Bill &bill : bills)
        out << bill.remark.value_or(QString());
    out.sort();
    return out;
}

// The user's bills on the server as "type|money|category|time|remark", sorted.
QStringList serverBills(const Flow::ServerDb &db, const QString &uid)
{
    QStringList out;
    for (const QVariantList &row :
         db.rows(QStringLiteral("SELECT b.type, b.money, COALESCE(c.name, ''), b.time, COALESCE(b.remark, '') "
                                "FROM bills b LEFT JOIN categories c ON c.id=b.cateid "
                                "WHERE b.userid=? AND b.deleted=0"),
                 {uid})) {
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(row[0].toInt())
                   .arg(row[1].toDouble(), 0, 'f', 2)
                   .arg(row[2].toString())
                   .arg(row[3].toLongLong())
                   .arg(row[4].toString());
    }
    out.sort();
    return out;
}

// The same of the bills on the device, by category id.
QStringList deviceBills(const QString &uid)
{
    QStringList out;
    for (const Bill &bill : BillDao().listAll())
        if (bill.userid == uid && bill.status != Bill::STATUS_DELETED)
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(bill.type.value_or(-1))
                       .arg(bill.money.value_or(0), 0, 'f', 2)
                       .arg(bill.cateid.value_or(0))
                       .arg(bill.time.value_or(0))
                       .arg(bill.remark.value_or(QString()));
    out.sort();
    return out;
}
QStringList serverBillsByCategoryId(const Flow::ServerDb &db, const QString &uid)
{
    QStringList out;
    for (const QVariantList &row : db.rows(QStringLiteral("SELECT type, money, cateid, time, COALESCE(remark, '') "
                                                          "FROM bills WHERE userid=? AND deleted=0"),
                                           {uid}))
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(row[0].toInt())
                   .arg(row[1].toDouble(), 0, 'f', 2)
                   .arg(row[2].toLongLong())
                   .arg(row[3].toLongLong())
                   .arg(row[4].toString());
    out.sort();
    return out;
}
} // namespace

class TstFlowSearchExport : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;

    // Types the keyword into the search field; the remarks found, once the list shows them.
    QStringList search(SearchPage *page, const QString &keyword, int expected)
    {
        QLineEdit *field = page->searchField();
        tap(field);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        typeText(field, keyword);
        (void)QTest::qWaitFor([&] { return page->results().bills().size() == expected; }, Flow::kNetMs);
        return remarksOf(page->results().bills());
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<FlowFixture>();
        QVERIFY(f->startServer());
        QVERIFY(f->startApp());
    }
    void cleanup()
    {
        f.reset();
        ObjectStore::setInstance(nullptr);
        DocumentPicker::setInstance(nullptr);
    }

    void searchExportAndImport()
    {
        QVERIFY(f->registerInWindow(QStringLiteral("ann@example.com"), QStringLiteral("Ann"),
                                    QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();
        QVERIFY(f->recordBill(0, QStringLiteral("45.8"), QStringLiteral("电影票")));
        QVERIFY(f->recordBill(0, QStringLiteral("23"), QStringLiteral("打车回家")));
        QVERIFY(f->recordBill(1, QStringLiteral("300"), QStringLiteral("稿费")));
        QTRY_COMPARE(f->shownRemarks().size(), 3);

        // Search: a word of a remark, then an amount.
        tap(Flow::visibleChild(f->home(), QStringLiteral("homeSearchBox")));
        SearchPage *page = nullptr;
        QTRY_VERIFY((page = f->top<SearchPage>()));
        QCOMPARE(search(page, QStringLiteral("电影"), 1), QStringList{QStringLiteral("电影票")});
        QCOMPARE(search(page, QStringLiteral("23"), 1), QStringList{QStringLiteral("打车回家")});
        QVERIFY(f->closeTopPage());

        // A refund of 10 of the cinema ticket, from its detail sheet.
        BillPreviewSheet *sheet = f->openBill(QStringLiteral("电影票"));
        QVERIFY(sheet);
        QWidget *refundAction = nullptr;
        QTRY_VERIFY((refundAction = Flow::visibleChild(sheet, QStringLiteral("previewRefund"))));
        tap(refundAction);
        QPointer<RefundSubmitPage> refund;
        QTRY_VERIFY((refund = f->top<RefundSubmitPage>()));
        Flow::retype(refund->amountField(), QStringLiteral("10"));
        Flow::retype(refund->remarkField(), QStringLiteral("退票"));
        tap(refund->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!refund, Flow::kNetMs);

        // Export from the settings page.
        Flow::ServerDb serverDb(f->server);
        QTRY_COMPARE_WITH_TIMEOUT(
            serverDb.value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE userid=? AND deleted=0"), {uid}).toInt(), 4,
            Flow::kNetMs);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT type FROM bills WHERE userid=? AND remark=?"),
                                {uid, QStringLiteral("退票")})
                     .toInt(),
                 int(Bill::REFUND));
        f->tapSideItem(NavKeys::settings);
        QWidget *row = nullptr;
        QTRY_VERIFY((row = Flow::visibleText(f->home(), S::export_title())));
        tap(row);
        ExportPage *exportPage = nullptr;
        QTRY_VERIFY((exportPage = f->top<ExportPage>()));
        QTRY_VERIFY_WITH_TIMEOUT(exportPage->isReady(), Flow::kNetMs);
        tap(exportPage->startButton());
        // The save dialog proposes the Downloads folder and the dated name; the user names the
        // file and saves it there.
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = Flow::visibleChild<QFileDialog>(f->window(), QStringLiteral("saveFileDialog"))));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(QDir(dialog->directory().absolutePath()).canonicalPath(),
                 QDir(f->env.exportDir()).canonicalPath());
        const QString proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        QVERIFY2(proposed.startsWith(QStringLiteral("Pen_Nora_")) && proposed.endsWith(QStringLiteral(".csv")),
                 qPrintable(proposed));
        QCOMPARE(dialog->windowTitle(), S::export_title());
        // Qt's own texts speak the program's language.
        QStringList buttons;
        for (QAbstractButton *button : Flow::visibleChildren<QAbstractButton>(dialog))
            buttons << button->text();
        QVERIFY2(buttons.filter(QStringLiteral("保存")).size() == 1 && buttons.filter(QStringLiteral("取消")).size() == 1,
                 qPrintable(buttons.join(u'|')));
        const QString chosen = QDir(f->env.exportDir()).filePath(QStringLiteral("安的账单"));
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!exportPage->resultFilePath().isEmpty(), 20000);
        QCOMPARE(exportPage->resultFilePath(), chosen + QStringLiteral(".csv"));
        QCOMPARE(exportPage->resultCount(), 4);
        QFile file(exportPage->resultFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // UTF-8 after a byte-order mark, which spreadsheet programs need to read Chinese text.
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QString csv = QString::fromUtf8(bytes.mid(3));
        // One line per bill, with its amount.
        const QStringList lines = csv.split(u'\n');
        const QList<QPair<QString, QRegularExpression>> expected{
            {QStringLiteral("电影票"), QRegularExpression(QStringLiteral("(^|,)\"?45\\.80?\"?(,|$)"))},
            {QStringLiteral("打车回家"), QRegularExpression(QStringLiteral("(^|,)\"?23(\\.00?)?\"?(,|$)"))},
            {QStringLiteral("稿费"), QRegularExpression(QStringLiteral("(^|,)\"?300(\\.00?)?\"?(,|$)"))},
            {QStringLiteral("退票"), QRegularExpression(QStringLiteral("(^|,)\"?10(\\.00?)?\"?(,|$)"))}};
        for (const auto &[remark, amount] : expected) {
            const QStringList found = lines.filter(remark);
            QCOMPARE(found.size(), 1);
            QVERIFY2(found.first().contains(amount), qPrintable(found.first()));
        }
        const QString exported = exportPage->resultFilePath();
        const QStringList annBills = serverBills(serverDb, uid);
        QCOMPARE(annBills.size(), 4);
        QVERIFY(f->closeTopPage());

        // A second account on a second device imports the file through the import page: the
        // program's uploads go to the local server, the file comes from the document picker.
        QVERIFY(f->startSecondDevice());
        ObjectStore::setInstance(std::make_unique<HttpObjectStore>(QUrl(f->server.baseUrl() + QStringLiteral("upload"))));
        auto documents = std::make_unique<FakeDocumentPicker>();
        FakeDocumentPicker *picker = documents.get();
        DocumentPicker::setInstance(std::move(documents));
        QVERIFY(f->registerInWindow(QStringLiteral("bob@example.com"), QStringLiteral("Bob"),
                                    QStringLiteral("secret1")));
        const QString bob = AccountManager::instance().userId();
        f->tapSideItem(NavKeys::settings);
        QTRY_VERIFY((row = Flow::visibleText(f->home(), S::import_title())));
        tap(row);
        ImportPage *importPage = nullptr;
        QTRY_VERIFY((importPage = f->top<ImportPage>()));
        picker->pick(exported);
        QTRY_VERIFY(importPage->row("importFileRow"));
        tap(importPage->row("importFileRow"));
        QTRY_COMPARE(importPage->chosenFile(), exported);
        // The dialog offers the kinds the server reads, as its sources name them.
        QCOMPARE(picker->calls.value(0), (QStringList{QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("qif"),
                                                      QStringLiteral("ofx"), QStringLiteral("qfx")}));
        tap(importPage->row("importSourceRow"));
        ImportPlatformListSheet *sources = nullptr;
        QTRY_VERIFY((sources = Flow::visibleChild<ImportPlatformListSheet>(f->window(), QString())));
        QTRY_COMPARE_WITH_TIMEOUT(sources->rowWidgets().size(), 4, Flow::kNetMs);
        tap(sources->rowWidgets().at(0)); // the program's own CSV
        QTRY_VERIFY(!Flow::visibleChild<ImportPlatformListSheet>(f->window(), QString()));
        tap(importPage->startButton());
        QPointer<ImportPreviewPage> preview;
        QTRY_VERIFY_WITH_TIMEOUT((preview = f->top<ImportPreviewPage>()), 20000);
        QCOMPARE(preview->pack()->count, std::optional<int>(4));
        QCOMPARE(preview->billRows().size(), 4);
        tap(preview->confirmButton());
        QTRY_VERIFY_WITH_TIMEOUT(!preview, Flow::kNetMs);
        QVERIFY2(f->toasts().contains(QStringLiteral("已导入 4 条账单")), qPrintable(f->toasts().join(u'|')));

        // The server holds Ann's bills for Bob, as they were exported; his device after a refresh.
        QCOMPARE(serverBills(serverDb, bob), annBills);
        QVERIFY(f->closeTopPage());
        f->tapSideItem(NavKeys::bills);
        QVERIFY(f->refreshAgain());
        QTRY_COMPARE_WITH_TIMEOUT(deviceBills(bob), serverBillsByCategoryId(serverDb, bob), Flow::kNetMs);
        QTRY_COMPARE(f->shownRemarks().size(), 4);
    }
};

FLOW_MAIN(TstFlowSearchExport)
#include "tst_flow_search_export.moc"
