#pragma once

#include <QWidget>

// The installments and repeat tasks, on a tab (0 installments, 1 repeat tasks). For now it holds what it was opened
// with; its content comes with its own page.
class RepeatTaskTabPage : public QWidget
{
    Q_OBJECT
public:
    explicit RepeatTaskTabPage(int initialTab = 0, QWidget *parent = nullptr);
    // 0: installments, 1: repeat tasks.
    int initialTab() const { return m_initialTab; }

private:
    int m_initialTab;
};
