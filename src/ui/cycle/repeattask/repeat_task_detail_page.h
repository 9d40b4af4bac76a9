#pragma once

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/repeat_task.h"
#include "core/cycle/repeat_task_detail_presenter.h"
#include "ui/base/base_state.h"

#include "ui/widget/refresh_buttons.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>

class BillListView;
class PNAppBar;
class PNRefreshIndicator;
class QLabel;
class QStackedWidget;

// The bills the server made for one repeat task, newest first, under one header "账单记录(n条)"
// with their sums; "暂无账单记录" when there are none. The device's bills show at once, the
// server's when they are due; the list follows edits, deletions and uploads of its bills.
class RepeatTaskDetailPage : public QWidget, public BaseState, public RepeatTaskDetailView
{
    Q_OBJECT
public:
    // How long after the first frame the first refresh runs.
    static constexpr int kStartDelayMs = 250;

    explicit RepeatTaskDetailPage(RepeatTask task, QWidget *parent = nullptr);
    ~RepeatTaskDetailPage() override;

    const RepeatTask &task() const { return m_task; }
    const AbsRangeBillList &bills() const { return *m_list; }
    RepeatTaskDetailPresenterImpl *presenter() const { return m_presenter; }
    PNAppBar *appBar() const { return m_appBar; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    BillListView *listView() const { return m_listView; }
    // The hint shown without bills.
    QWidget *emptyHint() const { return m_empty; }
    // The header's title: "账单记录(3条)".
    QString headerTitle() const;

    QCoro::Task<> refreshBillList();

    // RepeatTaskDetailView
    void onGetBillList(std::optional<QList<Bill>> bills, bool fromServer) override;

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showList();

    RepeatTask m_task;
    std::shared_ptr<AbsRangeBillList> m_list;
    RepeatTaskDetailPresenterImpl *m_presenter = nullptr;
    PNAppBar *m_appBar = nullptr;
    QPointer<PNRefreshAppBarButton> m_refreshButton;
    PNRefreshIndicator *m_indicator = nullptr;
    QStackedWidget *m_stack = nullptr;
    BillListView *m_listView = nullptr;
    QWidget *m_empty = nullptr;
};
