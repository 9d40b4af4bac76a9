// The day picker: seven columns of the days, the cell shape per window, the marked day, a
// tap reported to the caller, who closes the sheet; on a desktop it is a centred dialog when
// asked.
#include "../ui_fixture.h"

#include "ui/base/base.h"
#include "ui/widget/choose_date_sheet.h"
#include "ui/widget/pn_grid_view.h"

#include <QLabel>

class TstChooseDateSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cellShape_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("ratio");
        QTest::newRow("desktop, landscape") << QSizeF(1200, 700) << 1.8;
        QTest::newRow("desktop, portrait") << QSizeF(1200, 1600) << 1.4;
        QTest::newRow("tablet, landscape") << QSizeF(1024, 700) << 2.8;
        QTest::newRow("tablet, portrait") << QSizeF(768, 1024) << 1.4;
        QTest::newRow("phone") << QSizeF(375, 812) << 1.0;
        QTest::newRow("phone, landscape") << QSizeF(480, 320) << 1.0;
    }
    void cellShape()
    {
        QFETCH(QSizeF, window);
        QFETCH(double, ratio);
        QCOMPARE(ChooseDateSheet::cellAspectRatio(window), ratio);
    }

    // 28 days: four full rows of seven, 8 apart, the cells of the window's shape; the selected
    // day is marked, a tap reports the day and the sheet stays until the caller closes it.
    void daysAndTaps_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("desktop") << QSize(1200, 700) << true;
        QTest::newRow("phone") << QSize(375, 812) << false;
    }
    void daysAndTaps()
    {
        QFETCH(QSize, window);
        QFETCH(bool, dialog);
        UiFixture ui(window);
        QList<int> chosen;
        auto *sheet = new ChooseDateSheet([&](int day) { chosen << day; }, QStringLiteral("账单起始日"), 10, 28);
        const RouteHandle handle = showSheet(ui.context(), sheet, {.compatForPC = true});
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("chooseDateTitle"))->text(), QStringLiteral("账单起始日"));
        QCOMPARE(sheet->grid()->count(), 28);
        const GridShape shape = sheet->grid()->shape();
        QCOMPARE(shape.columns, 7);
        QCOMPARE(shape.mainAxisSpacing, 8);
        QCOMPARE(shape.crossAxisSpacing, 8);
        QCOMPARE(shape.aspectRatio, ChooseDateSheet::cellAspectRatio(QSizeF(window)));
        QTRY_VERIFY(sheet->dayCell(28)->isVisible());
        QCOMPARE(sheet->dayCell(1)->y(), sheet->dayCell(7)->y());
        QVERIFY(sheet->dayCell(8)->y() > sheet->dayCell(7)->y());
        QCOMPARE(sheet->dayCell(22)->y(), sheet->dayCell(28)->y());
        QCOMPARE(sheet->dayCell(8)->x(), sheet->dayCell(1)->x());
        // Dialog or bottom sheet: a dialog lies in the middle of the window.
        const QRect frame = handle.widget()->geometry();
        QCOMPARE(frame.bottom() < window.height() - 1, dialog);

        for (int day = 1; day <= 28; ++day)
            QCOMPARE(sheet->isDayMarked(day), day == 10);
        const QImage shot = sheet->grab().toImage();
        const QPoint marked = sheet->dayCell(10)->geometry().center() + QPoint(-sheet->dayCell(10)->width() / 3, 0);
        const QPoint plain = sheet->dayCell(11)->geometry().center() + QPoint(-sheet->dayCell(11)->width() / 3, 0);
        const QColor secondary = ThemeManager::current().scheme.secondary;
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
        };
        const qreal dpr = shot.devicePixelRatio();
        QVERIFY(near(shot.pixelColor(sheet->grid()->mapTo(sheet, marked) * dpr), secondary));
        QVERIFY(!near(shot.pixelColor(sheet->grid()->mapTo(sheet, plain) * dpr), secondary));

        tap(sheet->dayCell(3));
        tap(sheet->dayCell(28));
        QCOMPARE(chosen, (QList<int>{3, 28}));
        QVERIFY(handle.isOpen());
    }

    // A selected day beyond the days, or none, marks nothing.
    void nothingMarkedOutsideTheDays_data()
    {
        QTest::addColumn<std::optional<int>>("selected");
        QTest::newRow("beyond") << std::optional<int>(31);
        QTest::newRow("yearly") << std::optional<int>(-1);
        QTest::newRow("none") << std::optional<int>();
    }
    void nothingMarkedOutsideTheDays()
    {
        QFETCH(std::optional<int>, selected);
        ChooseDateSheet sheet({}, QStringLiteral("t"), selected, 28);
        for (int day = 0; day <= 32; ++day)
            QVERIFY(!sheet.isDayMarked(day));
        QVERIFY(!sheet.dayCell(0));
        QVERIFY(!sheet.dayCell(29));
        tap(sheet.dayCell(5)); // no callback: nothing happens
    }
};


QTEST_MAIN(TstChooseDateSheet)
#include "tst_choose_date_sheet.moc"
