#pragma once

#include "core/cycle/installment_list_presenter.h"
#include "ui/cycle/widget/cycle_list_page_base.h"

#include <QList>

#include <QCoroTask>

#include <functional>

class InstallmentItemWidget;
class QVBoxLayout;

// The installment tab of the plans page: the user's plans, each on its card, then four tips;
// floating at the foot the sort button (with more than three plans) and "+ 添加". The list reads
// the device first and the server when needed, and reads again when a plan was saved or
// deleted ("install_refresh_loc"). It keeps its rows while the other tab is shown. Other pages
// (a credit card's) may show it on its own.
class InstallmentListPage : public CycleListPageBase, public InstallmentListView
{
    Q_OBJECT
public:
    // onLoadFinished runs after every result the list shows (the plans page stops its refresh
    // button there).
    explicit InstallmentListPage(std::function<void()> onLoadFinished = {}, QWidget *parent = nullptr);
    ~InstallmentListPage() override;

    // A load through the presenter: the device first on the first one of a cycle, else the
    // server.
    QCoro::Task<> startRefresh() override;
    // Opens the installment form.
    void startAdd() override;
    // Opens the sort menu over the sort button.
    void openSortMenu() override;

    const QList<Installment> &installments() const { return m_installments; }
    // Null until the page is ready (kStartDelayMs after its start).
    InstallmentListPresenterImpl *presenter() const { return m_presenter; }
    QList<InstallmentItemWidget *> itemWidgets() const;

    // InstallmentListView
    void onGetList(std::optional<QList<Installment>> list) override;

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    qsizetype rowCount() const override { return m_installments.size(); }
    void addRows(QVBoxLayout *column) override;
    QStringList tipTexts() const override;

private:
    QList<Installment> m_installments;
    InstallmentListPresenterImpl *m_presenter = nullptr;
};
