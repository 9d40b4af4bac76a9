// Opening web addresses and copying to the clipboard through the platform layers.
#include "../ui_fixture.h"

#include "platform/gui/clipboard.h"
#include "platform/gui/url_opener.h"
#include "ui/base/base.h"
#include "ui/common/clipboard_utils.h"
#include "ui/common/url_utils.h"

class TstGuiFunctions : public QObject
{
    Q_OBJECT
private:
    // Not owned: UrlOpener holds the object, and the pointer dangles once cleanup() has run, until
    // the next init() sets it again.
    RecordingUrlOpener *m_opener = nullptr;

private Q_SLOTS:
    void init()
    {
        auto opener = std::make_unique<RecordingUrlOpener>();
        m_opener = opener.get();
        UrlOpener::setInstance(std::move(opener));
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    }
    void cleanup()
    {
        UrlOpener::setInstance(nullptr);
        Clipboard::setInstance(nullptr);
    }

    // Only http and https addresses reach the browser.
    void openUrlSchemes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://pennora.app/help") << true;
        // Schemes are case-insensitive, so a comparison with lower-case "http" has to work on a
        // normalised scheme.
        QTest::newRow("http upper case") << QStringLiteral("HTTP://pennora.app/a?b=1") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("custom scheme") << QStringLiteral("pennora://open") << false;
        // The scheme alone is not enough: this one is https but names no host, and must be
        // refused.
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
        QTest::newRow("relative") << QStringLiteral("/help") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void openUrlSchemes()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        // Has to be registered before the call. It also makes the warning compulsory, since Qt
        // Test fails a row whose expected message never arrives.
        if (!opened)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("openUrl refused")));
        // Passing false leaves out the platform parameter; waitFor runs the event loop until the
        // coroutine has its result.
        QCOMPARE(QCoro::waitFor(openUrl(address, false)), opened);
        QCOMPARE(m_opener->opened().size(), opened ? 1 : 0);
    }

    // The platform parameter is added unless asked not to.
    void openUrlAddsPlatform()
    {
        QVERIFY(QCoro::waitFor(openUrl(QStringLiteral("https://pennora.app/help"))));
        QVERIFY(QCoro::waitFor(openUrl(QStringLiteral("https://pennora.app/help?a=1"))));
        QVERIFY(QCoro::waitFor(openUrl(QStringLiteral("https://pennora.app/x"), false)));
        const auto &opened = m_opener->opened();
        // "&os=" is appended in both cases, and an address without a query first gets a "?", which
        // gives "?&os=" here and "?a=1&os=" below. Only the start is compared, leaving the
        // platform's value open.
        QVERIFY(opened[0].toString().startsWith(QStringLiteral("https://pennora.app/help?&os=")));
        QVERIFY(opened[1].toString().startsWith(QStringLiteral("https://pennora.app/help?a=1&os=")));
        QCOMPARE(opened[2].toString(), QStringLiteral("https://pennora.app/x"));
    }

    void openWebPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("not a web address") << QStringLiteral("ftp://pennora.app/file") << false;
        QTest::newRow("web address") << QStringLiteral("https://pennora.app/guide") << true;
    }
    // The slot has the same name as the function under test, so the call needs the leading "::" to
    // reach the global one.
    void openWebPage()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        UiFixture ui;
        ::openWebPage(ui.context(), QStringLiteral("帮助"), address);
        // Read straight after the call without waiting, so the address must be handed over before
        // openWebPage returns.
        QCOMPARE(m_opener->opened().size(), opened ? 1 : 0);
        QCOMPARE(ui.env.toasts().texts(), opened ? QStringList() : QStringList({QStringLiteral("暂未支持")}));
    }

    void copyToClipboard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("text") << QStringLiteral("PN-8842") << QStringList({QStringLiteral("已复制")});
        QTest::newRow("empty") << QString() << QStringList();
    }
    void copyToClipboard()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, toasts);
        TestEnv env;
        // A known earlier text lets the empty row prove that the clipboard was left alone rather
        // than cleared.
        Clipboard::instance().setText(QStringLiteral("before"));
        ::copyToClipboard(text, QStringLiteral("已复制"));
        QCOMPARE(Clipboard::instance().text(), text.isEmpty() ? QStringLiteral("before") : text);
        QCOMPARE(env.toasts().texts(), toasts);
    }
};

QTEST_MAIN(TstGuiFunctions)
#include "tst_gui_functions.moc"
