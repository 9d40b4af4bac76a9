/*
 * Shows the user's installment plans as cards and keeps them in m_installments. Loads go through
 * the presenter, which is created a short while after the start and answers through onGetList;
 * that swaps the list and has the rows rebuilt through addRows. Until the presenter exists,
 * refreshing, sorting and the refresh event have nothing to work on, so each checks for it first.
 */
#include "ui/cycle/installment/installment_list_page.h"

#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/cycle/installment/installment_item_widget.h"
#include "ui/cycle/installment/installment_submit_page.h"
#include "ui/widget/refresh_buttons.h"

#include <QTimer>
#include <QVBoxLayout>

InstallmentListPage::InstallmentListPage(std::function<void()> onLoadFinished, QWidget *parent)
    : CycleListPageBase(QStringLiteral("installment"), QMargins(0, 0, 0, 96), std::move(onLoadFinished), parent)
{
    rebuildButtons();
    startState();
}

InstallmentListPage::~InstallmentListPage()
{
    // Both steps run while this class's members still exist, since the menu's callback and the
    // event handler use m_presenter.
    closeSortMenu();
    endState();
}

BaseState::EventMap InstallmentListPage::initEventBus()
{
    return {{QString::fromLatin1(Events::installRefreshLoc), [this](const QVariant &) {
                 if (!m_presenter)
                     return;
                 m_presenter->refreshLocal();
                 // A load that is running now would drop its answer: start a new one.
                 if (refreshIndicator()->isRefreshing())
                     (void)startRefresh();
                 else
                     refreshIndicator()->showRefresh();
             }}};
}

void InstallmentListPage::onStateStarted()
{
    QPointer<InstallmentListPage> self(this);
    // The page is the timer's context object, so Qt drops the call if the page is destroyed during
    // the delay.
    QTimer::singleShot(kStartDelayMs, this, [self] {
        if (!self)
            return;
        self->m_presenter = new InstallmentListPresenterImpl(self.data(), self.data());
        self->rebuildRows();
        self->refreshIndicator()->showRefresh();
    });
}

QCoro::Task<> InstallmentListPage::startRefresh()
{
    QPointer<InstallmentListPresenterImpl> presenter(m_presenter);
    if (presenter) {
        // Nothing of the page is touched after this wait, so the page may be destroyed while the
        // load is under way.
        co_await presenter->loadList();
    } else if (hasLoadFinished()) {
        // Not ready yet: nothing to load, the caller's spinner stops.
        finishLoad();
    }
}

void InstallmentListPage::startAdd()
{
    gotoPage(this, new InstallmentSubmitPage());
}

void InstallmentListPage::openSortMenu()
{
    if (!sortButton() || !m_presenter)
        return;
    QPointer<InstallmentListPage> self(this);
    showSortMenu({S::installment_sort_time(), S::installment_sort_start(), S::installment_sort_status(),
                  S::installment_sort_total_money(), S::installment_sort_money()},
                 m_presenter->sortFilter(),
                 [self](SortFilter next) {
                     // The choice may arrive after the page or its presenter has gone, so both are
                     // checked.
                     if (self && self->m_presenter)
                         self->m_presenter->sort(next.sortBy, next.asc);
                 },
                 InstallmentListPresenterImpl::kMenuCodes);
}

QList<InstallmentItemWidget *> InstallmentListPage::itemWidgets() const
{
    return rowWidgets<InstallmentItemWidget>();
}

void InstallmentListPage::onGetList(std::optional<QList<Installment>> list)
{
    // No value leaves the rows as they are, while an empty list is a real answer and clears them.
    if (list && isStateStarted()) {
        // The old count is taken before the move: going from 5 plans to 3, rowsChanged gets 5
        // while rowCount() already says 3.
        const qsizetype before = m_installments.size();
        m_installments = std::move(*list);
        rowsChanged(before);
    }
    // Runs without a list too, so a load that brought nothing still ends.
    finishLoad();
}

void InstallmentListPage::addRows(QVBoxLayout *column)
{
    for (const Installment &installment : m_installments)
        column->addWidget(new InstallmentItemWidget(installment));
}

QStringList InstallmentListPage::tipTexts() const
{
    return {S::installment_tips1(), S::installment_tips2(), S::installment_tips3(), S::installment_tips4()};
}
