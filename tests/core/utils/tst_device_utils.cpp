/*
 * Checks what the program derives from the system it runs on: time zone offsets, feature switches
 * per system, haptic feedback, the system code in web addresses and the store channel. Most tests
 * install a fake DeviceInfo first and then ask DeviceUtils or PackageUtils, which answer from the
 * installed instance. Haptics are replaced the same way, and the fake records what was performed.
 * The last test instead looks at the real desktop implementation.
 */
#include "core/config/local_configs.h"
#include "core/config/vibrate.h"
#include "core/identity/current_user.h"
#include "core/utils/clock.h"
#include "core/utils/device_utils.h"
#include "core/utils/package_utils.h"
#include "platform/device_info.h"
#include "platform/haptics.h"
#include "test_env.h"

#include <QHostInfo>
#include <QTest>

using namespace Qt::StringLiterals;

// Makes the two types known to Qt's meta-type system, through which addColumn and QFETCH carry row
// values.
Q_DECLARE_METATYPE(OsKind)
Q_DECLARE_METATYPE(QList<HapticKind>)

namespace {
// Installs a fake for the given system and hands its ownership to DeviceInfo. The returned
// reference lets a test change the fake afterwards, and is valid only while that instance stays
// installed.
FakeDeviceInfo &installFake(OsKind os)
{
    auto fake = std::make_unique<FakeDeviceInfo>();
    fake->osKind = os;
    // Taken before the move, which leaves the unique_ptr empty.
    FakeDeviceInfo &ref = *fake;
    DeviceInfo::setInstance(std::move(fake));
    return ref;
}
} // namespace

class TstDeviceUtils : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Each data row gets its own environment, as init runs once per row.
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void timeZoneOffset_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("offset");
        // Year 0 ignores the pinned zone and gives 8 * 3600 = 28800.
        QTest::newRow("no year: UTC+8 anywhere") << u"Europe/Berlin"_s << 0 << 7 << 28800;
        QTest::newRow("Shanghai, winter") << u"Asia/Shanghai"_s << 2025 << 1 << 28800;
        QTest::newRow("Shanghai, summer") << u"Asia/Shanghai"_s << 2025 << 7 << 28800;
        QTest::newRow("Berlin, winter month") << u"Europe/Berlin"_s << 2025 << 1 << 3600;
        QTest::newRow("Berlin, summer month") << u"Europe/Berlin"_s << 2025 << 7 << 7200;
        // The offset is the one at the start of the month. Berlin changes its clocks on 30 March
        // 2025, so March still counts as winter time and April is the first summer month.
        QTest::newRow("Berlin, March starts in winter time") << u"Europe/Berlin"_s << 2025 << 3 << 3600;
        QTest::newRow("Berlin, April starts in summer time") << u"Europe/Berlin"_s << 2025 << 4 << 7200;
        // Month 0 together with a year stands for 1 January.
        QTest::newRow("Berlin, whole year: its first day") << u"Europe/Berlin"_s << 2025 << 0 << 3600;
        // Zones west of UTC give negative values: -4 * 3600 = -14400.
        QTest::newRow("New York, summer") << u"America/New_York"_s << 2025 << 7 << -14400;
    }
    void timeZoneOffset()
    {
        QFETCH(QString, zone);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, offset);
        Clock::setZone(QTimeZone(zone.toUtf8()));
        QCOMPARE(DeviceUtils::getTimeZoneOffsetInSec(year, month), offset);
    }

    void systemQueries_data()
    {
        QTest::addColumn<OsKind>("os");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("pc");
        QTest::addColumn<bool>("pullToRefresh");
        QTest::addColumn<bool>("rawKeyboard");
        QTest::addColumn<bool>("saveFolder");
        QTest::newRow("Android") << OsKind::Android << u"1"_s << false << true << false << true;
        QTest::newRow("iOS phone") << OsKind::IOS << u"2"_s << false << true << false << true;
        QTest::newRow("macOS") << OsKind::MacOS << u"6"_s << true << false << true << true;
        QTest::newRow("Windows") << OsKind::Windows << u"7"_s << true << false << true << true;
        QTest::newRow("Linux") << OsKind::Linux << u"-1"_s << true << false << true << true;
        QTest::newRow("Fuchsia: a desktop without a downloads folder")
            << OsKind::Fuchsia << u"-1"_s << true << false << true << false;
        // Not a desktop, yet without pull to refresh, so that column can't be derived by negating
        // pc.
        QTest::newRow("other system") << OsKind::Other << u"-1"_s << false << false << true << false;
    }
    void systemQueries()
    {
        QFETCH(OsKind, os);
        QFETCH(QString, code);
        QFETCH(bool, pc);
        QFETCH(bool, pullToRefresh);
        QFETCH(bool, rawKeyboard);
        QFETCH(bool, saveFolder);
        installFake(os);
        QCOMPARE(PackageUtils::getAppOS(), code);
        QCOMPARE(DeviceUtils::isPCDevice(), pc);
        // Vibration has no column of its own, because it is expected on exactly the systems that
        // don't count as a PC.
        QCOMPARE(DeviceUtils::supportVibrate(), !pc);
        QCOMPARE(DeviceUtils::isRefreshIndicatorEnabled(), pullToRefresh);
        QCOMPARE(DeviceUtils::isSupportRawKeyboard(), rawKeyboard);
        // An empty path means there is no folder to save to, hence the negated column.
        QCOMPARE(DeviceUtils::getFileSaveDirectory().isEmpty(), !saveFolder);
    }

    void iosTabletHasAKeyboard()
    {
        installFake(OsKind::IOS);
        // The system alone isn't enough: the iOS row of systemQueries expects no raw keyboard, and
        // this flag turns the answer around.
        DeviceUtils::setIsIpad(true);
        QVERIFY(DeviceUtils::isSupportRawKeyboard());
    }

    void hapticFeedback_data()
    {
        QTest::addColumn<OsKind>("os");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QList<HapticKind>>("performed"); // after click, plain impact, error
        using H = HapticKind;
        QTest::newRow("phone, switch on")
            << OsKind::Android << true << QList<H>{H::LightImpact, H::MediumImpact, H::Error};
        // The switch governs click and error feedback, while vibrate() performs its impact either
        // way.
        QTest::newRow("phone, switch off: the plain impact only") << OsKind::IOS << false << QList<H>{H::MediumImpact};
        // On a desktop the switch makes no difference, so the list stays empty even when it is on.
        QTest::newRow("desktop, switch on: nothing") << OsKind::Windows << true << QList<H>{};
        QTest::newRow("desktop, switch off: nothing") << OsKind::Linux << false << QList<H>{};
    }
    void hapticFeedback()
    {
        QFETCH(OsKind, os);
        QFETCH(bool, switchOn);
        QFETCH(QList<HapticKind>, performed);
        CurrentUser::setProvider([] { return u"u1"_s; });
        installFake(os);
        auto haptics = std::make_unique<FakeHaptics>();
        // Keeps access to the fake after its ownership moves to Haptics, so the record can be read
        // at the end.
        FakeHaptics &fake = *haptics;
        Haptics::setInstance(std::move(haptics));
        LocalConfigs::setVibrateOn(switchOn);

        vibrate_click();
        vibrate();
        vibrate_error();
        // Compares the whole list in order, so a missing, extra or swapped effect fails.
        QCOMPARE(fake.performed, performed);
    }

    void webAddressesCarryTheSystemCode()
    {
        installFake(OsKind::Windows);
        // 7 is the code systemQueries expects for Windows. An address without a query gets "?"
        // before "&os=7"; one that has a query gets only the "&os=7" part.
        QCOMPARE(PackageUtils::beautyWebUrl(u"https://h.example.com/help"_s), u"https://h.example.com/help?&os=7"_s);
        QCOMPARE(PackageUtils::beautyWebUrl(u"https://h.example.com/help?a=1"_s),
                 u"https://h.example.com/help?a=1&os=7"_s);
    }

    void storeChannelIsNoneWithoutOneAndCached()
    {
        FakeDeviceInfo &fake = installFake(OsKind::Android);
        QCOMPARE(PackageUtils::getAndroidMarket(), u"none"_s);
        // Drops the remembered channel, so that the next call asks the fake again.
        PackageUtils::resetForTests();
        fake.storeChannelText = u"huawei"_s;
        QCOMPARE(PackageUtils::getAndroidMarket(), u"huawei"_s);
        fake.storeChannelText = u"xiaomi"_s;
        // The fake now reports another channel, but the first answer is kept until the next reset.
        QCOMPARE(PackageUtils::getAndroidMarket(), u"huawei"_s);

        fake.brandText = u"OPPO"_s;
        QVERIFY(PackageUtils::isOPPOPhone());
        // Changes the installed fake in place. The brand text is still the same, so the answer
        // turns false because of the system, and it isn't remembered as the channel is.
        fake.osKind = OsKind::Linux;
        QVERIFY(!PackageUtils::isOPPOPhone());
    }

    void desktopReportsNoPersonalData()
    {
        // Uses the real class directly, without installing it, because its own texts are under
        // test.
        DesktopDeviceInfo desktop;
        if (desktop.os() != OsKind::Linux)
            QSKIP("Linux only");
        const QString host = QHostInfo::localHostName();
        const QString user = qEnvironmentVariable("USER");
        for (const QString &text : {desktop.brand(), desktop.deviceName(), desktop.systemVersion()}) {
            // contains() is true for an empty text, so the host name must be known for the check
            // to mean anything. The user name may be unset, and its check is then passed over.
            QVERIFY(!host.isEmpty() && !text.contains(host));
            QVERIFY(user.isEmpty() || !text.contains(user));
        }
        const PackageInfo package = desktop.packageInfo();
        QVERIFY(!package.packageName.isEmpty());
        QVERIFY(!package.version.isEmpty());
        // toInt gives 0 for text that isn't a number, so this rejects such a build number as well
        // as zero.
        QVERIFY(package.buildNumber.toInt() > 0);
    }
};

QTEST_GUILESS_MAIN(TstDeviceUtils)
#include "tst_device_utils.moc"
