#pragma once

#include "ui/widget/pn_ink_well.h"

#include <functional>

class QLabel;
class SearchFilterArrow;

// The switch of a drop-down filter panel: its title and an arrow (up while the panel is open,
// down otherwise), centred in its share of the row, in the secondary colour while open or
// highlighted. A tap takes the keyboard focus away first, then runs the callback.
class SearchFilterButton : public PNInkWell
{
    Q_OBJECT
public:
    SearchFilterButton(const QString &title, std::function<void()> onTap, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    // Whether the arrow points up.
    bool arrowUp() const;
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    // The colour of the title and the arrow now.
    QColor foreground() const;

private:
    void restyle();

    QLabel *m_label;
    SearchFilterArrow *m_arrow;
    bool m_open = false;
    bool m_highlighted = false;
};
