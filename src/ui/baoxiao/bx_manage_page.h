#pragma once

#include "core/baoxiao/bx_presenter.h"
#include "core/baoxiao/select_bill_notifier.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "ui/base/abs_page_view_sub_state.h"
#include "ui/base/base_state.h"
#include "ui/widget/refresh_buttons.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class BillListView;
class PNActivityIndicator;
class PNAppBar;
class PNRefreshIndicator;
class QStackedWidget;
class QVBoxLayout;
class SwitchButton;

// One tab of the reimbursement page: the current book's reimbursement bills not yet reimbursed
// (done false) or reimbursed (done true), by month, each with a box to tick. It shows the stored
// bills and then the server's first page once it has started, the stored bills again on the
// reimbursement and sync events (and the server's when its hourly stamp has expired), and only
// the server's on a forced refresh; the next page when the list is scrolled to its end. While
// bills are ticked a bar under the list offers select all and, in the not-yet tab, the amount,
// the date, the account and the reimbursement, in the reimbursed tab the cancellation.
//
// A load that ends after a newer one began, or after the tab is gone, changes nothing. Once the
// server has accepted a reimbursement or its cancellation the selection is cleared, so the same
// bills are never posted twice; when the device could not store it, a forced load follows.
class BxSinglePage : public AbsPageViewSubState
{
    Q_OBJECT
public:
    // Tells the page whether a forced load is running.
    using RefreshState = std::function<void(bool refreshing)>;

    BxSinglePage(bool done, RefreshState onRefreshState, QWidget *parent = nullptr);
    ~BxSinglePage() override;

    bool done() const { return m_done; }
    BxPresenterImpl *presenter() const { return m_presenter; }
    SelectBillNotifier *selection() const { return m_selection; }
    // None until the first list arrived.
    const RangeBillListMonth *grouping() const { return m_grouping.get(); }
    BillListView *listView() const { return m_list; }
    QWidget *emptyHint() const { return m_empty; }
    // The bar under the list; null while nothing is ticked.
    QWidget *bottomBar() const { return m_bar; }
    bool isLoadingMore() const { return m_loadingMore; }
    std::optional<double> customAmount() const { return m_customAmount; }
    std::optional<QDateTime> bxDate() const { return m_bxDate; }
    // The custom amount when set, else the total of the ticked bills.
    double amountToReimburse() const;

    void doForceRefresh();
    void scrollToTop();

    // What the controls do.
    void _toggle(const Bill &bill);
    void _selectAll();
    void _inputAmount();
    void _chooseDate();
    void _nextStep();
    void _cancelBaoxiao();
    QCoro::Task<> _load(bool localAndServer, bool force);
    QCoro::Task<> _loadMore();

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;

private:
    enum class Shown { First, Next };
    void show(QList<Bill> bills, Shown kind);
    void onSelectionChanged();
    void rebuildBar();
    QWidget *buildNotYetBar();
    QWidget *buildDoneBar();
    QWidget *buildSelectAllButton();
    void _confirmBaoxiao(std::optional<Asset> asset);
    QCoro::Task<> _doBaoxiao(std::optional<Asset> asset);
    QCoro::Task<> _doUnBaoxiao();
    // After an accepted post: nothing of it is offered again.
    void afterAccepted(BxOutcome outcome);
    void setRefreshing(bool refreshing);

    bool m_done;
    RefreshState m_onRefreshState;
    BxPresenterImpl *m_presenter;
    SelectBillNotifier *m_selection;
    std::shared_ptr<RangeBillListMonth> m_grouping;
    std::optional<double> m_customAmount;
    std::optional<QDateTime> m_bxDate;
    bool m_assetOpen = true;
    bool m_billTimeOpen = false;
    bool m_loadingMore = false;
    bool m_posting = false;
    int m_forcedRunning = 0;
    BillListView *m_list = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QWidget *m_empty = nullptr;
    PNActivityIndicator *m_moreSpinner = nullptr;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_bar;
};
using BxSinglePageState = BxSinglePage;

// The reimbursement page: the not-yet and the reimbursed tab, kept side by side, with a
// segmented control between them in the app bar (a tap on the bar scrolls the shown tab to its
// top) and, on desktop computers with a user logged in, a refresh button.
class BxManagePage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    // initialTab: 0 not yet reimbursed, 1 reimbursed.
    explicit BxManagePage(int initialTab = 0, QWidget *parent = nullptr);
    ~BxManagePage() override;

    int initialTab() const { return m_initialTab; }
    int currentTab() const { return m_currentTab; }
    // The tab once it has been shown, else null.
    BxSinglePage *tab(int index) const;
    SwitchButton *segmentedControl() const { return m_segments; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    PNAppBar *appBar() const { return m_appBar; }

    void _onPageChange(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BxSinglePage *ensureTab(int index);

    int m_initialTab;
    int m_currentTab = 0;
    PNAppBar *m_appBar = nullptr;
    SwitchButton *m_segments = nullptr;
    QPointer<PNRefreshAppBarButton> m_refreshButton;
    QStackedWidget *m_pages = nullptr;
    QPointer<BxSinglePage> m_tabs[2];
};
