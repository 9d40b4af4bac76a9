#pragma once

#include "ui/cycle/installment/installment_list_page.h"
#include "ui/cycle/repeattask/repeat_task_list_page.h"
#include "ui/widget/refresh_buttons.h"

#include <QPointer>
#include <QWidget>

class PNAppBar;
class QStackedWidget;
class SwitchButton;

// The plans page: the installments (tab 0) and the repeat tasks (tab 1) under one app bar with
// a segmented control between them, the refresh button on systems without pull to refresh and
// the guide of the current tab. Each tab is made when first shown and keeps its list while the
// other one is shown; swipes do not switch tabs.
class RepeatTaskTabPage : public QWidget
{
    Q_OBJECT
public:
    explicit RepeatTaskTabPage(int initialTab = 0, QWidget *parent = nullptr);

    // 0: installments, 1: repeat tasks.
    int initialTab() const { return m_initialTab; }
    int currentIndex() const { return m_currentIndex; }
    // The current tab's title (the bar shows the segmented control in its place).
    QString title() const;

    SwitchButton *segmentedControl() const { return m_segments; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    QWidget *helpAction() const { return m_help; }
    // The tabs once made, else null.
    InstallmentListPage *installmentList() const { return m_installments; }
    RepeatTaskListPage *repeatTaskList() const { return m_repeatTasks; }

    // What a tap on a segment does.
    void _onSegmentChanged(int index);
    // The refresh button's click: the current tab's list refreshes.
    void _startRefresh();
    // Opens the guide of the current tab.
    void _openGuide();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ensureTab(int index);
    void onLoadFinished();

    int m_initialTab;
    int m_currentIndex;
    PNAppBar *m_appBar = nullptr;
    SwitchButton *m_segments = nullptr;
    QPointer<PNRefreshAppBarButton> m_refreshButton;
    QWidget *m_help = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPointer<InstallmentListPage> m_installments;
    QPointer<RepeatTaskListPage> m_repeatTasks;
};
