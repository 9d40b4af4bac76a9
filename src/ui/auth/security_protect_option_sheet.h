#pragma once

#include "ui/base/navigator.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class OptionItem;
class PNSwitchWidget;

// The lock option sheet: the header with its hint, the biometric row (only where
// isSecurityBioSupported: a user logged in on iOS), the PIN row and "不设置". The sheet reads
// the lock type when it is made and follows its own changes from then on. Switching
// biometrics on runs the check first (its messages in the centre); switching the PIN on
// opens the PIN setter in a popup with a cancel button. Every change is stored through the
// lock service and then reported to onChange with the new type; "不设置" with no lock set
// only closes the sheet. Taps while a change is under way do nothing.
class SecurityProtectOptionSheet : public QWidget
{
    Q_OBJECT
public:
    explicit SecurityProtectOptionSheet(std::function<void(int)> onChange = {}, QWidget *parent = nullptr);

    // Opens the sheet as a bottom sheet over the context's navigator.
    static RouteHandle open(const QWidget *context, std::function<void(int)> onChange = {});

    int securityType() const { return m_type; }
    // The rows; the biometric ones are null where biometrics are not offered.
    OptionItem *bioRow() const { return m_bioRow; }
    PNSwitchWidget *bioSwitch() const { return m_bioSwitch; }
    OptionItem *codeRow() const { return m_codeRow; }
    PNSwitchWidget *codeSwitch() const { return m_codeSwitch; }
    OptionItem *noneRow() const { return m_noneRow; }
    // The popup of the PIN setter while it is open.
    RouteHandle codeSetter() const { return m_setter; }
    bool isBusy() const { return m_busy; }

private:
    QCoro::Task<> _toggleBio();
    QCoro::Task<> _toggleCode();
    QCoro::Task<> _onCodeSet(QString pin);
    QCoro::Task<> _clearAuth();
    // Stores the type, shows it and tells the callback; the message first when given.
    QCoro::Task<> _apply(int type, std::optional<QString> code, QString message);
    void _refresh();

    std::function<void(int)> m_onChange;
    int m_type = -1;
    OptionItem *m_bioRow = nullptr;
    PNSwitchWidget *m_bioSwitch = nullptr;
    OptionItem *m_codeRow = nullptr;
    PNSwitchWidget *m_codeSwitch = nullptr;
    OptionItem *m_noneRow = nullptr;
    RouteHandle m_setter;
    bool m_busy = false;
};
