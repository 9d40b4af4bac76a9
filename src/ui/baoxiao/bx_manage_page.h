#pragma once

#include <QWidget>

// The reimbursement page, on a tab (0 not yet reimbursed, 1 reimbursed). For now it holds what it was opened with; its
// content comes with its own page.
class BxManagePage : public QWidget
{
    Q_OBJECT
public:
    explicit BxManagePage(int initialTab = 0, QWidget *parent = nullptr);
    // 0: not yet reimbursed, 1: reimbursed.
    int initialTab() const { return m_initialTab; }

private:
    int m_initialTab;
};
