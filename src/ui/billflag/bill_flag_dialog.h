#pragma once

#include "ui/base/base_state.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class PNSwitchWidget;
class ProcessButton;
class QLabel;

// The bill flag sheet: two bits of a bill or bill template (1 not counted in income and spending,
// 2 not counted in budgets; an income bill offers only the first) and the switch of the whole
// feature. Confirming closes the sheet and reports (feature on, the chosen bits); a confirmed
// switch-off saves the feature as off (on the server too for a logged-in user) and reports
// (false, 0). Closing the sheet in any other way reports nothing.
class BillFlagDialog : public QWidget, public BaseState
{
    Q_OBJECT
public:
    using OnConfirm = std::function<void(bool switchOn, int flag)>;

    static constexpr int kNotCount = 1;
    static constexpr int kNotBudget = 2;

    BillFlagDialog(int flag, int billType, OnConfirm onConfirm, QWidget *parent = nullptr);

    // Shows the panel in a sheet over the context.
    static void show(const QWidget *context, int flag, int billType, OnConfirm onConfirm);
    // The help page's address: the documentation host's bill flag page.
    static QString guideUrl();

    int workingFlag() const { return m_flag; }
    bool switchOn() const { return m_switchOn; }

    PNSwitchWidget *featureSwitch() const { return m_switch; }
    QCheckBox *notCountBox() const { return m_notCount; }
    // Null for an income bill.
    QCheckBox *notBudgetBox() const { return m_notBudget; }
    ProcessButton *confirmButton() const { return m_confirm; }
    QLabel *guideLink() const { return m_guide; }

    void _toggleFlag(int bit);
    void _onConfirm();
    void _onClose();
    void _onGuide();

private:
    void redraw();
    void _updateApiConfig();

    int m_flag;
    int m_billType;
    OnConfirm m_onConfirm;
    bool m_switchOn = true;
    bool m_reported = false;

    PNSwitchWidget *m_switch = nullptr;
    QCheckBox *m_notCount = nullptr;
    QCheckBox *m_notBudget = nullptr;
    ProcessButton *m_confirm = nullptr;
    QLabel *m_guide = nullptr;
};
