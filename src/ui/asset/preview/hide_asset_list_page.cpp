/*
 * Draws the hidden accounts as cards of rows, or an empty state that leads to the guide, and
 * builds the whole page anew from m_stat after a load. Loads run through _doRefresh: the automatic
 * way shows the stored rows and may stop there, while the user's way goes straight to the server.
 * A good reply is saved and read back before it is shown. Showing an account again does not touch
 * the list itself; it stores the account and sends assetRefreshLocal, which this page also listens
 * to. After a wait, m_serial decides whether a run may still change the page.
 */
#include "ui/asset/preview/hide_asset_list_page.h"

#include "core/account/account_manager.h"
#include "core/currency/currency_convertor.h"
#include "core/db/asset_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/kv/throttle.h"
#include "core/network/api/asset_api.h"
#include "core/utils/device_utils.h"
#include "pennora/build_settings.h"
#include "ui/asset/preview/asset_headers.h"
#include "ui/asset/preview/asset_helper.h"
#include "ui/asset/preview/asset_sort_page.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/image_tips.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

HideAssetListPage::HideAssetListPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hideAssetListPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Where the pull gesture is enabled, m_refreshButton stays null, which is why later uses test
    // it. The button starts without a parent; rebuild() places it in the app bar.
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        m_refreshButton = new PNRefreshAppBarButton([this] { _refreshByUser(); });
        m_refreshButton->setObjectName(QStringLiteral("hideAssetRefresh"));
    }
    rebuild();
}

// The button moves from one app bar to the next, so the page deletes it itself. The QPointer is
// null if the button has already gone, and deleting a child widget takes it out of its parent, so
// it is not deleted twice.
HideAssetListPage::~HideAssetListPage()
{
    endState();
    delete m_refreshButton;
}

QString HideAssetListPage::helpUrl()
{
    return QString::fromUtf8(BuildSettings::hideAssetGuideUrl);
}

QString HideAssetListPage::throttleKey()
{
    return ThrottleKeys::hiddenAssets(QString::number(kStatus));
}

BaseState::EventMap HideAssetListPage::initEventBus()
{
    // Both events take the unforced way: with stored rows and an unexpired throttle key, they only
    // read the database again.
    const auto refresh = [this](const QVariant &) { _autoRefresh(); };
    return {
        {QString::fromLatin1(Events::assetRefreshLocal), refresh},
        {QString::fromLatin1(Events::assetSubmit), refresh},
    };
}

void HideAssetListPage::onStateStarted()
{
    // Puts the first load off until control is back in the event loop. With the page as context,
    // the call is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this, [this] { _autoRefresh(); });
}

void HideAssetListPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

// The flag is a member shared by overlapping runs. That works because an older run checks its
// serial after the wait and leaves before it would read the newer run's flag.
QCoro::Task<> HideAssetListPage::_autoRefresh()
{
    m_forceRefresh = false;
    co_await _doRefresh();
}

QCoro::Task<> HideAssetListPage::_refreshByUser()
{
    m_forceRefresh = true;
    co_await _doRefresh();
}

QCoro::Task<> HideAssetListPage::_doRefresh()
{
    // Each run takes the next number. If run 1 is waiting for the server when run 2 starts,
    // m_serial becomes 2, so run 1 finds 1 != 2 on waking and returns without touching the list or
    // the button.
    const quint64 serial = ++m_serial;
    QPointer guard(this);
    // The guard has to come first, as m_serial can't be read once the page is gone. The captured
    // locals live in the coroutine frame, so the references hold across waits.
    const auto current = [&] { return guard && serial == m_serial; };
    const auto spinner = [this](bool on) {
        if (m_refreshButton)
            m_refreshButton->updateRefreshState(on);
    };
    // Without a login the list is emptied and nothing is requested, yet it counts as loaded.
    if (!AccountManager::instance().isLogin()) {
        m_stat.setAssetList({}, true, false, CurrencyMap());
        m_loaded = true;
        rebuild();
        co_return;
    }
    const QString userId = AccountManager::instance().userId();
    spinner(true);
    // A forced run skips the stored rows, so what is on screen stays until the reply comes.
    if (!m_forceRefresh) {
        const QList<Asset> local = AssetDao().listAssetsByStatus(userId, kStatus);
        const CurrencyMap map = co_await CurrencyConvertor::loadCurrencyMap(local);
        if (!current())
            co_return;
        m_stat.setAssetList(local, true, false, map);
        m_loaded = true;
        rebuild();
    }
    // The server is left out only if the run is unforced, there are rows and the key has not
    // expired. An empty list therefore asks on each automatic refresh, even just after a fetch.
    if (!m_forceRefresh && !m_stat.items.isEmpty() && !isExpired(throttleKey(), ThrottleIntervals::hiddenAssets)) {
        spinner(false);
        co_return;
    }
    const APIResult result = co_await AssetAPI::list(userId, kStatus);
    // The login may have changed during the wait. A reply for the former user is dropped before it
    // can be stored or shown.
    if (!current() || AccountManager::instance().userId() != userId)
        co_return;
    const QList<Asset> *server = result.dataAs<QList<Asset>>();
    if (result.isSuccess() && server) {
        QList<Asset> shown = *server;
        // The throttle is recorded only after a successful save. If saving fails, the reply is
        // shown as it came and the key keeps its old time.
        if (AssetDao().savePreviewList(userId, *server, kStatus)) {
            recordExpire(throttleKey());
            shown = AssetDao().listAssetsByStatus(userId, kStatus);
        }
        const CurrencyMap map = co_await CurrencyConvertor::loadCurrencyMap(shown);
        if (!current())
            co_return;
        m_stat.setAssetList(shown, true, false, map);
    }
    // A failed request gets here too, with m_stat untouched, so the rows shown before are simply
    // drawn again.
    m_loaded = true;
    rebuild();
    spinner(false);
}

void HideAssetListPage::rebuild()
{
    // The button must leave the old content first, or it would be deleted along with it. Taking
    // away a widget's parent also hides it, hence the show() once it is in the new bar.
    if (m_refreshButton)
        m_refreshButton->setParent(nullptr);
    if (m_content) {
        // Deletion waits for the event loop because a rebuild can run inside a tap on the old
        // content: a refresh without a login gets here with no wait in between.
        m_content->hide();
        m_content->deleteLater();
    }
    m_body = nullptr;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const bool hasRows = !m_stat.items.isEmpty();
    QList<QWidget *> actions;
    if (m_refreshButton)
        actions << m_refreshButton;
    // The help action is in the bar only when there are rows; the empty state opens the same guide
    // when tapped.
    if (hasRows) {
        QWidget *help = PNAppBar::buildSimpleBarAction([this] { openGuide(); },
                                                       {.icon = PNIcons::help(), .tooltips = S::common_help()});
        help->setObjectName(QStringLiteral("hideAssetHelp"));
        actions << help;
    }
    m_appBar = AppTheme::buildAppBar(S::asset_title_hide(), {.actions = actions, .tapScrollToTop = true});
    column->addWidget(m_appBar);
    if (m_refreshButton)
        m_refreshButton->show();

    if (hasRows) {
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("hideAssetBody"));
        auto *list = new QVBoxLayout(body);
        list->setContentsMargins(12, 12, 12, 0);
        list->setSpacing(12);
        list->setSizeConstraint(QLayout::SetMinimumSize);
        // Rows go into the card of the last group met, so m_stat.items must hold each group ahead
        // of its accounts. Accounts before the first group go straight into the list.
        QVBoxLayout *groupColumn = nullptr;
        for (const AssetItem &item : std::as_const(m_stat.items)) {
            if (item.isGroup()) {
                groupColumn = AssetHelper::addGroupCard(list, new AssetGroupCommonWidget(m_stat, item, false));
                continue;
            }
            if (!item.asset)
                continue;
            QWidget *row = AssetHelper::buildListRow(
                this, *item.asset, [this](const Asset &asset) { _showAgain(asset); },
                [this](const Asset &asset) {
                    gotoPage(this, new AssetSortPage(asset.type.value_or(0), -1, asset.status));
                });
            (groupColumn ? groupColumn : list)->addWidget(row);
        }
        list->addSpacing(36 - list->spacing());
        list->addStretch(1);
        QScrollArea *area = buildPrimaryScrollArea(body, QStringLiteral("hideAssetScroll"));
        m_body = body;
        // The indicator keeps this callback, so it holds the page weakly. The awaited refresh
        // makes the returned task end only when the reload has ended.
        QPointer<HideAssetListPage> page(this);
        column->addWidget(new PNRefreshIndicator(area,
                                                 [page]() -> QCoro::Task<> {
                                                     if (page)
                                                         co_await page->_refreshByUser();
                                                 }),
                          1);
    } else {
        auto *empty = new PNInkWell;
        empty->setObjectName(QStringLiteral("hideAssetEmpty"));
        auto *box = new QVBoxLayout(empty);
        box->setSpacing(8);
        box->addStretch(1);
        box->addWidget(SvgPicture::asset(QStringLiteral("assets/guide/no_data.svg"), QSize(120, 120)), 0,
                       Qt::AlignHCenter);
        auto *text = new StyledLabel(QStringLiteral("暂无隐藏资产"), [] { return buildHintTextStyle(); });
        text->setAlignment(Qt::AlignCenter);
        box->addWidget(text);
        auto *link = new StyledLabel(QStringLiteral("什么是隐藏资产？"), [] { return buildHintTextStyle(); });
        link->setObjectName(QStringLiteral("hideAssetGuideLink"));
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        link->setAlignment(Qt::AlignCenter);
        box->addWidget(link);
        box->addStretch(2);
        empty->setOnTap([this] { openGuide(); });
        empty->setCursor(Qt::PointingHandCursor);
        column->addWidget(empty, 1);
    }
    layout()->addWidget(content);
    m_content = content;
}

void HideAssetListPage::openGuide()
{
    openWebPage(this, S::asset_title_hide(), helpUrl());
}

// Takes the account by value because the coroutine goes on after the caller's reference may have
// ended. An account without an id can't be named to the server and is left alone.
QCoro::Task<> HideAssetListPage::_showAgain(Asset asset)
{
    if (!asset.assetId)
        co_return;
    const RouteHandle loading = showLoadingDialog(this, false);
    const APIResult result = co_await AssetAPI::visible(AccountManager::instance().userId(), *asset.assetId);
    loading.close();
    if (!result.isSuccess())
        co_return;
    // The database is written only once the server has agreed, so a failed call leaves the stored
    // account as it was. The stored copy is preferred; the row's copy serves if none is found.
    Asset stored = AssetDao().findById(*asset.assetId).value_or(asset);
    stored.isGroupLast = false;
    stored.toggleVisible();
    AssetDao().insertOrReplace(stored);
    // Must follow the write, since the refresh it sets off reads the stored accounts.
    eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshLocal));
}
