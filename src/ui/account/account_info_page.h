#pragma once

#include "ui/base/base_state.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class AvatarChangeWidget;
class QVBoxLayout;
struct WeChatAuthResponse;

// The logged-in user's profile: the avatar, the nickname, the registration date and account,
// the bindings of a phone number, an e-mail address and WeChat, the list of logged-in devices,
// the logout and the start of the account's deletion. Every change goes to the server first
// and is stored through the session, whose "account.refresh" redraws the page; only a new
// avatar is stored and sent when the page closes. The page shows its title alone for its first
// 250 ms, and closes itself when nobody is logged in any more.
class AccountInfoPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    static constexpr int kReadyDelayMs = 250;

    explicit AccountInfoPage(QWidget *parent = nullptr);
    ~AccountInfoPage() override;

    bool isReady() const { return m_ready; }
    bool isWeChatInstalled() const { return m_weChatInstalled; }
    bool isListeningToWeChat() const { return bool(m_weChatSubscription); }
    QString nicknameShown() const { return m_nickname; }
    // The avatar last reported by the avatar view; none before a change.
    std::optional<QString> changedAvatar() const { return m_avatar; }
    AvatarChangeWidget *avatarView() const { return m_avatarView; }
    // The row with the object name ("accountNicknameRow", "accountDateRow", "accountAccountRow",
    // "accountPhoneRow", "accountEmailRow", "accountWeChatRow", "accountLoginRecordRow",
    // "accountLogoutRow"), or null when the page does not show it.
    QWidget *row(const char *name) const;
    QWidget *deleteAction() const { return m_deleteAction; }

    // What the rows and the title action do.
    void _showNicknameDialog();
    void _onPhoneTap();
    void _onEmailTap();
    void _onWeChatTap();
    void _logout();
    // The logout's question, with the number of bills not yet sent when there are any.
    static QString logoutQuestion();
    void _startDelete();

    // Sends the new avatar of the user: stored in the session first, then "user/update"; a
    // refused or failed update gives the session's user the previous avatar back, unless the
    // user or the avatar changed meanwhile.
    static QCoro::Task<> saveAvatar(QString avatar);

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void onStateEnded() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void becomeReady();
    QCoro::Task<> askWeChatInstalled();
    void redraw();
    void buildFullPage();
    QCoro::Task<> _changeNickname(QString text);
    // Asks with the title and message, in the error colour, before unbinding the platform.
    void _confirmUnbind(const QString &title, const QString &message, int platform);
    QCoro::Task<> _unbind(int platform);
    QCoro::Task<> _onWeChatAuth(WeChatAuthResponse response);

    QVBoxLayout *m_layout;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_fullPage = nullptr;
    QWidget *m_rows = nullptr;
    QWidget *m_deleteAction = nullptr;
    AvatarChangeWidget *m_avatarView = nullptr;
    bool m_ready = false;
    bool m_weChatInstalled = false;
    QString m_nickname;
    bool m_nicknameTaken = false; // the first drawing took the user's name
    std::optional<QString> m_avatar;
    QMetaObject::Connection m_weChatSubscription;
};
