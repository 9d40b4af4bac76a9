#pragma once

#include "ui/auth/lock_rules.h"

#include <QWidget>

#include <functional>

class PinDots;
class PNButtonBase;
class StyledLabel;

// The digit pad of the PIN setter: 1 2 3 / 4 5 6 / 7 8 9 / 0, each a text button with the
// digit in the hint colour (18). A tap gives the click vibration and passes the digit to
// onTap; without onTap a tap does nothing.
class PinCodePanel : public QWidget
{
    Q_OBJECT
public:
    explicit PinCodePanel(std::function<void(const QString &)> onTap = {}, QWidget *parent = nullptr);
    PNButtonBase *key(int digit) const { return m_keys.value(digit); }

private:
    std::function<void(const QString &)> m_onTap;
    QList<PNButtonBase *> m_keys;
};

// The PIN setter: "1.请输入密码", four digits, "2.验证新密码", the same four again. A repeat that
// differs gives the error vibration, empties the repeat and shows "请确保两次输入密码一致" from
// then on; a matching repeat hands the PIN to onDone. Each digit typed shows as a filled dot,
// never as the digit. There is no delete key: cancelling the popup around it starts again.
// Where a keyboard is at hand it takes the digit keys, as the unlock pad does: the setter has
// the focus once shown.
class LocalAuthCodeSetWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LocalAuthCodeSetWidget(std::function<void(const QString &)> onDone = {}, QWidget *parent = nullptr);

    const PinSetEntry &entry() const { return m_entry; }
    StyledLabel *titleLabel() const { return m_title; }
    StyledLabel *errorLabel() const { return m_error; }
    PinDots *dots() const { return m_dots; }
    PinCodePanel *pad() const { return m_pad; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _onDigit(const QString &digit);
    void _refresh();

    std::function<void(const QString &)> m_onDone;
    PinSetEntry m_entry;
    StyledLabel *m_title;
    StyledLabel *m_error;
    PinDots *m_dots;
    PinCodePanel *m_pad;
};
