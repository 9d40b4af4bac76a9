/*
 * Builds a navigation column from a snapshot of window size, login, feature switches and platform,
 * and turns taps on it into a selected key. Account events and switch changes build the header and
 * the list anew, while a resize does so only when it alters the keys or the mobile look. Taps and
 * the book or page switch events share one path: the leave check, if set, then the new selection,
 * the callback and a rebuild that draws the highlight. The selection is fixed into the tiles as
 * they are built, so changing it takes a rebuild to show.
 */
#include "ui/home_page/main_left_side.h"

#include "core/account/account_manager.h"
#include "core/bean/user.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "pennora/build_settings.h"
#include "ui/account/account_info_page.h"
#include "ui/account/login_page.h"
#include "ui/base/base.h"
#include "core/account/home_switches.h"
#include "ui/responsive/responsive.h"
#include "ui/responsive/responsive_watcher.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/webview/tu_cao_page.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The second label replaces the visible one as the accessible name, but only in the mobile look;
// buildItem makes that choice.
struct ItemLook
{
    QString label;
    QString a11yLabel; // null: the label
    QString icon;
};

// A key that matches none of the tests gets the settings look, so a new navigation key needs its
// own branch here or it will appear as settings.
ItemLook itemLook(const QString &key)
{
    if (key == NavKeys::bills)
        return {QStringLiteral("主页"), {}, QStringLiteral("assets/icons/ic_drawer_home.png")};
    if (key == NavKeys::assets)
        return {S::asset_title(), {}, QStringLiteral("assets/icons/ic_drawer_asset.png")};
    if (key == NavKeys::budgets)
        return {S::budget_manage_title(), {}, QStringLiteral("assets/icons/ic_drawer_budget.png")};
    if (key == NavKeys::baoxiao)
        return {S::baoxiao_title(), {}, QStringLiteral("assets/icons/ic_drawer_baoxiao.png")};
    if (key == NavKeys::search)
        return {S::search_title(), {}, QStringLiteral("assets/icons/ic_drawer_search.png")};
    if (key == NavKeys::cards)
        return {S::card_manage_title(), {}, QStringLiteral("assets/icons/ic_drawer_card.png")};
    if (key == NavKeys::feedback)
        return {S::feedback_title(), {}, QStringLiteral("assets/icons/ic_drawer_feedback.png")};
    if (key == NavKeys::installRepeat)
        return {S::repeattask_installment_title(), S::a11_repeattask_installment(),
                QStringLiteral("assets/icons/ic_drawer_repeat.png")};
    return {S::title_settings_about(), S::common_setting(), QStringLiteral("assets/icons/ic_drawer_setting.png")};
}

// Icons that are not selected keep this grey in whatever theme is current; only the selected icon
// takes its colour from the theme.
const QColor kIconColor(0x87, 0x90, 0x99);
} // namespace

// The order of the appends is the order on screen. For example, a 400 by 800 window on Linux with
// nobody logged in gives budgets, search, cards, settings: the portrait phone skips bills and
// assets, and the missing login drops baoxiao, feedback and install_repeat.
QStringList sideItemKeys(const SideItemContext &c)
{
    const bool mobile = Responsive::isMobile(c.window);
    const bool landscape = Responsive::shouldCompatMobile2Pad(c.window);
    const bool phoneApp = c.os == OsKind::Android || c.os == OsKind::IOS;
    QStringList keys;
    if (!mobile || landscape) {
        keys << NavKeys::bills;
        if (c.assetOn)
            keys << NavKeys::assets;
    }
    // Both conditions must hold to hide the budgets: macOS with a login shows them, and so does
    // another system without one.
    if (!(c.os == OsKind::MacOS && !c.login))
        keys << NavKeys::budgets;
    if (c.login && c.baoxiaoOn)
        keys << NavKeys::baoxiao;
    if (c.window.width() < Responsive::kDesktopMinWidth && !landscape)
        keys << NavKeys::search;
    keys << NavKeys::cards;
    if (phoneApp && c.login)
        keys << NavKeys::feedback;
    if (c.login)
        keys << NavKeys::installRepeat;
    keys << NavKeys::settings;
    return keys;
}

MainLeftSide::MainLeftSide(Callback callback, QWidget *parent)
    : QWidget(parent), m_callback(std::move(callback)), m_selected(NavKeys::bills)
{
    setObjectName(QStringLiteral("mainLeftSide"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("mainLeftSideList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the body paint no background of their own, so the card colour filled in
    // paintEvent shows through them.
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    connect(&assetSwitchProvider(), &ChangeNotifier::changed, this, &MainLeftSide::rebuild);
    connect(&baoxiaoSwitchProvider(), &ChangeNotifier::changed, this, &MainLeftSide::rebuild);
    // A resize can fire many times during a drag, so it goes through the comparing variant, unlike
    // the switches above, which rebuild directly.
    new WindowSizeFollower(this, [this](const QSizeF &) { rebuildIfChanged(); });
    // The scroll position is the user's: kept while the side is shown, and given back once a
    // rebuilt list is long enough for it again.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // A position is recorded only while the side is visible and no restore is pending; otherwise a
    // value the bar takes in the meantime would replace the one being waited for.
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (isVisible() && m_wantedScroll < 0)
            m_scrollTop = value;
    });
    // The maximum grows when the content is laid out, so a restore that found the list too short
    // gets another try here.
    connect(bar, &QScrollBar::rangeChanged, this, &MainLeftSide::restoreScroll);
    onThemeChanged(this, [this] { update(); });
    rebuild();
    startState();
}

// The event handlers capture this, so they are ended here, while the members they use still exist.
MainLeftSide::~MainLeftSide()
{
    endState();
}

BaseState::EventMap MainLeftSide::initEventBus()
{
    EventMap events;
    events.emplace_back(QString::fromLatin1(Events::accountChange), [this](const QVariant &) { rebuild(); });
    events.emplace_back(QString::fromLatin1(Events::accountRefresh), [this](const QVariant &) { rebuild(); });
    // Going through _onTabIndex means a book switch also asks the leave check, and does nothing
    // when bills is already selected outside a mobile screen.
    events.emplace_back(QString::fromLatin1(Events::bookSwitch),
                        [this](const QVariant &) { _onTabIndex(NavKeys::bills); });
    // The payload is a list whose first entry is the key; an empty list, or a payload that
    // converts to none, is ignored.
    events.emplace_back(QString::fromLatin1(Events::homePageSwitch), [this](const QVariant &payload) {
        const QVariantList list = payload.toList();
        if (!list.isEmpty())
            _onTabIndex(list.first().toString());
    });
    return events;
}

// Read afresh on each call and not stored, so a rebuild started by an account or switch change
// sees the values that hold at that moment.
SideItemContext MainLeftSide::context() const
{
    return {.window = Responsive::windowSize(this),
            .login = AccountManager::instance().isLogin(),
            .assetOn = assetSwitchProvider().value(),
            .baoxiaoOn = baoxiaoSwitchProvider().value(),
            .os = DeviceInfo::instance().os()};
}

// Returns the tile itself, not the holder that gives it margins outside the mobile look. The
// pointer is good only until the next rebuild, which replaces the tiles.
QWidget *MainLeftSide::item(const QString &key) const
{
    for (const auto &[itemKey, widget] : m_items)
        if (itemKey == key)
            return widget;
    return nullptr;
}

// The selected key may have no item at present, for instance when a switch event chose one that is
// not offered; the lookup makes the answer false then.
bool MainLeftSide::isHighlighted(const QString &key) const
{
    return !m_mobile && key == m_selected && item(key);
}

// With a height of 800, dragging the width from 1200 to 1150 changes neither the keys nor the
// look, so the widgets stay as they are.
void MainLeftSide::rebuildIfChanged()
{
    const SideItemContext c = context();
    if (sideItemKeys(c) != m_keys || Responsive::isMobile(c.window) != m_mobile)
        rebuild();
}

void MainLeftSide::rebuild()
{
    const SideItemContext c = context();
    // The keys and the look are set before anything is built, because buildHeader and buildItem
    // read m_mobile and the loop below walks m_keys.
    m_keys = sideItemKeys(c);
    m_mobile = Responsive::isMobile(c.window);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("mainLeftSideBody"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = buildHeader();
    column->addWidget(m_header);
    // buildItem appends to this list, so it is emptied first; otherwise item() would find the
    // tiles of the old body.
    m_items.clear();
    for (const QString &key : m_keys)
        column->addWidget(buildItem(key));
    column->addStretch(1);
    // The old body is taken out first because setWidget would delete it on the spot. A tap on one
    // of its tiles may be what led here, so it is released with deleteLater, after that tap has
    // finished.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(body);
    body->setAutoFillBackground(false); // the scroll area turned it on
    m_body = body;
    if (old)
        old->deleteLater();
    m_wantedScroll = m_scrollTop;
    QTimer::singleShot(0, this, &MainLeftSide::restoreScroll);
    update();
}

QWidget *MainLeftSide::buildHeader()
{
    auto *header = new PNInkWell;
    header->setObjectName(QStringLiteral("mainLeftSideHeader"));
    if (!m_mobile)
        header->setSurface([] { return ThemeManager::current().cardColor; });
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(24, 64, 24, 24);
    column->setSpacing(0);
    column->addSpacing(12);
    const AccountManager &account = AccountManager::instance();
    std::optional<User> user = account.user();
    auto *avatar =
        new CircleImage(64, QColor(0xE0, 0xE0, 0xE0), user ? user->avatar.value_or(QString()) : QString(), QColor());
    avatar->setObjectName(QStringLiteral("mainLeftSideAvatar"));
    avatar->setAvatar(true);
    column->addWidget(avatar, 0, Qt::AlignLeft);
    column->addSpacing(12);
    auto *name = new QLabel;
    name->setObjectName(QStringLiteral("mainLeftSideName"));
    name->setTextFormat(Qt::PlainText);
    // A logged-in user without a name gets an empty label; the "not logged in" text appears only
    // when there is no user at all.
    const QString nameText = user ? user->name.value_or(QString()).trimmed() : S::account_login_not();
    name->setText(nameText);
    // A plain label asks for the full width of its text as its minimum; with 1 a long name is cut
    // off instead of widening the column, which has no horizontal scroll bar.
    name->setMinimumWidth(1);
    applyTextStyle(name, [] { return ThemeManager::current().textTheme.bodyLarge.withWeight(700); });
    column->addWidget(name);
    column->addSpacing(4);
    auto *days = new QLabel;
    days->setObjectName(QStringLiteral("mainLeftSideDays"));
    days->setTextFormat(Qt::PlainText);
    if (user)
        days->setText(S::register_day_prefix() + u' ' + QString::number(user->dayCount()) + u' ' +
                      S::register_day_suffix());
    days->setMinimumHeight(days->fontMetrics().height());
    applyTextStyle(days, [] { return ThemeManager::current().textTheme.bodySmall; });
    column->addWidget(days);
    header->setOnTap([this] { _onTabHeader(); });
    return header;
}

// Returns the widget for the column, which is the bare tile in the mobile look and a holder around
// it otherwise; m_items gets the tile in both cases.
QWidget *MainLeftSide::buildItem(const QString &key)
{
    const ItemLook look = itemLook(key);
    const bool selected = !m_mobile && key == m_selected;
    auto *tile = new PNInkWell;
    tile->setObjectName(QStringLiteral("sideItem_") + key);
    tile->setProperty("navKey", key);
    tile->setAccessibleName(m_mobile && !look.a11yLabel.isNull() ? look.a11yLabel : look.label);
    tile->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);
    // The theme is read inside the function, so a later call picks up a new theme, while selected
    // is a copy that stays as it was at build time.
    auto colour = [selected] { return selected ? ThemeManager::current().scheme.secondary : kIconColor; };
    auto *icon = new PNIconView(PNIcons::asset(look.icon), 24, colour);
    auto *iconBox = new QWidget;
    // The 24 wide icon sits at the left of a 40 wide box, which leaves a gap of 16 before the
    // label.
    iconBox->setFixedSize(40, 24);
    icon->setParent(iconBox);
    icon->move(0, 0);
    row->addWidget(iconBox);
    auto *label = new QLabel(look.label);
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, [selected] {
        TextStyle style = ThemeManager::current().textTheme.bodyLarge;
        if (selected)
            style.color = ThemeManager::current().scheme.secondary;
        return style;
    });
    row->addWidget(label, 1);
    tile->setOnTap([this, key] { _onTabIndex(key); });
    m_items.append({key, tile});
    if (m_mobile) {
        tile->setFixedHeight(52);
        return tile;
    }
    // Outside the mobile look an item takes 56 in the column: 48 for the tile and 8 for the margin
    // below it.
    tile->setFixedHeight(48);
    tile->setSurface(
        [selected] {
            const ThemeData &theme = ThemeManager::current();
            return selected ? withOpacity(theme.scheme.secondary, 0.2) : theme.cardColor;
        },
        CornerRadii::all(8));
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("sideItemHolder_") + key);
    auto *margins = new QVBoxLayout(holder);
    margins->setContentsMargins(12, 0, 12, 8);
    margins->addWidget(tile);
    return holder;
}

// Leaves the wanted position pending until the side is visible and the list is long enough: 300
// wanted with a maximum of 120 waits for a later range change. A value of -1 means nothing is
// pending.
void MainLeftSide::restoreScroll()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (m_wantedScroll < 0 || !isVisible() || bar->maximum() < m_wantedScroll)
        return;
    const int wanted = m_wantedScroll;
    // Cleared before the bar moves, so the valueChanged handler accepts the new value as a normal
    // position.
    m_wantedScroll = -1;
    bar->setValue(wanted);
    m_scrollTop = wanted;
}

void MainLeftSide::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // restoreScroll refuses to act on a hidden side, so showing it makes another attempt, once
    // control is back in the event loop.
    QTimer::singleShot(0, this, &MainLeftSide::restoreScroll);
}

void MainLeftSide::_onTabIndex(const QString &key)
{
    // Feedback opens as a page of its own: it never becomes the selected key, and neither the
    // leave check nor the callback runs for it.
    if (key == NavKeys::feedback) {
        gotoPage(this, new TuCaoPage(QString::fromUtf8(BuildSettings::homeSiteUrl)));
        return;
    }
    // On a mobile screen the selected key goes on, so the callback is told of it again.
    if (key == m_selected && !Responsive::isMobile(this))
        return;
    // The leave check may keep this function and run it after the user has answered, when the side
    // may be gone; the guarded pointer turns that into a no-op.
    QPointer<MainLeftSide> self(this);
    const auto select = [self, key] {
        if (!self)
            return;
        // Set before the callback, so code that reads selectedKey() from there already gets the
        // new key.
        self->m_selected = key;
        if (self->m_callback)
            self->m_callback(key);
        self->rebuild();
    };
    if (m_leaveCheck)
        m_leaveCheck(select);
    else
        select();
}

void MainLeftSide::_onTabHeader()
{
    if (AccountManager::instance().isLogin())
        gotoPage(this, new AccountInfoPage);
    else
        gotoPage(this, new LoginPage);
}

void MainLeftSide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeData &theme = ThemeManager::current();
    p.fillRect(rect(), theme.cardColor);
}
