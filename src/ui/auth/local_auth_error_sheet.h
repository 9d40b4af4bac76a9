#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class ProcessButton;
class PNSecondaryButton;

// The way out for a user who cannot pass the local lock: a bottom sheet that explains that
// logging out resets the lock, with "退出登录" and "关闭". "退出登录" switches the lock off and
// waits for that, logs the user out, closes the sheet once and then tells onLockOff, so the
// page under it can report that the lock is gone (also for nobody logged in, where there is
// no logout to announce it). Taps on it while it works do nothing.
class LocalAuthErrorSheet : public QWidget
{
    Q_OBJECT
public:
    explicit LocalAuthErrorSheet(std::function<void()> onLockOff = {}, QWidget *parent = nullptr);

    ProcessButton *logoutButton() const { return m_logout; }
    PNSecondaryButton *closeButton() const { return m_close; }

private:
    QCoro::Task<> _logout();

    std::function<void()> m_onLockOff;
    ProcessButton *m_logout;
    PNSecondaryButton *m_close;
    bool m_working = false;
};
