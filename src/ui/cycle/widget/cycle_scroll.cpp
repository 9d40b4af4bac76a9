#include "ui/cycle/widget/cycle_scroll.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

QScrollArea *buildCycleScrollArea(const QString &objectName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setProperty("pnPrimaryScroll", true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

void replaceScrollBody(QScrollArea *scroll, QWidget *body)
{
    const int position = scroll->verticalScrollBar()->value();
    if (QWidget *old = scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    QPointer<QScrollArea> guard(scroll);
    QTimer::singleShot(0, scroll, [guard, position] {
        if (guard)
            guard->verticalScrollBar()->setValue(position);
    });
}
