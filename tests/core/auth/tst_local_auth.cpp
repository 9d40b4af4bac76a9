/*
 * Exercises the app lock: the stored lock type, the PIN digest, the waits after wrong PINs and the
 * biometric prompt. A test logs a user in through AccountManager, drives the lock's free
 * functions, then compares what they report with what lies in KV and in the fake credential store.
 * The login comes first because the lock is kept per user. Coroutines run to their end under
 * QCoro::waitFor, and loadLocalLock() plays the next start of the app by reading the lock from
 * storage again. A TestEnv is built before each test function or data row and dropped after it.
 */
#include "test_env.h"

#include "core/account/account_manager.h"
#include "core/auth/local_auth.h"
#include "core/auth/pin_digest.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "platform/biometrics.h"
#include "platform/credential_store.h"
#include "platform/device_info.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {
// Makes uid the current user, whose id then prefixes the lock's keys, such as
// "u1_securityProtect". Calling it again with another id switches users without a logout, which
// the tests on two users rely on.
void logIn(const QString &uid)
{
    User user;
    user.id = uid;
    QVERIFY(AccountManager::instance().onPreLogin(user, QStringLiteral("token")));
}

// Swaps the device description for one that reports the given system. The lock code asks
// DeviceInfo at the time of a call, so a test can change system halfway through.
void useSystem(OsKind os)
{
    auto info = std::make_unique<FakeDeviceInfo>();
    info->osKind = os;
    DeviceInfo::setInstance(std::move(info));
}

// Every value the settings file holds, as text.
QStringList storedValues(const QString &path)
{
    // KV is closed so that the file is read on its own through a second QSettings, and opened
    // again on the same path because the callers go on using KV afterwards.
    KV::close();
    QSettings raw(path, QSettings::IniFormat);
    QStringList values;
    // allKeys() also lists the keys inside groups, so a PIN tucked away in a section of the file
    // would be found too.
    for (const QString &key : raw.allKeys())
        values << raw.value(key).toString();
    KV::initWithFile(path);
    return values;
}
} // namespace

class TstLocalAuth : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Qt runs init() and cleanup() around each data row as well, so no row sees the lock that the
    // row before it saved.
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup() { env.reset(); }

    void lockTypeReadsTheStoredTypeThenTheOlderSwitch_data()
    {
        QTest::addColumn<QString>("securityProtect"); // null: absent
        QTest::addColumn<QString>("isBioAuthOpen");   // null: absent
        QTest::addColumn<int>("expected");

        // The types, as the rows of this file name them: -1 is no lock, 1 biometrics, 2 a PIN, 3
        // both. The older switch can only stand for 1.
        QTest::newRow("nothing stored") << QString() << QString() << -1;
        QTest::newRow("older switch on") << QString() << QStringLiteral("1") << 1;
        QTest::newRow("older switch off") << QString() << QStringLiteral("0") << -1;
        QTest::newRow("pin, older switch on") << QStringLiteral("2") << QStringLiteral("1") << 2;
        // A stored -1 does not hide the older switch: the reading goes on to it and gives 1.
        // Switching the lock off therefore has to remove the older switch as well, or the lock
        // would come back.
        QTest::newRow("none stored, older switch on") << QStringLiteral("-1") << QStringLiteral("1") << 1;
        QTest::newRow("pin and biometrics") << QStringLiteral("3") << QString() << 3;
    }
    void lockTypeReadsTheStoredTypeThenTheOlderSwitch()
    {
        QFETCH(QString, securityProtect);
        QFETCH(QString, isBioAuthOpen);
        QFETCH(int, expected);
        logIn(QStringLiteral("u1"));
        // A null column leaves the key out altogether, which is a different case from a stored
        // "-1".
        if (!securityProtect.isNull())
            KV::saveSysString(QStringLiteral("u1_securityProtect"), securityProtect);
        if (!isBioAuthOpen.isNull())
            KV::saveSysString(QStringLiteral("u1_isBioAuthOpen"), isBioAuthOpen);
        QCOMPARE(getSecurityProtectType(), expected);
    }

    void locksAreKeptPerUser()
    {
        logIn(QStringLiteral("u1"));
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("1234")));
        // The type is read by its full key here, to pin down the name under which the settings
        // keep it for this user.
        QCOMPARE(KV::getSysInt(QStringLiteral("u1_securityProtect")), std::optional<qint64>(2));
        QVERIFY(env->credentials().contains(QStringLiteral("local_lock_u1")));

        logIn(QStringLiteral("u2"));
        // The second user starts with no lock at all, although the first one's record is still in
        // the store.
        QCOMPARE(getSecurityProtectType(), -1);
        QVERIFY(getSecurityCode().isEmpty());
    }

    void aPinIsVerifiedAndNeverStored()
    {
        logIn(QStringLiteral("u1"));
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("4821")));
        const QString stored = getSecurityCode();

        // The stored text goes first and the entered PIN second. An empty string on either side
        // must answer false, so a user without a PIN cannot be matched by any entry, nor a PIN by
        // an empty entry.
        QVERIFY(checkSecurityCode(stored, QStringLiteral("4821")));
        QVERIFY(!checkSecurityCode(stored, QStringLiteral("4822")));
        QVERIFY(!checkSecurityCode(stored, QString()));
        QVERIFY(!checkSecurityCode(QString(), QStringLiteral("4821")));

        // The text names the method and a slow count; nowhere in the settings is the PIN.
        QVERIFY2(stored.startsWith(QStringLiteral("pbkdf2-sha256$100000$")), qPrintable(stored));
        // The digits are searched for in the raw values rather than under one known key, so a copy
        // saved under any other name would fail the test as well.
        for (const QString &value : storedValues(env->settingsPath()))
            QVERIFY2(!value.contains(QStringLiteral("4821")), qPrintable(value));

        // Setting the same PIN again gives a new salt, so another text that still verifies.
        QCoro::waitFor(saveSecurityType(3, QStringLiteral("4821")));
        // Comparing the two texts would be the wrong way to check a PIN: the salt differs at each
        // save, so a check has to derive the digest again with the salt taken from the stored
        // text.
        QVERIFY(getSecurityCode() != stored);
        QVERIFY(checkSecurityCode(getSecurityCode(), QStringLiteral("4821")));
        QCOMPARE(getSecurityProtectType(), 3);
    }

    // The lock lives in the credential store: the settings file keeps a copy of the type and
    // nothing else, and no edit of it switches the lock off once the record is read.
    void theLockLivesInTheCredentialStore_data()
    {
        // The edits are made after the lock was saved to the store, so each row sets the settings
        // file against a record that says type 2 and PIN 4821.
        QTest::addColumn<QString>("edit"); // what is done to the settings file
        QTest::newRow("type switched off") << "off";
        QTest::newRow("type removed") << "removed";
        QTest::newRow("a digest of a known PIN put in") << "known pin";
    }
    void theLockLivesInTheCredentialStore()
    {
        QFETCH(QString, edit);
        logIn(QStringLiteral("u1"));
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("4821")));
        QVERIFY(isLocalLockProtected());
        QCOMPARE(KV::getSysInt(QStringLiteral("u1_securityProtect")), std::optional<qint64>(2));
        // With a protected store the PIN key must be absent from the settings, and the loop below
        // makes sure that the digest did not land under another key.
        QVERIFY(!KV::containsSysKey(QStringLiteral("u1_securityPinCode")));
        for (const QString &value : storedValues(env->settingsPath()))
            QVERIFY2(!value.contains(QStringLiteral("pbkdf2")), qPrintable(value));

        // The last edit plants a digest under the key that older settings used. That is the very
        // shape loadLocalLock() takes over when the store has no record, so this row proves that
        // an existing record wins over it.
        if (edit == u"off")
            KV::saveSysInt(QStringLiteral("u1_securityProtect"), -1);
        else if (edit == u"removed")
            KV::removeSys(QStringLiteral("u1_securityProtect"));
        else
            KV::saveSysString(QStringLiteral("u1_securityPinCode"), PinDigest::make(QStringLiteral("0000")));
        // The next start reads the record.
        QCoro::waitFor(loadLocalLock());
        QCOMPARE(getSecurityProtectType(), 2);
        QVERIFY(checkSecurityCode(getSecurityCode(), QStringLiteral("4821")));
        QVERIFY(!checkSecurityCode(getSecurityCode(), QStringLiteral("0000")));
        // The load also repairs the copy: after "off" the key held -1 and after "removed" it was
        // gone, and in both rows it reads 2 again.
        QCOMPARE(KV::getSysInt(QStringLiteral("u1_securityProtect")), std::optional<qint64>(2));
    }

    // A lock an older version kept in the settings moves into the credential store when read.
    void aLockOfTheSettingsMovesIntoTheStore()
    {
        logIn(QStringLiteral("u1"));
        // The lock is written straight into KV, past saveSecurityType(), because that function
        // would put it into the credential store and leave nothing to move.
        KV::saveSysInt(QStringLiteral("u1_securityProtect"), 3);
        KV::saveSysString(QStringLiteral("u1_securityPinCode"), PinDigest::make(QStringLiteral("1357")));
        QCoro::waitFor(loadLocalLock());
        QCOMPARE(getSecurityProtectType(), 3);
        QVERIFY(checkSecurityCode(getSecurityCode(), QStringLiteral("1357")));
        // The move has three parts: the record appears in the store, the digest leaves the
        // settings, and the type stays behind as a copy. Should the digest stay in the settings
        // too, the lock would be kept in two places.
        QVERIFY(env->credentials().contains(QStringLiteral("local_lock_u1")));
        QVERIFY(!KV::containsSysKey(QStringLiteral("u1_securityPinCode")));
        QCOMPARE(KV::getSysInt(QStringLiteral("u1_securityProtect")), std::optional<qint64>(3));
    }

    // Where no protected store answers, the settings keep the whole lock as before, and the
    // lock says it is weaker.
    void withoutAProtectedStoreTheSettingsKeepTheLock()
    {
        // The store is made unprotected before the first load, since the lock's answer to
        // isLocalLockProtected() is looked at right after that load and before anything is saved.
        env->credentials().setProtected(false);
        logIn(QStringLiteral("u1"));
        QCoro::waitFor(loadLocalLock());
        QVERIFY(!isLocalLockProtected());
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("4821")));
        QVERIFY(KV::containsSysKey(QStringLiteral("u1_securityPinCode")));
        QVERIFY(!env->credentials().contains(QStringLiteral("local_lock_u1")));
        // Loading again must read the lock back from the settings, without losing it or trying to
        // move it into the store that does not answer.
        QCoro::waitFor(loadLocalLock());
        QCOMPARE(getSecurityProtectType(), 2);
        QVERIFY(checkSecurityCode(getSecurityCode(), QStringLiteral("4821")));
    }

    void wrongPinsCostGrowingWaits_data()
    {
        QTest::addColumn<int>("wrongTries");
        QTest::addColumn<qint64>("waitMs");
        // Four wrong tries cost nothing. From the fifth the wait starts at 30000 ms and doubles:
        // 60000, 120000, 240000, then 480000 at the ninth. The tenth would come to 960000 and is
        // held at 900000, as is any later one.
        QTest::newRow("none") << 0 << qint64(0);
        QTest::newRow("the fourth is free") << 4 << qint64(0);
        QTest::newRow("the fifth") << 5 << qint64(30000);
        QTest::newRow("the sixth") << 6 << qint64(60000);
        QTest::newRow("the ninth") << 9 << qint64(480000);
        QTest::newRow("the tenth reaches the longest") << 10 << qint64(900000);
        // Doubling 30000 some 495 times would overflow a qint64 long before the end, so the limit
        // has to take hold before the value is worked out that far.
        QTest::newRow("many") << 500 << qint64(900000);
    }
    void wrongPinsCostGrowingWaits()
    {
        QFETCH(int, wrongTries);
        QFETCH(qint64, waitMs);
        QCOMPARE(pinRetryDelayMs(wrongTries), waitMs);

        // The clock is fixed before the tries, so the end of a wait can be compared to the
        // millisecond. For five wrong tries it is 1700000000000 + 30000.
        Clock::setNowMs(1700000000000LL);
        logIn(QStringLiteral("u1"));
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("4821")));
        // The clock stands still in this loop, so from the fifth try on the failures are recorded
        // while a wait is running. They count all the same.
        for (int i = 0; i < wrongTries; ++i)
            QCoro::waitFor(recordPinCheck(false));
        QCOMPARE(pinWrongTries(), wrongTries);
        // Zero means that no wait is running, not a moment in time.
        QCOMPARE(pinRetryAtMs(), waitMs > 0 ? 1700000000000LL + waitMs : 0);
    }

    // The count and the wait survive a restart and a set-back clock; a right PIN ends them.
    void waitsLastUntilARightPin()
    {
        Clock::setNowMs(1700000000000LL);
        logIn(QStringLiteral("u1"));
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("4821")));
        for (int i = 0; i < 6; ++i)
            QCoro::waitFor(recordPinCheck(false));
        // Reading the lock again stands for a restart. Were the count held in memory alone,
        // closing the app would be enough to get out of the wait.
        QCoro::waitFor(loadLocalLock());
        QCOMPARE(pinWrongTries(), 6);
        QCOMPARE(pinRetryAtMs(), 1700000000000LL + 60000);

        Clock::advanceMs(59000);
        QCOMPARE(pinRetryAtMs(), 1700000000000LL + 60000);
        // The wait ends at exactly its last millisecond: after 59000 the time is still reported,
        // after 60000 it is 0. Only the wait goes, the count stays at 6.
        Clock::advanceMs(1000);
        QCOMPARE(pinRetryAtMs(), 0);
        QCOMPARE(pinWrongTries(), 6); // the next wrong PIN waits longer still
        QCoro::waitFor(recordPinCheck(false));
        // The seventh failure doubles the wait again, and it runs from the moment of that failure,
        // 1700000060000, not from the end of an earlier one.
        QCOMPARE(pinRetryAtMs(), 1700000060000LL + 120000);

        // A clock set back a day waits no longer than the longest wait from that time, and
        // that wait ends.
        Clock::setNowMs(1700000000000LL - 86400000LL);
        // The stored end is now more than a day ahead, so it is cut to the present time plus the
        // longest wait.
        QCOMPARE(pinRetryAtMs(), 1700000000000LL - 86400000LL + kLongestRetryDelayMs);
        Clock::advanceMs(kLongestRetryDelayMs - 1);
        // The cut time must stay put while the clock runs. Worked out afresh from the present at
        // each call, it would move along with the clock and the wait would never end.
        QCOMPARE(pinRetryAtMs(), 1700000000000LL - 86400000LL + kLongestRetryDelayMs);
        Clock::advanceMs(1);
        QCOMPARE(pinRetryAtMs(), 0);

        QCoro::waitFor(recordPinCheck(true));
        QCOMPARE(pinWrongTries(), 0);
        QCOMPARE(pinRetryAtMs(), 0);
        // A new PIN starts afresh too.
        for (int i = 0; i < 5; ++i)
            QCoro::waitFor(recordPinCheck(false));
        // Saving a PIN sets the count back even though the five failures before it had already
        // started a wait.
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("1111")));
        QCOMPARE(pinWrongTries(), 0);
    }

    void malformedStoredPinsVerifyNothing_data()
    {
        QTest::addColumn<QString>("stored");
        // Qt calls a _data function before init(), so PinDigest::make() has to work here without a
        // TestEnv. Its text splits at the dollar signs into method, count, salt and digest, and
        // the rows replace one part at a time.
        const QString good = PinDigest::make(QStringLiteral("1111"));
        const QStringList parts = good.split(u'$');
        QTest::newRow("plain digits") << QStringLiteral("1111");
        QTest::newRow("other method") << QStringList{QStringLiteral("pbkdf2-sha1"), parts[1], parts[2], parts[3]}.join(
            u'$');
        QTest::newRow("no count") << QStringList{parts[0], QString(), parts[2], parts[3]}.join(u'$');
        QTest::newRow("zero count") << QStringList{parts[0], QStringLiteral("0"), parts[2], parts[3]}.join(u'$');
        // Two thousand million rounds would keep the check busy for very long, so the count needs
        // an upper limit as well as a lower one.
        QTest::newRow("huge count") << QStringList{parts[0], QStringLiteral("2000000000"), parts[2], parts[3]}.join(
            u'$');
        QTest::newRow("salt not base64") << QStringList{parts[0], parts[1], QStringLiteral("@@@"), parts[3]}.join(u'$');
        // "AAAA" is valid base64 but decodes to three bytes only, so this row fails on the length
        // and not on the decoding.
        QTest::newRow("short digest") << QStringList{parts[0], parts[1], parts[2], QStringLiteral("AAAA")}.join(u'$');
        QTest::newRow("extra part") << good + QStringLiteral("$x");
    }
    void malformedStoredPinsVerifyNothing()
    {
        QFETCH(QString, stored);
        // The PIN tried is the one the digest was made from. A refusal can then only come from the
        // damaged form of the text, not from a wrong PIN.
        QVERIFY(!checkSecurityCode(stored, QStringLiteral("1111")));
    }

    void savingTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withCode");
        QTest::addColumn<int>("expectedType");
        QTest::addColumn<bool>("oldPinStays");

        // A PIN "1234" is stored and the type is 2 before each row.
        QTest::newRow("pin only, no code keeps the pin") << 2 << false << 2 << true;
        QTest::newRow("pin and biometrics, no code keeps the pin") << 3 << false << 3 << true;
        QTest::newRow("new pin replaces the old") << 2 << true << 2 << false;
        QTest::newRow("biometrics on a desktop: nothing written") << 1 << false << 2 << true;
        // The row passes a new code along with the unknown type, to show that the code is not
        // stored either when the type is turned down.
        QTest::newRow("unknown type: nothing written") << 7 << true << 2 << true;
    }
    void savingTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, withCode);
        QFETCH(int, expectedType);
        QFETCH(bool, oldPinStays);
        logIn(QStringLiteral("u1"));
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("1234")));

        // A missing code means "keep the PIN", which is how the type can change from 2 to 3
        // without asking for the PIN again.
        QCoro::waitFor(saveSecurityType(type, withCode ? std::optional(QStringLiteral("5678")) : std::nullopt));
        QCOMPARE(getSecurityProtectType(), expectedType);
        QCOMPARE(checkSecurityCode(getSecurityCode(), QStringLiteral("1234")), oldPinStays);
        // Together the two checks say that exactly one of the PINs opens the lock, so neither a
        // lost PIN nor a stale one passes.
        QCOMPARE(checkSecurityCode(getSecurityCode(), QStringLiteral("5678")), !oldPinStays);
    }

    void biometricLockOnlyForALoggedInUserOnIos()
    {
        useSystem(OsKind::IOS);
        // The system would allow biometrics here, so the missing user is the only ground for
        // writing nothing.
        QCoro::waitFor(saveSecurityType(1)); // nobody logged in
        QCOMPARE(getSecurityProtectType(), -1);

        logIn(QStringLiteral("u1"));
        QVERIFY(isSecurityBioSupported());
        QCoro::waitFor(saveSecurityType(1));
        QCOMPARE(getSecurityProtectType(), 1);

        useSystem(OsKind::Android);
        QVERIFY(!isSecurityBioSupported());
        // Clears the type 1 saved on iOS. A save that is turned down leaves the old type in place,
        // so without this step the last check would read 1.
        QCoro::waitFor(saveSecurityType(-1));
        QCoro::waitFor(saveSecurityType(1)); // logged in, but not on iOS
        QCOMPARE(getSecurityProtectType(), -1);
    }

    void switchingOffRemovesThePinAndTheOlderSwitch()
    {
        logIn(QStringLiteral("u1"));
        // The older switch is set before the lock is saved, so that both forms are there when the
        // lock is switched off.
        KV::saveUserBool(LocalAuthKeys::isBioAuthOpen, true);
        QCoro::waitFor(saveSecurityType(3, QStringLiteral("1234")));

        QCoro::waitFor(saveSecurityType(-1));
        QCOMPARE(getSecurityProtectType(), -1);
        QVERIFY(getSecurityCode().isEmpty());
        QVERIFY(!KV::containsSysKey(QStringLiteral("u1_isBioAuthOpen")));
    }

    void logoutSwitchesTheLeavingUsersLockOff()
    {
        // Hooks the switching off of the lock to the logout. Without this call a logout in this
        // test would leave the lock as it is.
        installLocalLockSwitchOff();
        logIn(QStringLiteral("u1"));
        QCoro::waitFor(AccountManager::instance().afterLogin());
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("1234")));

        QSignalSpy finished(&AccountManager::instance(), &AccountManager::logoutFinished);
        AccountManager::instance().onLogout();
        // QSignalSpy::wait() only sees a signal sent after it is called. The count is looked at
        // first for the case that the logout finished inside onLogout().
        QVERIFY(finished.count() == 1 || finished.wait());
        // The key is read by its full name because nobody is logged in any more. The type is
        // written as -1 rather than removed.
        QCOMPARE(KV::getSysInt(QStringLiteral("u1_securityProtect")), std::optional<qint64>(-1));
        QVERIFY(!KV::containsSysKey(QStringLiteral("u1_securityPinCode")));
    }

    void twoUsersWithTheSamePinStoreDifferentTexts()
    {
        logIn(QStringLiteral("u1"));
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("2580")));
        const QString first = getSecurityCode();
        logIn(QStringLiteral("u2"));
        QCoro::waitFor(saveSecurityType(2, QStringLiteral("2580")));
        const QString second = getSecurityCode();
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        // Different texts keep anyone who reads the storage from seeing that two users chose the
        // same PIN.
        QVERIFY(first != second);
        QVERIFY(checkSecurityCode(first, QStringLiteral("2580")));
        QVERIFY(checkSecurityCode(second, QStringLiteral("2580")));
    }

    // The slow digest of a new PIN is worked out off the UI thread; a logout meanwhile must
    // not leave the PIN under the keys of nobody logged in.
    void aPinSetWhileTheUserLeavesIsNotStored()
    {
        installLocalLockSwitchOff();
        logIn(QStringLiteral("u1"));
        QCoro::waitFor(AccountManager::instance().afterLogin());
        bool done = false;
        // The closure holds the references that the coroutine uses after it resumes, so it must
        // live until the coroutine ends. Waiting for done below takes care of that.
        auto set = [&]() -> QCoro::Task<> {
            co_await saveSecurityType(2, QStringLiteral("1234"));
            done = true;
        };
        set();
        QVERIFY(!done); // still deriving
        QSignalSpy finished(&AccountManager::instance(), &AccountManager::logoutFinished);
        AccountManager::instance().onLogout();
        QVERIFY(finished.count() == 1 || finished.wait());
        QTRY_VERIFY(done);
        QCOMPARE(getSecurityProtectType(), -1);
        QVERIFY(getSecurityCode().isEmpty());
        // With nobody logged in the user prefix would be missing, so the bare key is checked
        // beside the one of u1.
        QVERIFY(!KV::containsSysKey(QStringLiteral("securityPinCode")));
        QVERIFY(!KV::containsSysKey(QStringLiteral("u1_securityPinCode")));
    }

    void theBackgroundCheckAnswersAsThePlainOne_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("storedEmpty");
        QTest::addColumn<bool>("expected");
        QTest::newRow("match") << QStringLiteral("7391") << false << true;
        QTest::newRow("mismatch") << QStringLiteral("7392") << false << false;
        QTest::newRow("nothing stored") << QStringLiteral("7391") << true << false;
    }
    void theBackgroundCheckAnswersAsThePlainOne()
    {
        QFETCH(QString, entered);
        QFETCH(bool, storedEmpty);
        QFETCH(bool, expected);
        // The digest is made without the lock or a login, because the check works on the two texts
        // alone.
        const QString stored = storedEmpty ? QString() : PinDigest::make(QStringLiteral("7391"));
        QCOMPARE(QCoro::waitFor(checkSecurityCodeInBackground(stored, entered)), expected);
    }

    void biometricCheck_data()
    {
        QTest::addColumn<int>("os");
        // The enums travel through the table as ints and are turned back in the test. An expected
        // 1 is a pass, 0 means that biometrics cannot be used here, and -1 that the prompt was
        // cancelled or went wrong.
        QTest::addColumn<int>("canCheck"); // BiometricResult::Outcome
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("toastText"); // null: no toast
        QTest::addColumn<bool>("asked");         // whether the device was asked at all

        using O = BiometricResult::Outcome;
        const int desktop = int(OsKind::Linux);
        const int ios = int(OsKind::IOS);
        // On the desktop rows the fake would pass both questions, so the 0 can only come from the
        // look at the system, before the device is asked.
        QTest::newRow("linux") << desktop << int(O::Passed) << int(O::Passed) << 0
                               << QStringLiteral("此设备不支持指纹/面部识别") << false;
        QTest::newRow("windows") << int(OsKind::Windows) << int(O::Passed) << int(O::Passed) << 0
                                 << QStringLiteral("此设备不支持指纹/面部识别") << false;
        QTest::newRow("macos") << int(OsKind::MacOS) << int(O::Passed) << int(O::Passed) << 0
                               << QStringLiteral("此设备不支持指纹/面部识别") << false;
        QTest::newRow("android, passed") << int(OsKind::Android) << int(O::Passed) << int(O::Passed) << 1 << QString()
                                         << true;
        QTest::newRow("cannot check") << ios << int(O::Failed) << int(O::Passed) << 0
                                      << QStringLiteral("没有权限，请授权允许Pennora开启 面容 ID 或者 Touch ID")
                                      << true;
        QTest::newRow("passed") << ios << int(O::Passed) << int(O::Passed) << 1 << QString() << true;
        // A cancelled prompt is the user's own choice and stays silent, while an error with the
        // same result of -1 shows a toast.
        QTest::newRow("cancelled") << ios << int(O::Passed) << int(O::Failed) << -1 << QString() << true;
        QTest::newRow("service error") << ios << int(O::Passed) << int(O::Error) << -1 << QStringLiteral("Auth error.")
                                       << true;
        QTest::newRow("error asking") << ios << int(O::Error) << int(O::Passed) << -1 << QStringLiteral("Auth error.")
                                      << true;
    }
    void biometricCheck()
    {
        QFETCH(int, os);
        QFETCH(int, canCheck);
        QFETCH(int, answer);
        QFETCH(int, expected);
        QFETCH(QString, toastText);
        QFETCH(bool, asked);
        useSystem(OsKind(os));
        auto fake = std::make_unique<FakeBiometrics>();
        // Ownership goes to Biometrics below. The plain pointer is kept to read what the fake
        // recorded, and is good only as long as that instance stays set.
        FakeBiometrics *biometrics = fake.get();
        biometrics->canCheck = {BiometricResult::Outcome(canCheck), QStringLiteral("e")};
        biometrics->answer = {BiometricResult::Outcome(answer), QStringLiteral("e")};
        Biometrics::setInstance(std::move(fake));

        QCOMPARE(QCoro::waitFor(showBioAuth()), expected);
        QCOMPARE(env->toasts().texts(), toastText.isNull() ? QStringList() : QStringList{toastText});
        // The prompt may come up only after the device said that it can check, so the list of
        // reasons has to stay empty when that first question failed.
        const bool authenticated = asked && canCheck == int(BiometricResult::Outcome::Passed);
        QCOMPARE(biometrics->reasons,
                 authenticated ? QStringList{QStringLiteral("请验证你的指纹或者面部")} : QStringList());
        QCOMPARE(biometrics->canCheckCalls, asked ? 1 : 0);
        // Its own messages show at the top centre, 75 down, unless the caller asks otherwise.
        for (const RecordedToast &shown : env->toasts().toasts())
            QCOMPARE(shown.position, ToastPosition(ToastGravity::Top, 75));

        // The toasts are cleared for the second run, but the fake's counters are not. That is why
        // the calls and reasons are compared before this point.
        env->toasts().clear();
        QCOMPARE(QCoro::waitFor(showBioAuth(ToastPosition(ToastGravity::Bottom, 30))), expected);
        for (const RecordedToast &shown : env->toasts().toasts())
            QCOMPARE(shown.position, ToastPosition(ToastGravity::Bottom, 30));
        QCOMPARE(env->toasts().texts(), toastText.isNull() ? QStringList() : QStringList{toastText});
    }
};

// Runs with a QCoreApplication, whose event loop the coroutines need, and without a GUI. The moc
// include has to follow the class, as Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TstLocalAuth)
#include "tst_local_auth.moc"
