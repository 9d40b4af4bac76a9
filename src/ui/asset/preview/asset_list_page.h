#pragma once

#include "core/bean/asset.h"
#include "core/bean/asset_stat.h"
#include "ui/asset/preview/asset_headers.h"
#include "ui/base/base_state.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/refresh_buttons.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

class AssetTopHeaderWidget;
class PNAppBar;
class PNRefreshAppBarButton;
class PNRefreshIndicator;
class QScrollArea;
class QVBoxLayout;

// The user's accounts ("资产管理"): the net assets with the totals, the totals borrowed and
// lent, and the accounts grouped by type with a sum per group. The stored accounts show
// first; the server's list follows when asked for, when nothing is stored or when the list's
// stamp is older than 12 hours on phones and 2 hours elsewhere. A refresh overtaken by a newer
// one, or ending after the page closed, is dropped. In a phone window the page is the list
// alone (the home page around it has the title and the actions).
class AssetListPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit AssetListPage(QWidget *parent = nullptr);
    ~AssetListPage() override;

    // The server's list, whatever the stamp; ends when the refresh has ended.
    QCoro::Task<> refreshByUser();
    static qint64 getRefreshInterval();

    const AssetStat &stat() const { return m_stat; }
    bool hasLoaded() const { return m_loaded; }
    bool isForceRefresh() const { return m_forceRefresh; }

    // Null in a phone window.
    PNAppBar *appBar() const { return m_appBar; }
    // Null in a phone window, with nobody logged in and where the list is pulled instead.
    PNRefreshAppBarButton *refreshButton() const;
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    AssetTopHeaderWidget *topHeader() const { return m_topHeader; }
    // The body of the list: headers, group rows and account rows.
    QWidget *listBody() const { return m_body; }

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _autoRefresh(bool force);
    QCoro::Task<> _doRefresh();
    void _updateList(const QList<Asset> &list, const CurrencyMap &map, bool convert, quint64 serial);
    QCoro::Task<> convertRates(CurrencyMap map, quint64 serial);
    void setSpinner(bool on);

    void rebuildAppBar();
    void rebuildList();
    void watchMultiCurrency();

    void _onHideAsset(const Asset &asset);
    QCoro::Task<> _doHideAsset(Asset asset);
    void _onSortAsset(const Asset &asset);
    void _chooseAssetAddType();

    AssetStat m_stat;
    bool m_forceRefresh = false;
    bool m_loaded = false;
    bool m_mobile = false;
    bool m_barForLogin = false;
    quint64 m_serial = 0;
    QString m_watchedUser;
    QMetaObject::Connection m_multiCurrency;

    QVBoxLayout *m_root;
    QPointer<PNAppBar> m_appBar;
    QPointer<PNRefreshAppBarButton> m_refreshButton; // kept across app-bar rebuilds
    PNRefreshIndicator *m_indicator;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_body;
    QPointer<AssetTopHeaderWidget> m_topHeader;
};
