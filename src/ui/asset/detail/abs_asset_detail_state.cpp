/*
 * Runs an account's page from one grouped list, m_list, which the list view, the header's account
 * copy and the paging state all follow. initPage builds the widgets around an empty list, and the
 * first refresh, queued by onStateStarted, fills it from the device. When the server is asked and
 * answers, its first page replaces those bills, and further pages are appended. Whatever changes
 * m_list must be followed by rebuild, which hands the list to the view again. Every request notes
 * m_serial before it waits and compares it afterwards, so late answers cannot mix with newer
 * bills.
 */
#include "ui/asset/detail/abs_asset_detail_state.h"

#include "core/currency/currency_helper.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/money/money_formatter.h"
#include "core/network/api/bill_api.h"
#include "core/utils/device_utils.h"
#include "ui/asset/preview/asset_headers.h"
#include "ui/asset/preview/asset_helper.h"
#include "ui/asset/preview/asset_routes.h"
#include "ui/base/base.h"
#include "ui/billview/bill_list_view.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The header's card.
class HeaderCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Fills only a rounded shape, so the corners outside the 8-pixel radius stay unpainted and
    // what lies beneath shows there.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, ThemeManager::current().cardColor);
    }
};

std::optional<CreditInfo> creditOf(const Asset &asset)
{
    return asset.creditInfo;
}
} // namespace

// m_stateDay reads m_asset, not the moved-from parameter. This works because m_asset is declared
// first in the class and so is initialised first. The page is not built here, since createBillList
// and buildBottomActions are pure virtual at this point.
AbsAssetDetailState::AbsAssetDetailState(Asset asset, QWidget *parent)
    : QWidget(parent), m_asset(std::move(asset)), m_stateDay(m_asset.creditInfo ? m_asset.creditInfo->statedate : -1)
{}

// endState runs in the destructor's body, while the members are still alive.
AbsAssetDetailState::~AbsAssetDetailState()
{
    endState();
}

// An account without an id shares the key of id 0.
QString AbsAssetDetailState::refreshTimeKey() const
{
    return ThrottleKeys::assetDetail(m_asset.assetId.value_or(0));
}

// Has to be called from the kind's own constructor body: from there the virtual calls for the
// list, the actions, the header and the bottom bar reach the kind's overrides.
void AbsAssetDetailState::initPage()
{
    m_list = createBillList(m_asset);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar =
        AppTheme::buildAppBar(m_asset.name.value_or(QString()), {.actions = getActions(), .tapScrollToTop = true});
    layout->addWidget(m_appBar);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(0);
    m_headerBox = new QVBoxLayout;
    m_headerBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_headerBox);

    m_listView = new BillListView;
    m_listView->setObjectName(QStringLiteral("assetDetailList"));
    m_listView->setProperty("pnPrimaryScroll", true);
    m_listView->setSlideRatio(Responsive::getItemSlideRatio(this));
    QPointer<AbsAssetDetailState> self(this);
    // The row's content comes from the virtual buildGroupView, so a kind changes its group rows
    // without touching the model.
    m_listView->billModel()->setGroupContent([self](const AbsBillGroup &group, GroupHeaderContent &c) {
        if (self)
            self->buildGroupView(group, c);
    });
    // The row is checked against the current list, as a row at or past its end belongs to no
    // group. A null group drops the tap.
    connect(m_listView, &BillListView::groupClicked, this, [this](int row) {
        if (const AbsBillGroup *group = m_list && row < m_list->size() ? m_list->groupAt(row) : nullptr)
            onGroupTapped(row, *group);
    });
    // Scrolling is what reads the device's further pages. rebuild also moves this bar, which is
    // why onScrolled checks m_rebuilding.
    connect(m_listView->verticalScrollBar(), &QScrollBar::valueChanged, this, &AbsAssetDetailState::onScrolled);
    column->addWidget(m_listView, 1);
    // Pulling down forces the refresh, so the server is asked even while the throttle key has not
    // expired.
    m_indicator = new PNRefreshIndicator(content, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->doRefresh(true);
    });
    layout->addWidget(m_indicator, 1);

    m_bottom = new QWidget;
    m_bottom->setObjectName(QStringLiteral("assetDetailBottom"));
    auto *bottom = new QVBoxLayout(m_bottom);
    bottom->setContentsMargins(16, 8, 16, 12);
    bottom->addWidget(buildBottomActions());
    layout->addWidget(m_bottom);

    // These come last because they use m_headerBox, m_appBar, m_listView and m_list, all set
    // above. The list is still empty here.
    rebuildHeader();
    rebuild();
}

QList<QWidget *> AbsAssetDetailState::getActions()
{
    QList<QWidget *> actions;
    // With pull to refresh enabled no button is made, m_refreshButton stays null and setSpinner
    // only counts.
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        // The task can be dropped: a QCoro coroutine starts at once and goes on without its task
        // object.
        auto *refresh = new PNRefreshAppBarButton([this] { (void)doRefresh(true); });
        refresh->setObjectName(QStringLiteral("assetDetailRefresh"));
        m_refreshButton = refresh;
        actions << refresh;
    }
    QWidget *edit = PNAppBar::buildSimpleBarAction([this] { _editAsset(); }, {.title = S::common_edit()});
    edit->setObjectName(QStringLiteral("assetDetailEdit"));
    actions << edit;
    QWidget *more = PNAppBar::buildSimpleBarAction([this] { _showMore(); }, {.title = S::common_more()});
    more->setObjectName(QStringLiteral("assetDetailMore"));
    actions << more;
    return actions;
}

void AbsAssetDetailState::_editAsset()
{
    AssetHelper::gotoEdit(this, m_asset);
}

void AbsAssetDetailState::_showMore()
{
    // The sheet's callback needs the handle that showSheet returns only after the sheet exists.
    // The shared handle starts empty and is filled in on the last line.
    auto handle = std::make_shared<RouteHandle>();
    QPointer<AbsAssetDetailState> self(this);
    // A copy, so that the deletion concerns the account the sheet was opened for even if m_asset
    // is replaced while it is open.
    const Asset asset = m_asset;
    auto *sheet = new AssetInfoSheet(asset, [self, handle, asset] {
        handle->close();
        if (!self)
            return;
        // The second callback checks the page again, because it may have closed before the
        // deletion finished.
        AssetHelper::deleteAsset(self, asset, [self] {
            if (self)
                closeRoute(self);
        });
    });
    *handle = showSheet(this, sheet);
}

// Builds a new card from the account passed in and stores nothing in the page; rebuildHeader swaps
// it for the old one. Accounts of type 2 also get the instalment line and the three credit
// columns.
QWidget *AbsAssetDetailState::buildHeader(const Asset &asset)
{
    const ThemeData &t = ThemeManager::current();
    auto *card = new HeaderCard;
    card->setObjectName(QStringLiteral("assetDetailHeader"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    const bool credit = asset.type == 2;
    const double amount = asset.getMoneyWithInstalment();

    QString label = QStringLiteral("余额");
    bool secondaryLabel = false;
    // For credit accounts the sign picks the label: -250 is shown as debt, 0 as no debt, and 80 as
    // overpaid, in the secondary colour. Other accounts keep the balance label whatever the sign.
    if (credit) {
        if (amount == 0) {
            label = S::asset_credit_no_debt();
        } else if (amount > 0) {
            label = S::asset_credit_over();
            secondaryLabel = true;
        } else {
            label = S::account_credit_debt();
        }
    }
    auto *labelView = new StyledLabel(label, [secondaryLabel] {
        const ThemeData &theme = ThemeManager::current();
        return secondaryLabel ? theme.textTheme.bodyMedium.withColor(theme.scheme.secondary)
                              : buildHintTextStyle(QColor(), 14);
    });
    labelView->setObjectName(QStringLiteral("assetDetailLabel"));
    labelView->setAlignment(Qt::AlignCenter);
    column->addWidget(labelView);

    MoneyFormat format;
    format.currencySign = CurrencyHelper::getAssetSign(&asset);
    auto *money = new StyledLabel(formatMoney(amount, format), [] {
        return ThemeManager::current().textTheme.bodyMedium.withSize(28).withWeight(700);
    });
    money->setObjectName(QStringLiteral("assetDetailMoney"));
    money->setAlignment(Qt::AlignCenter);
    column->addWidget(money);

    // The instalment sum is positive here, and the minus sign is part of the line's text.
    const double install = asset.getInstallMoney();
    if (credit && install > 0) {
        auto *line = new PNInkWell;
        line->setObjectName(QStringLiteral("assetDetailInstall"));
        line->setCursor(Qt::PointingHandCursor);
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(8, 2, 4, 2);
        lineLayout->setSpacing(2);
        const auto secondary = [] {
            const ThemeData &theme = ThemeManager::current();
            return theme.textTheme.bodyMedium.withSize(13).withColor(theme.scheme.secondary);
        };
        auto *lineText =
            new StyledLabel(QStringLiteral("含 -") + formatMoney(install) + QStringLiteral(" 分期"), secondary);
        lineText->setObjectName(QStringLiteral("assetDetailInstallText"));
        lineLayout->addWidget(lineText);
        lineLayout->addWidget(
            new PNIconView(PNIcons::arrowRight(), 14, [] { return ThemeManager::current().scheme.secondary; }));
        // Without this the text and the arrow could take the mouse events meant for the ink well.
        // It has to follow the adding of both, since findChildren sees only the children present
        // now.
        for (QWidget *w : line->findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPointer<QWidget> context(card);
        line->setOnTap([context] {
            if (context)
                gotoPage(context, AssetRoutes::repeatTaskTabPage(0));
        });
        column->addWidget(line, 0, Qt::AlignHCenter);
    }

    if (credit) {
        const std::optional<CreditInfo> info = creditOf(asset);
        auto *columns = new QHBoxLayout;
        columns->setSpacing(8);
        // An empty value becomes the "not set" text in the hint style. The style function captures
        // whether a value was given, not the value itself.
        const auto addColumn = [&](const QString &title, std::optional<QString> value, const char *name) {
            auto *cell = new QVBoxLayout;
            cell->setSpacing(4);
            auto *titleView = new StyledLabel(title, [] { return buildHintTextStyle(QColor(), 13); });
            titleView->setAlignment(Qt::AlignCenter);
            cell->addWidget(titleView);
            auto *valueView = new StyledLabel(value.value_or(S::common_not_set()), [set = value.has_value()] {
                return set ? ThemeManager::current().textTheme.bodyMedium.withWeight(700)
                           : buildHintTextStyle(QColor(), 14);
            });
            valueView->setObjectName(QString::fromLatin1(name));
            valueView->setAlignment(Qt::AlignCenter);
            cell->addWidget(valueView);
            columns->addLayout(cell, 1);
        };
        // Pads to two digits: day 5 gives "05" and day 12 stays "12".
        const auto twoDigits = [](int day) { return QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')); };
        // A limit or day of 0 or less counts as not set, just like missing credit data.
        addColumn(S::account_credit_limit(),
                  info && info->limit > 0 ? std::optional<QString>(formatMoney(info->limit)) : std::nullopt,
                  "assetDetailLimit");
        addColumn(S::account_state_date(),
                  info && info->statedate > 0 ? std::optional<QString>(twoDigits(info->statedate)) : std::nullopt,
                  "assetDetailStateDay");
        addColumn(S::account_pay_date(),
                  info && info->paydate > 0 ? std::optional<QString>(twoDigits(info->paydate)) : std::nullopt,
                  "assetDetailPayDay");
        column->addSpacing(8);
        column->addLayout(columns);
    }
    Q_UNUSED(t);
    return card;
}

// By default a group's row keeps what the shared group header gave it.
void AbsAssetDetailState::buildGroupView(const AbsBillGroup &, GroupHeaderContent &)
{}

void AbsAssetDetailState::onGroupTapped(int, const AbsBillGroup &)
{}

// Runs at every rebuild, so the account names are as fresh as the list. Drawing a row then needs a
// hash lookup and no database read.
BillRowOptions AbsAssetDetailState::buildBillItem() const
{
    BillRowOptions options;
    options.showDate = true;
    options.withBookMark = true;
    // Transfers show their side of this account; the other account's name comes from the
    // stored accounts, read once for the list.
    options.accountId = m_asset.assetId.value_or(-1);
    QHash<qint64, QString> names;
    const AssetDao dao;
    // Two queries fill one table; an id found in both keeps the name from the second.
    for (const QList<Asset> &assets :
         {dao.listAllAssets(CurrentUser::id(), true), dao.listAssetsByStatus(CurrentUser::id(), 2)}) {
        for (const Asset &asset : assets)
            names.insert(asset.assetId.value_or(-1), asset.name.value_or(QString()));
    }
    // The table moves into the function, which owns it from then on. An unknown id gives an empty
    // name.
    options.accountName = [names = std::move(names)](qint64 id) { return names.value(id); };
    return options;
}

// Swaps in a card for the present m_asset and sets the title too, since the name may have changed
// with the account.
void AbsAssetDetailState::rebuildHeader()
{
    if (m_header) {
        m_headerBox->removeWidget(m_header);
        // Deleted later rather than at once, so a header whose own event led here stays alive
        // until that event is done.
        m_header->deleteLater();
    }
    m_header = buildHeader(m_asset);
    m_headerBox->addWidget(m_header);
    m_appBar->setTitle(m_asset.name.value_or(QString()));
}

void AbsAssetDetailState::rebuild()
{
    // The button needs a non-empty list, a finished request and at least one successful server
    // answer. m_loading starts true, so no button appears before the first answer.
    const bool showMore = m_hasMore && !m_loading && !m_list->isEmpty() && m_loadedFromServer;
    BillListModel *model = m_listView->billModel();
    constexpr int kButtonRow = 48;
    // With the button the last row is 48 + 64 = 112 high, otherwise 64. The box's margins take 8
    // above and 64 below, which leaves 40 for the button.
    model->setFooterHeight(showMore ? kButtonRow + kFooterSpace : kFooterSpace);
    // A list that grew keeps its place.
    QScrollBar *bar = m_listView->verticalScrollBar();
    const int position = bar->value();
    // Handing over the list and restoring the position both can move the scroll bar. The flag
    // keeps onScrolled from reading another page and entering rebuild again.
    m_rebuilding = true;
    model->setList(m_list, buildBillItem());
    if (position > 0) {
        // The layout is done now so that the bar's range covers the new rows; otherwise setValue
        // could be cut to an outdated maximum.
        m_listView->doItemsLayout();
        bar->setValue(position);
    }
    m_rebuilding = false;
    if (m_loadMore) {
        m_loadMore->deleteLater();
        m_loadMore = nullptr;
    }
    if (!showMore)
        return;
    // The button stands in the list's last row, above its space.
    auto *box = new QWidget;
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(48, 8, 48, kFooterSpace);
    auto *button = new ProcessButton(S::common_load_more(), [this] { (void)_doLoadMore(); },
                                     {.loading = m_loadingMore, .withElevation = false});
    button->setObjectName(QStringLiteral("assetDetailLoadMore"));
    boxLayout->addWidget(button);
    m_loadMore = button;
    // The view takes ownership of the box. The button's loading state comes from m_loadingMore, so
    // a rebuild during a request shows it as still loading.
    m_listView->setIndexWidget(model->index(model->rowCount() - 1), box);
}

// Counts the refreshes under way, since they can overlap. With two running the count is 2, the
// first to end leaves 1 and the button keeps spinning, and the second brings it to 0.
void AbsAssetDetailState::setSpinner(bool on)
{
    m_refreshing += on ? 1 : -1;
    if (m_refreshButton)
        m_refreshButton->updateRefreshState(m_refreshing > 0);
}

QList<Bill> AbsAssetDetailState::_loadFromDB()
{
    // Without a mark the read starts again from the newest bills.
    m_localMark.reset();
    return _loadMoreFromDB();
}

// Reads the page after m_localMark and moves the mark to that page's last bill, so the calls must
// follow the order of the list.
QList<Bill> AbsAssetDetailState::_loadMoreFromDB()
{
    // The rows' columns only: what acts on a row reads its bill whole.
    QList<Bill> bills = BillDao().listByAssetPage(CurrentUser::id(), m_asset.assetId.value_or(0), kLocalPage,
                                                  m_localMark, nullptr, BillDao::Columns::Row);
    // A full page of 300 suggests that more are stored. With exactly 300 bills the next read comes
    // back empty and clears the flag.
    m_localMore = bills.size() >= kLocalPage;
    // The mark holds the id beside the time, so bills with the same time can be told apart. An
    // empty page leaves it unchanged.
    if (!bills.isEmpty())
        m_localMark = BillDao::AssetPageMark{bills.last().time.value_or(0), bills.last().id.value_or(0)};
    return bills;
}

// The first page replaces the list and later ones extend it. Callers rebuild afterwards.
void AbsAssetDetailState::readLocalPage(bool first)
{
    if (first)
        m_list->refresh(_loadFromDB());
    else
        m_list->append(_loadMoreFromDB());
    m_showingLocal = true;
}

void AbsAssetDetailState::onScrolled(int value)
{
    // Once the server's pages are shown, the device's bills must not be appended to them.
    if (m_rebuilding || !m_showingLocal || !m_localMore)
        return;
    const QScrollBar *bar = m_listView->verticalScrollBar();
    // Reads ahead by one viewport: with a maximum of 3000 and a viewport of 800, the next page is
    // read from 2200 on.
    if (value < bar->maximum() - m_listView->viewport()->height())
        return;
    readLocalPage(false);
    rebuild();
}

void AbsAssetDetailState::_saveBillList(const QList<Bill> &bills) const
{
    if (!bills.isEmpty())
        BillDao().saveAll(bills);
}

// Everything before the co_await runs during the call itself, so the device's bills are in the
// view before the server is asked. Each way out past the guard undoes the spinner's raise once.
QCoro::Task<> AbsAssetDetailState::doRefresh(bool force)
{
    QPointer<AbsAssetDetailState> guard(this);
    setSpinner(true);
    // A forced refresh after the first load skips this step: the present list stays until the
    // answer arrives, and also if the request fails.
    if (!force || m_firstLoad) {
        readLocalPage(true);
        m_firstLoad = false;
        rebuild();
    }
    if (force || isExpired(refreshTimeKey(), ThrottleIntervals::assetDetail)) {
        // Raising the serial makes the answers of earlier refreshes and of a running _doLoadMore
        // outdated.
        const int serial = ++m_serial;
        // Pages count from 0. This request asks for page 0, and success leaves 1, the page
        // _doLoadMore asks for next.
        m_pageIndex = 0;
        const APIResult result = co_await BillAPI::listByAsset(CurrentUser::id(), m_asset.assetId.value_or(0), 0);
        // The page may be destroyed during the wait, so no member can be touched before this
        // check.
        if (!guard)
            co_return;
        if (serial != m_serial) {
            // A newer refresh has taken over.
            setSpinner(false);
            co_return;
        }
        if (result.isSuccess()) {
            // A success without a bill list counts as an empty page.
            const QList<Bill> bills = result.dataAs<QList<Bill>>() ? *result.dataAs<QList<Bill>>() : QList<Bill>();
            m_pageIndex += 1;
            m_hasMore = result.hasMore;
            m_list->refresh(bills);
            m_showingLocal = false;
            // The account is taken after m_list holds the new bills and before rebuild: a changed
            // statement day makes replaceAsset regroup these bills into a new list, which rebuild
            // then shows.
            if (result.json && result.json->value(QStringLiteral("asset")).isObject()) {
                if (auto fromServer = Asset::fromJson(result.json->value(QStringLiteral("asset")).toObject())) {
                    if (fromServer->assetId == m_asset.assetId) {
                        AssetDao().saveFromServer(*fromServer);
                        replaceAsset(*fromServer);
                    }
                }
            }
            m_loading = false;
            m_loadedFromServer = true;
            rebuild();
            _saveBillList(bills);
            // Recorded on success only, so after a failure the next refresh may ask again without
            // being forced.
            recordExpire(refreshTimeKey());
        } else {
            m_loading = false;
            rebuild();
        }
    }
    setSpinner(false);
}

QCoro::Task<> AbsAssetDetailState::_doLoadMore()
{
    // Further taps during a request do nothing, so the same page is not appended twice.
    if (m_loadingMore)
        co_return;
    QPointer<AbsAssetDetailState> guard(this);
    const int serial = m_serial;
    m_loadingMore = true;
    if (m_loadMore)
        m_loadMore->setLoading(true);
    const APIResult result = co_await BillAPI::listByAsset(CurrentUser::id(), m_asset.assetId.value_or(0), m_pageIndex);
    if (!guard)
        co_return;
    // Cleared before the serial check, so the button rebuilt on either path can be tapped again.
    m_loadingMore = false;
    if (serial != m_serial) {
        // The list was refreshed meanwhile: this page belongs to the old one.
        rebuild();
        co_return;
    }
    if (result.isSuccess()) {
        const QList<Bill> bills = result.dataAs<QList<Bill>>() ? *result.dataAs<QList<Bill>>() : QList<Bill>();
        // The index moves on success only; after a failure the next tap asks for the same page.
        m_pageIndex += 1;
        m_list->append(bills);
        m_hasMore = result.hasMore;
        rebuild();
        _saveBillList(bills);
    } else {
        rebuild();
    }
}

// Keeps the page's own instalment list, whatever the incoming copy holds. The header is updated
// here, but the caller must still rebuild or refresh the list.
bool AbsAssetDetailState::_onChangeAsset(const std::optional<Asset> &asset)
{
    if (!asset || !asset->assetId || asset->assetId != m_asset.assetId)
        return false;
    Asset incoming = *asset;
    incoming.installmentList = m_asset.installmentList;
    replaceAsset(std::move(incoming));
    return true;
}

void AbsAssetDetailState::replaceAsset(Asset asset)
{
    // An account that comes without instalments keeps the ones already known, so the header's sums
    // do not lose them.
    if (!asset.installmentList)
        asset.installmentList = m_asset.installmentList;
    m_asset = std::move(asset);
    const int stateDay = m_asset.creditInfo ? m_asset.creditInfo->statedate : -1;
    // m_stateDay is the day the present groups were made with, so regrouping is needed only when
    // it differs, for example 5 against 12. Gaining or losing credit data counts too, through -1.
    if (stateDay != m_stateDay) {
        m_stateDay = stateDay;
        regroup();
    }
    rebuildHeader();
}

// The grouping takes its account when the list is created, hence a new list with the same bills.
// The paging state stays valid, as no bill is added or dropped.
void AbsAssetDetailState::regroup()
{
    std::shared_ptr<AbsRangeBillList> list = createBillList(m_asset);
    list->refresh(m_list->bills());
    m_list = std::move(list);
}

BaseState::EventMap AbsAssetDetailState::initEventBus()
{
    const auto refreshLocal = [this](const QVariant &) { (void)doRefresh(false); };
    return {
        {QString::fromLatin1(Events::assetSubmit),
         [this](const QVariant &payload) {
             // A submitted account needs just a redraw, while the single-account change below also
             // reads the bills again. Payloads of another type and other accounts are ignored.
             if (payload.canConvert<Asset>() && _onChangeAsset(payload.value<Asset>()))
                 rebuild();
         }},
        {QString::fromLatin1(Events::assetDetailChangeSingle),
         [this](const QVariant &payload) {
             if (payload.canConvert<Asset>() && _onChangeAsset(payload.value<Asset>()))
                 (void)doRefresh(false);
         }},
        {QString::fromLatin1(Events::billOnSyncSuccess), refreshLocal},
        {QString::fromLatin1(Events::billAdd), refreshLocal},
        {QString::fromLatin1(Events::billEdit), refreshLocal},
    };
}

void AbsAssetDetailState::onStateStarted()
{
    // After the first frame.
    QPointer<AbsAssetDetailState> self(this);
    // Not forced: the device's bills are read and the server is asked only if the throttle key has
    // expired. With the page as its context, the timer does not fire after the page is destroyed.
    QTimer::singleShot(0, this, [self] {
        if (self)
            (void)self->doRefresh(false);
    });
}

void AbsAssetDetailState::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}
