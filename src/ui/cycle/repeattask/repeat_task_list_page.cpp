/*
 * Supplies a shared list page with the repeat tasks, their cards, tips and sort menu. Refreshing
 * and sorting go to the presenter; a list it delivers replaces m_tasks, and the base is then told
 * that the rows changed. An event on the bus starts a new refresh.
 */
#include "ui/cycle/repeattask/repeat_task_list_page.h"

#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/cycle/repeattask/repeat_task_item_widget.h"
#include "ui/cycle/repeattask/repeat_task_submit_page.h"
#include "ui/widget/refresh_buttons.h"

#include <QTimer>
#include <QVBoxLayout>

RepeatTaskListPage::RepeatTaskListPage(std::function<void()> onLoadFinished, QWidget *parent)
    : CycleListPageBase(QStringLiteral("repeatTask"), QMargins(4, 4, 4, 96), std::move(onLoadFinished), parent)
{
    m_presenter = new RepeatTaskListPresenterImpl(this, this);
    // Virtual calls made in the base's constructor do not reach this class, so rows and buttons
    // are built here. The presenter comes first because the state's handlers use it.
    rebuildRows();
    rebuildButtons();
    startState();
}

RepeatTaskListPage::~RepeatTaskListPage()
{
    // The menu closes and the state ends while the page's members still exist.
    closeSortMenu();
    endState();
}

BaseState::EventMap RepeatTaskListPage::initEventBus()
{
    return {{QString::fromLatin1(Events::repeattaskRefreshLoc), [this](const QVariant &) {
                 m_presenter->refreshLocal();
                 // A refresh that is running now would drop its answer: start a new one.
                 if (refreshIndicator()->isRefreshing())
                     (void)startRefresh();
                 else
                     refreshIndicator()->showRefresh();
             }}};
}

void RepeatTaskListPage::onStateStarted()
{
    QPointer<RepeatTaskListPage> self(this);
    QTimer::singleShot(kStartDelayMs, this, [self] {
        if (self)
            self->refreshIndicator()->showRefresh();
    });
}

QCoro::Task<> RepeatTaskListPage::startRefresh()
{
    QPointer<RepeatTaskListPresenterImpl> presenter(m_presenter);
    if (presenter)
        co_await presenter->startRefresh();
}

void RepeatTaskListPage::startAdd()
{
    gotoPage(this, new RepeatTaskSubmitPage());
}

void RepeatTaskListPage::openSortMenu()
{
    // The menu is placed over this button, so without one there is nothing to open.
    if (!sortButton())
        return;
    QPointer<RepeatTaskListPage> self(this);
    showSortMenu(
        {S::repeattast_sort_time(), S::repeattast_sort_status(), S::repeattast_sort_count(), S::repeattast_sort_type()},
        m_presenter->sortFilter(), [self](SortFilter next) {
            if (self)
                self->m_presenter->sort(next.sortBy, next.asc);
        });
}

QList<RepeatTaskItemWidget *> RepeatTaskListPage::itemWidgets() const
{
    return rowWidgets<RepeatTaskItemWidget>();
}

void RepeatTaskListPage::onGetList(std::optional<QList<RepeatTask>> list)
{
    // No list means the old rows stay, while an empty list clears them. finishLoad runs in both
    // cases, so a load without a result ends too.
    if (list) {
        // Read before the move, which replaces the old list.
        const qsizetype before = m_tasks.size();
        m_tasks = std::move(*list);
        rowsChanged(before);
    }
    finishLoad();
}

void RepeatTaskListPage::addRows(QVBoxLayout *column)
{
    for (const RepeatTask &task : m_tasks)
        column->addWidget(new RepeatTaskItemWidget(task));
}

QStringList RepeatTaskListPage::tipTexts() const
{
    return {S::repeattask_tips_1(), S::repeattask_tips_2(), S::repeattask_tips_3()};
}
