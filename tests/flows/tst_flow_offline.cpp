// Bills recorded while the server is away: three bills entered with the keypad, one edited and
// one deleted from its detail sheet, all while the local server is stopped; the window shows
// them at once. Once the server is back, the next refresh uploads them: the server holds the
// two remaining bills once each, with the edited amount, and the device marks them synced. A
// deletion made offline on one device loses to a later edit made on another.

#include "flow_fixture.h"

#include "core/db/bill_dao.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/settings/replaced_bills_page.h"

class TstFlowOffline : public QObject
{
    Q_OBJECT
    std::unique_ptr<FlowFixture> f;


private Q_SLOTS:
    void init()
    {
        f = std::make_unique<FlowFixture>();
        QVERIFY(f->startServer());
        QVERIFY(f->startApp());
    }
    void cleanup() { f.reset(); }

    void recordEditAndDeleteOffline()
    {
        QVERIFY(f->registerInWindow(QStringLiteral("ann@example.com"), QStringLiteral("Ann"),
                                    QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();
        QTRY_VERIFY_WITH_TIMEOUT(Flow::visibleChild(f->home(), QStringLiteral("mainBillListEmpty")), Flow::kNetMs);
        // A first look at bill entry while online brings the categories.
        SubmitBillPage *entry = f->openEntry();
        QVERIFY(entry);
        QVERIFY(f->closeTopPage());
        QCOMPARE(f->nav()->pages().size(), 1);

        f->server.stop();
        QVERIFY(f->recordBill(0, QStringLiteral("12.5"), QStringLiteral("早餐")));
        QVERIFY(f->recordBill(0, QStringLiteral("30"), QStringLiteral("午饭")));
        QVERIFY(f->recordBill(0, QStringLiteral("8"), QStringLiteral("咖啡")));
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks().size(), 3, Flow::kUiMs);

        // The lunch becomes 35 on its edit page.
        BillPreviewSheet *sheet = f->openBill(QStringLiteral("午饭"));
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(Flow::visibleChild(sheet, QStringLiteral("previewEdit")), Flow::kUiMs);
        tap(Flow::visibleChild(sheet, QStringLiteral("previewEdit")));
        QPointer<SubmitBillPage> edit = f->waitEntry();
        QVERIFY(edit);
        QCOMPARE(edit->amountLabel()->text(), QStringLiteral("30.00"));
        for (int i = 0; i < 8 && edit->amountLabel()->text() != u"0" && edit->amountLabel()->text() != u"0.00"; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(FlowFixture::tapKeys(edit, QStringLiteral("35")));
        QCOMPARE(edit->amountLabel()->text(), QStringLiteral("35"));
        QVERIFY(FlowFixture::tapKeys(edit, QStringLiteral("保存")));
        QTRY_VERIFY_WITH_TIMEOUT(!edit, Flow::kUiMs);

        // The coffee goes.
        QVERIFY(f->deleteBill(QStringLiteral("咖啡")));
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks().size(), 2, Flow::kUiMs);
        QStringList remarks = f->shownRemarks();
        remarks.sort();
        QCOMPARE(remarks, (QStringList{QStringLiteral("午饭"), QStringLiteral("早餐")}));
        QVERIFY(f->monthHeader());
        QTRY_VERIFY_WITH_TIMEOUT(f->monthHeader()->stripText().endsWith(QStringLiteral("47.50")), Flow::kUiMs);
        f->useDesktopWidth();

        // Nothing reached the server; the device holds them waiting.
        {
            Flow::ServerDb serverDb(f->server);
            QCOMPARE(serverDb.value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE userid=?"), {uid}).toInt(), 0);
        }
        QCOMPARE(BillDao().listUnSync(uid).size(), 3); // the deleted one waits to be told too

        // Back online: the refresh uploads them.
        QVERIFY(f->server.restart());
        QVERIFY(f->refreshButton());
        f->tapRefresh();
        QTRY_VERIFY_WITH_TIMEOUT(BillDao().listUnSync(uid).isEmpty(), Flow::kNetMs);
        Flow::ServerDb serverDb(f->server);
        const QList<QVariantList> rows = serverDb.rows(
            QStringLiteral("SELECT remark, money FROM bills WHERE userid=? AND deleted=0 ORDER BY remark"), {uid});
        QCOMPARE(rows.size(), 2);
        QMap<QString, double> stored;
        for (const QVariantList &row : rows)
            stored.insert(row.at(0).toString(), row.at(1).toDouble());
        QCOMPARE(stored.value(QStringLiteral("早餐")), 12.5);
        QCOMPARE(stored.value(QStringLiteral("午饭")), 35.0);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE userid=? AND deleted=0 AND remark=?"),
                                {uid, QStringLiteral("咖啡")})
                     .toInt(),
                 0);

        // A second refresh (once the button takes a tap again) doubles nothing.
        QVERIFY(f->refreshAgain());
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks().size(), 2, Flow::kNetMs);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT COUNT(*) FROM bills WHERE userid=? AND deleted=0"), {uid}).toInt(),
                 2);
        QVERIFY(f->monthHeader());
        QTRY_VERIFY_WITH_TIMEOUT(f->monthHeader()->stripText().endsWith(QStringLiteral("47.50")), Flow::kNetMs);
    }

    // A bill deleted on one device while it is offline, and edited later on another: once the
    // first is back, the later edit stands. The deleting device shows the edited bill again and
    // tells its user once ("1 笔账单已在其他设备上修改"); 查看 lists the bill it meant to delete.
    void anOfflineDeletionLosesToALaterEditElsewhere()
    {
        QVERIFY(f->registerInWindow(QStringLiteral("ann@example.com"), QStringLiteral("Ann"),
                                    QStringLiteral("secret1")));
        const QString uid = AccountManager::instance().userId();
        QTRY_VERIFY_WITH_TIMEOUT(Flow::visibleChild(f->home(), QStringLiteral("mainBillListEmpty")), Flow::kNetMs);
        QVERIFY(f->recordSpendingSynced(QStringLiteral("30"), QStringLiteral("午饭")));
        const qint64 id = *BillDao().listAll().value(0).id;

        // The second device sees the lunch, then deletes it while the server is away.
        QVERIFY(f->startSecondDevice());
        QVERIFY(f->logInInWindow(QStringLiteral("ann@example.com"), QStringLiteral("secret1")));
        QVERIFY(f->refreshAgain());
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks(), QStringList{QStringLiteral("午饭")}, Flow::kNetMs);
        f->server.stop();
        QVERIFY(f->deleteBill(QStringLiteral("午饭")));
        QTRY_VERIFY_WITH_TIMEOUT(f->shownRemarks().isEmpty(), Flow::kUiMs);
        QTest::qWait(1100); // the edit comes a second later

        // The first device, online, makes the lunch 35.
        QVERIFY(f->server.restart());
        QVERIFY(f->startDevice(QString()));
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks(), QStringList{QStringLiteral("午饭")}, Flow::kNetMs);
        QVERIFY(f->changeAmount(QStringLiteral("午饭"), QStringLiteral("35")));
        QTRY_VERIFY_WITH_TIMEOUT(BillDao().listUnSync(uid).isEmpty(), Flow::kNetMs);

        // The second device again: its start uploads the deletion, which the later edit outweighs.
        QVERIFY(f->startSecondDevice());
        QWidget *notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (notice = Flow::visibleText(f->window(), QStringLiteral("1 笔账单已在其他设备上修改"))), Flow::kNetMs);
        QTRY_COMPARE_WITH_TIMEOUT(f->shownRemarks(), QStringList{QStringLiteral("午饭")}, Flow::kNetMs);
        QCOMPARE(BillDao().findById(id)->money, std::optional<double>(35));
        QVERIFY(BillDao().listUnSync(uid).isEmpty());
        f->shot(QStringLiteral("offline-deletion-notice"));
        tap(Flow::visibleChild(f->window(), QStringLiteral("replacedBillsNoticeView")));
        ReplacedBillsPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = f->top<ReplacedBillsPage>()), Flow::kUiMs);
        QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 1, Flow::kUiMs);
        auto row = [page] { return Flow::shownTexts(page->rows().at(0)).join(u'|'); };
        QTRY_VERIFY2_WITH_TIMEOUT(row().contains(QStringLiteral("午饭")) && row().contains(QStringLiteral("30.00")) &&
                                      row().contains(QStringLiteral("已在其他设备上修改")),
                                  qPrintable(row()), Flow::kUiMs);
        f->shot(QStringLiteral("offline-deletion-replaced"));

        // The server holds the edit, and told nobody else.
        Flow::ServerDb serverDb(f->server);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT money FROM bills WHERE id=? AND deleted=0"), {id}).toDouble(),
                 35.0);
        QCOMPARE(serverDb.value(QStringLiteral("SELECT COUNT(*) FROM bill_notices")).toInt(), 0);
    }
};

FLOW_MAIN(TstFlowOffline)
#include "tst_flow_offline.moc"
