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

// The iOS-style activity indicator: turning spokes, animated while visible. Its colour is
// asked for at every paint (the theme's text colour when no colour function is given).
class PNActivityIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit PNActivityIndicator(int size = 20, std::function<QColor()> color = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    std::function<QColor()> m_color;
    QBasicTimer m_timer;
    int m_step = 0;
};

// The round progress indicator: a turning arc of the stroke width, animated while visible.
class PNCircularProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    PNCircularProgressIndicator(int size, qreal strokeWidth, std::function<QColor()> color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    qreal m_stroke;
    std::function<QColor()> m_color;
    QBasicTimer m_timer;
    int m_angle = 0;
};
