// Size and class rules of the window framework: pure functions of the window size.
#include "ui/base/base.h"
#include "ui/base/dialog_geometry.h"
#include "ui/base/sheet_geometry.h"
#include "ui/responsive/responsive.h"

#include <QTest>

using Presentation = SheetGeometry::Presentation;
// A test data column can only hold a type known to Qt's meta type system, and the macro registers
// the enum for that. It specialises a Qt template, so it has to stand outside any namespace and
// ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(Presentation)
Q_DECLARE_METATYPE(WindowClass)

class TstUiGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows sit in pairs on both sides of each limit: 375/376 ends the small phone, 499/500 the
    // phone, 767/768 the small tablet and 1099/1100 the tablet. Moving a limit by one pixel breaks
    // a row.
    void windowClasses_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<WindowClass>("cls");
        QTest::addColumn<bool>("smallPhone");
        QTest::addColumn<bool>("smallTablet");
        QTest::newRow("375") << 375.0 << WindowClass::Phone << true << false;
        QTest::newRow("376") << 376.0 << WindowClass::Phone << false << false;
        QTest::newRow("499") << 499.0 << WindowClass::Phone << false << false;
        QTest::newRow("500") << 500.0 << WindowClass::Tablet << false << true;
        QTest::newRow("767") << 767.0 << WindowClass::Tablet << false << true;
        QTest::newRow("768") << 768.0 << WindowClass::Tablet << false << false;
        QTest::newRow("1099") << 1099.0 << WindowClass::Tablet << false << false;
        // A fractional width just under the limit is still a tablet; rounding it to 1100 before
        // the comparison would make it a desktop.
        QTest::newRow("1099.9") << 1099.9 << WindowClass::Tablet << false << false;
        QTest::newRow("1100") << 1100.0 << WindowClass::Desktop << false << false;
    }
    // Qt Test runs the function of the same name ending in _data first, then calls this one once
    // for each row. Each QFETCH must repeat a column's name and type exactly.
    void windowClasses()
    {
        QFETCH(qreal, width);
        QFETCH(WindowClass, cls);
        QFETCH(bool, smallPhone);
        QFETCH(bool, smallTablet);
        // The height stays at 900 in every row, so a changed result can only come from the width.
        const QSizeF window(width, 900);
        QCOMPARE(Responsive::windowClass(width), cls);
        // Both flags are derived from the expected class, so on the phone rows both must be false.
        QCOMPARE(Responsive::isDesktop(window), cls == WindowClass::Desktop);
        QCOMPARE(Responsive::isTablet(window), cls == WindowClass::Tablet);
        QCOMPARE(Responsive::isSmallPhone(window), smallPhone);
        QCOMPARE(Responsive::isSmallTablet(window), smallTablet);
    }

    // "Mobile" looks at the shorter side: a wide, low window is desktop or tablet and mobile.
    void mobileByShorterSide_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<qreal>("slide");
        QTest::addColumn<qreal>("assetSlide");
        QTest::addColumn<qreal>("chart");
        // The shorter side, 450, makes the window mobile and gives the slides 0.7 and 0.85, while
        // the chart ratio of 3.2 follows the tablet width of 800. The two rules are independent.
        QTest::newRow("800x450 tablet, mobile") << QSizeF(800, 450) << true << 0.7 << 0.85 << 3.2;
        QTest::newRow("1200x450 desktop, mobile") << QSizeF(1200, 450) << true << 0.7 << 0.85 << 4.0;
        QTest::newRow("390x844 phone portrait") << QSizeF(390, 844) << true << 0.7 << 0.85 << 16.0 / 9.0;
        // With a shorter side of 800 the window is no longer mobile, and both slide ratios drop to
        // 0.5. The chart keeps 3.2, as in the 800x450 row.
        QTest::newRow("800x1200 tablet portrait") << QSizeF(800, 1200) << false << 0.5 << 0.5 << 3.2;
        QTest::newRow("1200x700 desktop") << QSizeF(1200, 700) << false << 0.5 << 0.5 << 4.0;
    }
    void mobileByShorterSide()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, mobile);
        QFETCH(qreal, slide);
        QFETCH(qreal, assetSlide);
        QFETCH(qreal, chart);
        QCOMPARE(Responsive::isMobile(window), mobile);
        QCOMPARE(Responsive::getItemSlideRatio(window), slide);
        QCOMPARE(Responsive::getAssetItemSlideRatio(window, true), assetSlide);
        // QCOMPARE compares floating point values with a small relative tolerance, so a computed
        // ratio such as 16/9 need not match to the last bit.
        QCOMPARE(getChartRatio(window), chart);
    }

    // The frame factor depends on class and orientation: a tablet has 0.8 in portrait and 0.6 in
    // landscape, a desktop 0.6 and 0.4. The large footer differs from the plain one only from
    // tablet width on.
    void footerAndFrame_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<int>("footer");
        QTest::addColumn<int>("largeFooter");
        QTest::addColumn<qreal>("frame");
        // The values must have the exact type of their column, hence 64 for the int columns and
        // 1.0, not 1, for the qreal one.
        QTest::newRow("400 phone") << QSizeF(400, 800) << 64 << 64 << 1.0;
        QTest::newRow("900 tablet portrait") << QSizeF(900, 1200) << 64 << 150 << 0.8;
        QTest::newRow("900 tablet landscape") << QSizeF(900, 600) << 64 << 150 << 0.6;
        QTest::newRow("1200 desktop portrait") << QSizeF(1200, 1300) << 64 << 150 << 0.6;
        QTest::newRow("1200 desktop landscape") << QSizeF(1200, 700) << 64 << 150 << 0.4;
    }
    void footerAndFrame()
    {
        QFETCH(QSizeF, window);
        QFETCH(int, footer);
        QFETCH(int, largeFooter);
        QFETCH(qreal, frame);
        QCOMPARE(Responsive::listFooterHeight(window, false), footer);
        QCOMPARE(Responsive::listFooterHeight(window, true), largeFooter);
        QCOMPARE(Responsive::widthFrameFactor(window), frame);
    }

    // The centred dialog needs three things at once: a width from 1100, compatForPC and a
    // computer. Each of the other rows takes away just one of them and falls back to the bottom
    // sheet.
    void sheetPresentation_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("compatForPC");
        QTest::addColumn<bool>("isPC");
        QTest::addColumn<Presentation>("expected");
        QTest::newRow("1099 desktop computer") << 1099.0 << true << true << Presentation::BottomSheet;
        QTest::newRow("1100 desktop computer") << 1100.0 << true << true << Presentation::CentredDialog;
        QTest::newRow("1200 not asked") << 1200.0 << false << true << Presentation::BottomSheet;
        QTest::newRow("1200 tablet device") << 1200.0 << true << false << Presentation::BottomSheet;
    }
    void sheetPresentation()
    {
        QFETCH(qreal, width);
        QFETCH(bool, compatForPC);
        QFETCH(bool, isPC);
        QFETCH(Presentation, expected);
        QCOMPARE(SheetGeometry::presentation(QSizeF(width, 800), compatForPC, isPC), expected);
    }

    // Sheet sizes at the desktop boundary, with and without isFullHeight, for a short and a
    // very tall content.
    void sheetRect_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("fullHeight");
        QTest::addColumn<qreal>("contentHeight");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<bool>("scrollControlled");
        // Below 1100: full width; the toolkit's 9/16 cap, or 0.4 h to 0.8 h when full height.
        QTest::newRow("1099 short") << QSizeF(1099, 800) << false << 200.0 << QRectF(0, 600, 1099, 200) << false;
        // The cap is 800 * 9/16 = 450, so the content of 2000 is cut to 450 and the top lies at
        // 800 - 450 = 350.
        QTest::newRow("1099 tall") << QSizeF(1099, 800) << false << 2000.0 << QRectF(0, 350, 1099, 450) << false;
        // Full height also sets a minimum: content of 100 is raised to 0.4 * 800 = 320, which puts
        // the top at 480.
        QTest::newRow("1099 full short") << QSizeF(1099, 800) << true << 100.0 << QRectF(0, 480, 1099, 320) << true;
        QTest::newRow("1099 full tall") << QSizeF(1099, 800) << true << 2000.0 << QRectF(0, 160, 1099, 640) << true;
        // From 1100: at most half the width and half the height, centred, with or without full height.
        QTest::newRow("1100 short") << QSizeF(1100, 800) << false << 200.0 << QRectF(275, 600, 550, 200) << false;
        // Half of 1100 is 550, and (1100 - 550) / 2 = 275 is the left edge. The height stops at
        // 400, half the window, not at 450.
        QTest::newRow("1100 tall") << QSizeF(1100, 800) << false << 2000.0 << QRectF(275, 400, 550, 400) << false;
        // No minimum height applies from 1100 on: the content keeps its 100, where the 1099 row
        // grows to 320.
        QTest::newRow("1100 full short") << QSizeF(1100, 800) << true << 100.0 << QRectF(275, 700, 550, 100) << true;
        QTest::newRow("1200 full tall") << QSizeF(1200, 800) << true << 2000.0 << QRectF(300, 400, 600, 400) << true;
    }
    void sheetRect()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, fullHeight);
        QFETCH(qreal, contentHeight);
        QFETCH(QRectF, expected);
        QFETCH(bool, scrollControlled);
        QCOMPARE(SheetGeometry::rect(window, fullHeight, contentHeight), expected);
        // The flag follows fullHeight alone, on both sides of the 1100 boundary.
        QCOMPARE(SheetGeometry::limits(window, fullHeight).scrollControlled, scrollControlled);
    }

    // On a computer the box is at most 0.4 of the width and 0.7 of the height: 600x800 gives 240
    // and 560. Elsewhere the minimum equals the maximum, which fixes the width.
    void dialogBox_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("isPC");
        QTest::addColumn<qreal>("minWidth");
        QTest::addColumn<qreal>("maxWidth");
        QTest::addColumn<qreal>("maxHeight");
        // Infinity stands for no height limit, the expected result wherever isPC is false.
        const qreal inf = std::numeric_limits<qreal>::infinity();
        QTest::newRow("desktop 600x800") << QSizeF(600, 800) << true << 0.0 << 240.0 << 560.0;
        QTest::newRow("desktop 1600x900") << QSizeF(1600, 900) << true << 0.0 << 640.0 << 630.0;
        QTest::newRow("desktop 375x700") << QSizeF(375, 700) << true << 0.0 << 150.0 << 490.0;
        QTest::newRow("phone 390x844") << QSizeF(390, 844) << false << 310.0 << 310.0 << inf;
        // The small phone leaves 48 in total beside the box (375 - 48 = 327), one pixel more
        // leaves 80 (376 - 80 = 296), so the box gets narrower as the window grows.
        QTest::newRow("small phone 375x667") << QSizeF(375, 667) << false << 327.0 << 327.0 << inf;
        QTest::newRow("phone 376x667") << QSizeF(376, 667) << false << 296.0 << 296.0 << inf;
        QTest::newRow("phone 499x900") << QSizeF(499, 900) << false << 419.0 << 419.0 << inf;
        QTest::newRow("tablet 500x900") << QSizeF(500, 900) << false << 200.0 << 200.0 << inf;
        // A phone on its side is 844 wide and is measured as a landscape tablet: 0.6 * 844 =
        // 506.4.
        QTest::newRow("phone landscape 844x390") << QSizeF(844, 390) << false << 506.4 << 506.4 << inf;
        QTest::newRow("tablet 800x1200") << QSizeF(800, 1200) << false << 320.0 << 320.0 << inf;
        QTest::newRow("tablet landscape 1200x800") << QSizeF(1200, 800) << false << 360.0 << 360.0 << inf;
    }
    void dialogBox()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, isPC);
        QFETCH(qreal, minWidth);
        QFETCH(qreal, maxWidth);
        QFETCH(qreal, maxHeight);
        const auto box = DialogGeometry::contentBox(window, isPC, DialogGeometry::insetPadding(window));
        QCOMPARE(box.minWidth, minWidth);
        QCOMPARE(box.maxWidth, maxWidth);
        QCOMPARE(box.maxHeight, maxHeight);
    }

    // The card is the box plus its padding, centred, never taller than the box allows.
    void dialogCard()
    {
        const QSizeF window(1600, 900);
        const QMarginsF inset = DialogGeometry::insetPadding(window);
        const QMarginsF padding = DialogGeometry::kDefaultContentPadding;
        const auto box = DialogGeometry::contentBox(window, true, inset);
        // The box is 0.4 * 1600 = 640 wide and the padding adds 48, giving 688 and a left edge of
        // (1600 - 688) / 2 = 456. The content of 100 plus 40 of padding gives 140, centred at 380.
        QCOMPARE(DialogGeometry::cardRect(window, box, padding, inset, 100), QRectF(456, 380, 688, 140));
        // The content is cut to 0.7 * 900 = 630 before the padding of 40 is added, so the card is
        // 670 high and starts at (900 - 670) / 2 = 115.
        QCOMPARE(DialogGeometry::cardRect(window, box, padding, inset, 5000), QRectF(456, 115, 688, 670));
        // A window too narrow for the box and the padding: the card keeps within the inset.
        const QSizeF narrow(300, 600);
        const QRectF card = DialogGeometry::cardRect(
            narrow, DialogGeometry::contentBox(narrow, false, DialogGeometry::insetPadding(narrow)), padding,
            DialogGeometry::insetPadding(narrow), 100);
        QCOMPARE(card.left(), 24.0);
        // The inset of 24 is kept on this side too: 300 - 24 = 276. QRectF::right() is left plus
        // width, without the one-pixel offset of QRect.
        QCOMPARE(card.right(), 276.0);
    }

    // The major version is the number before the first point. Text without a point yields 0 even
    // when it is a number, as "17" shows.
    void iosVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("major");
        QTest::newRow("16.4.1") << QStringLiteral("16.4.1") << 16;
        QTest::newRow("no point") << QStringLiteral("17") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("not a number") << QStringLiteral("x.1") << 0;
    }
    void iosVersion()
    {
        QFETCH(QString, text);
        QFETCH(int, major);
        // The warning is expected only for text that has a point but no number before it, here
        // "x.1". The call must come before the parsing, and an announced message that never
        // arrives fails the test, so the other rows must not announce it.
        if (major == 0 && text.contains(QLatin1Char('.')))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unreadable system version")));
        QCOMPARE(parseIosMajorVersion(text), major);
        // The function returns a coroutine task; waitFor blocks until it has finished and hands
        // back its value.
        QCOMPARE(QCoro::waitFor(getIosSystemVersionInt()), 0); // not an iOS device
    }
};

QTEST_MAIN(TstUiGeometry)
#include "tst_ui_geometry.moc"
