/*
 * Checks how settings are named, stored, defaulted and cached, for the device as a whole and for
 * each user. Names sent by the server are stored behind a prefix, "apiconfa_" for the device and
 * "confu_" for a user, with the user's id in front as in "u7_confu_headerimg". The current user
 * comes from two members of the test class, which login() sets and the providers installed in
 * init() read. User switches are cached after they are read, so a test that changes users has to
 * call resetUserCaches() in between.
 */
#include "core/config/api_configs.h"
#include "core/config/configs.h"
#include "core/config/local_configs.h"
#include "core/config/user_api_configs.h"
#include "core/currency/currency_helper.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "test_env.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

class TstConfigs : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // An empty id means logged out.
    QString uid;
    // Unset means that the registration time is unknown, which is not the same as an early one.
    std::optional<qint64> registered;

    // Changes only what the providers answer; it writes no setting and drops no cache.
    void login(const QString &id, std::optional<qint64> time = std::nullopt)
    {
        uid = id;
        registered = time;
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        uid.clear();
        registered.reset();
        // The lambdas read the members at each call, so a later login() takes effect without
        // registering them again.
        CurrentUser::setProvider([this] { return uid; });
        CurrentUser::setRegistrationTimeProvider([this] { return registered; });
    }
    void cleanup() { env.reset(); }

    // ---- Configs --------------------------------------------------------------------------

    void apiHostDefaultsToTheBuildSetting()
    {
        // The default is completed with a slash when it is read, but is not written to the store,
        // so a new default in the build still reaches devices that never chose a host.
        const QString def = QString::fromUtf8(BuildSettings::defaultApiHost);
        QCOMPARE(Configs::getAPIHost(), def.endsWith(u'/') ? def : def + u'/');
        QVERIFY(!KV::containsSysKey(u"record_api_host"_s));
    }

    // The slash is added on reading, so a host saved without one still joins correctly with a
    // relative route.
    void storedHostGetsATrailingSlash()
    {
        KV::saveSysString(u"record_api_host"_s, u"https://stored.example.com"_s);
        QCOMPARE(Configs::getAPIHost(), u"https://stored.example.com/"_s);
    }

    void updateAPIHost_data()
    {
        // Plain http is accepted for loopback hosts only. Everything else has to be https with a
        // valid host.
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored"); // the text kept in the settings store
        QTest::newRow("https without slash") << u"https://a.example.com"_s << true << u"https://a.example.com"_s;
        QTest::newRow("https with slash") << u"https://a.example.com/v2/"_s << true << u"https://a.example.com/v2/"_s;
        QTest::newRow("trimmed first") << u"  https://b.example.com\n"_s << true << u"https://b.example.com"_s;
        QTest::newRow("http on 127.0.0.1") << u"http://127.0.0.1:8080"_s << true << u"http://127.0.0.1:8080"_s;
        QTest::newRow("http on localhost") << u"http://localhost:1234/"_s << true << u"http://localhost:1234/"_s;
        QTest::newRow("http on ::1") << u"http://[::1]:9000/"_s << true << u"http://[::1]:9000/"_s;
        QTest::newRow("http elsewhere") << u"http://a.example.com"_s << false << QString();
        // The text before "@" is user information and the real host is evil.example.com. The host
        // must therefore be parsed out of the URL; comparing the start of the text would let this
        // through.
        QTest::newRow("loopback only as user info") << u"http://127.0.0.1@evil.example.com/"_s << false << QString();
        QTest::newRow("other scheme") << u"ftp://a.example.com"_s << false << QString();
        QTest::newRow("scheme alone") << u"https://"_s << false << QString();
        // The path follows directly after an empty host, so a check for the scheme and some text
        // behind it would not be enough.
        QTest::newRow("https without a host") << u"https:///v1/"_s << false << QString();
        QTest::newRow("https with a blank in the host") << u"https://a b.example.com"_s << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("blank") << u"   "_s << false << QString();
    }
    void updateAPIHost()
    {
        QFETCH(QString, input);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        const QString before = Configs::getAPIHost();
        QCOMPARE(Configs::updateAPIHost(input), accepted);
        if (accepted) {
            // The store keeps the trimmed input as it was typed, without an added slash; the slash
            // appears only in what getAPIHost() returns.
            QCOMPARE(KV::getSysString(u"record_api_host"_s), stored);
            QCOMPARE(Configs::getAPIHost(), stored.endsWith(u'/') ? stored : stored + u'/');
        } else {
            // A rejected input leaves no key behind, and the host used before stays in force.
            QVERIFY(!KV::containsSysKey(u"record_api_host"_s));
            QCOMPARE(Configs::getAPIHost(), before);
        }
    }

    void deviceIdIsMadeOnceAndKept()
    {
        // Asking for the cached id does not create one; the first getDeviceID() does that and also
        // stores it.
        QVERIFY(Configs::cachedDeviceId().isNull());
        const QString id = Configs::getDeviceID();
        QCOMPARE(id.size(), 36); // a UUID
        QCOMPARE(Configs::cachedDeviceId(), id);
        QCOMPARE(KV::getSysString(u"local_device_id"_s), id);

        Configs::resetForTests(); // next start: read back
        QCOMPARE(Configs::getDeviceID(), id);

        Configs::resetForTests(); // a new install makes a new one
        // The stored id has to go as well, because dropping the cache alone brings the same id
        // back, as shown above.
        KV::removeSys(u"local_device_id"_s);
        QVERIFY(Configs::getDeviceID() != id);
    }

    void startTimeIsSetOnce()
    {
        // The clock is fixed, so the second init() happens exactly 5000 ms later and would show up
        // as 1700000005000 if it replaced the first time.
        Clock::setNowMs(1700000000000);
        QVERIFY(!Configs::startTime().isValid());
        Configs::init();
        Clock::advanceMs(5000);
        Configs::init();
        QCOMPARE(Configs::startTime().toMSecsSinceEpoch(), 1700000000000);
    }

    void weChatIdPerPlatformKind()
    {
        const QString android = QString::fromUtf8(BuildSettings::weChatAppIdAndroid);
        const QString other = QString::fromUtf8(BuildSettings::weChatAppId);
        // If the two ids were equal, the loop below could not tell which one was picked.
        QVERIFY(android != other);
        for (const OsKind os : {OsKind::Android, OsKind::IOS, OsKind::Windows, OsKind::Linux}) {
            auto fake = std::make_unique<FakeDeviceInfo>();
            // Has to be set before the fake is handed over, since the pointer is empty after the
            // move.
            fake->osKind = os;
            DeviceInfo::setInstance(std::move(fake));
            QCOMPARE(Configs::getWeChatAppID(), os == OsKind::Android ? android : other);
        }
    }

    // ---- ApiConfigs -----------------------------------------------------------------------

    void apiConfigsStoreEachKindOfValue()
    {
        // An old value for the name that arrives as null below, to show that null removes a stored
        // setting instead of being skipped.
        KV::saveSysString(u"apiconfa_gone"_s, u"old"_s);
        // One entry for each kind: text is kept as it is, booleans become 0 or 1, whole numbers
        // become integers (3.0 is stored as 3) and objects become compact JSON text. Fractions and
        // arrays are not stored.
        const QJsonObject map{{u"sharebook_url"_s, u"https://h.example.com/share"_s},
                              {u"version"_s, 12},
                              {u"weibo_entry"_s, false},
                              {u"whole"_s, 3.0},
                              {u"nested"_s, QJsonObject{{u"a"_s, 1}}},
                              {u"fraction"_s, 1.5},
                              {u"list"_s, QJsonArray{1, 2}},
                              {u"gone"_s, QJsonValue::Null}};
        ApiConfigs::saveConfigs(map);

        QCOMPARE(ApiConfigs::getShareBookGuideUrl(), u"https://h.example.com/share"_s);
        QCOMPARE(KV::getSysInt(u"apiconfa_version"_s), std::optional<qint64>(12));
        QCOMPARE(KV::getSysInt(u"apiconfa_weibo_entry"_s), std::optional<qint64>(0));
        QCOMPARE(KV::getSysInt(u"apiconfa_whole"_s), std::optional<qint64>(3));
        QCOMPARE(KV::getSysString(u"apiconfa_nested"_s), u"{\"a\":1}"_s);
        QVERIFY(!KV::containsSysKey(u"apiconfa_fraction"_s));
        QVERIFY(!KV::containsSysKey(u"apiconfa_list"_s));
        QVERIFY(!KV::containsSysKey(u"apiconfa_gone"_s));
        QVERIFY(!ApiConfigs::showWeiboEntry());

        // The result tells whether the kind can be stored: false for fractions and arrays, even an
        // empty one, and true for text.
        QVERIFY(!ApiConfigs::save(u"fraction"_s, 1.5));
        QVERIFY(!ApiConfigs::save(u"list"_s, QJsonArray{}));
        QVERIFY(ApiConfigs::save(u"text"_s, u"x"_s));
    }

    void apiConfigsDefaults()
    {
        ApiConfigs::saveConfigs({}); // nothing happens
        // With nothing stored both switches read as on and each address falls back to its build
        // setting.
        QVERIFY(ApiConfigs::showWeiboEntry());
        QVERIFY(ApiConfigs::isCrashReportUploadOn());
        QCOMPARE(ApiConfigs::getShareBookGuideUrl(), QString::fromUtf8(BuildSettings::shareBookGuideUrl));
        QCOMPARE(ApiConfigs::getRepeatTaskGuideUrl(), QString::fromUtf8(BuildSettings::repeatTaskGuideUrl));
        QCOMPARE(ApiConfigs::getInstallmentGuideUrl(), QString::fromUtf8(BuildSettings::installmentGuideUrl));
        QCOMPARE(ApiConfigs::getCoverImageHost(), QString::fromUtf8(BuildSettings::coverImageHost));

        // The server may send a switch as 0 or 1 as well as false or true; both forms end up as
        // the same stored integer.
        ApiConfigs::save(u"appcenter_uploader"_s, 0);
        QVERIFY(!ApiConfigs::isCrashReportUploadOn());
        ApiConfigs::save(u"weibo_entry"_s, 1);
        QVERIFY(ApiConfigs::showWeiboEntry());
    }

    // ---- UserApiConfigs -------------------------------------------------------------------

    void userSwitchDefaults_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("logged out") << QString();
        QTest::newRow("logged in") << u"u1"_s;
    }
    void userSwitchDefaults()
    {
        QFETCH(QString, user);
        // This time lies before 1655136000, the second from which the coupon switch defaults to
        // off, so both users expect it to be on.
        login(user, 1600000000);
        QCOMPARE(UserApiConfigs::getBaseCurrency(), u"CNY"_s);
        QCOMPARE(UserApiConfigs::isThousandsEnabled(), false);
        QCOMPARE(UserApiConfigs::getMoneyColorFlag(), true);
        QCOMPARE(UserApiConfigs::isMultiCurrencyOpen(), false);
        QCOMPARE(UserApiConfigs::isBillTimeOpen(), false);
        QCOMPARE(UserApiConfigs::isAssetOpen(), true);
        QCOMPARE(UserApiConfigs::isBillImageOpen(), true);
        QCOMPARE(UserApiConfigs::isBillFlagOpen(), true);
        QCOMPARE(UserApiConfigs::isExpandSubList(), true);
        QCOMPARE(UserApiConfigs::isBaoXiaoOpen(), false);
        QCOMPARE(UserApiConfigs::isCouponOpen(), true);
        QCOMPARE(UserApiConfigs::getDefaultHeaderImage(), QString::fromUtf8(BuildSettings::defaultHeaderImage));
        QCOMPARE(UserApiConfigs::isAcceOn(), false);
        QCOMPARE(LocalConfigs::isVibrateOn(), false);
    }

    // Users registered at 1655136000 or later start with coupons off: 1655135999 still gives on,
    // and one second more gives off. Being logged out or having no known time counts as on.
    void couponDefaultFollowsTheRegistrationTime_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("time"); // -1: unknown
        QTest::addColumn<bool>("expected");
        QTest::newRow("logged out") << QString() << qint64(1700000000) << true;
        QTest::newRow("registered before") << u"u1"_s << qint64(1655135999) << true;
        QTest::newRow("registered at the second") << u"u1"_s << qint64(1655136000) << false;
        QTest::newRow("registered after") << u"u1"_s << qint64(1700000000) << false;
        QTest::newRow("registration unknown") << u"u1"_s << qint64(-1) << true;
    }
    void couponDefaultFollowsTheRegistrationTime()
    {
        QFETCH(QString, user);
        QFETCH(qint64, time);
        QFETCH(bool, expected);
        login(user, time < 0 ? std::nullopt : std::optional<qint64>(time));
        QCOMPARE(UserApiConfigs::isCouponOpen(), expected);
        // Stores the opposite of the default, so the next read can only pass if the stored choice
        // is used.
        UserApiConfigs::updateUserSwitch(u"couponon"_s, expected ? 0 : 1); // a stored choice wins
        QCOMPARE(UserApiConfigs::isCouponOpen(), !expected);
    }

    void legacyDeviceSwitchIsMovedToTheUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("legacy");
        QTest::addColumn<bool>("expected");
        QTest::newRow("on, logged in") << u"u1"_s << qint64(1) << true;
        QTest::newRow("off, logged in") << u"u1"_s << qint64(0) << false;
        QTest::newRow("off, logged out") << QString() << qint64(0) << false;
        // Only 1 counts as on; a 2 reads as off and is rewritten as 0 for the user.
        QTest::newRow("other value reads off") << u"u1"_s << qint64(2) << false;
    }
    void legacyDeviceSwitchIsMovedToTheUser()
    {
        QFETCH(QString, user);
        QFETCH(qint64, legacy);
        QFETCH(bool, expected);
        login(user);
        // The old switch lies under its bare name, without a prefix or a user.
        KV::saveSysInt(u"billflag"_s, legacy);

        // This read does the move: it takes the device's value, writes it under the user's key and
        // deletes the old key.
        QCOMPARE(UserApiConfigs::isBillFlagOpen(), expected);
        QVERIFY(!KV::containsSysKey(u"billflag"_s));
        QCOMPARE(KV::getUserInt(u"confu_billflag"_s), std::optional<qint64>(expected ? 1 : 0));
        QCOMPARE(UserApiConfigs::isBillFlagOpen(), expected); // an old "off" stays off
    }

    void savedSwitchOutranksALegacyDeviceSwitch()
    {
        login(u"u1"_s);
        KV::saveSysInt(u"billtimeon"_s, 0);
        // Saving the user's value also removes the device's 0, so a later read cannot move that
        // old value over the new 1.
        UserApiConfigs::saveConfigs({{u"billtimeon"_s, 1}});
        QVERIFY(!KV::containsSysKey(u"billtimeon"_s));
        QVERIFY(UserApiConfigs::isBillTimeOpen());
    }

    // The server chooses the names, and here they equal keys that hold the account, the host, the
    // device id and the current book. The prefix keeps them apart, so all four device values must
    // come out unchanged.
    void serverNamesNeverTouchOtherSettings()
    {
        login(u"u1"_s);
        KV::saveSysString(u"u_account_data"_s, u"{\"id\":\"u1\"}"_s);
        KV::saveSysString(u"record_api_host"_s, u"https://h.example.com"_s);
        KV::saveSysString(u"local_device_id"_s, u"dev-1"_s);
        KV::saveSysInt(u"key_current_bookid"_s, 5);

        UserApiConfigs::saveConfigs({{u"u_account_data"_s, true},
                                     {u"record_api_host"_s, false},
                                     {u"local_device_id"_s, QJsonValue::Null},
                                     {u"key_current_bookid"_s, 1}});
        QVERIFY(UserApiConfigs::getBool(u"u_account_data"_s));
        // The null for this name clears only the prefixed key, so the fallback is returned here
        // while the device's own id survives.
        QVERIFY(!UserApiConfigs::getBool(u"local_device_id"_s, false));

        QCOMPARE(KV::getSysString(u"u_account_data"_s), u"{\"id\":\"u1\"}"_s);
        QCOMPARE(KV::getSysString(u"record_api_host"_s), u"https://h.example.com"_s);
        QCOMPARE(KV::getSysString(u"local_device_id"_s), u"dev-1"_s);
        QCOMPARE(KV::getSysInt(u"key_current_bookid"_s), std::optional<qint64>(5));
    }

    void userValuesAreStoredByKind()
    {
        login(u"u7"_s);
        UserApiConfigs::saveConfigs({{u"headerimg"_s, u"https://img.example.com/h.png"_s},
                                     {u"asseton2"_s, false},
                                     {u"obj"_s, QJsonObject{{u"k"_s, u"v"_s}}},
                                     {u"fraction"_s, 0.5}});
        // Reads the full key from the device-wide side, which shows that a user's value is the
        // same store with "u7_" in front.
        QCOMPARE(KV::getSysString(u"u7_confu_headerimg"_s), u"https://img.example.com/h.png"_s);
        QCOMPARE(UserApiConfigs::getDefaultHeaderImage(), u"https://img.example.com/h.png"_s);
        QCOMPARE(KV::getSysInt(u"u7_confu_asseton2"_s), std::optional<qint64>(0));
        QVERIFY(!UserApiConfigs::isAssetOpen());
        QCOMPARE(KV::getSysString(u"u7_confu_obj"_s), u"{\"k\":\"v\"}"_s);
        QVERIFY(!KV::containsSysKey(u"u7_confu_fraction"_s));
        QVERIFY(!UserApiConfigs::_save(u"fraction"_s, 0.5));
        // Null is accepted, unlike a fraction: it removes the value, and the build's default image
        // answers again.
        QVERIFY(UserApiConfigs::_save(u"headerimg"_s, QJsonValue::Null));
        QCOMPARE(UserApiConfigs::getDefaultHeaderImage(), QString::fromUtf8(BuildSettings::defaultHeaderImage));
    }

    void savedValuesReachTheCachesAtOnce()
    {
        login(u"u1"_s);
        // This first read fills the cache with "off", so the save below has to update the cache
        // and not just the store.
        QVERIFY(!UserApiConfigs::isThousandsEnabled()); // cached off
        UserApiConfigs::_save(u"thousands"_s, 1);
        KV::removeUser(u"confu_thousands"_s); // the cache answers, not the store
        QVERIFY(UserApiConfigs::isThousandsEnabled());

        QVERIFY(UserApiConfigs::getMoneyColorFlag());
        UserApiConfigs::updateUserSwitch(u"moneycolor"_s, 0);
        QVERIFY(!UserApiConfigs::getMoneyColorFlag());

        UserApiConfigs::_save(u"mcurrency"_s, true);
        QVERIFY(UserApiConfigs::isMultiCurrencyOpen());
        UserApiConfigs::_save(u"basecur"_s, u"EUR"_s);
        QCOMPARE(UserApiConfigs::getBaseCurrency(), u"EUR"_s);
        // The sign follows the base currency at once, with no reset between the save and this
        // read.
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), u"€"_s);
    }

    void logoutDropsTheUsersCaches()
    {
        login(u"u1"_s);
        UserApiConfigs::updateBaseCurrency(u"USD"_s);
        UserApiConfigs::updateUserSwitch(u"thousands"_s, 1);
        UserApiConfigs::updateUserSwitch(u"mcurrency"_s, 1);
        QCOMPARE(KV::getSysString(u"u1_confu_basecur"_s), u"USD"_s);

        // login() only swaps the id, so without this reset the cached USD of u1 would answer for
        // u2.
        UserApiConfigs::resetUserCaches();
        login(u"u2"_s);
        QCOMPARE(UserApiConfigs::getBaseCurrency(), u"CNY"_s);
        QVERIFY(!UserApiConfigs::isThousandsEnabled());
        QVERIFY(!UserApiConfigs::isMultiCurrencyOpen());

        UserApiConfigs::resetUserCaches();
        login(u"u1"_s);
        // u1's choices come back from the store; the reset dropped the cached copies only.
        QCOMPARE(UserApiConfigs::getBaseCurrency(), u"USD"_s);
        QVERIFY(UserApiConfigs::isThousandsEnabled());
    }

    // A reading thread gets the base currency the window's thread read for it, without the
    // settings; scopes nest, and the settings answer again once they end. Another thread with
    // no scope is not affected by this thread's.
    void baseCurrencyOnAThread()
    {
        login(u"u1"_s);
        UserApiConfigs::updateBaseCurrency(u"USD"_s);
        QString onOtherThread;
        {
            // The object must have a name, because its lifetime is the scope; an unnamed temporary
            // would end at once and the settings would answer again.
            const UserApiConfigs::BaseCurrencyOnThisThread eur(u"EUR"_s);
            QCOMPARE(UserApiConfigs::getBaseCurrency(), u"EUR"_s);
            {
                const UserApiConfigs::BaseCurrencyOnThisThread jpy(u"JPY"_s);
                QCOMPARE(UserApiConfigs::getBaseCurrency(), u"JPY"_s);
            }
            QCOMPARE(UserApiConfigs::getBaseCurrency(), u"EUR"_s);
            std::unique_ptr<QThread> other(QThread::create([&onOtherThread] {
                const UserApiConfigs::BaseCurrencyOnThisThread gbp(u"GBP"_s);
                onOtherThread = UserApiConfigs::getBaseCurrency();
            }));
            other->start();
            // The other thread has to be finished before onOtherThread is read below, as nothing
            // else orders the two.
            QVERIFY(other->wait(5000));
            QCOMPARE(UserApiConfigs::getBaseCurrency(), u"EUR"_s);
        }
        QCOMPARE(onOtherThread, u"GBP"_s);
        QCOMPARE(UserApiConfigs::getBaseCurrency(), u"USD"_s);
    }

    void deviceValuesAreReadOnce()
    {
        KV::saveSysInt(u"accessbility_on2"_s, 1);
        // This first read caches the 1, which is why the 0 stored next is not seen.
        QVERIFY(UserApiConfigs::isAcceOn());
        KV::saveSysInt(u"accessbility_on2"_s, 0);
        UserApiConfigs::resetUserCaches(); // a device value: not a user's cache
        QVERIFY(UserApiConfigs::isAcceOn());

        login(u"u1"_s);
        LocalConfigs::setVibrateOn(true);
        QCOMPARE(KV::getSysInt(u"u1_isVibrateOpen"_s), std::optional<qint64>(1));
        // Drops the cached switch, so the last check has to read the stored 1.
        LocalConfigs::resetForTests();
        QVERIFY(LocalConfigs::isVibrateOn());
    }
};

QTEST_GUILESS_MAIN(TstConfigs)
#include "tst_configs.moc"
