#pragma once

#include "core/cycle/installment_list_presenter.h"
#include "ui/base/base_state.h"
#include "ui/base/navigator.h"
#include "ui/widget/pn_buttons.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class InstallmentItemWidget;
class PNRefreshIndicator;
class QScrollArea;

// The installment tab of the plans page: the user's plans, each on its card, then four tips;
// floating at the foot the sort button (with more than three plans) and "+ 添加". The list reads
// the device first and the server when needed, and reads again when a plan was saved or
// deleted ("install_refresh_loc"). It keeps its rows while the other tab is shown. Other pages
// (a credit card's) may show it on its own.
class InstallmentListPage : public QWidget, public BaseState, public InstallmentListView
{
    Q_OBJECT
public:
    // How long after the start the first refresh runs.
    static constexpr int kStartDelayMs = 250;
    // More plans than this show the sort button.
    static constexpr int kSortButtonFrom = 4;

    // onLoadFinished runs after every result the list shows (the plans page stops its refresh
    // button there).
    explicit InstallmentListPage(std::function<void()> onLoadFinished = {}, QWidget *parent = nullptr);
    ~InstallmentListPage() override;

    // A load through the presenter: the device first on the first one of a cycle, else the
    // server.
    QCoro::Task<> startRefresh();
    // Opens the installment form.
    void startAdd();
    // Opens the sort menu over the sort button.
    void openSortMenu();

    const QList<Installment> &installments() const { return m_installments; }
    // Null until the page is ready (kStartDelayMs after its start).
    InstallmentListPresenterImpl *presenter() const { return m_presenter; }
    QList<InstallmentItemWidget *> itemWidgets() const;
    // The sort button while more than three plans are shown, else null.
    PNButtonBase *sortButton() const { return m_sortButton; }
    PNButtonBase *addButton() const { return m_addButton; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    QScrollArea *scrollArea() const { return m_scroll; }

    // InstallmentListView
    void onGetList(std::optional<QList<Installment>> list) override;

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildRows();
    void rebuildButtons();
    void placeButtons();

    std::function<void()> m_onLoadFinished;
    QList<Installment> m_installments;
    InstallmentListPresenterImpl *m_presenter = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_body;
    QWidget *m_buttonRow = nullptr;
    QPointer<PNButtonBase> m_sortButton;
    QPointer<PNButtonBase> m_addButton;
    RouteHandle m_sortMenu;
};
