#pragma once

#include "ui/base/decorations.h"

#include <QWidget>

#include <functional>

// A tappable surface: optionally filled (a colour asked for at every paint, with its
// corners), with thin lines in the theme's divider colour along its top or bottom edge, and
// a light veil while hovered or pressed. A left click (press and release inside) or Enter /
// Space while focused runs the tap action. Without a tap action it does not react, shows no
// veil and takes no focus, and looks the same otherwise.
class PNInkWell : public QWidget
{
    Q_OBJECT
public:
    explicit PNInkWell(QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return bool(m_onTap); }
    // Runs the tap action, as a click does.
    void tap();

    void setSurface(std::function<QColor()> color, CornerRadii radii = {});
    void setSurfaceShape(const ShapeBorder &shape)
    {
        m_shape = shape;
        update();
    }
    // Widths of the divider lines; 0 for none.
    void setDividers(qreal top, qreal bottom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
    std::function<QColor()> m_surface;
    ShapeBorder m_shape;
    qreal m_topDivider = 0;
    qreal m_bottomDivider = 0;
    bool m_pressed = false;
};
