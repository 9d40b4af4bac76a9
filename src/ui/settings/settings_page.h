#pragma once

#include "core/mvp/notifier.h"
#include "ui/base/base_state.h"

#include <QHash>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class ExcludeSemanticsSwitch;
class PNAppBar;
class PNListTile;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The settings page ("设置中心"): one list of rows in groups: the cross-platform card, the
// theme, the currencies, the feature switches of bill entry, display and behaviour, the lock,
// the data tools, help and the version, and a line of device information.
//
// Switches come in three kinds: those the server keeps per user (saved on the device first,
// then sent for a logged-in user: SettingsSwitches), those kept on the device under the user's
// keys, and the theme, a setting of the whole device. The page shows an empty bar first and
// builds its rows 250 ms later; "account.change" rebuilds it (the switch values read at the
// start stay), so rows that need a login come and go.
class SettingsPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *parent = nullptr);
    ~SettingsPage() override;

    bool isLoaded() const { return m_loaded; }
    PNAppBar *appBar() const { return m_appBar; }
    QScrollArea *list() const { return m_scroll; }
    // The row of an id ("theme", "mcurrency", "currencyManage", "baseCurrency", "asseton2",
    // "baoxiaoon", "couponon", "billimageon", "billflag", "billtimeon", "quickOpen",
    // "thousands", "vibrate", "expandSubList", "budgetEntry", "weeklyEntry", "security",
    // "moneycolor", "import", "export", "clearBills", "replacedBills", "category", "guide", "weibo",
    // "privacy", "version"), or null when it is not shown.
    QWidget *row(const QString &id) const;
    // The switch of a switch row, or null.
    ExcludeSemanticsSwitch *switchOf(const QString &id) const;
    // The ids of the rows shown, in order, one list per group.
    QList<QStringList> groups() const { return m_groupIds; }
    QWidget *deviceLine() const { return m_deviceLine; }
    int lockType() const { return m_lockType; }

    // "logic=<w>x<h> pixel=<w*dpr>x<h*dpr>", each a whole number (truncated).
    static QString deviceInfoText(const QSizeF &logical, qreal devicePixelRatio);
    QString getDeviceInfo() const;
    static QString getThemeName();

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;

private:
    void _loadSettings();
    void build();
    void scheduleRebuild();
    QWidget *buildRows();

    // The toggles, each run by a tap on its row or its switch.
    void _toggleMultiCurrency();
    void _toggleAssetSwitch();
    void _toggleBaoxiaoSwitch();
    void _toggleCoupon();
    void _toggleBillImage();
    void _toggleBillFlag();
    void _toggleBillTime();
    void _toggleQuickOpen();
    void _toggleThousands();
    void _toggleVibrate();
    void _toggleExpandSubList();
    void _toggleBudgetEntry();
    void _toggleWeeklyStatEntry();
    void _switchMoneyColor();
    void _onSwitchColor(bool redSpend);
    void _showThemeOption();
    void setTheme(const QString &themeId);
    void _showSecurityProtectSheet();
    void _openImport();
    void _openExport();
    QCoro::Task<> _openWeibo();
    void _loadVersion();

    // Shows a switch row's value on its switch and in its accessible name.
    void showSwitch(const QString &id, bool value);

    QVBoxLayout *m_root;
    QPointer<QWidget> m_content;
    PNAppBar *m_appBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_deviceLine = nullptr;
    QPointer<QLabel> m_versionLabel;
    QPointer<QLabel> m_themeLabel;
    QPointer<QLabel> m_moneyColorLabel;
    QPointer<QWidget> m_lockMarks;
    QHash<QString, QPointer<QWidget>> m_rows;
    QHash<QString, QPointer<ExcludeSemanticsSwitch>> m_switches;
    QHash<QString, QString> m_switchTitles;
    QList<QStringList> m_groupIds;
    bool m_rebuildPending = false;

    bool m_billTime = false;
    bool m_billImage = true;
    bool m_billFlag = true;
    bool m_coupon = true;
    int m_lockType = -1;
    bool m_quickOpen = false;
    bool m_expandSubList = true;
    std::optional<QString> m_versionText;
    bool m_versionLoading = false;
    bool m_loaded = false;
    VNotifier<bool> m_thousands;
};
