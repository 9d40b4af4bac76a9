// Offscreen pictures of the web page and the feedback page as a desktop shows them (no web
// view: 暂未支持), at a desktop and a phone size, in the light and the dark look.
// The pictures go to $PENNORA_SCREENSHOT_DIR, else to "screenshots" beside the test.
#include "webview_fixture.h"

#include "ui/webview/tu_cao_page.h"
#include "ui/webview/web_view_page.h"

class TstWebViewScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scenes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("scene");
        for (bool dark : {false, true}) {
            for (QSize size : {QSize(1200, 700), QSize(375, 812)}) {
                for (const char *scene : {"web_page", "feedback_page"})
                    QTest::addRow("webview_%s_%dx%d_%s", scene, size.width(), size.height(), dark ? "dark" : "light")
                        << dark << size << QString::fromLatin1(scene);
            }
        }
    }
    void scenes()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        QFETCH(QString, scene);
        WebViewWorld world(OsKind::Linux, size, dark);
        if (scene == u"web_page")
            world.open(new WebViewPage(QStringLiteral("导入教程"),
                                       QStringLiteral("https://www.pennora.app/help/import.html")));
        else
            world.open(new TuCaoPage(QStringLiteral("https://www.pennora.app/")));
        QTest::qWait(400);
        QVERIFY(child(world.topPage(), "webPageNotSupported")->isVisible());
        QVERIFY(!saveWindowShot(world.ui.window).isNull());
    }
};

QTEST_MAIN(TstWebViewScreenshots)
#include "tst_webview_screenshots.moc"
