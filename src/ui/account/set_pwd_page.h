#pragma once

#include <QWidget>

#include <QCoroTask>

class AccountInputField;
class ProcessButton;

// The set-password page: the new password that ends a password reset, or that a user who has
// neither a phone number nor an e-mail address chooses with the binding of one. The code
// confirmed on the verification page goes with it; the server checks it.
class SetPwdPage : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Reset = 1, Bind = 2 };

    SetPwdPage(Mode mode, const QString &account, const QString &code, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    AccountInputField *passwordField() const { return m_password; }
    ProcessButton *nextButton() const { return m_next; }
    bool isLoading() const { return m_loading; }

private:
    QCoro::Task<> _onNext();
    QCoro::Task<> _submitProfile();
    QCoro::Task<> _bindAccount();
    void setLoading(bool loading);

    Mode m_mode;
    QString m_account;
    QString m_code;
    AccountInputField *m_password;
    ProcessButton *m_next;
    bool m_loading = false;
};
