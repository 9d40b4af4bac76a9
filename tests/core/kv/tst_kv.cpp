/*
 * Checks how typed values are stored and read back through KV, and which entry a key ends up in.
 * The user calls put the current user's id before the key, while the system calls use the key as
 * given, so the tests write through one family and read through the other to see the real entry
 * name. The user id comes from a provider that reads a member of the test class, so a test logs in
 * or out by assigning to it. Some tests reopen the settings between writing and reading, so that
 * values come from the file.
 */
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "test_env.h"

#include <QSettings>
#include <QTest>

class TstKv : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // Empty means logged out. The provider reads it at the time of the call, so an assignment in
    // the middle of a test takes effect at once.
    QString uid;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // One test object runs all the tests, so the id left by the last one has to go.
        uid.clear();
        CurrentUser::setProvider([this] { return uid; });
    }
    void cleanup()
    {
        // The lambda holds this, so it is taken out again and cannot outlive the test object.
        CurrentUser::setProvider(nullptr);
        env.reset();
    }

    void userKeysCarryTheUserIdWhileLoggedIn()
    {
        uid = QStringLiteral("u1");
        QVERIFY(KV::saveUserInt(QStringLiteral("key_current_bookid"), 7));
        // Read by its full name, this shows the layout of a user entry: id, underscore, key.
        QCOMPARE(KV::getSysInt(QStringLiteral("u1_key_current_bookid")), std::optional<qint64>(7));

        uid.clear(); // logged out: the bare key, a different entry
        QCOMPARE(KV::getUserInt(QStringLiteral("key_current_bookid")), std::nullopt);
        QVERIFY(KV::saveUserInt(QStringLiteral("key_current_bookid"), 3));

        uid = QStringLiteral("u1"); // the user's value is still there at the next login
        QCOMPARE(KV::getUserInt(QStringLiteral("key_current_bookid")), std::optional<qint64>(7));
        // The value saved while logged out lies under the bare key, and the login did not
        // overwrite or adopt it.
        QCOMPARE(KV::getSysInt(QStringLiteral("key_current_bookid")), std::optional<qint64>(3));
    }

    void booleansAreStoredAsOneAndZero()
    {
        KV::saveSysBool(QStringLiteral("a"), true);
        KV::saveSysBool(QStringLiteral("b"), false);
        KV::saveSysBool(QStringLiteral("c"), std::nullopt); // null stores 0
        QCOMPARE(KV::getSysInt(QStringLiteral("a")), std::optional<qint64>(1));
        QCOMPARE(KV::getSysInt(QStringLiteral("b")), std::optional<qint64>(0));
        QCOMPARE(KV::getSysInt(QStringLiteral("c")), std::optional<qint64>(0));

        // The INI file holds the integers themselves.
        env->reopenSettings();
        // A separate QSettings reads the file past KV, so the check sees the stored form and not
        // KV's own conversion.
        QSettings raw(env->settingsPath(), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("a")).toString(), QStringLiteral("1"));
        QCOMPARE(raw.value(QStringLiteral("b")).toString(), QStringLiteral("0"));
    }

    // The default counts for an absent key alone. A stored value wins even when it is not a
    // boolean: "yes" with default true still reads false, and of the stored numbers here just 1
    // reads true.
    void boolDefaults_data()
    {
        QTest::addColumn<QString>("stored"); // null: absent
        QTest::addColumn<int>("def");        // -1 null, 0 false, 1 true
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent, default true") << QString() << 1 << true;
        QTest::newRow("absent, default false") << QString() << 0 << false;
        QTest::newRow("absent, no default") << QString() << -1 << false;
        QTest::newRow("0, default true") << QStringLiteral("0") << 1 << false;
        QTest::newRow("1, default false") << QStringLiteral("1") << 0 << true;
        QTest::newRow("2 reads false") << QStringLiteral("2") << 1 << false;
        QTest::newRow("text reads false") << QStringLiteral("yes") << 1 << false;
    }
    void boolDefaults()
    {
        QFETCH(QString, stored);
        QFETCH(int, def);
        QFETCH(bool, expected);
        const QString key = QStringLiteral("flag");
        // A null text means the row wants the key absent, so nothing is written.
        if (!stored.isNull())
            KV::saveSysString(key, stored);
        const std::optional<bool> defV = def < 0 ? std::nullopt : std::optional<bool>(def == 1);
        QCOMPARE(KV::getSysBool(key, defV), expected);
        // This default is a plain bool, so the row without a default passes false, which expects
        // the same result.
        QCOMPARE(KV::getUserBool(key, def == 1), expected); // nobody logged in: same entry
    }

    void userBoolDefaultTrueRule()
    {
        uid = QStringLiteral("u9");
        const QString key = QStringLiteral("moneycolor");
        QCOMPARE(KV::getUserBool(key, true), true);
        // A stored false must win over the default true; after removeUser() the default applies
        // again.
        KV::saveUserBool(key, false);
        QCOMPARE(KV::getUserBool(key, true), false);
        KV::removeUser(key);
        QCOMPARE(KV::getUserBool(key, true), true);
    }

    void nullTextRemovesTheKey()
    {
        KV::saveUserString(QStringLiteral("name"), QStringLiteral("abc"));
        QCOMPARE(KV::getUserString(QStringLiteral("name"), QStringLiteral("x")), QStringLiteral("abc"));
        KV::saveUserString(QStringLiteral("name"), QString());
        QCOMPARE(KV::getUserString(QStringLiteral("name"), QStringLiteral("x")), QStringLiteral("x"));
        // The system call finds the user's entry here because nobody is logged in and the key has
        // no prefix.
        QVERIFY(!KV::containsSysKey(QStringLiteral("name")));
        // An empty (not null) text is a value.
        KV::saveSysString(QStringLiteral("empty"), QStringLiteral(""));
        QVERIFY(KV::containsSysKey(QStringLiteral("empty")));
        // QString compares null and empty as equal, so this shows that the default "x" was not
        // used; the check above shows that the entry exists.
        QCOMPARE(KV::getSysString(QStringLiteral("empty"), QStringLiteral("x")), QString());
    }

    // After reopening, an INI file gives back text, so each getter has to parse its own type.
    void valuesAreParsedByTheirTypeAfterReopen()
    {
        // Too large for 32 bits, so a narrower integer on the way would change it.
        KV::saveSysInt(QStringLiteral("big"), 1655136000123LL);
        KV::saveSysInt(QStringLiteral("neg"), -1);
        KV::saveSysDouble(QStringLiteral("w"), 1234.5);
        // QSettings reads an unquoted comma in an INI value as a list separator; the text must
        // come back in one piece.
        KV::saveSysString(QStringLiteral("s"), QStringLiteral("中文, with comma"));
        env->reopenSettings();
        QCOMPARE(KV::getSysInt(QStringLiteral("big")), std::optional<qint64>(1655136000123LL));
        QCOMPARE(KV::getSysInt(QStringLiteral("neg")), std::optional<qint64>(-1));
        QCOMPARE(KV::getSysDouble(QStringLiteral("w")), std::optional<double>(1234.5));
        QCOMPARE(KV::getSysString(QStringLiteral("s")), QStringLiteral("中文, with comma"));
        // No value, rather than the 0 a failed conversion would yield, so callers can tell the two
        // apart.
        QCOMPARE(KV::getSysInt(QStringLiteral("s")), std::nullopt); // text is not an integer
        QCOMPARE(KV::getSysDouble(QStringLiteral("missing")), std::nullopt);
    }

    // Keys with characters that have a meaning to QSettings or in its files: a slash separates
    // groups, General is the section for keys without a group, and %2F is the percent form of a
    // slash.
    void outsideTextCannotReachAnotherKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("slash") << QStringLiteral("apiconfa_../record_api_host");
        QTest::newRow("group") << QStringLiteral("General/record_api_host");
        QTest::newRow("backslash") << QStringLiteral("a\\record_api_host");
        QTest::newRow("percent") << QStringLiteral("x%2Frecord_api_host");
    }
    void outsideTextCannotReachAnotherKey()
    {
        QFETCH(QString, key);
        KV::saveSysString(QStringLiteral("record_api_host"), QStringLiteral("https://kept/"));
        // Both saving and removing under the odd key must leave the plain entry alone. Reopening
        // then makes the check read the file instead of a cached value.
        KV::saveSysString(key, QStringLiteral("evil"));
        KV::removeSys(key);
        env->reopenSettings();
        QCOMPARE(KV::getSysString(QStringLiteral("record_api_host")), QStringLiteral("https://kept/"));
        KV::saveSysString(key, QStringLiteral("v"));
        QCOMPARE(KV::getSysString(key), QStringLiteral("v"));
        // The key is listed in the spelling it was saved under, so a form used for storage must
        // not show in allKeys().
        QVERIFY(KV::allKeys().contains(key));
    }

    void userIdWithSlashStaysInItsOwnEntry()
    {
        uid = QStringLiteral("a/b");
        KV::saveUserInt(QStringLiteral("k"), 5);
        QCOMPARE(KV::getUserInt(QStringLiteral("k")), std::optional<qint64>(5));
        QVERIFY(KV::allKeys().contains(QStringLiteral("a/b_k")));
        QSettings raw(env->settingsPath(), QSettings::IniFormat);
        // A slash taken literally would have opened a group "a" with the key "b_k" in it.
        QVERIFY(raw.childGroups().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstKv)
#include "tst_kv.moc"
