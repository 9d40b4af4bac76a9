/*
 * Runs the home page in a test world and checks what it does a moment after opening: the
 * what-is-new sheet, the gadget hand-over, the client/init request and the upgrade offer. A case
 * that opens the page first builds its world and sets the stored keys or the upgrade checker,
 * because they must be in place before the delayed duties read them. It then waits out the delay
 * and looks at the modals, the server's request count, the host calls and the stored flags. The
 * reimbursement card and the month title are checked directly, without opening the home page.
 */
#include "checked_build.h"
#include "home_fixture.h"

#include "core/account/account_manager.h"
#include "core/bean/filter/date_filter.h"
#include "core/config/user_api_configs.h"
#include "core/kv/kv.h"
#include "core/money/currency_signs.h"
#include "platform/device_info.h"
#include "platform/host_channel.h"
#include "ui/baoxiao/bx_manage_page.h"
#include "ui/base/base.h"
#include "ui/home_page/baoxiao_entry_widget.h"
#include "ui/upgradekit/upgrade_dialogs.h"
#include "ui/upgradekit/upgrade_kit.h"
#include "ui/widget/app_bar_chose_month.h"

#include <QLabel>

namespace {
const QString kClientInit = QStringLiteral("client/init");
} // namespace

// Qt Test calls init() and cleanup() around every data row, so each row starts with the test delay
// set and no world left from the row before.
class TstHomeDuties : public QObject
{
    Q_OBJECT
    std::unique_ptr<HomeWorld> world;

    // Reads the delay at the time of the call, so it follows what init() set. The margin on top
    // gives the duties time to finish, which is what makes a later "nothing happened" check mean
    // something.
    void waitDuties() { QTest::qWait(HomePage::startDutiesDelayMs() + CheckedBuild::waitMs(300)); }

private Q_SLOTS:
    // The checked build opens the page several times slower: the duties wait as many times
    // longer there, so that "within the first second" still comes before them.
    void init() { HomePage::setStartDutiesDelayForTests(CheckedBuild::waitMs(HomePage::kStartDutiesDelayMs)); }
    void cleanup()
    {
        // The world goes before the delay changes, so no page of the finished case lives on under
        // the other value. The month title rows build no world, and resetting the empty pointer
        // does nothing.
        world.reset();
        HomePage::setStartDutiesDelayForTests(0);
    }

    // The what-is-new sheet shows once per build on a device: after an upgrade, and at the
    // first start of a new installation (no build's key stored) too.
    void whatIsNewOncePerBuild_data()
    {
        QTest::addColumn<QString>("earlierBuild"); // the key of a build that ran before, or none
        QTest::addColumn<bool>("shown");
        QTest::newRow("after an upgrade") << QStringLiteral("an-earlier-build") << true;
        QTest::newRow("first start of a new installation") << QString() << true;
    }
    void whatIsNewOncePerBuild()
    {
        QFETCH(QString, earlierBuild);
        QFETCH(bool, shown);
        world = std::make_unique<HomeWorld>();
        // Cleared after the world is built and before open(), so this build's news count as not
        // yet shown when the duties run.
        KV::removeSys(HomeWorld::upgradeLogKey());
        for (const QString &key : KV::allKeys())
            if (key.startsWith(HomePage::kUpgradeLogKeyPrefix))
                KV::removeSys(key);
        // The upgrade row stores the prefix followed by "an-earlier-build"; the empty row stores
        // nothing and so leaves no build's key at all.
        if (!earlierBuild.isEmpty())
            KV::saveSysBool(HomePage::kUpgradeLogKeyPrefix + earlierBuild, true);
        world->open();
        // Shorter than the duties' delay: the sheet must not come up together with the page.
        QTest::qWait(300);
        QVERIFY(!visibleChild<UpgradeInfoDialog>(world->ui.navigator()));
        if (shown)
            QTRY_VERIFY_WITH_TIMEOUT(visibleChild<UpgradeInfoDialog>(world->ui.navigator()),
                                     HomePage::startDutiesDelayMs() + CheckedBuild::waitMs(2000));
        else
            waitDuties();
        QCOMPARE(bool(visibleChild<UpgradeInfoDialog>(world->ui.navigator())), shown);
        // Polled, since the flag may be stored a little after the sheet becomes visible.
        QTRY_VERIFY(KV::getSysBool(HomeWorld::upgradeLogKey()));

        // The next start of the same build shows nothing.
        while (world->ui.navigator()->topModal())
            world->ui.navigator()->topModal()->close();
        // No modal is left at this point, so the pop takes off the page itself and the second
        // open() is a real new start.
        world->ui.navigator()->pop();
        QTRY_VERIFY(!visibleChild<UpgradeInfoDialog>(world->ui.navigator()));
        world->open();
        waitDuties();
        QVERIFY(!visibleChild<UpgradeInfoDialog>(world->ui.navigator()));
    }

    void gadgetHandOver_data()
    {
        QTest::addColumn<bool>("login");
        QTest::newRow("logged in") << true;
        QTest::newRow("logged out") << false;
    }
    void gadgetHandOver()
    {
        QFETCH(bool, login);
        world = std::make_unique<HomeWorld>(QSize(1200, 700), login);
        auto &host = *new FakeHostChannel;
        // The channel instance takes ownership. The reference above stays usable for reading the
        // calls until the instance is replaced at the end of the case.
        HostChannel::setInstance(std::unique_ptr<HostChannel>(&host));
        // Only iOS hosts have the gadget: the device is one while the start duties run (the
        // arrangement stays the desktop's).
        auto dutiesOnIOS = [this] {
            // A new device for each run, because setInstance() takes it over. It is installed
            // after open() has returned but before the delay ends, so the duties see iOS while the
            // page was built for the desktop.
            auto device = std::make_unique<FakeDeviceInfo>();
            device->osKind = OsKind::IOS;
            device->package = DesktopDeviceInfo().packageInfo(); // the build whose news were shown
            DeviceInfo::setInstance(std::move(device));
            waitDuties();
            DeviceInfo::setInstance(nullptr);
        };
        world->open();
        dutiesOnIOS();
        // Expected in both rows: the request does not depend on the login, unlike the gadget flag
        // and the host call below.
        QTRY_COMPARE(world->server.count(kClientInit), 1);
        QCOMPARE(KV::getSysBool(HomePage::kWidgetLaunchKey), login);
        QCOMPARE(host.calls(), login ? QStringList{QStringLiteral("refreshWidgetKit")} : QStringList());

        // Once per device: the next start hands nothing over.
        world->ui.navigator()->pop();
        // The first page must be gone before the second opens, or its duties could mix with those
        // of the new one.
        QTRY_VERIFY(!world->home);
        world->open();
        dutiesOnIOS();
        // The fake host keeps its calls over both starts: logged in, 1 after the first start must
        // still be 1 here, not 2; logged out it stays 0.
        QCOMPARE(host.calls().size(), login ? 1 : 0);
        HostChannel::setInstance(nullptr);
    }

    void noDutyAfterClosingWithinTheFirstSecond()
    {
        world = std::make_unique<HomeWorld>();
        // Makes the sheet due, so that its absence below comes from the early closing and not from
        // news already shown.
        KV::removeSys(HomeWorld::upgradeLogKey());
        bool asked = false;
        UpgradeKit::setCheckerForTests([&asked]() -> QCoro::Task<std::optional<UpgradeVersionInfo>> {
            asked = true;
            co_return std::nullopt;
        });
        world->open();
        QTest::qWait(300);
        world->ui.navigator()->pop();
        QTRY_VERIFY(!world->home);
        // Starts counting after the page is gone, so the moment at which its duties would have run
        // has surely passed.
        waitDuties();
        // Each duty leaves its own trace, and all are checked: the request, the call of the
        // checker, the two stored flags and the sheet.
        QCOMPARE(world->server.count(kClientInit), 0);
        QVERIFY(!asked);
        QVERIFY(!KV::getSysBool(HomeWorld::upgradeLogKey()));
        QVERIFY(!KV::getSysBool(HomePage::kWidgetLaunchKey));
        QVERIFY(!visibleChild<UpgradeInfoDialog>(world->ui.navigator()));
    }

    void upgradeOffer()
    {
        world = std::make_unique<HomeWorld>();
        UpgradeKit::setCheckerForTests([]() -> QCoro::Task<std::optional<UpgradeVersionInfo>> {
            UpgradeVersionInfo info;
            info.versionName = QStringLiteral("3.1.0");
            info.versionCode = 310;
            info.changeLogs = {QStringLiteral("更快的首页")};
            info.downloadUrl = QStringLiteral("https://www.example.com/download");
            co_return info;
        });
        world->open();
        QTRY_VERIFY_WITH_TIMEOUT(visibleChild<UpgradeVersionDialog>(world->ui.navigator()), CheckedBuild::waitMs(3000));
        auto *dialog = visibleChild<UpgradeVersionDialog>(world->ui.navigator());
        QCOMPARE(dialog->info().versionName, QStringLiteral("3.1.0"));
        QCOMPARE(child<QLabel>(dialog, "upgradeTitle")->text(), QStringLiteral("新版本来临！"));
        // A tap beside it does not close it; its button does.
        Route *route = Route::of(dialog);
        // The null check comes first, so a dialog without a route fails the test instead of
        // crashing it.
        QVERIFY(route && !route->isDismissible());
        tapAt(world->ui.navigator(), QPoint(5, 5));
        QVERIFY(visibleChild<UpgradeVersionDialog>(world->ui.navigator()));
        tap(child<QWidget>(dialog, "upgradeIgnore"));
        QTRY_VERIFY(!visibleChild<UpgradeVersionDialog>(world->ui.navigator()));
    }

    void reimbursementCard_data()
    {
        QTest::addColumn<bool>("multiCurrency");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("pending");
        QTest::addColumn<QString>("status");
        // Amounts show two decimals, so 12.5 becomes 12.50. A pending amount of 0 or below, such
        // as -3, reads as settled and its figure is left out.
        QTest::newRow("outstanding") << true << 100.0 << 12.5 << "未报:¥12.50  总共:¥100.00";
        QTest::newRow("settled") << true << 100.0 << 0.0 << "已结清  总共:¥100.00";
        QTest::newRow("over-settled") << true << 80.0 << -3.0 << "已结清  总共:¥80.00";
        QTest::newRow("one currency: no sign") << false << 100.0 << 12.5 << "未报:12.50  总共:100.00";
    }
    void reimbursementCard()
    {
        QFETCH(bool, multiCurrency);
        QFETCH(double, total);
        QFETCH(double, pending);
        QFETCH(QString, status);
        world = std::make_unique<HomeWorld>();
        // The switch is set and the base currency reset before the card is built, so its text
        // follows this row and not a sign kept from an earlier one.
        UserApiConfigs::updateUserSwitch(QStringLiteral("mcurrency"), multiCurrency ? 1 : 0);
        CurrencySigns::resetBaseCurrency();
        auto *card = new BaoXiaoEntryWidget(total, pending);
        auto *page = new QWidget;
        // The page becomes the card's parent and deletes it along with itself.
        card->setParent(page);
        card->setGeometry(12, 12, 350, 56);
        world->ui.navigator()->push(page);
        QCOMPARE(card->statusLabel()->text(), status);
        tap(card);
        auto *bx = qobject_cast<BxManagePage *>(world->topPage());
        QVERIFY(bx);
        QCOMPARE(bx->initialTab(), 0);
    }

    void monthTitle_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("withBuilder");
        QTest::addColumn<QString>("text");
        // The month is padded to two digits: 3 gives "03", while 12 stays as it is.
        QTest::newRow("March") << 2025 << 3 << false << "2025-03";
        QTest::newRow("December") << 2025 << 12 << false << "2025-12";
        // An empty text from the builder falls back to the standard title.
        QTest::newRow("builder gives nothing") << 2025 << 3 << true << "2025-03";
    }
    void monthTitle()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(bool, withBuilder);
        QFETCH(QString, text);
        AppBarChoseMonthOptions options{.year = year, .month = month};
        if (withBuilder)
            options.titleBuilder = [](int, int) { return QString(); };
        QCOMPARE(AppBarChoseMonthWidget::titleText(options), text);
    }

    void monthTitleReportsEvenTheSameMonth()
    {
        world = std::make_unique<HomeWorld>();
        QList<QPair<int, int>> reports;
        AppBarChoseMonthWidget title(
            {.year = 2025, .month = 3, .onChanged = [&](const DateFilter &o, const DateFilter &n) {
                 // A failed QVERIFY returns from this lambda only. The report is then not added,
                 // so the comparison of the list fails too.
                 QVERIFY(o == n);
                 reports << qMakePair(n.year(), n.month());
             }});
        // Picks the month already shown, so old and new filter are equal and the callback must
        // still run, exactly once.
        title.onPicked(2025, 3);
        QCOMPARE(reports, (QList<QPair<int, int>>{{2025, 3}}));
        AppBarChoseMonthWidget silent({.year = 2025, .month = 3});
        silent.onPicked(2024, 1); // no owner callback: nothing
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included here
// for the test to link.
QTEST_MAIN(TstHomeDuties)
#include "tst_home_duties.moc"
