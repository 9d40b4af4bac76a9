#pragma once

#include <QWidget>

#include <QCoroTask>

#include <optional>

class AccountInputField;
class AvatarChangeWidget;
class ProcessButton;

// The profile page that completes a registration: the avatar (a random built-in picture that
// the user may change), the nickname and the password; it registers the account with the code
// confirmed on the verification page and logs the new user in.
class RegisterInfoPage : public QWidget
{
    Q_OBJECT
public:
    RegisterInfoPage(const QString &account, const QString &code, QWidget *parent = nullptr);

    AvatarChangeWidget *avatarWidget() const { return m_avatarWidget; }
    AccountInputField *nicknameField() const { return m_nickname; }
    AccountInputField *passwordField() const { return m_password; }
    ProcessButton *doneButton() const { return m_done; }
    // The avatar address the avatar view reported last.
    std::optional<QString> avatar() const { return m_avatar; }
    bool isLoading() const { return m_loading; }

private:
    QCoro::Task<> _submitProfile();
    // Back to the login page below with the account in its field, after a registration that
    // did not log in.
    void backToLogin();
    void setLoading(bool loading);

    QString m_account;
    QString m_code;
    std::optional<QString> m_avatar;
    AvatarChangeWidget *m_avatarWidget = nullptr;
    AccountInputField *m_nickname;
    AccountInputField *m_password;
    ProcessButton *m_done;
    bool m_loading = false;
};
