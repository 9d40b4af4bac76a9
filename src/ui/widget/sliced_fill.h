#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <variant>

class QBoxLayout;
class QWidget;

// Fills a layout with a long run of rows a few at a time, the event loop turning between two
// turns, so that building a long page never holds the window's thread: each turn adds rows
// until kTurnMs have passed (at least one row), the first turn at once or, for a page that has
// just made what stands above the rows, after a turn of the event loop. Rows go in order before
// the layout's item at the given place (the page's footer stays last). A new start stops the
// fill under way, as does the layout's widget going.
class SlicedFill : public QObject
{
    Q_OBJECT
public:
    // A row: a widget made when its turn comes (null: nothing), or a spacing of that height.
    using Make = std::function<QWidget *()>;
    using Item = std::variant<int, Make>;

    static constexpr int kTurnMs = 8;

    explicit SlicedFill(QObject *parent = nullptr);

    enum class FirstTurn { Now, Later };
    // Starts filling the layout with the items before its item at `before` (-1: at its end).
    void start(QBoxLayout *layout, int before, QList<Item> items, FirstTurn first = FirstTurn::Now);
    void stop();
    // Adds every item still to come at once.
    void finish();
    bool isRunning() const { return m_layout && m_next < m_items.size(); }

private:
    void turn(bool all);
    void turnLater();
    void showRows(const QList<QWidget *> &rows);

    QPointer<QWidget> m_owner;
    QBoxLayout *m_layout = nullptr;
    QList<Item> m_items;
    qsizetype m_next = 0;
    int m_at = -1;
    quint64 m_run = 0;
};
