#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class AuthTextButton;

// The unlock panel of the biometric lock: the hint, "重新验证" and "无法验证?". The check
// starts by itself once, 200 ms after the panel is first shown (when it is still shown then);
// "重新验证" runs it again; a check that is under way is not started a second time. A failed
// or cancelled check toasts "指纹/面部识别验证不成功" at the top, 75 down; every outcome is
// reported (true: passed). "无法验证?" opens the error sheet. Nothing happens for a panel that
// is gone by the time a delay or an answer comes.
class AuthPanelBio : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAutoCheckDelayMs = 200;

    explicit AuthPanelBio(std::function<void(bool)> onResult, QWidget *parent = nullptr);

    AuthTextButton *retryButton() const { return m_retry; }
    AuthTextButton *failedButton() const { return m_failed; }
    bool isChecking() const { return m_checking; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _check();
    void _openErrorSheet();

    std::function<void(bool)> m_onResult;
    AuthTextButton *m_retry;
    AuthTextButton *m_failed;
    bool m_shownOnce = false;
    bool m_checking = false;
};
