// The reorderable list: a row dragged by its handle lands past every row whose middle it passed,
// the list moves it there and reports the place before removal; a drop in place reports nothing.
#include "../ui_fixture.h"

#include "ui/widget/pn_reorderable_list.h"

#include <QLabel>
#include <QSignalSpy>

namespace {
// Drags the handle of the row until the pointer (the row's middle) is at y of the list.
void drag(PNReorderableList *list, int row, int toY)
{
    QWidget *handle = list->handleAt(row);
    const QPoint grab = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(handle, handle->mapFrom(list, QPoint(handle->mapTo(list, grab).x(), toY)));
    QVERIFY(list->isDragging());
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFrom(list, QPoint(10, toY)));
    QVERIFY(!list->isDragging());
}

QStringList texts(const PNReorderableList *list)
{
    QStringList out;
    for (QWidget *row : list->rows())
        out << qobject_cast<QLabel *>(row)->text();
    return out;
}
} // namespace

class TstReorderableList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dragging_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("toMiddleOf"); // the row whose middle the pointer goes just past
        QTest::addColumn<int>("below");      // 1: just below that middle, 0: just above
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<int>>("reported");
        QTest::newRow("down past the next") << 0 << 1 << 1 << QStringList{"b", "a", "c", "d"} << QList<int>{0, 2};
        QTest::newRow("down to the end") << 1 << 3 << 1 << QStringList{"a", "c", "d", "b"} << QList<int>{1, 4};
        QTest::newRow("up to the top") << 3 << 0 << 0 << QStringList{"d", "a", "b", "c"} << QList<int>{3, 0};
        QTest::newRow("not past the next") << 0 << 1 << 0 << QStringList{"a", "b", "c", "d"} << QList<int>{};
    }
    void dragging()
    {
        QFETCH(int, row);
        QFETCH(int, toMiddleOf);
        QFETCH(int, below);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, reported);
        UiFixture ui;
        auto *page = new QWidget;
        auto *list = new PNReorderableList(page);
        list->setSpacing(8);
        QList<QWidget *> rows;
        for (const char *text : {"a", "b", "c", "d"}) {
            auto *label = new QLabel(QString::fromLatin1(text));
            label->setFixedHeight(40);
            rows << label;
        }
        list->setRows(rows);
        ui.navigator()->push(page);
        list->setGeometry(0, 0, 300, list->heightForWidth(300));
        QCOMPARE(list->height(), 4 * 40 + 3 * 8);
        QSignalSpy spy(list, &PNReorderableList::reordered);

        const QWidget *target = list->rows().at(toMiddleOf)->parentWidget();
        const int middle = target->y() + target->height() / 2;
        drag(list, row, below ? middle + 2 : middle - 2);
        QCOMPARE(texts(list), order);
        if (reported.isEmpty()) {
            QCOMPARE(spy.count(), 0);
        } else {
            QCOMPARE(spy.count(), 1);
            QCOMPARE((QList<int>{spy.at(0).at(0).toInt(), spy.at(0).at(1).toInt()}), reported);
        }
        // The rows lie one under the other again.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(list->rows().at(i)->parentWidget()->y(), i * 48);
    }

    void hiddenHandles()
    {
        UiFixture ui;
        auto *page = new QWidget;
        auto *list = new PNReorderableList(page);
        list->setRows({new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b"))});
        ui.navigator()->push(page);
        QVERIFY(list->handleAt(0)->isVisible());
        list->setHandlesVisible(false);
        QVERIFY(!list->handleAt(0)->isVisible());
        QVERIFY(!list->handleAt(1)->isVisible());
        QVERIFY(!list->handleAt(2));
    }
};

QTEST_MAIN(TstReorderableList)
#include "tst_reorderable_list.moc"
