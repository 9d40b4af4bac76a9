/*
 * Shows the user's accounts and keeps them current. Bus events, the refresh button and a pull lead
 * to _doRefresh(), which shows the stored accounts, asks the server if needed, stores the answer
 * and shows that. Data enters m_stat through _updateList(), and rebuildList() makes the widgets
 * anew from m_stat, so changed data appears only after a rebuild. A refresh takes its number from
 * m_serial and compares it after a wait before it touches the page. Hiding an account writes to
 * the database and returns here as a bus event.
 */
#include "ui/asset/preview/asset_list_page.h"

#include "core/account/account_manager.h"
#include "core/account/multi_currency_provider.h"
#include "core/currency/currency_convertor.h"
#include "core/db/asset_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/kv/throttle.h"
#include "core/network/api/asset_api.h"
#include "core/utils/device_utils.h"
#include "ui/asset/preview/asset_headers.h"
#include "ui/asset/preview/asset_helper.h"
#include "ui/asset/preview/asset_sort_page.h"
#include "ui/asset/preview/hide_asset_list_page.h"
#include "ui/asset/submit/choose_asset_type_sheet.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kHideMessage = QStringLiteral(
    "隐藏这个资产后，将无法在资产列表看到，也无法在记账界面选择，但是可以在右上角 \"已隐藏资产\" 列表查看");

// The refresh button is offered where the list cannot be pulled: everywhere but on phones.
bool hasRefreshButton()
{
    return !DeviceUtils::isRefreshIndicatorEnabled();
}
} // namespace

AssetListPage::AssetListPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("assetListPage"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("assetListScroll"));
    m_scroll->setProperty("pnPrimaryScroll", true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    QPointer<AssetListPage> self(this);
    m_indicator = new PNRefreshIndicator(m_scroll, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->refreshByUser();
    });
    m_indicator->setObjectName(QStringLiteral("assetListRefreshIndicator"));
    m_root->addWidget(m_indicator, 1);

    // Set before the two builds, because rebuildAppBar() reads m_mobile to decide whether there is
    // a bar at all. Both also need m_root and m_scroll in place.
    m_mobile = Responsive::isMobile(this);
    rebuildAppBar();
    rebuildList();
}

AssetListPage::~AssetListPage()
{
    endState();
    // Qt would drop this connection too, but only in the QObject destructor, when the members that
    // rebuildList() uses are already destroyed.
    disconnect(m_multiCurrency);
    // A button still inside a bar is deleted here as well and leaves its parent by itself; if it
    // is already gone, the QPointer is null and the delete does nothing.
    delete m_refreshButton; // without a parent between app bars
}

qint64 AssetListPage::getRefreshInterval()
{
    return ThrottleIntervals::assetList();
}

PNRefreshAppBarButton *AssetListPage::refreshButton() const
{
    // The button object can exist without being shown, detached after a logout or in a phone
    // window, so a parent is what counts as being in the bar.
    return m_appBar && m_refreshButton && m_refreshButton->parentWidget() ? m_refreshButton.data() : nullptr;
}

BaseState::EventMap AssetListPage::initEventBus()
{
    // Local events show the stored accounts first and ask the server only under the conditions in
    // _doRefresh(). An account change chooses by its payload: true forces the request, and a
    // payload that is empty or not convertible reads as false.
    const auto local = [this](const QVariant &) { _autoRefresh(false); };
    return {
        {QString::fromLatin1(Events::assetSubmit), local},
        {QString::fromLatin1(Events::assetRefreshLocal), local},
        {QString::fromLatin1(Events::assetRefreshForce), [this](const QVariant &) { _autoRefresh(true); }},
        {QString::fromLatin1(Events::accountChange),
         [this](const QVariant &payload) { _autoRefresh(payload.toBool()); }},
        {QString::fromLatin1(Events::installRefreshLoc), local},
    };
}

void AssetListPage::onStateStarted()
{
    // After the first frame.
    QTimer::singleShot(0, this, [this] { _autoRefresh(false); });
}

void AssetListPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void AssetListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds when the window crosses the phone width, not on each resize step. m_stat is reused,
    // so nothing is loaded again.
    if (Responsive::isMobile(this) != m_mobile) {
        m_mobile = Responsive::isMobile(this);
        rebuildAppBar();
        rebuildList();
    }
}

// ---- refreshing ------------------------------------------------------------------------

QCoro::Task<> AssetListPage::refreshByUser()
{
    // Makes _doRefresh() skip the stored accounts and the stamp; what is on screen stays until the
    // answer is in.
    m_forceRefresh = true;
    co_await _doRefresh();
}

QCoro::Task<> AssetListPage::_autoRefresh(bool force)
{
    m_forceRefresh = force;
    if (force) {
        m_indicator->showRefresh(); // runs refreshByUser under its spinner
        co_return;
    }
    co_await _doRefresh();
}

void AssetListPage::setSpinner(bool on)
{
    // There is no button until a bar with one has been built, for instance in a window that has
    // been phone-sized from the start.
    if (m_refreshButton)
        m_refreshButton->updateRefreshState(on);
}

QCoro::Task<> AssetListPage::_doRefresh()
{
    // If refresh 4 is waiting when refresh 5 starts, m_serial becomes 5; on waking, 4 finds 4 != 5
    // and leaves without touching the list or the spinner, which now belong to 5.
    const quint64 serial = ++m_serial;
    QPointer guard(this);
    // The guard has to be tested first: with the page gone, reading m_serial would touch freed
    // memory.
    const auto current = [&] { return guard && serial == m_serial; };
    // A login or logout changes which actions the bar offers, so the bar follows here, before the
    // list is loaded.
    if (m_barForLogin != AccountManager::instance().isLogin())
        rebuildAppBar();
    watchMultiCurrency();

    if (!AccountManager::instance().isLogin()) {
        _updateList({}, CurrencyMap(), true, serial);
        m_loaded = true;
        setSpinner(false);
        rebuildList();
        co_return;
    }
    const QString userId = AccountManager::instance().userId();
    setSpinner(true);

    bool localEmpty = false;
    // A first pass from the database, so that accounts are on screen while the server is asked. A
    // forced refresh leaves localEmpty false, which does not matter because ask is then true
    // anyway.
    if (!m_forceRefresh) {
        const QList<Asset> local = AssetDao().listAllAssets(userId, true);
        localEmpty = local.isEmpty();
        const CurrencyMap map = co_await CurrencyConvertor::loadCurrencyMap(local);
        if (!current())
            co_return;
        _updateList(local, map, !localEmpty, serial);
        m_loaded = true;
        rebuildList();
    }

    // Stored accounts with a fresh stamp end the refresh here without a request. An empty database
    // asks even if the stamp is fresh, since there would be nothing to show.
    const bool ask = m_forceRefresh || localEmpty || isExpired(ThrottleKeys::assetList, getRefreshInterval());
    if (!ask) {
        setSpinner(false);
        co_return;
    }
    const APIResult result = co_await AssetAPI::list(userId, 0);
    // Overtaken by a newer refresh, gone with the page, or asked for a user who left.
    if (!current() || AccountManager::instance().userId() != userId)
        co_return;
    setSpinner(false);
    const QList<Asset> *server = result.dataAs<QList<Asset>>();
    // A success without a list in it is treated like a failure: m_stat keeps what it had, and the
    // stamp stays old, so a later refresh can ask again.
    if (!result.isSuccess() || !server) {
        m_loaded = true;
        rebuildList();
        co_return;
    }
    QList<Asset> shown = *server;
    // The stamp is renewed only once the list is stored. If storing fails, the server's list is
    // shown as it came and the stamp is left alone.
    if (AssetDao().savePreviewList(userId, *server, 0)) {
        recordExpire(ThrottleKeys::assetList);
        // As stored: a credit card with the last payment kept on the device.
        shown = AssetDao().listAllAssets(userId, true);
    }
    const CurrencyMap map = co_await CurrencyConvertor::loadCurrencyMap(shown);
    if (!current())
        co_return;
    _updateList(shown, map, true, serial);
    m_loaded = true;
    rebuildList();
}

// Fills m_stat but builds nothing; callers run rebuildList() right after it, without a wait in
// between. The conversion is not awaited, so the list appears at once and is rebuilt when the
// rates arrive. An empty list starts no conversion, whatever convert says; a map of two currencies
// does, even if m_stat sees no need.
void AssetListPage::_updateList(const QList<Asset> &list, const CurrencyMap &map, bool convert, quint64 serial)
{
    m_stat.setAssetList(list, true, false, map);
    if (convert && !list.isEmpty() && (m_stat.needConvertCurrency() || map.size() > 1))
        convertRates(map, serial);
}

// Takes the map by value because the caller goes on, and its own map may be gone before the rates
// arrive.
QCoro::Task<> AssetListPage::convertRates(CurrencyMap map, quint64 serial)
{
    QPointer guard(this);
    const std::optional<CurrencyMap> fetched = co_await CurrencyConvertor::startConvert(map);
    // Rates for a list that a newer refresh replaced are not this list's rates.
    if (!guard || serial != m_serial || !fetched)
        co_return;
    m_stat.currencyMap = fetched;
    rebuildList();
}

void AssetListPage::watchMultiCurrency()
{
    const QString userId = AccountManager::instance().userId();
    // Called on each refresh, so an existing connection for the same user is kept; connecting
    // again would rebuild the list twice per change. For a new user the old connection is cut
    // first, which does nothing if there was none.
    if (m_multiCurrency && userId == m_watchedUser)
        return;
    disconnect(m_multiCurrency);
    m_watchedUser = userId;
    m_multiCurrency =
        connect(&multiCurrencyProvider(userId), &ChangeNotifier::changed, this, [this] { rebuildList(); });
}

// ---- building --------------------------------------------------------------------------

void AssetListPage::rebuildAppBar()
{
    // Taken out of the old bar first, because deleting the bar would delete its children, and the
    // button is to be used again.
    if (m_refreshButton)
        m_refreshButton->setParent(nullptr);
    if (m_appBar) {
        m_appBar->hide();
        m_appBar->deleteLater();
        // Cleared by hand: deleteLater() leaves the pointer set until the event loop runs, and
        // appBar() must already be null when a phone window returns below.
        m_appBar = nullptr;
    }
    const bool login = AccountManager::instance().isLogin();
    // Recorded even when no bar is built, otherwise _doRefresh() would see a difference each time
    // in a phone window.
    m_barForLogin = login;
    if (m_mobile)
        return;

    QList<QWidget *> actions;
    if (login && hasRefreshButton()) {
        if (!m_refreshButton) {
            m_refreshButton = new PNRefreshAppBarButton([this] { refreshByUser(); });
            m_refreshButton->setObjectName(QStringLiteral("assetRefresh"));
        }
        actions << m_refreshButton;
    }
    if (login) {
        QWidget *hidden =
            PNAppBar::buildSimpleBarAction([this] { gotoPage(this, new HideAssetListPage); },
                                           {.icon = PNIcons::visibilityOff(), .tooltips = S::asset_title_hide()});
        hidden->setObjectName(QStringLiteral("assetHidden"));
        actions << hidden;
    }
    // Offered without a login too; _chooseAssetAddType() checks for one when it is pressed.
    QWidget *add = PNAppBar::buildSimpleBarAction(
        [this] { _chooseAssetAddType(); },
        {.iconAsset = QStringLiteral("assets/icons/ic_appbar_add.png"), .tooltips = S::asset_add()});
    add->setObjectName(QStringLiteral("assetAdd"));
    actions << add;

    m_appBar =
        AppTheme::buildAppBar(S::asset_title(), {.actions = actions, .centerTitle = true, .tapScrollToTop = true});
    m_appBar->setObjectName(QStringLiteral("assetListAppBar"));
    m_root->insertWidget(0, m_appBar);
    if (m_refreshButton)
        m_refreshButton->show();
}

void AssetListPage::rebuildList()
{
    // Read before the body is swapped, since QScrollArea::setWidget() sets the scroll bars back to
    // 0.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("assetListBody"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(12);
    column->setSizeConstraint(QLayout::SetMinimumSize); // rows keep their height; the list scrolls

    m_topHeader = new AssetTopHeaderWidget(m_stat);
    column->addWidget(m_topHeader);
    QWidget *debtLoan = buildDebtLoanTopHeader(this, m_stat);
    if (AccountManager::instance().isLogin())
        column->addWidget(debtLoan);
    else
        debtLoan->deleteLater();

    QPointer<AssetListPage> self(this);
    // Rows go into the card of the latest group header; until there is one they go straight into
    // the page's column.
    QVBoxLayout *groupColumn = nullptr;
    for (int i = 0; i < m_stat.items.size(); ++i) {
        const AssetItem &item = m_stat.items.at(i);
        if (item.isGroup()) {
            // Holds the position in m_stat.items, not the item. It stays right because a new list
            // in m_stat is followed at once by a rebuild that makes new headers; keep that pairing
            // when changing _updateList() or its callers.
            const auto toggle = [self, i] {
                if (!self)
                    return;
                self->m_stat.toggleGroupVisible(i);
                self->rebuildList();
            };
            QWidget *header = nullptr;
            // The header with the installment sum is for the type 2 group and only if the sum is
            // above 0; with a sum of 0 that group gets the common header.
            if (item.type == 2 && m_stat.installTotal > 0)
                header = new AssetGroupCreditWidget(m_stat, item, !item.visible, m_stat.installTotal, toggle);
            else
                header = new AssetGroupCommonWidget(m_stat, item, !item.visible, toggle);
            groupColumn = AssetHelper::addGroupCard(column, header);
            continue;
        }
        // An item that is not visible gets no row at all, so showing it again takes a rebuild, as
        // toggle does.
        if (!item.visible || !item.asset)
            continue;
        // The bare this is enough here, because buildListRow() tests the page before it calls
        // either function.
        QWidget *row = AssetHelper::buildListRow(
            this, *item.asset, [this](const Asset &asset) { _onHideAsset(asset); },
            [this](const Asset &asset) { _onSortAsset(asset); });
        if (groupColumn)
            groupColumn->addWidget(row);
        else
            column->addWidget(row);
    }
    if (!m_stat.items.isEmpty()) {
        column->addSpacing(36 - column->spacing());
    } else {
        auto *hint = new StyledLabel(S::asset_close_guide(), [] { return buildHintTextStyle(); });
        hint->setObjectName(QStringLiteral("assetCloseGuide"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    column->addStretch(1);

    // Taken out before setWidget(), which would delete the old body on the spot. A group header's
    // toggle can be what started this rebuild, so the body must last until its handler has
    // returned.
    QWidget *old = m_scroll->takeWidget();
    if (old) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(body);
    m_body = body;
    // Put back one event loop turn later, when the new body has been laid out and the bar knows
    // its range. If the list became shorter, setValue() stops at the new end.
    if (scrolled > 0) {
        QPointer<QScrollArea> area = m_scroll;
        QTimer::singleShot(0, area, [area, scrolled] {
            if (area)
                area->verticalScrollBar()->setValue(scrolled);
        });
    }
}

// ---- actions ---------------------------------------------------------------------------

void AssetListPage::_onHideAsset(const Asset &asset)
{
    QPointer<AssetListPage> self(this);
    showDialogReact(this, S::asset_hide(), kHideMessage, {.confirmCallback = [self, asset] {
                        if (self)
                            self->_doHideAsset(asset);
                    }});
}

// After the wait it uses the copied account, the database and the bus but no member of the page,
// which may have closed. Code added there that needs the page has to guard it as _doRefresh()
// does.
QCoro::Task<> AssetListPage::_doHideAsset(Asset asset)
{
    if (!asset.assetId)
        co_return;
    const RouteHandle loading = showLoadingDialog(this, false);
    const APIResult result = co_await AssetAPI::visible(AccountManager::instance().userId(), *asset.assetId);
    if (result.isSuccess()) {
        // Prefers the stored account, which may be newer than the copy the row was built with;
        // that copy is used only if the database has none.
        Asset stored = AssetDao().findById(*asset.assetId).value_or(asset);
        stored.isGroupLast = false;
        stored.toggleVisible();
        AssetDao().insertOrReplace(stored);
        // This page listens to the event itself, so the row disappears through a local refresh and
        // not by a direct rebuild here.
        eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshLocal));
    }
    // Reached after success and failure alike, so a failed request does not leave the loading
    // dialog open.
    loading.close();
}

void AssetListPage::_onSortAsset(const Asset &asset)
{
    gotoPage(this, new AssetSortPage(asset.type.value_or(0), -1, 0));
}

void AssetListPage::_chooseAssetAddType()
{
    if (!AccountManager::instance().checkLogin())
        return;
    showAddAssetSheet(this);
}
