#pragma once

#include "core/bean/filter/sort_filter.h"
#include "core/bean/repeat_task.h"
#include "core/cycle/plan_list_presenter_base.h"
#include "core/db/base_dao.h"
#include "core/mvp/mvp.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// The repeat-task list as its presenter sees it.
class RepeatTaskListView : public IView
{
public:
    // A list to show (from the device or the server), or none: the shown list stays. Called
    // once at the end of every load, also a failed or an overtaken one, so the page can stop
    // its refresh spinner.
    virtual void onGetList(std::optional<QList<RepeatTask>> list) = 0;
};

class RepeatTaskListPresenter
{
public:
    virtual ~RepeatTaskListPresenter() = default;
    virtual QCoro::Task<> startRefresh() = 0;
    virtual void sort(int code, bool asc) = 0;
    virtual void refreshLocal() = 0;
};

// Loads the user's repeat tasks (see PlanListPresenterBase): the stamp is "repeat_ref_time_",
// the order one of four codes kept in the user setting "repeattask_sort".
class RepeatTaskListPresenterImpl
    : public QObject,
      public PlanListPresenterBase<RepeatTaskListPresenterImpl, RepeatTask, RepeatTaskListView>,
      public RepeatTaskListPresenter
{
    Q_OBJECT
public:
    // The order codes.
    enum SortCode { SortCreateTime = 0, SortStatus = 1, SortCount = 2, SortType = 3 };
    static constexpr int kSortCodeCount = 4;
    static inline const QString kSortKey = QStringLiteral("repeattask_sort");

    explicit RepeatTaskListPresenterImpl(RepeatTaskListView *view, QObject *parent = nullptr);

    QCoro::Task<> startRefresh() override { return loadPlans(); }
    // Shows the stored tasks in the new order and keeps it in the setting.
    void sort(int code, bool asc) override { sortPlans(code, asc); }
    // The next refresh reads the device first again (after the task form changed a task).
    void refreshLocal() override { reloadLocal(); }

    // The column a code orders by on the device: creation time for a code it does not know.
    static QString sortColumn(int code);
    // The order after the user chose the code in the sort menu: the current code again flips the
    // direction, another code keeps it.
    static SortFilter nextSort(const SortFilter &current, int chosenCode);

private:
    friend class PlanListPresenterBase<RepeatTaskListPresenterImpl, RepeatTask, RepeatTaskListView>;
    static inline const char *const kLogName = "repeat tasks";
    static const QString &throttleKey();
    static qint64 throttleInterval();
    static QList<RepeatTask> readTable(const QString &userId, const ListOptions &options, DbError *error);
    static bool storeTable(const QList<RepeatTask> &tasks, DbError *error);
    static QCoro::Task<APIResult> fetchList(const QString &userId, const SortFilter &sort);
};
