#pragma once

#include <QObject>

#include <functional>

// Tells once that the home page has painted its first frame: the end of the start-up as a user
// sees it. Watches every widget's paint events until then (start-up timing only).
class FirstFrameProbe : public QObject
{
    Q_OBJECT
public:
    // onFirstFrame runs once, from the event loop, after the first paint of the home page.
    explicit FirstFrameProbe(std::function<void()> onFirstFrame, QObject *parent = nullptr);
    ~FirstFrameProbe() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onFirstFrame;
    bool m_seen = false;
};
