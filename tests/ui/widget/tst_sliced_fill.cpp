#include "../ui_fixture.h"

#include "ui/widget/sliced_fill.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The texts of the labels of the layout, top to bottom, with "|" for a spacing.
QStringList texts(const QBoxLayout *layout)
{
    QStringList out;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (auto *label = qobject_cast<QLabel *>(item->widget()))
            out << label->text();
        else if (item->spacerItem())
            out << QStringLiteral("|");
    }
    return out;
}

// n rows "0", "1", … that each take the given time to make, with a spacing after the first.
QList<SlicedFill::Item> rows(int n, int makeMs = 0)
{
    QList<SlicedFill::Item> items;
    for (int i = 0; i < n; ++i) {
        items << SlicedFill::Make([i, makeMs]() -> QWidget * {
            if (makeMs > 0)
                QThread::msleep(makeMs);
            return new QLabel(QString::number(i));
        });
        if (i == 0)
            items << 12;
    }
    return items;
}

QStringList expected(int n, const QString &prefix = QString())
{
    QStringList out;
    if (!prefix.isEmpty())
        out << prefix;
    for (int i = 0; i < n; ++i) {
        out << QString::number(i);
        if (i == 0)
            out << QStringLiteral("|");
    }
    return out;
}

// A chart above the rows: 200 high (for any width) where it has room, down to 10 where it has
// not; keeps the heights it was given once shown.
class Chart : public QWidget
{
public:
    QList<int> heights;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return 200; }
    QSize sizeHint() const override { return {300, 200}; }
    QSize minimumSizeHint() const override { return {10, 10}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (isVisible())
            heights << height();
    }
};

} // namespace

class TstSlicedFill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows go in order before the item at the given place (the footer stays last), a few per
    // turn of the event loop once a turn has taken its time, all of them in the end.
    void fillsInTurnsBeforeTheFooter()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        column->addWidget(new QLabel(QStringLiteral("head")));
        column->addWidget(new QLabel(QStringLiteral("foot")));
        SlicedFill fill;
        fill.start(column, 1, rows(30, 2));
        const qsizetype first = texts(column).size();
        QVERIFY(first > 2);       // the first turn at once, at least a row
        QVERIFY(first < 30 + 3);  // not all of them: a turn ends after its time
        QVERIFY(fill.isRunning());
        QTRY_VERIFY(!fill.isRunning());
        QCOMPARE(texts(column), expected(30, QStringLiteral("head")) << QStringLiteral("foot"));
    }

    // The window's timers run between two turns (animations, a refresh spinner, time-outs):
    // turns chained one straight after another held them back for the whole fill. A fill
    // started for later makes nothing at once.
    void timersRunBetweenTurns()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QStringList seen;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&seen] {
            if (seen.isEmpty() || seen.last() != QLatin1String("tick"))
                seen << QStringLiteral("tick");
        });
        QList<SlicedFill::Item> items;
        for (int i = 0; i < 8; ++i) {
            items << SlicedFill::Make([i, &seen]() -> QWidget * {
                QThread::msleep(SlicedFill::kTurnMs + 1); // a turn of its own
                seen << QString::number(i);
                return new QLabel(QString::number(i));
            });
        }
        SlicedFill fill;
        ticks.start();
        fill.start(column, -1, items, SlicedFill::FirstTurn::Later);
        QVERIFY(seen.isEmpty() || seen == QStringList{QStringLiteral("tick")});
        QTRY_VERIFY(!fill.isRunning());
        ticks.stop();
        QStringList rowsOnly = seen;
        rowsOnly.removeAll(QStringLiteral("tick"));
        QCOMPARE(rowsOnly, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7"}));
        for (int i = 0; i + 1 < seen.size(); ++i)
            QVERIFY2(seen[i] == QLatin1String("tick") || seen[i + 1] == QLatin1String("tick"),
                     qPrintable(seen.join(u' ')));
    }

    // finish makes every row still to come at once; without a place the rows go at the end.
    void finishMakesTheRest()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        SlicedFill fill;
        fill.start(column, -1, rows(40, 1));
        QVERIFY(fill.isRunning());
        fill.finish();
        QVERIFY(!fill.isRunning());
        QCOMPARE(texts(column), expected(40));
    }

    // A new start stops the fill under way: none of its rows come after it; a stop leaves
    // the rows made so far.
    void aNewStartStopsTheOld()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        SlicedFill fill;
        fill.start(column, -1, rows(50, 2));
        const QStringList before = texts(column);
        QLayoutItem *item;
        while ((item = column->takeAt(0))) {
            delete item->widget();
            delete item;
        }
        fill.start(column, -1, rows(3));
        QTest::qWait(100);
        QCOMPARE(texts(column), expected(3));
        fill.start(column, -1, rows(50, 2));
        const qsizetype made = texts(column).size();
        fill.stop();
        QTest::qWait(100);
        QCOMPARE(texts(column).size(), made);
        QVERIFY(made < 4 + 51);
        QVERIFY(!before.isEmpty());
    }

    // In a scrolling page the rows never squeeze what stands above them: the page grows by
    // them before they are laid out (the chart above was squeezed, and laid out again, by
    // each row of a turn until the scroll area caught up).
    void rowsInAScrollAreaSqueezeNothingAbove()
    {
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        scroll.resize(400, 300);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *chart = new Chart;
        column->addWidget(chart);
        column->addWidget(new QLabel(QStringLiteral("foot")));
        column->addStretch(1);
        scroll.setWidget(page);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QCOMPARE(chart->height(), 200);
        chart->heights.clear();
        SlicedFill fill;
        fill.start(column, 1, rows(60, 1));
        QTRY_VERIFY(!fill.isRunning());
        QTest::qWait(20);
        QCOMPARE(texts(column).mid(0, 61), expected(60));
        QCOMPARE(chart->height(), 200);
        QStringList seen;
        for (int height : std::as_const(chart->heights))
            seen << QString::number(height);
        QVERIFY2(std::all_of(chart->heights.begin(), chart->heights.end(), [](int height) { return height == 200; }),
                 qPrintable(QStringLiteral("the chart was laid out %1 high").arg(seen.join(QStringLiteral(", ")))));
    }

    // The layout's widget going stops the fill.
    void theWidgetGoingStopsIt()
    {
        auto page = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(page.get());
        SlicedFill fill;
        int made = 0;
        QList<SlicedFill::Item> items;
        for (int i = 0; i < 50; ++i)
            items << SlicedFill::Make([&made]() -> QWidget * {
                ++made;
                QThread::msleep(2);
                return new QLabel;
            });
        fill.start(column, -1, items);
        const int first = made;
        page.reset();
        QTest::qWait(100);
        QCOMPARE(made, first);
        QVERIFY(!fill.isRunning());
    }
};

QTEST_MAIN(TstSlicedFill)
#include "tst_sliced_fill.moc"
