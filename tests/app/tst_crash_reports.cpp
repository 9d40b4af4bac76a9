// Crash reports in a running program with a logged-in user: an exception thrown out of a slot
// becomes one report file in the data folder holding the crash log's keys and nothing of the
// user's secrets; the same error again within 3000 ms writes nothing; the newest 20 reports stay.

#include "test_env.h"

#include "app/crash_catcher.h"
#include "app/pn_application.h"
#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/config/api_configs.h"
#include "core/utils/clock.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {
const QString kToken = QStringLiteral("tok-7f3a9c1e5b2d4a68");
const QString kUid = QStringLiteral("u20240305");

// A faulty slot: it throws what it is told to.
class Faulty : public QObject
{
    Q_OBJECT
public:
    QString message = QStringLiteral("boom");

public Q_SLOTS:
    void fire() { throw std::runtime_error(message.toStdString()); }
};

User testUser()
{
    User user;
    user.id = kUid;
    user.name = QStringLiteral("小明");
    user.phone = QStringLiteral("13800001234");
    user.email = QStringLiteral("xiaoming@example.com");
    return user;
}

// The slot runs from the event loop, as a timer's or a reply's slot would.
void fireFromTheEventLoop(Faulty &faulty)
{
    bool ran = false;
    QTimer::singleShot(0, &faulty, [&] {
        ran = true;
        faulty.fire();
    });
    QTRY_VERIFY(ran);
}
} // namespace

class TstCrashReports : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

    QString folder() const { return env->dataDir() + QStringLiteral("/crash-reports"); }
    QStringList files() const { return QDir(folder()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name); }
    QByteArray read(const QString &name) const
    {
        QFile file(folder() + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        QVERIFY(QCoro::waitFor(AccountManager::instance().takeOverLogin(testUser(), kToken, nullptr)));
        Clock::setMonotonicMs(10'000);
    }
    void cleanup() { env.reset(); }

    void anErrorOfASlotIsKeptAsOneReport()
    {
        Faulty faulty;
        fireFromTheEventLoop(faulty);
        QTRY_COMPARE(files().size(), 1);

        const QByteArray text = read(files().first());
        const QJsonObject body = QJsonDocument::fromJson(text).object();
        QCOMPARE(body.keys(), QStringList{QStringLiteral("logs")});
        const QJsonArray logs = body.value(QStringLiteral("logs")).toArray();
        QCOMPARE(logs.size(), 1);
        // The keys in the order the service reads them.
        QVERIFY2(text.startsWith("{\"logs\":[{\"type\":\"managedError\",\"timestamp\":\""), text.constData());
        const QStringList order{"\"type\"",     "\"timestamp\"", "\"appLaunchTimestamp\"",
                                "\"id\"",       "\"processId\"", "\"processName\"",
                                "\"userId\"",   "\"fatal\"",     "\"device\"",
                                "\"exception\""};
        qsizetype at = 0;
        for (const QString &key : order) {
            const qsizetype next = text.indexOf(key.toUtf8(), at);
            QVERIFY2(next >= at, qPrintable(key));
            at = next;
        }
        const QJsonObject log = logs.first().toObject();
        QCOMPARE(log.value(QStringLiteral("userId")).toString(), kUid);
        QCOMPARE(log.value(QStringLiteral("fatal")).toBool(), true);
        const QJsonObject exception{{QStringLiteral("type"), QStringLiteral("boom")}};
        QCOMPARE(log.value(QStringLiteral("exception")).toObject(), exception);
        QCOMPARE(log.value(QStringLiteral("device")).toObject().value(QStringLiteral("sdkName")).toString(),
                 QStringLiteral("appcenter.custom"));

        // Nothing of the session or the user beyond the id, and no install id.
        QVERIFY(!text.contains(kToken.toUtf8()));
        QVERIFY(!text.contains("13800001234"));
        QVERIFY(!text.contains("xiaoming@example.com"));
        QVERIFY(!text.contains("install"));
        QVERIFY(!text.contains("secret"));
        QFile file(folder() + u'/' + files().first());
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        // The program goes on.
        bool after = false;
        QTimer::singleShot(0, this, [&] { after = true; });
        QTRY_VERIFY(after);
    }

    void theSameErrorWithinThreeSecondsIsKeptOnce()
    {
        Faulty faulty;
        fireFromTheEventLoop(faulty);
        QTRY_COMPARE(files().size(), 1);
        Clock::advanceMs(2999);
        fireFromTheEventLoop(faulty);
        QTest::qWait(50);
        QCOMPARE(files().size(), 1);
        // Another error is no repeat; the first one after the window is kept again.
        faulty.message = QStringLiteral("another");
        fireFromTheEventLoop(faulty);
        QTRY_COMPARE(files().size(), 2);
        faulty.message = QStringLiteral("boom");
        Clock::advanceMs(3001);
        fireFromTheEventLoop(faulty);
        QTRY_COMPARE(files().size(), 3);
    }

    void theTwentyFirstReportDropsTheOldest()
    {
        Faulty faulty;
        for (int i = 1; i <= 21; ++i) {
            faulty.message = QStringLiteral("error %1").arg(i);
            fireFromTheEventLoop(faulty);
            QTRY_COMPARE(files().size(), qMin(i, 20));
        }
        const QStringList names = files();
        auto typeOf = [&](const QString &name) {
            return QJsonDocument::fromJson(read(name))
                .object()
                .value(QStringLiteral("logs"))
                .toArray()
                .first()
                .toObject()
                .value(QStringLiteral("exception"))
                .toObject()
                .value(QStringLiteral("type"))
                .toString();
        };
        QCOMPARE(typeOf(names.first()), QStringLiteral("error 2"));
        QCOMPARE(typeOf(names.last()), QStringLiteral("error 21"));
    }

    // The server's switch stored as 0: nothing is kept either.
    void switchedOffByTheServer()
    {
        QVERIFY(ApiConfigs::save(QStringLiteral("appcenter_uploader"), 0));
        Faulty faulty;
        fireFromTheEventLoop(faulty);
        QTest::qWait(50);
        QVERIFY(files().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    PNApplication app(argc, argv);
    TstCrashReports test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_reports.moc"
