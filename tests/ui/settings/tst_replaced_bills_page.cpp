// The bills whose change another device's replaced, in an offscreen window: the notice after a
// sync, the page it opens and the one in the settings, what the rows show, and restoring a
// version as a new edit (stored, waiting for upload, sent).

#include "settings_fixture.h"

#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/db/category_dao.h"
#include "core/db/replaced_bill_dao.h"
#include "core/sync/data_syncer.h"
#include "core/utils/clock.h"
#include "ui/settings/replaced_bills_page.h"
#include "ui/widget/pn_simple_dialog.h"

#include <QJsonArray>

using namespace SettingsTest;

namespace {
const qint64 kBillTime = 1741500000; // 2025-03-09 06:00 UTC

Bill pendingBill(qint64 id, const QString &remark, double money, qint64 updatetime)
{
    Bill bill = Bill::newInstance(QStringLiteral("u1"), Bill::SPEND, remark, money, kBillTime, std::nullopt);
    bill.id = id;
    bill.cateid = 0;
    bill.createtime = kBillTime;
    bill.updatetime = updatetime;
    return bill;
}

ReplacedBill version(qint64 id, const QString &user, int reason, qint64 replacedAt, const QString &remark, double money)
{
    ReplacedBill out;
    out.billId = id;
    out.userId = user;
    out.reason = reason;
    out.replacedAt = replacedAt;
    out.bill = pendingBill(id, remark, money, kBillTime);
    out.bill.userid = user;
    return out;
}

ReplacedBillsPage *topPage(Navigator *navigator)
{
    return navigator->pages().isEmpty() ? nullptr : qobject_cast<ReplacedBillsPage *>(navigator->pages().last());
}

// The texts of the labels of a row, in order.
QStringList labelsOf(QWidget *row)
{
    QStringList out;
    for (QLabel *label : row->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            out << label->text();
    return out;
}

// The ids of the changes sent with each "bill/syncall", in order.
QList<QList<qint64>> sentChanges(const FakeServer &server)
{
    QList<QList<qint64>> out;
    for (const RecordedRequest &request : server.requestsTo(QStringLiteral("bill/syncall"))) {
        const QJsonObject v = QJsonDocument::fromJson(request.formValue(QStringLiteral("v")).toUtf8()).object();
        const QJsonArray changes =
            QJsonDocument::fromJson(
                v.value(QStringLiteral("bills")).toObject().value(QStringLiteral("changelist")).toString().toUtf8())
                .array();
        QList<qint64> ids;
        for (const QJsonValue &change : changes)
            ids << change.toObject().value(QStringLiteral("id")).toInteger();
        out << ids;
    }
    return out;
}
} // namespace

class TstReplacedBillsPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<World> w;

private Q_SLOTS:
    void cleanup() { w.reset(); }

    // A sync whose answer says another device's later edit stands: the bill shows that edit,
    // one notice tells it, "查看" opens the page with this device's version, and "恢复" makes
    // it a new edit that goes up.
    void aSyncThatReplacedAChangeTellsItAndTheVersionComesBack()
    {
        w = std::make_unique<World>();
        w->logIn();
        QVERIFY(BillDao().insert(pendingBill(1, QStringLiteral("午饭"), 35.5, kBillTime + 100)));
        Bill standing = pendingBill(1, QStringLiteral("另一台设备的午饭"), 40, kBillTime + 200);
        standing.status = Bill::STATUS_SYNCED;
        int round = 0;
        w->server.handle(QStringLiteral("bill/syncall"), [&](const RecordedRequest &) {
            QJsonObject bill{{QStringLiteral("update_ids"), QJsonArray{1}}};
            if (round++ == 0)
                bill.insert(QStringLiteral("kept_list"), QJsonArray{standing.toJson().toJsonObject()});
            return FakeReply::envelope({{QStringLiteral("sync_result"), QJsonObject{{QStringLiteral("bill"), bill}}}});
        });
        EventScope shell;
        const auto notice = replacedBillsNoticeEvent(w->ui.context());
        shell.add(notice.first, notice.second);

        QVERIFY(QCoro::waitFor(DataSyncer::instance().startSync()));
        QCOMPARE(BillDao().findById(1, false)->remark, QStringLiteral("另一台设备的午饭"));
        QCOMPARE(BillDao().findById(1, false)->status, std::optional<int>(Bill::STATUS_SYNCED));
        QWidget *modal = nullptr;
        QTRY_VERIFY((modal = topModal(w->ui.navigator())));
        QCOMPARE(child<QLabel>(modal, "replacedBillsNoticeTitle")->text(),
                 QStringLiteral("1 笔账单已在其他设备上修改"));
        // Only one notice for the sync.
        QCOMPARE(w->ui.navigator()->findChildren<PNSimpleDialogTitle *>().size(), 1);

        tap(child(modal, "replacedBillsNoticeView"));
        ReplacedBillsPage *page = nullptr;
        QTRY_VERIFY((page = topPage(w->ui.navigator())));
        QTRY_VERIFY(!topModal(w->ui.navigator()));
        QCOMPARE(page->rows().size(), 1);
        // This device's version, and the other device's that stands now.
        QCOMPARE(labelsOf(child(page->rows().at(0), "replacedBillMine")),
                 (QStringList{"本机的版本", "支出", "午饭 · 2025-03-09", "-35.50"}));
        QCOMPARE(labelsOf(child(page->rows().at(0), "replacedBillStanding")),
                 (QStringList{"已在其他设备上修改", "支出", "另一台设备的午饭 · 2025-03-09", "-40.00"}));
        QVERIFY(!saveWindowShot(w->ui.window).isNull());

        tap(child(page->rows().at(0), "replacedBillRestore"));
        const std::optional<Bill> restored = BillDao().findById(1, false);
        QCOMPARE(restored->remark, QStringLiteral("午饭"));
        QCOMPARE(restored->money, 35.5);
        QVERIFY(restored->updatetime.value_or(0) >= Clock::nowSeconds() - 5);
        QCOMPARE(w->toasts(), QStringList{QStringLiteral("已恢复")});
        QTRY_COMPARE(page->rows().size(), 0);
        QVERIFY(page->emptyLabel()->isVisible());
        QTRY_COMPARE(sentChanges(w->server), (QList<QList<qint64>>{{1}, {1}}));
        QTRY_COMPARE(BillDao().findById(1, false)->status, std::optional<int>(Bill::STATUS_SYNCED));
        QCOMPARE(BillDao().findById(1, false)->remark, QStringLiteral("午饭"));
    }

    // The settings row opens the page: the versions of the user and of no user within 30 days,
    // the latest replaced first; a bill deleted elsewhere comes back under a new id.
    void theSettingsRowListsTheKeptVersions_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("replaced_bills_1200x700_light") << QSize(1200, 700) << false;
        QTest::newRow("replaced_bills_375x812_dark") << QSize(375, 812) << true;
    }
    void theSettingsRowListsTheKeptVersions()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        w = std::make_unique<World>(size, dark);
        w->logIn();
        w->server.reply(QStringLiteral("bill/syncall"), FakeReply::envelope());
        const qint64 now = Clock::nowSeconds();
        QVERIFY(ReplacedBillDao().keep({version(11, "u1", ReplacedBill::EditedElsewhere, now - 3600, "打车", 20),
                                        version(12, "u1", ReplacedBill::DeletedElsewhere, now - 60, "咖啡", 28),
                                        version(13, "", ReplacedBill::EditedElsewhere, now - 7200, "早餐", 6),
                                        version(14, "u2", ReplacedBill::EditedElsewhere, now, "别人的", 1),
                                        version(15, "u1", ReplacedBill::EditedElsewhere, now - 31 * 86400, "太旧", 2)},
                                       now));
        QVERIFY(BillDao().insert(pendingBill(11, QStringLiteral("别的设备改的"), 25, now - 3600)));

        SettingsPage *settings = w->openSettings();
        QVERIFY(settings);
        tapRow(settings, QStringLiteral("replacedBills"));
        ReplacedBillsPage *page = nullptr;
        QTRY_VERIFY((page = topPage(w->ui.navigator())));
        QTRY_COMPARE(page->rows().size(), 3);
        QList<qint64> ids;
        for (QWidget *row : page->rows())
            ids << row->property("billId").toLongLong();
        QCOMPARE(ids, (QList<qint64>{12, 11, 13}));
        QVERIFY(labelsOf(page->rows().at(0)).join(u'|').contains(QStringLiteral("咖啡")));
        QVERIFY(labelsOf(page->rows().at(1)).join(u'|').contains(QStringLiteral("打车")));
        QVERIFY(labelsOf(page->rows().at(2)).join(u'|').contains(QStringLiteral("早餐")));
        QVERIFY(labelsOf(page->rows().at(0)).contains(QStringLiteral("已在其他设备上删除")));
        QVERIFY(labelsOf(page->rows().at(1)).contains(QStringLiteral("已在其他设备上修改")));
        QVERIFY(labelsOf(page->rows().at(2)).contains(QStringLiteral("已在其他设备上修改")));
        QVERIFY(!page->emptyLabel()->isVisible());
        QTest::qWait(50);
        QVERIFY(!saveWindowShot(w->ui.window).isNull());

        // The deleted one comes back as a new bill; the edited one stays listed.
        tap(child(page->rows().at(0), "replacedBillRestore"));
        QTRY_COMPARE(page->rows().size(), 2);
        QCOMPARE(BillDao().findById(12, false), std::nullopt);
        const QList<Bill> pending = BillDao().listUnSync(QStringLiteral("u1"));
        QStringList remarks;
        for (const Bill &bill : pending)
            remarks << bill.remark.value_or(QString());
        remarks.sort();
        QCOMPARE(remarks, (QStringList{"别的设备改的", "咖啡"}));
        for (const Bill &bill : pending) {
            if (bill.remark == QStringLiteral("咖啡")) {
                QVERIFY(*bill.id != 12);
                QCOMPARE(bill.money, 28.0);
                QCOMPARE(bill.status, std::optional<int>(Bill::STATUS_PENDING));
            }
        }
        QCOMPARE(ReplacedBillDao().count(), 3); // the other user's, the edited, the logged-out one
    }

    // Each row shows this device's version as a bill row (category icon and name, remark,
    // account, date, amount) and with it the version that stands now, so that with several
    // rows each bill can be told apart.
    void eachRowIsABillBesideTheVersionThatStands_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("replaced-bills-1280x800") << QSize(1280, 800);
        QTest::newRow("replaced-bills-375x812") << QSize(375, 812);
    }
    void eachRowIsABillBesideTheVersionThatStands()
    {
        QFETCH(QSize, size);
        w = std::make_unique<World>(size, false);
        w->logIn();
        w->server.reply(QStringLiteral("bill/syncall"), FakeReply::envelope());
        Category food;
        food.id = 501;
        food.name = QStringLiteral("餐饮");
        food.type = 0;
        food.userid = QStringLiteral("u1");
        Category taxi = food;
        taxi.id = 502;
        taxi.name = QStringLiteral("交通");
        QVERIFY(CategoryDao().insert(food));
        QVERIFY(CategoryDao().insert(taxi));
        Asset card;
        card.assetId = 701;
        card.name = QStringLiteral("招商银行");
        card.userId = QStringLiteral("u1");
        card.icon = QString();
        card.money = 1000;
        card.type = 1;
        card.stype = 11;
        card.createtime = 1700000000;
        QVERIFY(AssetDao().insert(card));

        // The kept versions come without their category, as the sync keeps them.
        const qint64 now = Clock::nowSeconds();
        ReplacedBill lunch = version(21, "u1", ReplacedBill::EditedElsewhere, now - 60, "", 77);
        lunch.bill.cateid = 501;
        lunch.bill.assetid = 701;
        ReplacedBill ride = version(22, "u1", ReplacedBill::DeletedElsewhere, now - 120, "机场", 77);
        ride.bill.cateid = 502;
        ride.bill.descinfo = QStringLiteral("现金");
        QVERIFY(ReplacedBillDao().keep({lunch, ride}, now));
        Bill standing = pendingBill(21, QStringLiteral("和同事"), 88, now - 60);
        standing.cateid = 501;
        standing.assetid = 701;
        standing.status = Bill::STATUS_SYNCED;
        QVERIFY(BillDao().insert(standing));

        SettingsPage *settings = w->openSettings();
        QVERIFY(settings);
        tapRow(settings, QStringLiteral("replacedBills"));
        ReplacedBillsPage *page = nullptr;
        QTRY_VERIFY((page = topPage(w->ui.navigator())));
        QTRY_COMPARE(page->rows().size(), 2);

        QWidget *mine = child(page->rows().at(0), "replacedBillMine");
        QWidget *now21 = child(page->rows().at(0), "replacedBillStanding");
        QCOMPARE(labelsOf(mine), (QStringList{"本机的版本", "餐饮", "招商银行 · 2025-03-09", "-77.00"}));
        QCOMPARE(labelsOf(now21),
                 (QStringList{"已在其他设备上修改", "餐饮", "和同事 · 招商银行 · 2025-03-09", "-88.00"}));
        QCOMPARE(labelsOf(child(page->rows().at(1), "replacedBillMine")),
                 (QStringList{"本机的版本", "交通", "机场 · 现金 · 2025-03-09", "-77.00"}));
        QCOMPARE(labelsOf(child(page->rows().at(1), "replacedBillStanding")), QStringList{"已在其他设备上删除"});
        // The category's icon leads each version.
        QVERIFY(mine->findChildren<QWidget *>().size() > 4);
        // The version that stands now right under this device's, in the same card.
        QTest::qWait(100);
        QVERIFY(!saveWindowShot(w->ui.window).isNull());
        QVERIFY(now21->geometry().top() >= mine->geometry().bottom());
        QCOMPARE(now21->parentWidget(), mine->parentWidget());
    }
};

QTEST_MAIN(TstReplacedBillsPage)
#include "tst_replaced_bills_page.moc"
