#include "../ui_fixture.h"

#include "ui/widget/sliced_fill.h"

#include <QLabel>
#include <QTest>
#include <QThread>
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
