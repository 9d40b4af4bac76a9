#pragma once

#include "ui/base/base_state.h"

#include <QWidget>

#include <QCoroTask>

class AccountInputField;
class ProcessButton;

// Deleting the user account with its password: the button is enabled while the trimmed
// password has at least four characters; the server gets only the password's digest. An
// accepted deletion ends the session on the device and closes the page; a refused one leaves
// the page as it was.
class DeleteAccountByPwd : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit DeleteAccountByPwd(QWidget *parent = nullptr);

    AccountInputField *passwordField() const { return m_password; }
    ProcessButton *confirmButton() const { return m_confirm; }
    bool canSend() const { return m_canSend; }
    bool isLoading() const { return m_loading; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void check();
    QCoro::Task<> _delete();

    AccountInputField *m_password;
    ProcessButton *m_confirm;
    bool m_canSend = false;
    bool m_loading = false;
};
