#pragma once

#include "core/cycle/repeat_task_list_presenter.h"
#include "ui/base/base_state.h"
#include "ui/base/navigator.h"

#include "ui/widget/pn_buttons.h"
#include <QList>

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class PNRefreshIndicator;
class QScrollArea;
class QVBoxLayout;
class RepeatTaskItemWidget;

// The repeat-task tab of the plans page: the user's tasks, each on its card, then three tips;
// floating at the foot the sort button (with more than three tasks) and "+ 添加". The list reads
// the device first and the server when needed, and reads again when the task form changed a
// task ("repeattask_refresh_loc"). It keeps its rows while the other tab is shown.
class RepeatTaskListPage : public QWidget, public BaseState, public RepeatTaskListView
{
    Q_OBJECT
public:
    // How long after the start the first refresh runs.
    static constexpr int kStartDelayMs = 250;
    // More tasks than this show the sort button.
    static constexpr int kSortButtonFrom = 4;

    // onLoadFinished runs after every result the list shows (the plans page stops its refresh
    // button there).
    explicit RepeatTaskListPage(std::function<void()> onLoadFinished = {}, QWidget *parent = nullptr);
    ~RepeatTaskListPage() override;

    // A refresh through the presenter: the device first on the first one of a cycle, else the
    // server.
    QCoro::Task<> startRefresh();
    // Opens the form for a new task.
    void startAdd();
    // Opens the sort menu over the sort button.
    void openSortMenu();

    const QList<RepeatTask> &tasks() const { return m_tasks; }
    RepeatTaskListPresenterImpl *presenter() const { return m_presenter; }
    QList<RepeatTaskItemWidget *> itemWidgets() const;
    // The sort button while more than three tasks are shown, else null.
    PNButtonBase *sortButton() const { return m_sortButton; }
    PNButtonBase *addButton() const { return m_addButton; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // RepeatTaskListView
    void onGetList(std::optional<QList<RepeatTask>> list) override;

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildRows();
    void rebuildButtons();
    void placeButtons();

    std::function<void()> m_onLoadFinished;
    QList<RepeatTask> m_tasks;
    RepeatTaskListPresenterImpl *m_presenter = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_body;
    QWidget *m_buttonRow = nullptr;
    QPointer<PNButtonBase> m_sortButton;
    QPointer<PNButtonBase> m_addButton;
    RouteHandle m_sortMenu;
};
