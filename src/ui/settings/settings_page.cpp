#include "ui/settings/settings_page.h"

#include "core/account/account_manager.h"
#include "core/account/home_switches.h"
#include "core/account/multi_currency_provider.h"
#include "core/account/settings_switches.h"
#include "core/auth/local_auth.h"
#include "core/book/book_manager.h"
#include "core/budget/budget_manage_presenter.h"
#include "core/config/api_configs.h"
#include "core/config/local_configs.h"
#include "core/config/user_api_configs.h"
#include "core/config/vibrate.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/money/money_formatter.h"
#include "core/utils/device_utils.h"
#include "core/utils/package_utils.h"
#include "core/utils/toast.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "platform/social_login.h"
#include "ui/auth/security_protect_option_sheet.h"
#include "ui/base/base.h"
#include "ui/book/clear_book_page.h"
#include "ui/category/category_manage_page.h"
#include "ui/common/clipboard_utils.h"
#include "ui/common/url_utils.h"
#include "ui/currency/base_currency_provider.h"
#include "ui/currency/base_currency_widget.h"
#include "ui/currency/currency_manage_page.h"
#include "ui/home_page/weekly/weekly_entry_helper.h"
#include "ui/responsive/responsive.h"
#include "ui/settings/crossplatform/cross_platform_page.h"
#include "ui/settings/replaced_bills_page.h"
#include "ui/settings/settings_item_icons.h"
#include "ui/settings/settings_routes.h"
#include "ui/settings/shortcuts_sheet.h"
#include "ui/theme/theme_helper.h"
#include "ui/theme/theme_manager.h"
#include "ui/upgradekit/upgrade_dialogs.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_simple_dialog.h"
#include "ui/widget/pn_switch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kLoadDelayMs = 250;
const QString kQuickOpenKey = QStringLiteral("isQuickOpen");
const QString kDeviceInfoPrefix = QStringLiteral("DeviceInfo ");

QString setting(const char *value)
{
    return QString::fromUtf8(value);
}

// A row waiting for its place in its group, which decides its corners.
struct RowSpec
{
    QString id;
    std::function<QWidget *(const ShapeBorder &shape)> build;
};

ShapeBorder shapeAt(int index, int count)
{
    if (count == 1)
        return buildOptionBg();
    if (index == 0)
        return buildOptionBgTop();
    if (index == count - 1)
        return buildOptionBgBottom();
    return ShapeBorder{};
}

QWidget *arrowWith(QWidget *before)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(4);
    if (before)
        row->addWidget(before);
    row->addWidget(new ArrowIndicator);
    return box;
}

QLabel *hintLabel(const QString &text)
{
    return new StyledLabel(text, [] { return buildHintTextStyle(); });
}

// The marks of the lock type: the face picture, the password icon, both, or none.
QWidget *lockMarks(int type)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("settingsLockMarks"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto hint = [] { return ThemeManager::current().hintColor; };
    if (type == 1 || type == 3) {
        auto *face = new PNIconView(PNIcons::asset(QStringLiteral("assets/icons/ic_face_id.png")), 16, hint);
        face->setObjectName(QStringLiteral("settingsLockFace"));
        row->addWidget(face);
    }
    if (type == 2 || type == 3) {
        auto *pin = new PNIconView(PNIcons::asset(QStringLiteral("assets/icons/ic_security.svg")), 16, hint);
        pin->setObjectName(QStringLiteral("settingsLockPin"));
        row->addWidget(pin);
    }
    return box;
}

bool isDebugUser()
{
    const AccountManager &account = AccountManager::instance();
    return account.isLogin() && account.userId() == QLatin1String(BuildSettings::debugUserId);
}
} // namespace

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent), m_thousands(UserApiConfigs::isThousandsEnabled())
{
    setObjectName(QStringLiteral("settingsPage"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    auto *placeholder = new LazyLoadEmptyPage({.title = S::settings_title(), .centerTitle = true});
    placeholder->setObjectName(QStringLiteral("settingsPlaceholder"));
    m_content = placeholder;
    m_root->addWidget(placeholder);
}

SettingsPage::~SettingsPage() = default;

BaseState::EventMap SettingsPage::initEventBus()
{
    EventMap events;
    events.emplace_back(QString::fromLatin1(Events::accountChange), [this](const QVariant &) {
        if (m_loaded)
            scheduleRebuild();
    });
    return events;
}

void SettingsPage::onStateStarted()
{
    QTimer::singleShot(kLoadDelayMs, this, [this] { _loadSettings(); });
}

void SettingsPage::_loadSettings()
{
    if (m_loaded)
        return;
    m_billTime = UserApiConfigs::isBillTimeOpen();
    m_billImage = UserApiConfigs::isBillImageOpen();
    m_billFlag = UserApiConfigs::isBillFlagOpen();
    m_coupon = UserApiConfigs::isCouponOpen();
    m_expandSubList = UserApiConfigs::isExpandSubList();
    m_quickOpen = KV::getUserBool(kQuickOpenKey, false);
    m_lockType = getSecurityProtectType();
    SocialLogin::instance().registerWeibo(setting(BuildSettings::weiboAppKey), {},
                                          setting(BuildSettings::weiboUniversalLink),
                                          setting(BuildSettings::weiboRedirectUrl));
    m_loaded = true;
    build();
}

void SettingsPage::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Never inside the handler of a row that the rebuild replaces.
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        build();
    });
}

void SettingsPage::build()
{
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    // The row that has the keyboard's focus gets it back once it is built anew.
    QString focusedRow;
    if (const QWidget *focused = QApplication::focusWidget();
        focused && m_content && m_content->isAncestorOf(focused)) {
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
            if (it.value() && (it.value() == focused || it.value()->isAncestorOf(focused)))
                focusedRow = it.key();
    }
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_rows.clear();
    m_switches.clear();
    m_switchTitles.clear();
    m_groupIds.clear();

    const bool mobile = Responsive::isMobile(this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new PNAppBar(
        {.title = S::settings_title(), .withDivider = true, .centerTitle = !mobile, .tapScrollToTop = true});
    column->addWidget(m_appBar);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("settingsList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(buildRows());
    column->addWidget(m_scroll, 1);
    m_content = content;
    m_root->addWidget(content);
    if (scrolled > 0 || !focusedRow.isEmpty()) {
        QTimer::singleShot(0, m_scroll, [this, scroll = m_scroll, scrolled, focusedRow] {
            scroll->verticalScrollBar()->setValue(scrolled);
            if (QWidget *row = m_rows.value(focusedRow))
                row->setFocus(Qt::OtherFocusReason);
        });
    }

    // The multi-currency rows follow the user's switch and base currency through the page.
    const QString uid = AccountManager::instance().userId();
    if (!uid.isEmpty()) {
        connect(&multiCurrencyProvider(uid), &ChangeNotifier::changed, content, [this] { scheduleRebuild(); });
        connect(&baseCurrencyProvider(uid), &ChangeNotifier::changed, content, [this] { scheduleRebuild(); });
    }
}

QWidget *SettingsPage::buildRows()
{
    const bool login = AccountManager::instance().isLogin();
    const QString uid = AccountManager::instance().userId();
    const bool mobile = Responsive::isMobile(this);
    const auto icon = [mobile](const char *name, bool acc) {
        return new SettingsItemIcons(QString::fromLatin1(name), acc, mobile);
    };

    // A switch row: its title, hint, icon and value; a tap on the row or on the switch runs
    // the toggle, whatever the switch's own new value.
    const auto switchRow = [this, icon](const QString &id, const QString &title, const QString &subtitle,
                                        const char *iconName, bool acc, bool value, std::function<void()> toggle) {
        return RowSpec{id, [=, this](const ShapeBorder &shape) -> QWidget * {
                           auto *sw = new ExcludeSemanticsSwitch(value, [toggle](bool) { toggle(); });
                           sw->setObjectName(QStringLiteral("settingsSwitch_") + id);
                           auto *tile = new PNListTile({.leading = icon(iconName, acc),
                                                        .title = title,
                                                        .subtitle = subtitle,
                                                        .trailing = sw,
                                                        .shape = shape,
                                                        .onTap = toggle});
                           m_switches.insert(id, sw);
                           m_switchTitles.insert(id, title);
                           m_rows.insert(id, tile);
                           showSwitch(id, value);
                           return tile;
                       }};
    };
    const auto arrowRow = [this, icon](const QString &id, const QString &title, const char *iconName, bool acc,
                                       std::function<QWidget *()> trailing, std::function<void()> onTap) {
        return RowSpec{id, [=, this](const ShapeBorder &shape) -> QWidget * {
                           auto *tile = new PNListTile({.leading = icon(iconName, acc),
                                                        .title = title,
                                                        .trailing = arrowWith(trailing ? trailing() : nullptr),
                                                        .shape = shape,
                                                        .onTap = onTap});
                           tile->setAccessibleName(title);
                           m_rows.insert(id, tile);
                           return tile;
                       }};
    };

    QList<QList<RowSpec>> groups;
    // 1: the cross-platform card.
    groups.append(QList<RowSpec>{RowSpec{QStringLiteral("crossPlatform"), [this](const ShapeBorder &) -> QWidget * {
                               auto *card = new CrossPlatformWidget;
                               m_rows.insert(QStringLiteral("crossPlatform"), card);
                               return card;
                           }}});
    // 2: the theme.
    groups.append(QList<RowSpec>{arrowRow(
        QStringLiteral("theme"), S::title_theme(), "setting_theme", true,
        [this] {
            auto *label = hintLabel(getThemeName());
            label->setObjectName(QStringLiteral("settingsThemeName"));
            m_themeLabel = label;
            return label;
        },
        [this] { _showThemeOption(); })});
    // 3-4: the currencies.
    if (login) {
        const bool multi = multiCurrencyProvider(uid).value();
        QList<RowSpec> currency{switchRow(QStringLiteral("mcurrency"), S::multiple_currency_title(),
                                          S::currency_switch_hint(), "setting_currency", true, multi,
                                          [this] { _toggleMultiCurrency(); })};
        if (multi) {
            const RowSpec manage = arrowRow(
                QStringLiteral("currencyManage"), S::currency_manage_title(), "setting_currency_manage", true,
                [uid] {
                    auto *label = hintLabel(baseCurrencyProvider(uid).value());
                    label->setObjectName(QStringLiteral("settingsBaseCurrencyCode"));
                    return label;
                },
                [this] { gotoPage(this, new CurrencyManagePage); });
            // The row stands where the base currency's row with its guide line stood, as high
            // as both, so that the rows below do not move under the pointer when the switch
            // changes.
            currency << RowSpec{manage.id, [build = manage.build](const ShapeBorder &shape) -> QWidget * {
                                    QWidget *tile = build(shape);
                                    auto *box = new QWidget;
                                    box->setObjectName(QStringLiteral("settingsCurrencyManageBox"));
                                    auto *column = new QVBoxLayout(box);
                                    column->setContentsMargins(0, 0, 0, 0);
                                    column->setSpacing(0);
                                    column->addWidget(tile);
                                    column->addSpacing(BaseCurrencyWidget::guideLineHeight());
                                    return box;
                                }};
        } else {
            currency << RowSpec{QStringLiteral("baseCurrency"), [this](const ShapeBorder &shape) -> QWidget * {
                                    auto *row = new BaseCurrencyWidget(shape);
                                    m_rows.insert(QStringLiteral("baseCurrency"), row);
                                    return row;
                                }};
        }
        groups.append(currency);
    }
    // 5-10: bill entry.
    QList<RowSpec> entry;
    if (login) {
        entry << switchRow(QStringLiteral("asseton2"), S::asset_title(), S::asset_switch_hint(), "setting_asset", true,
                           assetSwitchProvider().value(), [this] { _toggleAssetSwitch(); });
        entry << switchRow(QStringLiteral("baoxiaoon"), S::baoxiao(), S::baoxiao_switch_hint(), "setting_baoxiao", true,
                           baoxiaoSwitchProvider().value(), [this] { _toggleBaoxiaoSwitch(); });
    }
    entry << switchRow(QStringLiteral("couponon"), S::coupon(), S::coupon_hint_settings(), "setting_coupon", true,
                       m_coupon, [this] { _toggleCoupon(); });
    entry << switchRow(QStringLiteral("billimageon"), S::bill_image_title(), S::bill_image_hint(), "setting_billimg",
                       true, m_billImage, [this] { _toggleBillImage(); });
    entry << switchRow(QStringLiteral("billflag"), S::bill_flag_title(), S::bill_flag_hint(), "setting_billflag",
                       false, m_billFlag, [this] { _toggleBillFlag(); });
    entry << switchRow(QStringLiteral("billtimeon"), S::bill_time(), S::bill_time_switch_hint(), "setting_billtime",
                       false, m_billTime, [this] { _toggleBillTime(); });
    groups.append(entry);
    // 11-18: display and behaviour.
    QList<RowSpec> display;
    display << switchRow(QStringLiteral("quickOpen"), S::quick_open_title(), S::quick_open_hint(), "setting_quick",
                         true, m_quickOpen, [this] { _toggleQuickOpen(); });
    const QString example = S::thousands_switch_hint() + u' ' + formatMoney(123456.78, {.withThousands = true});
    display << switchRow(QStringLiteral("thousands"), S::thousands_switch(), example, "setting_decimal_group", false,
                         m_thousands.value(), [this] { _toggleThousands(); });
    if (DeviceUtils::supportVibrate() && !Responsive::isTablet(this))
        display << switchRow(QStringLiteral("vibrate"), S::vibrate_switch(), QString(), "setting_vibrate", true,
                             LocalConfigs::isVibrateOn(), [this] { _toggleVibrate(); });
    if (login)
        display << switchRow(QStringLiteral("expandSubList"), S::settings_expand_sub_list(),
                             S::settings_expand_sub_list_hint(), "setting_expand_sub", true, m_expandSubList,
                             [this] { _toggleExpandSubList(); });
    display << switchRow(QStringLiteral("budgetEntry"), S::main_budget_entry(), QString(), "setting_budget", true,
                         homeEntryBudgetProvider().value(), [this] { _toggleBudgetEntry(); });
    display << switchRow(QStringLiteral("weeklyEntry"), S::weekly_stat_title_setting(), QString(), "setting_weekly",
                         true, weeklyEntryParamProvider().params().type != -1, [this] { _toggleWeeklyStatEntry(); });
    display << arrowRow(
        QStringLiteral("security"), S::security_protect_title(), "setting_security", false,
        [this] {
            auto *marks = lockMarks(m_lockType);
            m_lockMarks = marks;
            return marks;
        },
        [this] { _showSecurityProtectSheet(); });
    display << arrowRow(
        QStringLiteral("moneycolor"), S::money_color_title(), "setting_money_color", true,
        [this] {
            auto *label = hintLabel(UserApiConfigs::getMoneyColorFlag() ? S::money_color_red_spend()
                                                                        : S::money_color_green_spend());
            label->setObjectName(QStringLiteral("settingsMoneyColorName"));
            m_moneyColorLabel = label;
            return label;
        },
        [this] { _switchMoneyColor(); });
    groups.append(display);
    // 19-22: data.
    QList<RowSpec> data;
    data << arrowRow(QStringLiteral("import"), S::import_title(), "setting_import", true, {},
                     [this] { _openImport(); });
    data << arrowRow(QStringLiteral("export"), S::export_title(), "setting_export", true, {},
                     [this] { _openExport(); });
    if (login)
        data << arrowRow(QStringLiteral("clearBills"), S::book_clear_title(), "setting_clear_data", false, {}, [this] {
            vibrate_click();
            gotoPage(this, new ClearBookPage);
        });
    if (login)
        data << arrowRow(QStringLiteral("replacedBills"), S::replaced_bills_title(), "setting_loginrecord", false, {},
                         [this] {
                             vibrate_click();
                             gotoPage(this, new ReplacedBillsPage);
                         });
    data << arrowRow(QStringLiteral("category"), S::category_manage(), "setting_category", false, {}, [this] {
        vibrate_click();
        if (!AccountManager::instance().checkLogin())
            return;
        const std::optional<Book> &book = BookManager::instance().currentBook();
        gotoPage(this, new CategoryManagePage(0, book.value_or(Book())));
    });
    groups.append(data);
    // 23-26: help and the version.
    QList<RowSpec> help;
    help << arrowRow(QStringLiteral("guide"), S::app_user_guide(), "setting_guide", true, {}, [this] {
        vibrate_click();
        openWebPage(this, S::app_user_guide(), setting(BuildSettings::userGuideUrl));
    });
    if (DeviceUtils::isSupportRawKeyboard())
        help << arrowRow(QStringLiteral("shortcuts"), QStringLiteral("快捷键"), "setting_shortcuts", true, {}, [this] {
            vibrate_click();
            showSheet(this, new ShortcutsSheet, {.compatForPC = true});
        });
    const OsKind os = DeviceInfo::instance().os();
    if (ApiConfigs::showWeiboEntry() && (os == OsKind::Android || os == OsKind::IOS))
        help << arrowRow(QStringLiteral("weibo"), S::app_weibo(), "setting_weibo", true, {},
                         [this] { (void)_openWeibo(); });
    if (os == OsKind::Android)
        help << arrowRow(QStringLiteral("privacy"), S::app_privacy_policy(), "setting_privacy", true, {}, [this] {
            vibrate_click();
            openWebPage(this, S::app_privacy_policy(), setting(BuildSettings::privacyPolicyUrl));
        });
    help << RowSpec{QStringLiteral("version"), [this, icon](const ShapeBorder &shape) -> QWidget * {
                        auto *label = new StyledLabel(m_versionText.value_or(QString()),
                                                      [] { return ThemeManager::current().textTheme.bodySmall; });
                        label->setObjectName(QStringLiteral("settingsVersionText"));
                        m_versionLabel = label;
                        auto *tile = new PNListTile({.leading = icon("setting_changelog", false),
                                                     .title = S::app_version_history(),
                                                     .trailing = label,
                                                     .shape = shape,
                                                     .onTap = [this] {
                                                         vibrate_click();
                                                         showSheet(this, new UpgradeInfoDialog);
                                                     }});
                        tile->setAccessibleName(S::app_version_history());
                        m_rows.insert(QStringLiteral("version"), tile);
                        if (!m_versionText)
                            _loadVersion();
                        return tile;
                    }};
    groups.append(help);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("settingsBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(0);
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0)
            column->addSpacing(24);
        QStringList ids;
        const QList<RowSpec> &group = groups.at(g);
        for (int i = 0; i < group.size(); ++i) {
            if (i > 0)
                column->addSpacing(1);
            column->addWidget(group.at(i).build(shapeAt(i, int(group.size()))));
            ids << group.at(i).id;
        }
        m_groupIds << ids;
    }
    // The device information, copied by a tap.
    auto *device = new PNInkWell;
    device->setObjectName(QStringLiteral("settingsDeviceLine"));
    auto *deviceColumn = new QVBoxLayout(device);
    deviceColumn->setContentsMargins(0, 24, 0, 24);
    auto *deviceText = new StyledLabel(kDeviceInfoPrefix + getDeviceInfo(),
                                       [] { return ThemeManager::current().textTheme.bodySmall; });
    deviceText->setObjectName(QStringLiteral("settingsDeviceText"));
    deviceText->setAlignment(Qt::AlignCenter);
    deviceColumn->addWidget(deviceText);
    if (isDebugUser()) {
        auto *debug = new StyledLabel(PNMoneyFormatter::debugInfo(),
                                      [] { return ThemeManager::current().textTheme.bodySmall; });
        debug->setObjectName(QStringLiteral("settingsDebugText"));
        debug->setAlignment(Qt::AlignCenter);
        debug->setWordWrap(true);
        deviceColumn->addWidget(debug);
    }
    device->setOnTap([this] { copyToClipboard(getDeviceInfo(), QStringLiteral("分辨率信息已复制")); });
    m_deviceLine = device;
    column->addWidget(device);
    column->addStretch(1);

    // The rows that watch a value of their own follow it alone.
    const auto follow = [this](ChangeNotifier *notifier, const QString &id, std::function<bool()> value) {
        if (QWidget *tile = m_rows.value(id))
            connect(notifier, &ChangeNotifier::changed, tile, [this, id, value] { showSwitch(id, value()); });
    };
    if (login) {
        follow(&assetSwitchProvider(), QStringLiteral("asseton2"), [] { return assetSwitchProvider().value(); });
        follow(&baoxiaoSwitchProvider(), QStringLiteral("baoxiaoon"), [] { return baoxiaoSwitchProvider().value(); });
    }
    follow(&m_thousands, QStringLiteral("thousands"), [this] { return m_thousands.value(); });
    follow(&homeEntryBudgetProvider(), QStringLiteral("budgetEntry"), [] { return homeEntryBudgetProvider().value(); });
    follow(&weeklyEntryParamProvider(), QStringLiteral("weeklyEntry"),
           [] { return weeklyEntryParamProvider().params().type != -1; });
    if (m_themeLabel)
        connect(&themeProvider(), &ChangeNotifier::changed, m_themeLabel.data(), [this] {
            if (m_themeLabel)
                m_themeLabel->setText(getThemeName());
        });
    return body;
}

QWidget *SettingsPage::row(const QString &id) const
{
    return m_rows.value(id);
}

ExcludeSemanticsSwitch *SettingsPage::switchOf(const QString &id) const
{
    return m_switches.value(id);
}

void SettingsPage::showSwitch(const QString &id, bool value)
{
    if (ExcludeSemanticsSwitch *sw = m_switches.value(id))
        sw->setValue(value);
    if (QWidget *tile = m_rows.value(id))
        tile->setAccessibleName(m_switchTitles.value(id) + u' ' + (value ? S::a11y_switch_on() : S::a11y_switch_off()) +
                                u' ' + S::a11_double_click_to_toggle());
}

QString SettingsPage::deviceInfoText(const QSizeF &logical, qreal devicePixelRatio)
{
    const auto whole = [](qreal v) { return QString::number(qint64(std::trunc(v))); };
    return QStringLiteral("logic=") + whole(logical.width()) + u'x' + whole(logical.height()) +
           QStringLiteral(" pixel=") + whole(logical.width() * devicePixelRatio) + u'x' +
           whole(logical.height() * devicePixelRatio);
}

QString SettingsPage::getDeviceInfo() const
{
    const QWidget *top = window();
    return deviceInfoText(QSizeF(top->size()), top->devicePixelRatioF());
}

QString SettingsPage::getThemeName()
{
    const QString id = themeProvider().value();
    if (id == QLatin1String(ThemeHelper::kDarkId))
        return S::theme_id_dark();
    if (id == QLatin1String(ThemeHelper::kLightId))
        return S::theme_id_white();
    return S::theme_id_auto();
}

void SettingsPage::_toggleMultiCurrency()
{
    vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    VNotifier<bool> &multi = multiCurrencyProvider(AccountManager::instance().userId());
    const bool value = !multi.value();
    multi.setValue(value);
    SettingsSwitches::_onUpdateSwitch(QStringLiteral("mcurrency"), QString(), value);
    eventBus().sendEvent(QString::fromLatin1(Events::billMainRefreshLocal));
}

void SettingsPage::_toggleAssetSwitch()
{
    vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    const bool value = !assetSwitchProvider().value();
    SettingsSwitches::_onUpdateSwitch(QStringLiteral("asseton2"), QString(), value);
    assetSwitchProvider().setValue(value);
}

void SettingsPage::_toggleBaoxiaoSwitch()
{
    vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    const bool value = !baoxiaoSwitchProvider().value();
    baoxiaoSwitchProvider().setValue(value);
    SettingsSwitches::_onUpdateSwitch(QStringLiteral("baoxiaoon"), QString(), value);
}

void SettingsPage::_toggleCoupon()
{
    vibrate_click();
    m_coupon = !m_coupon;
    showSwitch(QStringLiteral("couponon"), m_coupon);
    SettingsSwitches::_onUpdateSwitch(QStringLiteral("couponon"), QString(), m_coupon);
}

void SettingsPage::_toggleBillImage()
{
    vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    m_billImage = !m_billImage;
    showSwitch(QStringLiteral("billimageon"), m_billImage);
    SettingsSwitches::_onUpdateSwitch(QStringLiteral("billimageon"), QString(), m_billImage);
}

void SettingsPage::_toggleBillFlag()
{
    vibrate_click();
    m_billFlag = !m_billFlag;
    showSwitch(QStringLiteral("billflag"), m_billFlag);
    SettingsSwitches::_onUpdateSwitch(QStringLiteral("billflag"), QString(), m_billFlag);
}

void SettingsPage::_toggleBillTime()
{
    vibrate_click();
    m_billTime = !m_billTime;
    showSwitch(QStringLiteral("billtimeon"), m_billTime);
    SettingsSwitches::_onUpdateSwitch(QStringLiteral("billtimeon"), QString(), m_billTime);
}

void SettingsPage::_toggleQuickOpen()
{
    vibrate_click();
    m_quickOpen = !m_quickOpen;
    showSwitch(QStringLiteral("quickOpen"), m_quickOpen);
    KV::saveUserBool(kQuickOpenKey, m_quickOpen);
}

void SettingsPage::_toggleThousands()
{
    vibrate_click();
    const bool value = !m_thousands.value();
    m_thousands.setValue(value);
    // Saved before the home list hears of it, so it redraws with the new setting.
    SettingsSwitches::_onUpdateSwitch(QStringLiteral("thousands"), QString(), value);
    eventBus().sendEvent(QString::fromLatin1(Events::billMainRefreshUi));
}

void SettingsPage::_toggleVibrate()
{
    // Felt when switching off, not when switching on.
    vibrate_click();
    const bool value = !LocalConfigs::isVibrateOn();
    LocalConfigs::setVibrateOn(value);
    showSwitch(QStringLiteral("vibrate"), value);
}

void SettingsPage::_toggleExpandSubList()
{
    vibrate_click();
    m_expandSubList = !m_expandSubList;
    showSwitch(QStringLiteral("expandSubList"), m_expandSubList);
    UserApiConfigs::updateExpandSubList(m_expandSubList);
}

void SettingsPage::_toggleBudgetEntry()
{
    vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    const bool value = !homeEntryBudgetProvider().value();
    switchBudgetEntry(value, false);
    homeEntryBudgetProvider().setValue(value);
}

void SettingsPage::_toggleWeeklyStatEntry()
{
    vibrate_click();
    const int value = weeklyEntryParamProvider().params().type == -1 ? 1 : -1;
    weeklyEntryParamProvider().refreshType(value);
    WeeklyEntryHelper::setWeeklyEntry(BookManager::instance().currentBookId(), value);
    showSwitch(QStringLiteral("weeklyEntry"), value != -1);
}

void SettingsPage::_switchMoneyColor()
{
    vibrate_click();
    auto handle = std::make_shared<RouteHandle>();
    QPointer<SettingsPage> guard(this);
    const auto option = [handle, guard](const QString &text, bool redSpend, bool divider) {
        auto *button = new PNSimpleDialogOption(
            text,
            [handle, guard, redSpend] {
                handle->close();
                if (guard)
                    guard->_onSwitchColor(redSpend);
            },
            divider);
        button->setObjectName(redSpend ? QStringLiteral("moneyColorRed") : QStringLiteral("moneyColorGreen"));
        return button;
    };
    *handle = showSimpleDialog(this, {new PNSimpleDialogTitle(S::money_color_title()),
                                      option(S::money_color_red_spend(), true, true),
                                      option(S::money_color_green_spend(), false, true),
                                      new PNSimpleDialogOptionCancel});
}

void SettingsPage::_onSwitchColor(bool redSpend)
{
    if (redSpend && UserApiConfigs::getMoneyColorFlag())
        return;
    SettingsSwitches::_onUpdateSwitch(QStringLiteral("moneycolor"), QString::fromLatin1(Events::moneyColorSwitch),
                                      redSpend);
    if (m_moneyColorLabel)
        m_moneyColorLabel->setText(UserApiConfigs::getMoneyColorFlag() ? S::money_color_red_spend()
                                                                       : S::money_color_green_spend());
}

void SettingsPage::_showThemeOption()
{
    vibrate_click();
    auto handle = std::make_shared<RouteHandle>();
    QPointer<SettingsPage> guard(this);
    const auto option = [handle, guard](const QString &text, const QString &id, const char *name) {
        auto *button = new PNSimpleDialogOption(
            text,
            [handle, guard, id] {
                handle->close();
                if (guard)
                    guard->setTheme(id);
            },
            true);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    *handle = showSimpleDialog(this, {new PNSimpleDialogTitle(S::title_theme()),
                                      option(S::theme_id_auto(), QString(), "themeAuto"),
                                      option(S::theme_id_white(), QString::fromLatin1(ThemeHelper::kLightId), "themeLight"),
                                      option(S::theme_id_dark(), QString::fromLatin1(ThemeHelper::kDarkId), "themeDark"),
                                      new PNSimpleDialogOptionCancel});
}

void SettingsPage::setTheme(const QString &themeId)
{
    ThemeHelper::setTheme(themeId);
    themeProvider().setValue(themeId);
    if (m_themeLabel)
        m_themeLabel->setText(getThemeName());
}

void SettingsPage::_showSecurityProtectSheet()
{
    vibrate_click();
    QPointer<SettingsPage> guard(this);
    SecurityProtectOptionSheet::open(this, [guard](int type) {
        if (!guard)
            return;
        guard->m_lockType = type;
        if (QWidget *marks = guard->m_lockMarks) {
            QWidget *holder = marks->parentWidget();
            auto *replacement = lockMarks(type);
            if (auto *layout = holder ? qobject_cast<QHBoxLayout *>(holder->layout()) : nullptr) {
                delete layout->replaceWidget(marks, replacement); // the layout hands its old item back
                marks->deleteLater();
                guard->m_lockMarks = replacement;
            } else {
                delete replacement;
            }
        }
    });
}

void SettingsPage::_openImport()
{
    vibrate_click();
    if (!AccountManager::instance().checkLogin(S::import_not_login_tips()))
        return;
    const SettingsRoutes::PageFactory page = SettingsRoutes::importPage();
    if (!page) {
        toast(S::not_support());
        return;
    }
    gotoPage(this, page());
}

void SettingsPage::_openExport()
{
    vibrate_click();
    if (!AccountManager::instance().checkLogin(S::export_not_login_tips()))
        return;
    const SettingsRoutes::PageFactory page = SettingsRoutes::exportPage();
    if (!page) {
        toast(S::not_support());
        return;
    }
    gotoPage(this, page());
}

QCoro::Task<> SettingsPage::_openWeibo()
{
    vibrate_click();
    QPointer<SettingsPage> guard(this);
    const bool opened = co_await openUrl(setting(BuildSettings::weiboProfileAppLink), false);
    if (!guard || opened)
        co_return;
    openWebPage(this, S::app_weibo(), setting(BuildSettings::weiboProfileUrl));
}

void SettingsPage::_loadVersion()
{
    if (m_versionLoading)
        return;
    m_versionLoading = true;
    QTimer::singleShot(kLoadDelayMs, this, [this] {
        const PackageInfo info = PackageUtils::getPackageInfoCompat();
        m_versionText = info.version + u'-' + info.buildNumber;
        if (m_versionLabel)
            m_versionLabel->setText(*m_versionText);
    });
}
