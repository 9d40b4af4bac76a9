#pragma once

#include "ui/account/login_rules.h"
#include "ui/base/base_state.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

class AccountInputField;
class PNActivityIndicator;
class PNTextLinkButton;
class ProcessButton;
class QStackedWidget;

// The verification-code page: asks for the account, requests a code that the server sends to
// it, and leads on by mode: registration (the profile page), password recovery (the
// set-password page), or the binding of a phone number or an e-mail address (at once, or on
// the set-password page for a user who has neither). Only the server checks codes: a check value
// that came with a code shows the Next button and is not compared with anything.
class RegisterVerifyPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    using Mode = LoginRules::VerifyMode;

    explicit RegisterVerifyPage(Mode mode, const QString &initialAccount = QString(), QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    QString title() const;
    AccountInputField *accountField() const { return m_account; }
    AccountInputField *codeField() const { return m_code; }
    QWidget *getCodeButton() const { return m_getCode; }
    PNActivityIndicator *requestIndicator() const { return m_indicator; }
    ProcessButton *nextButton() const { return m_next; }
    PNTextLinkButton *cannotGetCodeLink() const { return m_cannotGet; }
    bool isRequesting() const { return m_requesting; }
    bool hasCheckValue() const { return m_checkValue.has_value(); }

protected:
    EventMap initEventBus() override;

private:
    QCoro::Task<> _getVerifyCode();
    QCoro::Task<> _startRegister();
    QCoro::Task<> _bindAccount(QString account, QString code);
    void showCannotGetCodeDialog();
    void redraw();

    Mode m_mode;
    AccountInputField *m_account;
    AccountInputField *m_code;
    QStackedWidget *m_codeTrailing;
    QWidget *m_getCode;
    PNActivityIndicator *m_indicator;
    ProcessButton *m_next;
    PNTextLinkButton *m_cannotGet;
    bool m_requesting = false;
    bool m_binding = false;
    // The check value of the last code and the account the code was asked for; dropped by
    // every new request. Never logged.
    std::optional<QString> m_checkValue;
    QString m_codeAccount;
};
