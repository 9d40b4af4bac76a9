/*
 * Checks that a secret can be written, read back and removed, in the memory store and in the
 * keychain store when no keyring can be reached. A missing key reads as std::nullopt.
 */
#include "platform/credential_store.h"

#include <QCoroTask>
#include <QTest>

class TstCredentialStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void memoryStoreRoundTrip()
    {
        MemoryCredentialStore store;
        QCOMPARE(QCoro::waitFor(store.read("t")), std::nullopt);
        QVERIFY(QCoro::waitFor(store.write("t", "tok")));
        QCOMPARE(QCoro::waitFor(store.read("t")), std::optional<QString>("tok"));
        QVERIFY(QCoro::waitFor(store.remove("t")));
        QCOMPARE(QCoro::waitFor(store.read("t")), std::nullopt);
    }

    // Without a keyring the secret is kept for the run, never written anywhere in the clear.
    void keychainWithoutKeyringKeepsTheSecretInMemory()
    {
        // No socket exists at this path, so the session bus cannot be reached. It is set before
        // the store is used, since the address is read on connecting.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pennora-test-bus");
        KeychainCredentialStore store(QStringLiteral("PennoraTest"));
        // Must precede the write that triggers the warning; the test also fails if the warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no protected credential store answered"));
        QVERIFY(QCoro::waitFor(store.write("utoken_u1", "s3cr3t")));
        QVERIFY(store.usingMemoryFallback());
        QCOMPARE(QCoro::waitFor(store.read("utoken_u1")), std::optional<QString>("s3cr3t"));
        QVERIFY(QCoro::waitFor(store.remove("utoken_u1")));
        QCOMPARE(QCoro::waitFor(store.read("utoken_u1")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TstCredentialStore)
#include "tst_credential_store.moc"
