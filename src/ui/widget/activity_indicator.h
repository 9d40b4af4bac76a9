#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;

// Twelve spokes around the centre, the one at `step` darkest, the others fading behind it.
// `outer` is the spokes' outer radius (11 in a 20 × 20 box scaled by the box).
void paintActivitySpokes(QPainter &painter, const QPointF &centre, qreal outer, int step, const QColor &color);
inline constexpr int kActivitySpokes = 12;

// Moves a widget's animation on by one step every interval while the widget is visible, and
// repaints it after each step. Belongs to the widget.
class VisibleTicker : public QObject
{
    Q_OBJECT
public:
    VisibleTicker(QWidget *widget, int intervalMs, std::function<void()> step);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QWidget *m_widget;
    int m_intervalMs;
    std::function<void()> m_step;
    QBasicTimer m_timer;
};

// A small indicator that moves on a timer while it is visible.
class AnimatedIndicator : public QWidget
{
    Q_OBJECT
public:
    AnimatedIndicator(int size, int intervalMs, QWidget *parent);

protected:
    // One step of the animation.
    virtual void advance() = 0;
};

// The iOS-style activity indicator: turning spokes, animated while visible. Its colour is
// asked for at every paint (the theme's text colour when no colour function is given).
class PNActivityIndicator : public AnimatedIndicator
{
    Q_OBJECT
public:
    explicit PNActivityIndicator(int size = 20, std::function<QColor()> color = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void advance() override;

private:
    std::function<QColor()> m_color;
    int m_step = 0;
};

// The round progress indicator: a turning arc of the stroke width, animated while visible.
class PNCircularProgressIndicator : public AnimatedIndicator
{
    Q_OBJECT
public:
    PNCircularProgressIndicator(int size, qreal strokeWidth, std::function<QColor()> color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void advance() override;

private:
    qreal m_stroke;
    std::function<QColor()> m_color;
    int m_angle = 0;
};
