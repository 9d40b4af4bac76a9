#pragma once

#include "core/cycle/repeat_task_list_presenter.h"
#include "ui/cycle/widget/cycle_list_page_base.h"

#include <QList>

#include <QCoroTask>

#include <functional>

class QVBoxLayout;
class RepeatTaskItemWidget;

// The repeat-task tab of the plans page: the user's tasks, each on its card, then three tips;
// floating at the foot the sort button (with more than three tasks) and "+ 添加". The list reads
// the device first and the server when needed, and reads again when the task form changed a
// task ("repeattask_refresh_loc"). It keeps its rows while the other tab is shown.
class RepeatTaskListPage : public CycleListPageBase, public RepeatTaskListView
{
    Q_OBJECT
public:
    // onLoadFinished runs after every result the list shows (the plans page stops its refresh
    // button there).
    explicit RepeatTaskListPage(std::function<void()> onLoadFinished = {}, QWidget *parent = nullptr);
    ~RepeatTaskListPage() override;

    // A refresh through the presenter: the device first on the first one of a cycle, else the
    // server.
    QCoro::Task<> startRefresh() override;
    // Opens the form for a new task.
    void startAdd() override;
    // Opens the sort menu over the sort button.
    void openSortMenu() override;

    const QList<RepeatTask> &tasks() const { return m_tasks; }
    RepeatTaskListPresenterImpl *presenter() const { return m_presenter; }
    QList<RepeatTaskItemWidget *> itemWidgets() const;

    // RepeatTaskListView
    void onGetList(std::optional<QList<RepeatTask>> list) override;

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    qsizetype rowCount() const override { return m_tasks.size(); }
    void addRows(QVBoxLayout *column) override;
    QStringList tipTexts() const override;

private:
    QList<RepeatTask> m_tasks;
    RepeatTaskListPresenterImpl *m_presenter = nullptr;
};
