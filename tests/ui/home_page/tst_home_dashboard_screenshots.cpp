// Offscreen pictures of the desktop home with every dashboard, a month of bills and budgets
// from the fake server, at 1200 × 700 and 800 × 600 (the tablet in landscape shows the desktop
// home), in the light and the dark look; "_budgets" pictures are scrolled down to the budget
// items. The pictures go to $PENNORA_SCREENSHOT_DIR, else to "screenshots" beside the test.
#include "dashboard_fixture.h"

#include "ui/home_page/budget_compare_chart.h"
#include "ui/home_page/main_dash_board.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace DashboardFixtures;

class TstHomeDashboardScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::setNowMs(std::nullopt); }

    void shots_data() { addThemedScenes({"dash_1200", "dash_1200_budgets", "dash_800", "dash_800_budgets"}); }
    void shots()
    {
        QFETCH(bool, dark);
        QFETCH(QString, scene);
        const bool small = scene.startsWith(QLatin1String("dash_800"));
        HomeWorld world(small ? QSize(800, 600) : QSize(1200, 700), true, dark);
        Clock::setNowMs(Clock::localDateTime(QDate(2024, 5, 20), QTime(12, 0)).toMSecsSinceEpoch());
        world.server.reply(QStringLiteral("bill/list"),
                           FakeReply::envelope(monthJson(2024, 5, mayBills(), mayBudgets())));
        HomePage *home = world.open();
        HomePageForPC *pc = desktopOf(home);
        QVERIFY(pc);
        QTRY_VERIFY(pc->data().list().size() > 0);
        QTRY_VERIFY(!pc->dashBoard()->pie()->topRows().isEmpty());
        QTest::qWait(300); // the layout settles, the chart animations end
        if (scene.endsWith(QLatin1String("_budgets"))) {
            QScrollBar *bar = pc->dashBoard()->scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum());
            QTest::qWait(50);
        }
        const QImage shot = saveWindowShot(world.ui.window);
        QVERIFY(!shot.isNull());
    }
};

QTEST_MAIN(TstHomeDashboardScreenshots)
#include "tst_home_dashboard_screenshots.moc"
