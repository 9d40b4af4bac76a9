// Moving in with other programs' and banks' files: a QIF file of a checking account (its
// opening balance, a two-level category, a transfer to a card, a split) whose dates read both
// ways, and the card's OFX statement (Windows-1252, one transaction that the QIF file already
// brought) are imported through the import page. The page asks the order of the dates with the
// first bills of each reading, the preview tells that the opening balance is no bill, marks the
// repeated transaction and leaves it out, and afterwards the month list, its sums and the
// account balances (which an import never moves) agree with the server.

#include "flow_fixture.h"

#include "core/db/asset_dao.h"
#include "core/i18n/s.h"
#include "platform/gui/document_picker.h"
#include "platform/object_store.h"
#include "ui/asset/form/submit_asset_common_widget.h"
#include "ui/asset/preview/asset_list_page.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/home_page/main_left_side.h"
#include "ui/import/import_page.h"
#include "ui/import/import_preview_page.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
const QString kCard = QStringLiteral("招商银行 6789");

} // namespace

class TstFlowImportStatements : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;
    QTemporaryDir dir;
    FakeDocumentPicker *picker = nullptr;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    std::optional<Asset> storedAccount(const QString &name)
    {
        for (const Asset &a : AssetDao().listAll())
            if (a.name == name)
                return a;
        return std::nullopt;
    }

    // On the import page on top: the file, the source (by its row in the server's list), start.
    void startImport(ImportPage *page, const QString &path, int source)
    {
        picker->pick(path);
        tap(page->row("importFileRow"));
        QTRY_COMPARE(page->chosenFile(), path);
        tap(page->row("importSourceRow"));
        ImportPlatformListSheet *sources = nullptr;
        QTRY_VERIFY((sources = Flow::visibleChild<ImportPlatformListSheet>(f->window(), QString())));
        QTRY_COMPARE_WITH_TIMEOUT(sources->rowWidgets().size(), 4, Flow::kNetMs);
        tap(sources->rowWidgets().at(source));
        QTRY_VERIFY(!Flow::visibleChild<ImportPlatformListSheet>(f->window(), QString()));
        tap(page->startButton());
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir.isValid());
        f = std::make_unique<FlowFixture>();
        QVERIFY(f->startServer());
        QVERIFY(f->startApp());
        ObjectStore::setInstance(std::make_unique<HttpObjectStore>(QUrl(f->server.baseUrl() + QStringLiteral("upload"))));
        auto documents = std::make_unique<FakeDocumentPicker>();
        picker = documents.get();
        DocumentPicker::setInstance(std::move(documents));
    }
    void cleanup()
    {
        f.reset();
        ObjectStore::setInstance(nullptr);
        DocumentPicker::setInstance(nullptr);
    }

    void aQifAndAnOfxFileMoveIn()
    {
        QVERIFY(f->registerInWindow(QStringLiteral("ann@example.com"), QStringLiteral("Ann"),
                                    QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();
        f->useDesktopWidth();
        f->tapSideItem(NavKeys::assets);
        QVERIFY(f->addCashAccount(kCard, QStringLiteral("500")));
        QTRY_VERIFY(storedAccount(kCard));

        // Days of this month that could be months too, so that the file's dates read both ways.
        const QDate today = QDate::currentDate();
        QList<int> days;
        for (int d : {3, 4, 7, 8, 9, 10, 11})
            if (d != today.month())
                days << d;
        const auto qifDate = [&](int day) {
            return QStringLiteral("%1/%2/%3").arg(today.month(), 2, 10, QChar(u'0')).arg(day, 2, 10, QChar(u'0')).arg(today.year());
        };
        const auto ofxDate = [&](int day) { return QDate(today.year(), today.month(), day).toString(QStringLiteral("yyyyMMdd")); };
        const QString qif =
            write(QStringLiteral("checking.qif"),
                  (QStringLiteral("!Account\nNChecking\nTBank\n^\n!Type:Bank\n") +
                   QStringLiteral("D%1\nT1,000.00\nPOpening Balance\nL[Checking]\n^\n").arg(qifDate(days[0])) +
                   QStringLiteral("D%1\nT-120.00\nPSupermarket\nLFood:Groceries\n^\n").arg(qifDate(days[0])) +
                   QStringLiteral("D%1\nT-200.00\nPTo card\nL[%2]\n^\n").arg(qifDate(days[1]), kCard) +
                   QStringLiteral("D%1\nT-60.00\nPPharmacy\nSHealth\n$-40.00\nSHousehold\nEBatteries\n$-20.00\n^\n")
                       .arg(qifDate(days[1])))
                      .toUtf8());
        const auto transaction = [&](int day, const char *amount, const char *fitid, const QByteArray &name) -> QByteArray {
            return "<STMTTRN>\r\n<TRNTYPE>OTHER\r\n<DTPOSTED>" + ofxDate(day).toLatin1() + "\r\n<TRNAMT>" + amount +
                   "\r\n<FITID>" + fitid + "\r\n<NAME>" + name + "\r\n</STMTTRN>\r\n";
        };
        const QString ofx = write(
            QStringLiteral("card.ofx"),
            "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nENCODING:USASCII\r\nCHARSET:1252\r\n\r\n<OFX>\r\n"
            "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>CNY\r\n<CCACCTFROM><ACCTID>6225880012346789"
            "</CCACCTFROM>\r\n<BANKTRANLIST>\r\n" +
                transaction(days[1], "200.00", "A1", "To card") + transaction(days[2], "-45.80", "A2", "Caf\xe9 Lumi\xe8re") +
                transaction(days[2], "3000.00", "A3", "Salary") +
                "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1>\r\n</OFX>\r\n");

        QVERIFY(f->home()->side()->item(NavKeys::settings));
        f->tapSideItem(NavKeys::settings);
        QWidget *row = nullptr;
        QTRY_VERIFY((row = Flow::visibleText(f->home(), S::import_title())));
        tap(row);
        ImportPage *importPage = nullptr;
        QTRY_VERIFY((importPage = f->top<ImportPage>()));
        // The page names the formats it reads.
        QVERIFY(Flow::visibleText(importPage, QStringLiteral("选择导入文件（CSV、Excel、QIF、OFX格式）")));

        // The QIF file: the question, with the first bills read each way; month first.
        startImport(importPage, qif, 2);
        SimpleOptionListSheet *question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((question = Flow::visibleChild<SimpleOptionListSheet>(f->window(),
                                                                                        QStringLiteral("importDateOrderSheet"))),
                                 Flow::kNetMs);
        QTRY_COMPARE(question->rowWidgets().size(), 2);
        const QString monthFirst = QDate(today.year(), today.month(), days[0]).toString(QStringLiteral("yyyy-MM-dd"));
        const QString dayFirst = QDate(today.year(), days[0], today.month()).toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY2(Flow::shownTexts(question->rowWidgets().at(0)).join(u'|').contains(monthFirst + QStringLiteral("  120.00  Supermarket")),
                 qPrintable(Flow::shownTexts(question->rowWidgets().at(0)).join(u'|')));
        QVERIFY2(Flow::shownTexts(question->rowWidgets().at(1)).join(u'|').contains(dayFirst + QStringLiteral("  120.00  Supermarket")),
                 qPrintable(Flow::shownTexts(question->rowWidgets().at(1)).join(u'|')));
        f->shot(QStringLiteral("import-date-order"));
        tap(question->rowWidgets().at(0));
        QPointer<ImportPreviewPage> preview;
        QTRY_VERIFY_WITH_TIMEOUT((preview = f->top<ImportPreviewPage>()), Flow::kNetMs);
        QCOMPARE(preview->pack()->count, std::optional<int>(4));
        // The opening balance is no bill, and the preview says so.
        QCOMPARE(preview->pack()->openingCount, std::optional<int>(1));
        QVERIFY(Flow::visibleText(preview, QStringLiteral("期初余额 1 条未导入（导入不改变账户余额）")));
        QCOMPARE(preview->pack()->newAccounts, QStringList{QStringLiteral("Checking")});
        QCOMPARE(preview->pack()->newSpendCates,
                 (QStringList{QStringLiteral("Food"), QStringLiteral("Food:Groceries"), QStringLiteral("Health"),
                              QStringLiteral("Household")}));
        tap(preview->confirmButton());
        QTRY_VERIFY_WITH_TIMEOUT(!preview, Flow::kNetMs);

        // The card's statement: matched to the card by its last digits; the transfer the QIF file
        // brought is marked and left out.
        startImport(importPage, ofx, 3);
        QTRY_VERIFY_WITH_TIMEOUT((preview = f->top<ImportPreviewPage>()), Flow::kNetMs);
        QCOMPARE(preview->pack()->dupCount, std::optional<int>(1));
        QCOMPARE(preview->pack()->newAccounts, QStringList());
        QCOMPARE(preview->findChildren<QWidget *>(QStringLiteral("importPreviewDupRow")).size(), 1);
        f->shot(QStringLiteral("import-ofx-preview"));
        tap(preview->confirmButton());
        QTRY_VERIFY_WITH_TIMEOUT(!preview, Flow::kNetMs);
        // The marked transfer is not counted among the bills added.
        QVERIFY2(f->toasts().contains(QStringLiteral("已导入 2 条账单")), qPrintable(f->toasts().join(u'|')));

        // The server: six bills; the balances as they were, the new account at 0.
        Flow::ServerDb serverDb(f->server);
        QStringList stored;
        for (const QVariantList &r :
             serverDb.rows(QStringLiteral("SELECT b.type, b.money, COALESCE(p.name || ':', '') || COALESCE(c.name, ''), "
                                          "COALESCE(b.fromact, ''), COALESCE(b.targetact, ''), COALESCE(b.remark, '') "
                                          "FROM bills b LEFT JOIN categories c ON c.id=b.cateid LEFT JOIN categories p "
                                          "ON p.id=c.parentid AND c.parentid>0 WHERE b.userid=? AND b.deleted=0"),
                           {uid}))
            stored << QStringLiteral("%1|%2|%3|%4|%5|%6")
                          .arg(r[0].toInt())
                          .arg(r[1].toDouble(), 0, 'f', 2)
                          .arg(r[2].toString(), r[3].toString(), r[4].toString(), r[5].toString());
        stored.sort();
        QCOMPARE(stored, (QStringList{QStringLiteral("0|120.00|Food:Groceries|Checking||Supermarket"),
                                      QStringLiteral("0|20.00|Household|Checking||Pharmacy Batteries"),
                                      QStringLiteral("0|40.00|Health|Checking||Pharmacy"),
                                      QStringLiteral("0|45.80||%1||Caf\u00e9 Lumi\u00e8re").arg(kCard),
                                      QStringLiteral("1|3000.00||%1||Salary").arg(kCard),
                                      QStringLiteral("2|200.00||Checking|%1|To card").arg(kCard)}));
        QCOMPARE(serverDb.value(QStringLiteral("SELECT money FROM assets WHERE userid=? AND name=?"), {uid, kCard}).toDouble(),
                 500.0);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT money FROM assets WHERE userid=? AND name='Checking'"), {uid}).toDouble(),
                 0.0);

        // The window: the month list and its sums, then the account page.
        QVERIFY(f->closeTopPage());
        f->tapSideItem(NavKeys::bills);
        QVERIFY(f->refreshAgain());
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks().size(), 6, Flow::kNetMs);
        QStringList shown;
        BillListView *view = f->monthList();
        QVERIFY(view);
        for (int r = 0; r < view->billModel()->rowCount(); ++r)
            if (const Bill *bill = view->billModel()->billAt(r))
                shown << bill->remark.value_or(QString()) + u' ' + QString::number(bill->money.value_or(0), 'f', 2);
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("Caf\u00e9 Lumi\u00e8re 45.80"), QStringLiteral("Pharmacy 40.00"),
                                     QStringLiteral("Pharmacy Batteries 20.00"), QStringLiteral("Salary 3000.00"),
                                     QStringLiteral("Supermarket 120.00"), QStringLiteral("To card 200.00")}));
        QCOMPARE(f->monthHeader()->stripText(), QStringLiteral("月收入: 3000.00  月支出: 225.80"));
        f->shot(QStringLiteral("import-month"));

        f->useDesktopWidth();
        f->tapSideItem(NavKeys::assets);
        AssetListPage *assets = nullptr;
        QTRY_VERIFY((assets = Flow::visibleChild<AssetListPage>(f->home(), QString())));
        QTRY_VERIFY_WITH_TIMEOUT(storedAccount(QStringLiteral("Checking")), Flow::kNetMs);
        QCOMPARE(storedAccount(kCard)->money, std::optional<double>(500));
        QCOMPARE(storedAccount(QStringLiteral("Checking"))->money, std::optional<double>(0));
        // The rows of the account page: the card and the file's account, each with its balance.
        const auto shownAccounts = [&] {
            QStringList out;
            for (AssetCommonWidget *row : Flow::visibleChildren<AssetCommonWidget>(assets))
                out << row->asset().name.value_or(QString()) + u' ' + row->moneyLabel()->text();
            out.sort();
            return out;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shownAccounts(), (QStringList{QStringLiteral("Checking 0.00"), kCard + QStringLiteral(" 500.00")}),
                                  Flow::kNetMs);
        f->shot(QStringLiteral("import-accounts"));
    }
};

FLOW_MAIN(TstFlowImportStatements)
#include "tst_flow_import_statements.moc"
