#pragma once

#include "core/bean/user.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// The session: the signed-in user and the session token the server issued for that user.
// The user is kept as JSON text in the settings store; the token only in the protected
// credential store (in memory for the run when no keyring answers), never in the settings
// file or a log. Every part of the program asks it who is logged in (through CurrentUser too).
class AccountManager : public QObject
{
    Q_OBJECT
public:
    static inline const QString kUserKey = QStringLiteral("u_account_data");
    static inline const QString kTokenKeyPrefix = QStringLiteral("u_actok_");

    static AccountManager &instance();
    static void resetForTests();

    const std::optional<User> &user() const { return m_user; }
    // The user's id; empty when nobody is logged in.
    QString userId() const;
    bool isLogin() const { return m_user.has_value(); }
    // The session token; empty when none is held.
    const QString &token() const { return m_token; }

    // Restores the session at start: the stored user, then its token (moving a token an older
    // version kept in the settings store into the credential store once). Completes with the
    // user, or none when nobody is logged in.
    QCoro::Task<std::optional<User>> init();

    // A successful login hands over its user and token; they are held in memory only until
    // afterLogin. A login without a user or a token is refused: nothing of it is kept, and the
    // result is false.
    bool onPreLogin(std::optional<User> user, const QString &token);
    // Stores the user and the token, reloads the current book and sends "account.change".
    QCoro::Task<bool> afterLogin();
    // The whole take-over of a login: onPreLogin, then loadFirstData (the user's first data,
    // whose requests already carry the new user and token), then afterLogin. When the login
    // is refused or the first data could not be loaded, the half session ends: user and token
    // are dropped, and nothing stored for it stays. Completes with whether the user is in.
    QCoro::Task<bool> takeOverLogin(std::optional<User> user, QString token,
                                    std::function<QCoro::Task<bool>()> loadFirstData);

    // Replaces the logged-in user's profile and stores it; "account.refresh" follows when
    // notify is true. False for no user, when nobody is logged in, or for another user's id.
    QCoro::Task<bool> updateInfo(std::optional<User> user, bool notify = true);
    // Holds and stores a renewed token of the logged-in user; false when nobody is logged in.
    QCoro::Task<bool> refreshToken(QString token);

    // True when a user is logged in; otherwise shows toastMsg (or "请先登录") and is false.
    bool checkLogin(const QString &toastMsg = QString());

    // Ends the session on the device: the local lock off, the per-user caches and the cached
    // upload token dropped, the token dropped and removed, then the user cleared, the current
    // book reloaded, the stored user removed and "account.change" false sent once. Returns at once, before the last
    // steps have run. Nothing happens when nobody is logged in or a logout is under way.
    bool onLogout();
    bool isLoggingOut() const { return m_loggingOut; }

    void notifyLogin();
    void _notifyRefresh();
    void _saveUserInfo(const std::optional<User> &user);
    QCoro::Task<bool> _saveToken(QString token);
    QCoro::Task<QString> _readToken();

    // The local lock service installs how to switch the lock of the user who is logging out
    // off; it runs while that user is still logged in, so its writes go to the user's keys.
    static void setLocalLockSwitchOff(std::function<void()> switchOff);

Q_SIGNALS:
    // Once onLogout has finished its last step (tests and callers that must wait for it).
    void logoutFinished();

private:
    AccountManager();
    QString _tokenKey() const;
    void _endHalfSession();
    QCoro::Task<void> _finishLogout();

    std::optional<User> m_user;
    QString m_token;
    bool m_loggingOut = false;
};
