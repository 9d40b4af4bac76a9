/*
 * Swaps the content of a scroll area and restores its vertical position one event loop turn later.
 */
#include "ui/cycle/widget/cycle_scroll.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

void replaceScrollBody(QScrollArea *scroll, QWidget *body)
{
    const int position = scroll->verticalScrollBar()->value();
    // takeWidget gives up ownership first; otherwise setWidget would delete the old body
    // immediately, possibly during one of its own events.
    if (QWidget *old = scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    QPointer<QScrollArea> guard(scroll);
    // Set right away, the value could be clamped to a range not yet updated for the new body.
    QTimer::singleShot(0, scroll, [guard, position] {
        if (guard)
            guard->verticalScrollBar()->setValue(position);
    });
}
