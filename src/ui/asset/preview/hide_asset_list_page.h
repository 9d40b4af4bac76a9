#pragma once

#include "core/bean/asset.h"
#include "core/bean/asset_stat.h"
#include "ui/base/base_state.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/refresh_buttons.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

class PNAppBar;
class PNRefreshAppBarButton;
class PNRefreshIndicator;
class QScrollArea;

// The accounts the user has hidden ("已隐藏资产"), grouped by type and always unfolded: each
// can be shown again, opened, edited, deleted or put in order. The stored hidden accounts
// show first; the server's follow when asked for, when none are stored or after 12 hours.
// A refresh overtaken by a newer one, or ending after the page closed, is dropped.
class HideAssetListPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    static constexpr int kStatus = 2;

    explicit HideAssetListPage(QWidget *parent = nullptr);
    ~HideAssetListPage() override;

    const AssetStat &stat() const { return m_stat; }
    bool hasLoaded() const { return m_loaded; }
    PNAppBar *appBar() const { return m_appBar; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    QWidget *listBody() const { return m_body; }

    // The address of the help page on hidden accounts.
    static QString helpUrl();
    static QString throttleKey();

    QCoro::Task<> _refreshByUser();

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _autoRefresh();
    QCoro::Task<> _doRefresh();
    QCoro::Task<> _showAgain(Asset asset);
    void rebuild();
    void openGuide();

    AssetStat m_stat;
    bool m_forceRefresh = false;
    bool m_loaded = false;
    quint64 m_serial = 0;
    QPointer<PNAppBar> m_appBar;
    QPointer<PNRefreshAppBarButton> m_refreshButton;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_body;
};
