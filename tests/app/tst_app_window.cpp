/*
 * Checks that the application window gets exposed after show() and carries the expected title.
 */
#include "app/app_window.h"

#include <QTest>

class TstAppWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensTitledWindow()
    {
        AppWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("PennoraHD"));
    }
};

QTEST_MAIN(TstAppWindow)
#include "tst_app_window.moc"
