#pragma once

#include <QWidget>

#include <functional>

// What the home page shows while a logged-in user holds no session token: a spinner while
// the renewal runs, or, after it failed, a picture, the failure text and the buttons to try
// again and to log in anew.
class TokenRenewalView : public QWidget
{
    Q_OBJECT
public:
    TokenRenewalView(std::function<void()> onRetry, std::function<void()> onLogout, QWidget *parent = nullptr);

    // Shows the running state, or the failed state.
    void setFailed(bool failed);
    bool isFailed() const { return m_failed; }

    QWidget *runningPanel() const { return m_running; }
    QWidget *failedPanel() const { return m_failedPanel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_running;
    QWidget *m_failedPanel;
    bool m_failed = false;
};
