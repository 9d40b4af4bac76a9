// Offscreen pictures of the home page in the light and the dark look: the desktop window
// (1200 × 700) with a user logged in and with nobody, the phone window (375 × 812) with its
// drawer closed and open. The pictures go to $PENNORA_SCREENSHOT_DIR, else to "screenshots"
// beside the test.
#include "home_fixture.h"

#include "ui/home_page/home_page_for_mobile.h"

class TstHomeScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shots_data() { addThemedScenes({"home_desktop_in", "home_desktop_out", "home_phone", "home_phone_drawer"}); }
    void shots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        const bool phone = scene.startsWith(QLatin1String("home_phone"));
        HomeWorld world(phone ? QSize(375, 812) : QSize(1200, 700), scene != QLatin1String("home_desktop_out"), dark);
        HomePage *home = world.open();
        if (scene == QLatin1String("home_phone_drawer")) {
            home->phoneHome()->openDrawer();
            QVERIFY(home->phoneHome()->isDrawerOpen());
        }
        QTest::qWait(100);
        const QImage shot = saveWindowShot(world.ui.window);
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(TstHomeScreenshots)
#include "tst_home_screenshots.moc"
