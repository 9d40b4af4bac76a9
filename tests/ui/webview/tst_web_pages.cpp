// The web page and the feedback page as a person uses them, with the scripted web view of a
// phone: the address opened with the system code, the title taken from the loaded page, the
// back button stepping back or closing, the feedback page loading its generated page once and
// closing instead of stepping back onto it; desktops show 暂未支持 and load nothing; openWebPage
// pushes the web page on phones and hands the address to the browser elsewhere.

#include "webview_fixture.h"

#include "app/page_entries.h"
#include "core/utils/package_utils.h"
#include "ui/webview/tu_cao_page.h"
#include "ui/webview/web_view_page.h"
#include "ui/widget/pn_app_bar.h"

#include <QLabel>

namespace {
const QString kHelp = QStringLiteral("https://www.pennora.app/help/book.html");
const QString kSite = QStringLiteral("https://www.pennora.app/");
const QString kService = QStringLiteral("https://support.example.com/products/1/");

void tapBack(QWidget *page)
{
    QWidget *back = child(page, "pnAppBarBack");
    QVERIFY(back);
    tap(back);
}

// Waits past the page's 250 ms ready step until its view has loaded what it was given.
FakeWebView *readyView(WebViewWorld &world)
{
    if (!QTest::qWaitFor([&] { return world.views->last() != nullptr; }, 2000))
        return nullptr;
    QTest::qWait(20);
    return world.views->last();
}
} // namespace

class TstWebPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void osCodeAdded_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("Android, no query") << int(OsKind::Android) << kHelp << kHelp + QStringLiteral("?&os=1");
        QTest::newRow("Android, a query")
            << int(OsKind::Android) << kHelp + QStringLiteral("?a=1") << kHelp + QStringLiteral("?a=1&os=1");
        QTest::newRow("iOS") << int(OsKind::IOS) << kHelp << kHelp + QStringLiteral("?&os=2");
    }
    void osCodeAdded()
    {
        QFETCH(int, os);
        QFETCH(QString, address);
        QFETCH(QString, opened);
        WebViewWorld world{OsKind(os)};
        auto *page = world.open(new WebViewPage(QStringLiteral("帮助"), address));
        // An empty body for the first 250 ms.
        QTest::qWait(100);
        QCOMPARE(world.views->createdCount(), 0);
        QVERIFY(!page->webView());
        FakeWebView *view = readyView(world);
        QVERIFY(view);
        QCOMPARE(view->options().initialUrl, opened);
        QCOMPARE(page->webView(), view);
        QVERIFY(!child(page, "webPageNotSupported"));
    }

    // The loaded page's own title replaces the given one; an empty one keeps the last.
    void titleFromTheLoadedPage()
    {
        WebViewWorld world{OsKind::Android};
        const QString first = PackageUtils::beautyWebUrl(kHelp);
        world.views->titles().insert(first, QStringLiteral("多账本说明"));
        auto *page = world.open(new WebViewPage(QStringLiteral("帮助"), kHelp));
        QCOMPARE(page->shownTitle(), QStringLiteral("帮助"));
        FakeWebView *view = readyView(world);
        QVERIFY(view);
        QTRY_COMPARE(page->shownTitle(), QStringLiteral("多账本说明"));
        QCOMPARE(view->scripts(), QStringList{QStringLiteral("document.title")});

        view->navigate(QStringLiteral("https://www.pennora.app/help/untitled.html"), QStringLiteral(""));
        QTRY_COMPARE(view->scripts().size(), 2);
        QCOMPARE(page->shownTitle(), QStringLiteral("多账本说明"));
        view->navigate(QStringLiteral("https://www.pennora.app/help/share.html"), QStringLiteral("共享账本"));
        QTRY_COMPARE(page->shownTitle(), QStringLiteral("共享账本"));

        // No title given: an empty bar title until the page names itself.
        auto *bare = world.open(new WebViewPage(QString(), kHelp + QStringLiteral("?x=1")));
        QCOMPARE(bare->shownTitle(), QString());
    }

    // Back steps back while the view can, then closes; the close button closes at once.
    void backStepsOrCloses()
    {
        WebViewWorld world{OsKind::Android};
        const qsizetype before = world.pageCount();
        auto *page = world.open(new WebViewPage(QStringLiteral("帮助"), kHelp));
        FakeWebView *view = readyView(world);
        QVERIFY(view);
        view->navigate(QStringLiteral("https://www.pennora.app/help/two.html"));
        QTest::qWait(10);

        tapBack(page);
        QTRY_COMPARE(view->goBackCount(), 1);
        QCOMPARE(view->currentIndex(), 0);
        QCOMPARE(world.topPage(), page);
        tapBack(page);
        QTRY_COMPARE(world.pageCount(), before);
        QCOMPARE(view->goBackCount(), 1);

        auto *second = world.open(new WebViewPage(QStringLiteral("帮助"), kHelp));
        FakeWebView *secondView = readyView(world);
        QVERIFY(secondView);
        secondView->navigate(QStringLiteral("https://www.pennora.app/help/two.html"));
        QTest::qWait(10);
        tap(child(second, "webPageClose"));
        QTRY_COMPARE(world.pageCount(), before);
        QCOMPARE(secondView->goBackCount(), 0);
    }

    // Closed before its ready step: no view is made, nothing runs for the gone page.
    void goneBeforeReady()
    {
        WebViewWorld world{OsKind::Android};
        const qsizetype before = world.pageCount();
        auto *page = world.open(new WebViewPage(QStringLiteral("帮助"), kHelp));
        tapBack(page); // no view yet: the page closes
        QTRY_COMPARE(world.pageCount(), before);
        QTest::qWait(400);
        QCOMPARE(world.views->createdCount(), 0);

        // A feedback page gone while its view still has loads and title reads under way.
        auto *feedback = world.open(new TuCaoPage(kSite));
        FakeWebView *view = readyView(world);
        QVERIFY(view);
        view->navigate(kService, QStringLiteral("服务页"));
        view->recreate();
        QVERIFY(closeRoute(feedback));
        QTest::qWait(50);
        QTRY_COMPARE(world.pageCount(), before);
    }

    // The feedback page: its generated page loaded once, the service's pages after it, and back
    // never onto the generated page again.
    void feedbackFlow()
    {
        WebViewWorld world{OsKind::Android};
        QVERIFY(WebViewWorld::logIn(QStringLiteral("u42"), QStringLiteral("小明")));
        const qsizetype before = world.pageCount();
        auto *page = world.open(new TuCaoPage(kSite));
        QCOMPARE(page->shownTitle(), QStringLiteral("意见反馈"));
        QTest::qWait(100);
        QCOMPARE(world.views->createdCount(), 0);
        FakeWebView *view = readyView(world);
        QVERIFY(view);
        QCOMPARE(view->options().initialUrl, QStringLiteral("http://"));
        QVERIFY(view->options().unrestrictedScripts);
        QVERIFY(view->options().mediaPlaybackRequiresUserGesture);
        QCOMPARE(view->loadedHtml().size(), 1);
        QCOMPARE(view->loadedHtml().first(), QCoro::waitFor(page->postHtml()));
        QVERIFY(view->loadedHtml().first().contains(QStringLiteral("\"nickname\": \"小明\"")));
        QTRY_COMPARE(page->shownTitle(), QStringLiteral("打小报告"));

        // The view made again keeps its page: the form is not posted twice.
        view->recreate();
        QTest::qWait(20);
        QCOMPARE(view->loadedHtml().size(), 1);

        // A resource error is only noted.
        view->failResource(QStringLiteral("https://cdn.example.com/a.js"), QStringLiteral("timeout"));
        QCOMPARE(world.topPage(), page);

        // The form took the user to the service; a page further on steps back to it.
        view->navigate(kService, QStringLiteral("吐个槽"));
        QTRY_COMPARE(page->shownTitle(), QStringLiteral("吐个槽"));
        view->navigate(kService + QStringLiteral("post/7"), QStringLiteral("我的反馈"));
        QTRY_COMPARE(page->shownTitle(), QStringLiteral("我的反馈"));
        tapBack(page);
        QTRY_COMPARE(view->currentIndex(), 1);
        QTest::qWait(20);
        QCOMPARE(world.topPage(), page);

        // Back from the service's first page would land on the generated page: the page closes.
        tapBack(page);
        QTRY_COMPARE(world.pageCount(), before);
        QCOMPARE(view->goBackCount(), 2);
        QCOMPARE(view->loadedHtml().size(), 1);
    }

    void feedbackBackCases_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addRow("generated page only") << QStringLiteral("first");
        QTest::addRow("on the site address") << QStringLiteral("site");
        QTest::addRow("close button") << QStringLiteral("close");
    }
    void feedbackBackCases()
    {
        QFETCH(QString, step);
        WebViewWorld world{OsKind::IOS};
        const qsizetype before = world.pageCount();
        auto *page = world.open(
            new TuCaoPage(kSite, QStringLiteral("缺失银行反馈"), QStringLiteral("https://support.example.com/b")));
        QCOMPARE(page->shownTitle(), QStringLiteral("缺失银行反馈"));
        FakeWebView *view = readyView(world);
        QVERIFY(view);
        if (step == u"site") {
            view->navigate(kService);
            view->navigate(kSite);
            QTest::qWait(10);
        }
        if (step == u"close") {
            view->navigate(kService);
            QTest::qWait(10);
            tap(child(page, "webPageClose"));
        } else {
            tapBack(page);
        }
        QTRY_COMPARE(world.pageCount(), before);
        QCOMPARE(view->goBackCount(), 0);
    }

    // Desktops have no web view: both pages say so and load nothing, so no detail is posted.
    void desktopsShowNotSupported()
    {
        WebViewWorld world{OsKind::Linux};
        QVERIFY(WebViewWorld::logIn(QStringLiteral("u42"), QStringLiteral("小明")));
        auto *web = world.open(new WebViewPage(QStringLiteral("帮助"), kHelp));
        auto *label = child<QLabel>(web, "webPageNotSupported");
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("暂未支持"));
        QVERIFY(label->isVisible());
        auto *feedback = world.open(new TuCaoPage(kSite));
        QCOMPARE(child<QLabel>(feedback, "webPageNotSupported")->text(), QStringLiteral("暂未支持"));
        QCOMPARE(feedback->shownTitle(), QStringLiteral("意见反馈"));
        QTest::qWait(400);
        QCOMPARE(world.views->createdCount(), 0);
        QVERIFY(world.opener->opened().isEmpty());
        // Back closes the page at once.
        const qsizetype count = world.pageCount();
        tapBack(feedback);
        QTRY_COMPARE(world.pageCount(), count - 1);
    }

    void openWebPageBySystem_data()
    {
        QTest::addColumn<int>("os");
        QTest::addColumn<bool>("inApp");
        QTest::newRow("Android") << int(OsKind::Android) << true;
        QTest::newRow("iOS") << int(OsKind::IOS) << true;
        QTest::newRow("Linux") << int(OsKind::Linux) << false;
        QTest::newRow("Windows") << int(OsKind::Windows) << false;
    }
    void openWebPageBySystem()
    {
        QFETCH(int, os);
        QFETCH(bool, inApp);
        WebViewWorld world{OsKind(os)};
        registerPageEntries();
        const qsizetype before = world.pageCount();
        openWebPage(world.ui.context(), QStringLiteral("导入教程"), kHelp);
        QTest::qWait(0);
        if (inApp) {
            QCOMPARE(world.pageCount(), before + 1);
            auto *page = qobject_cast<WebViewPage *>(world.topPage());
            QVERIFY(page);
            QCOMPARE(page->shownTitle(), QStringLiteral("导入教程"));
            QCOMPARE(page->address(), kHelp);
            QVERIFY(world.opener->opened().isEmpty());
        } else {
            QCOMPARE(world.pageCount(), before);
            QTRY_COMPARE(world.opener->opened().size(), 1);
            QCOMPARE(world.opener->opened().first().toString(),
                     kHelp + (os == int(OsKind::Windows) ? QStringLiteral("?&os=7") : QStringLiteral("?&os=-1")));
        }
        // No address: a toast, nothing opened.
        openWebPage(world.ui.context(), QStringLiteral("导入教程"), QString());
        QCOMPARE(world.ui.env.toasts().texts(), QStringList{QStringLiteral("暂未支持")});
        QCOMPARE(world.pageCount(), before + (inApp ? 1 : 0));
    }
};

QTEST_MAIN(TstWebPages)
#include "tst_web_pages.moc"
