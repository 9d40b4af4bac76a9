#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/db/bill_dao.h"
#include "ui/base/base_state.h"
#include "ui/billview/bill_row_painter.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/refresh_buttons.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>

class BillListView;
class PNAppBar;
class PNRefreshIndicator;
class QVBoxLayout;

// What every account detail page shares: the account in a header card, then its bills in
// groups, read from the device first and then from the server page by page ("bill/listbyasset",
// hourly per account), an app bar with refresh (on desktops), edit and more, and the kind's own
// bottom bar. A kind supplies its grouping and bottom bar and may change the app-bar actions,
// the header, the group rows and the bill rows; its constructor ends with initPage().
//
// Server bills are stored only through BillDao::saveAll, which never overwrites a bill waiting
// for upload. An answer that arrives after a newer refresh started, or after the page closed,
// is ignored.
class AbsAssetDetailState : public QWidget, public BaseState
{
    Q_OBJECT
public:
    ~AbsAssetDetailState() override;

    const Asset &asset() const { return m_asset; }
    // The grouped bills shown.
    const AbsRangeBillList *billList() const { return m_list.get(); }
    int pageIndex() const { return m_pageIndex; }
    bool isFirstLoad() const { return m_firstLoad; }
    bool hasMore() const { return m_hasMore; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool isLoading() const { return m_loading; }
    bool isLoadedFromServer() const { return m_loadedFromServer; }
    // The statement day when the page started (-1 without credit data).
    int startStateDay() const { return m_stateDay; }
    // The page's throttle key: "time_last_refresh_asset_detail_" and the account id.
    QString refreshTimeKey() const;

    PNAppBar *appBar() const { return m_appBar; }
    BillListView *listView() const { return m_listView; }
    QWidget *headerView() const { return m_header; }
    // The "加载更多" button while it is shown, else null.
    ProcessButton *loadMoreButton() const { return m_loadMore; }
    // Null on phones (pull to refresh instead).
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    QWidget *bottomBar() const { return m_bottom; }

    // Reads the device's bills (unless forced, or on the first load) and asks the server for
    // the first page when forced or when the hourly key has expired.
    QCoro::Task<> doRefresh(bool force);
    // The next page.
    QCoro::Task<> _doLoadMore();
    // Takes a newer copy of the account (false for another account or none); a changed
    // statement day regroups the shown bills.
    bool _onChangeAsset(const std::optional<Asset> &asset);

    // The rows "加载更多" leaves below it and the space after the list.
    static constexpr int kFooterSpace = 64;
    // The device's bills are read in pages of this many, the next as the list nears its end.
    static constexpr int kLocalPage = 300;
    // Whether the list shows the device's bills (rather than the server's pages) and more of
    // them are stored.
    bool isShowingLocal() const { return m_showingLocal; }
    bool hasMoreLocal() const { return m_localMore; }

protected:
    AbsAssetDetailState(Asset asset, QWidget *parent = nullptr);
    // Builds the page; called last by each kind's constructor.
    void initPage();

    // The grouping of the kind for the account.
    virtual std::unique_ptr<AbsRangeBillList> createBillList(const Asset &asset) const = 0;
    // The content of the bottom bar.
    virtual QWidget *buildBottomActions() = 0;
    // The app-bar actions: the refresh button (desktops), "修改" and "更多".
    virtual QList<QWidget *> getActions();
    // The header card.
    virtual QWidget *buildHeader(const Asset &asset);
    // Fills in a group's row after the shared group header's title and total.
    virtual void buildGroupView(const AbsBillGroup &group, GroupHeaderContent &content);
    // A tap on a group's row.
    virtual void onGroupTapped(int row, const AbsBillGroup &group);
    // How bill rows are drawn: with their date, and the account's book mark.
    virtual BillRowOptions buildBillItem() const;

    // The newest page of the device's bills; _loadMoreFromDB the next one.
    QList<Bill> _loadFromDB();
    QList<Bill> _loadMoreFromDB();
    void _saveBillList(const QList<Bill> &bills) const;
    // Shows the list, the header and the button again.
    void rebuild();
    void rebuildHeader();

    EventMap initEventBus() override;
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setSpinner(bool on);
    // Regroups the shown bills for the current account.
    void regroup();
    void replaceAsset(Asset asset);
    void _editAsset();
    void _showMore();
    void readLocalPage(bool first);
    void onScrolled(int value);

    Asset m_asset;
    std::shared_ptr<AbsRangeBillList> m_list;
    int m_pageIndex = 0;
    bool m_firstLoad = true;
    bool m_hasMore = true;
    bool m_loadingMore = false;
    bool m_loading = true;
    bool m_loadedFromServer = false;
    int m_stateDay = -1;
    // Raised by every refresh; an answer of an older one is ignored.
    int m_serial = 0;
    int m_refreshing = 0;
    bool m_showingLocal = false;
    bool m_rebuilding = false;
    bool m_localMore = false;
    std::optional<BillDao::AssetPageMark> m_localMark;

    PNAppBar *m_appBar = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QVBoxLayout *m_headerBox = nullptr;
    QWidget *m_header = nullptr;
    BillListView *m_listView = nullptr;
    QPointer<ProcessButton> m_loadMore;
    QPointer<PNRefreshAppBarButton> m_refreshButton;
    QWidget *m_bottom = nullptr;
};
