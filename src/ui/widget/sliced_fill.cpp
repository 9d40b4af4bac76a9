#include "ui/widget/sliced_fill.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

SlicedFill::SlicedFill(QObject *parent) : QObject(parent) {}

void SlicedFill::start(QBoxLayout *layout, int before, QList<Item> items)
{
    stop();
    m_layout = layout;
    m_owner = layout ? layout->parentWidget() : nullptr;
    m_items = std::move(items);
    m_next = 0;
    m_at = before;
    turn(false);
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

void SlicedFill::turn(bool all)
{
    if (!m_layout || !m_owner) {
        stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    while (m_next < m_items.size()) {
        const Item &item = m_items.at(m_next++);
        const int at = m_at < 0 ? m_layout->count() : m_at;
        if (const int *spacing = std::get_if<int>(&item)) {
            m_layout->insertSpacing(at, *spacing);
        } else if (QWidget *widget = std::get<Make>(item)()) {
            m_layout->insertWidget(at, widget);
        } else {
            continue;
        }
        if (m_at >= 0)
            ++m_at;
        if (!all && clock.elapsed() >= kTurnMs)
            break;
    }
    if (m_next >= m_items.size()) {
        stop();
        return;
    }
    const quint64 run = m_run;
    QTimer::singleShot(0, this, [this, run] {
        if (run == m_run)
            turn(false);
    });
}
