// Toasts shown by the overlay that the window installs as the program's toast sink.
#include "../ui_fixture.h"

#include "core/utils/clock.h"
#include "ui/widget/toast_overlay.h"

class TstToastOverlay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toastLivesTwoSeconds_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("toast") << false;
        QTest::newRow("toastError") << true;
    }
    void toastLivesTwoSeconds()
    {
        QFETCH(bool, error);
        UiFixture ui;
        Clock::setMonotonicMs(1000); // the overlay's clock, moved on by hand below
        ToastOverlay *overlay = ui.window.toastOverlay();
        Toasts::setSink(overlay);
        error ? toastError(QStringLiteral("保存失败")) : toast(QStringLiteral("添加成功"));

        QVERIFY(overlay->isShowing());
        QCOMPARE(overlay->text(), error ? QStringLiteral("保存失败") : QStringLiteral("添加成功"));
        QCOMPARE(overlay->kind(), error ? ToastKind::Error : ToastKind::Normal);
        QVERIFY(overlay->isVisible());
        // Centred in the window, above every layer.
        const QRect box = overlay->toastRect();
        QCOMPARE(box.center(), ui.navigator()->rect().center());
        QCOMPARE(ui.navigator()->children().constLast(), overlay);

        Clock::advanceMs(1999);
        overlay->checkExpiry();
        QVERIFY(overlay->isShowing());
        Clock::advanceMs(1);
        overlay->checkExpiry();
        QVERIFY(!overlay->isShowing());
        QVERIFY(!overlay->isVisible());
    }

    // A server message of megabytes shows as one line of its first 300 characters and a
    // box that stays inside the window.
    void aHugeMessageIsCut()
    {
        UiFixture ui;
        ToastOverlay *overlay = ui.window.toastOverlay();
        Toasts::setSink(overlay);
        QString message;
        for (int i = 0; message.size() < 5 * 1024 * 1024; ++i)
            message += QStringLiteral("服务器错误 %1 ").arg(i);
        toast(message);

        QVERIFY(overlay->isShowing());
        QCOMPARE(overlay->text(), message.left(300) + u'…');
        const QRect box = overlay->toastRect();
        QVERIFY2(ui.navigator()->rect().contains(box),
                 qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
        QVERIFY(QTest::qWaitForWindowExposed(&ui.window));
        ui.window.grab(); // paints it
    }

    // A text without spaces (an address, a long number) wraps within the window instead of
    // growing past it; a text with spaces still breaks between its words.
    void aTextWithoutSpacesWrapsWithinTheWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no spaces") << QStringLiteral("https://pennora.example.org/").repeated(12);
        QTest::newRow("digits") << QStringLiteral("1234567890").repeated(30);
        QTest::newRow("words") << QStringLiteral("server error ").repeated(20);
    }
    void aTextWithoutSpacesWrapsWithinTheWindow()
    {
        QFETCH(QString, text);
        UiFixture ui(QSize(760, 560));
        ToastOverlay *overlay = ui.window.toastOverlay();
        Toasts::setSink(overlay);
        toast(text);
        QVERIFY(overlay->isShowing());
        const QRect box = overlay->toastRect();
        QVERIFY2(box.width() <= int(ui.navigator()->width() * 0.8) && ui.navigator()->rect().contains(box),
                 qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
        QVERIFY(box.height() > 2 * QFontMetrics(overlay->font()).height()); // several lines
    }

    // A new toast replaces the one shown and starts its own time.
    void newToastReplaces()
    {
        UiFixture ui;
        Clock::setMonotonicMs(1000); // the overlay's clock, moved on by hand below
        ToastOverlay *overlay = ui.window.toastOverlay();
        Toasts::setSink(overlay);
        toast(QStringLiteral("第一条"));
        Clock::advanceMs(1500);
        toast(QStringLiteral("第二条"), 1000);
        QCOMPARE(overlay->text(), QStringLiteral("第二条"));
        Clock::advanceMs(999);
        overlay->checkExpiry();
        QVERIFY(overlay->isShowing());
        Clock::advanceMs(1);
        overlay->checkExpiry();
        QVERIFY(!overlay->isShowing());
    }

    // A caller may ask for the top or the bottom of the window instead of the centre, at the
    // overlay's margin or at a distance of its own.
    void gravityPlacesTheToast_data()
    {
        QTest::addColumn<ToastGravity>("gravity");
        QTest::addColumn<int>("edgeOffset");
        QTest::addColumn<int>("expectedEdge"); // distance from the named edge
        QTest::newRow("centre") << ToastGravity::Center << kToastDefaultEdgeOffset << 0;
        QTest::newRow("centre ignores a distance") << ToastGravity::Center << 75 << 0;
        QTest::newRow("top") << ToastGravity::Top << kToastDefaultEdgeOffset << 48;
        QTest::newRow("top, 75 down") << ToastGravity::Top << 75 << 75;
        QTest::newRow("bottom") << ToastGravity::Bottom << kToastDefaultEdgeOffset << 48;
        QTest::newRow("bottom, 30 up") << ToastGravity::Bottom << 30 << 30;
    }
    void gravityPlacesTheToast()
    {
        QFETCH(ToastGravity, gravity);
        QFETCH(int, edgeOffset);
        QFETCH(int, expectedEdge);
        UiFixture ui;
        ToastOverlay *overlay = ui.window.toastOverlay();
        Toasts::setSink(overlay);
        toast(QStringLiteral("已复制"), kToastDefaultMs, ToastPosition(gravity, edgeOffset));
        QCOMPARE(overlay->position(), ToastPosition(gravity, edgeOffset));
        const QRect box = overlay->toastRect();
        const QRect area = ui.navigator()->rect();
        QCOMPARE(box.center().x(), area.center().x());
        switch (gravity) {
        case ToastGravity::Center:
            QCOMPARE(box.center().y(), area.center().y());
            break;
        case ToastGravity::Top:
            QCOMPARE(box.top(), expectedEdge);
            break;
        case ToastGravity::Bottom:
            QCOMPARE(area.height() - box.bottom() - 1, expectedEdge);
            break;
        }
    }

    // Its own timer hides it when the time has really passed.
    void timerHidesToast()
    {
        UiFixture ui;
        ToastOverlay *overlay = ui.window.toastOverlay();
        overlay->showToast(QStringLiteral("短"), ToastKind::Normal, 50);
        QVERIFY(overlay->isShowing());
        QTRY_VERIFY(!overlay->isShowing());
    }
};

QTEST_MAIN(TstToastOverlay)
#include "tst_toast_overlay.moc"
