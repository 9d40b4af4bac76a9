#pragma once

#include "core/bean/filter/sort_filter.h"
#include "ui/base/navigator.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class PNInkWell;

// The order menu of the plan lists: a header that cannot be chosen ("排序方式" over
// "重复点击可切换顺序或倒序", 48 high), then one item per order code: the labels belong to the
// codes 0, 1, 2, … unless a list of codes names each label's code (in menu order). The current
// code is drawn in the secondary colour with an upward arrow when ascending, a downward one
// when descending. Choosing an item closes the menu and reports the order the list takes:
// the current code again flips the direction, another code keeps it.
class SortPopupMenu : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kItemHeight = 48;
    static constexpr int kWidth = 200;

    SortPopupMenu(QStringList items, SortFilter current, std::function<void(SortFilter)> onChoose,
                  QList<int> codes = {}, QWidget *parent = nullptr);

    // The item of a code.
    PNInkWell *item(int code) const;
    int itemCount() const { return int(m_items.size()); }
    const SortFilter &current() const { return m_current; }

    // Where the menu lies in a window area of the size: above the anchor's rectangle (in the
    // area's coordinates), its left edge on the anchor's, kept inside the area.
    static QRect placement(const QSize &area, const QRect &anchor, const QSize &menu);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose(int code);

    QStringList m_labels;
    SortFilter m_current;
    std::function<void(SortFilter)> m_onChoose;
    QList<int> m_codes;
    QList<PNInkWell *> m_items;
};

// Shows the menu over the anchor (the sort button); a tap outside closes it.
RouteHandle showSortPopupMenu(QWidget *anchor, QStringList items, SortFilter current,
                              std::function<void(SortFilter)> onChoose, QList<int> codes = {});
