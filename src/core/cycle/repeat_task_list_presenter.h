#pragma once

#include "core/bean/filter/sort_filter.h"
#include "core/bean/repeat_task.h"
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

// Loads the user's repeat tasks: the first refresh of a cycle reads the device and asks the
// server only when the device has none or the 2-hour stamp "repeat_ref_time_" has expired;
// every later refresh asks the server, whose list replaces the table (every user's rows) in one
// transaction. The order is one of four codes kept in the user setting "repeattask_sort"; the
// server is not asked again for a new order.
//
// A server answer that arrives after a newer load began (a sort, a refresh, the change event)
// or after the presenter (its page) ended stores and shows nothing.
class RepeatTaskListPresenterImpl : public QObject,
                                    public IPresenter<RepeatTaskListView>,
                                    public RepeatTaskListPresenter
{
    Q_OBJECT
public:
    // The order codes.
    enum SortCode { SortCreateTime = 0, SortStatus = 1, SortCount = 2, SortType = 3 };
    static constexpr int kSortCodeCount = 4;
    static inline const QString kSortKey = QStringLiteral("repeattask_sort");

    explicit RepeatTaskListPresenterImpl(RepeatTaskListView *view, QObject *parent = nullptr);

    QCoro::Task<> startRefresh() override;
    // Shows the stored tasks in the new order and keeps it in the setting.
    void sort(int code, bool asc) override;
    // The next refresh reads the device first again (after the task form changed a task).
    void refreshLocal() override;

    const SortFilter &sortFilter() const { return m_sortFilter; }
    bool localLoaded() const { return m_localLoaded; }

    // The stored order, or creation time descending when the setting is absent or unreadable.
    static SortFilter readSortSetting();
    // The column a code orders by on the device: creation time for a code it does not know.
    static QString sortColumn(int code);
    // The order after the user chose the code in the sort menu: the current code again flips the
    // direction, another code keeps it.
    static SortFilter nextSort(const SortFilter &current, int chosenCode);

private:
    // The stored tasks of the user in the current order; none when the table cannot be read.
    std::optional<QList<RepeatTask>> readLocal() const;
    QCoro::Task<> loadFromAPI(quint64 generation);
    void emitList(std::optional<QList<RepeatTask>> list);

    SortFilter m_sortFilter;
    bool m_localLoaded = false;
    quint64 m_generation = 0;
};
