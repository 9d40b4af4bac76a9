#pragma once

#include "ui/base/base_state.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

#include <QCoroTask>

class ProcessButton;
struct QQLoginResponse;
struct WeChatAuthResponse;
struct WeiboAuthResponse;

// Deleting the user account of a social login: a fresh authorisation of the same login
// (WeChat, QQ, Weibo or Apple) proves the user, and its answer goes to the server with the
// deletion. Answers of the services count only while the page is open.
class DeleteAccountByAuth : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit DeleteAccountByAuth(QWidget *parent = nullptr);
    ~DeleteAccountByAuth() override;

    ProcessButton *confirmButton() const { return m_confirm; }
    QString tipsText() const { return m_tips; }
    bool isLoading() const { return m_loading; }

    // What the button does: the authorisation of the user's own login kind.
    void _startAuth();

protected:
    void onStateStarted() override;
    void onStateEnded() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> askWeChatInstalled();
    void _onWeChat(const WeChatAuthResponse &response);
    void _onWeibo(const WeiboAuthResponse &response);
    void _onQQ(const QQLoginResponse &response);
    QCoro::Task<> _deleteThird(int platform, QString platformUserId, QString accessToken);
    QCoro::Task<> _deleteApple();
    void setLoading(bool loading);

    ProcessButton *m_confirm = nullptr;
    QString m_tips;
    bool m_loading = false;
    bool m_weChatInstalled = false;
    QList<QMetaObject::Connection> m_subscriptions;
};
