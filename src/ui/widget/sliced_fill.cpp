#include "ui/widget/sliced_fill.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

SlicedFill::SlicedFill(QObject *parent) : QObject(parent) {}

void SlicedFill::start(QBoxLayout *layout, int before, QList<Item> items, FirstTurn first)
{
    stop();
    m_layout = layout;
    m_owner = layout ? layout->parentWidget() : nullptr;
    m_items = std::move(items);
    m_next = 0;
    m_at = before;
    if (first == FirstTurn::Now)
        turn(false);
    else if (isRunning())
        turnLater();
    else
        stop();
}

void SlicedFill::turnLater()
{
    // On a timer, not as a posted call: posted calls that post the next one run turn after
    // turn without the window's timers (animations, time-outs) getting their turn between.
    const quint64 run = m_run;
    QTimer::singleShot(1, this, [this, run] {
        if (run == m_run)
            turn(false);
    });
}

void SlicedFill::stop()
{
    ++m_run;
    m_layout = nullptr;
    m_owner = nullptr;
    m_items.clear();
    m_next = 0;
}

void SlicedFill::finish()
{
    if (isRunning())
        turn(true);
}

void SlicedFill::showRows(const QList<QWidget *> &rows)
{
    // A row added to a shown page shows a turn of the event loop later, and each row that shows
    // lays the page out at once, in the height it has then: the scroll area gives the page its
    // new height only later, so every row squeezed what stands above the rows (a chart laid out
    // again for every row). Here the rows show with the page's layout held, the page takes the
    // height they need, and the page is laid out once.
    QWidget *owner = m_owner;
    QLayout *top = owner->layout();
    if (rows.isEmpty() || !owner->isVisible() || !top)
        return;
    top->setEnabled(false);
    for (QWidget *row : rows) {
        if (!(row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            row->show();
    }
    top->setEnabled(true);
    if (owner->hasHeightForWidth()) {
        const int height = std::min(owner->heightForWidth(owner->width()), owner->maximumHeight());
        if (height > owner->height())
            owner->resize(owner->width(), height);
    }
    top->activate();
}

void SlicedFill::turn(bool all)
{
    if (!m_layout || !m_owner) {
        stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QList<QWidget *> made;
    while (m_next < m_items.size()) {
        const Item &item = m_items.at(m_next++);
        const int at = m_at < 0 ? m_layout->count() : m_at;
        if (const int *spacing = std::get_if<int>(&item)) {
            m_layout->insertSpacing(at, *spacing);
        } else if (QWidget *widget = std::get<Make>(item)()) {
            m_layout->insertWidget(at, widget);
            made << widget;
        } else {
            continue;
        }
        if (m_at >= 0)
            ++m_at;
        if (!all && clock.elapsed() >= kTurnMs)
            break;
    }
    showRows(made);
    if (m_next >= m_items.size()) {
        stop();
        return;
    }
    turnLater();
}
