#include "app_fixture.h"

#include "app/first_frame_probe.h"
#include "ui/home_page/home_page.h"

#include <QTest>

// The probe that ends a timed start tells once, after the home page's first paint, and not
// for the paints of other widgets.
class TstFirstFrameProbe : public QObject
{
    Q_OBJECT
    std::unique_ptr<AppFixture> f;

private Q_SLOTS:
    void init() { f = std::make_unique<AppFixture>(); }
    void cleanup() { f.reset(); }

    void toldOnceAfterTheHomePagePainted()
    {
        int told = 0;
        FirstFrameProbe probe([&told] { ++told; });

        QWidget other;
        other.resize(200, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.repaint();
        QTest::qWait(20);
        QCOMPARE(told, 0);

        HomePage home;
        home.resize(400, 500);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QTRY_COMPARE(told, 1);

        home.repaint();
        QTest::qWait(20);
        QCOMPARE(told, 1);
    }
};

QTEST_MAIN(TstFirstFrameProbe)
#include "tst_first_frame_probe.moc"
