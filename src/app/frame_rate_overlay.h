#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// A small readout of the frames the window paints per second, in the window's top right
// corner above everything else. It never takes input.
class FrameRateOverlay : public QWidget
{
    Q_OBJECT
public:
    // Lays itself over the window's content and counts the window's frames.
    explicit FrameRateOverlay(QWidget *window);

    // Frames counted in the last full second.
    int framesPerSecond() const { return m_fps; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void sample();

    QWidget *m_window;
    QTimer m_timer;
    QElapsedTimer m_since;
    int m_frames = 0;
    int m_fps = 0;
};
