// The grid control: cell rectangles from the columns, ratio, gaps and padding; the height it
// asks for; the cells it places and the ones it hands back.
#include "../ui_fixture.h"

#include "ui/widget/pn_grid_view.h"

class TstGridView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void geometry_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("cell");
        // Two columns, gaps 12 between rows and 8 between columns, padding 8/4.
        QTest::newRow("first") << 2 << 2.0 << 208 << 0 << QRect(8, 4, 92, 46);
        QTest::newRow("second") << 2 << 2.0 << 208 << 1 << QRect(108, 4, 92, 46);
        QTest::newRow("second row") << 2 << 2.0 << 208 << 2 << QRect(8, 62, 92, 46);
        // Three columns sharing 286 pixels: the edges are rounded, the gaps stay 8.
        QTest::newRow("fractions, first") << 3 << 1.0 << 318 << 0 << QRect(8, 4, 95, 95);
        QTest::newRow("fractions, middle") << 3 << 1.0 << 318 << 1 << QRect(111, 4, 96, 95);
        QTest::newRow("fractions, last") << 3 << 1.0 << 318 << 2 << QRect(215, 4, 95, 95);
        QTest::newRow("one column") << 1 << 4.0 << 416 << 1 << QRect(8, 4 + 100 + 12, 400, 100);
    }
    void geometry()
    {
        QFETCH(int, columns);
        QFETCH(double, ratio);
        QFETCH(int, width);
        QFETCH(int, index);
        QFETCH(QRect, cell);
        const GridShape shape{.columns = columns,
                            .aspectRatio = ratio,
                            .mainAxisSpacing = 12,
                            .crossAxisSpacing = 8,
                            .padding = QMargins(8, 4, 8, 4)};
        QCOMPARE(shape.cellRect(index, width), cell);
    }

    void heightFor()
    {
        const GridShape shape{.columns = 2,
                            .aspectRatio = 2.0,
                            .mainAxisSpacing = 12,
                            .crossAxisSpacing = 8,
                            .padding = QMargins(8, 4, 8, 4)};
        QCOMPARE(shape.heightFor(0, 208), 8);
        QCOMPARE(shape.heightFor(1, 208), 4 + 46 + 4);
        QCOMPARE(shape.heightFor(3, 208), 4 + 46 + 12 + 46 + 4);
        QCOMPARE(shape.heightFor(4, 208), 4 + 46 + 12 + 46 + 4);
    }

    // The cells are placed in their rectangles whatever their own size; a new set hides the
    // old cells without deleting them.
    void cells()
    {
        UiFixture ui;
        PNGridView grid({.columns = 2, .aspectRatio = 2.0, .mainAxisSpacing = 12, .crossAxisSpacing = 8});
        grid.resize(208, 300);
        auto *a = new QWidget;
        auto *b = new QWidget;
        auto *c = new QWidget;
        a->resize(10, 10); // the grid sizes its cells itself
        grid.setCells({a, b, c});
        grid.show();
        QCOMPARE(grid.count(), 3);
        QCOMPARE(c->geometry(), QRect(0, 62, 100, 50));
        QCOMPARE(grid.heightForWidth(208), 50 + 12 + 50);
        QPointer<QWidget> old = a;
        grid.setCells({c});
        QVERIFY(old);
        QVERIFY(!a->isVisible());
        QCOMPARE(c->geometry(), QRect(0, 0, 100, 50));
        QCOMPARE(grid.heightForWidth(208), 50);
        delete a;
        delete b;
    }
};

QTEST_MAIN(TstGridView)
#include "tst_grid_view.moc"
