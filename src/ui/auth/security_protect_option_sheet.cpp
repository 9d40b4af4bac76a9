/*
 * Lets the user switch the parts of the local lock on and off. Both the row and its switch start
 * the same coroutine, which works out the new type from m_type and LockTypes and stores it. _apply
 * does the storing, the redraw, the toast and the report for the two switches, while _clearAuth
 * has its own sequence because it also closes the sheet. m_busy spans a whole change, including
 * the time the PIN setter is open, so two changes cannot overlap. After each wait a guarded
 * pointer tells whether the sheet still exists.
 */
#include "ui/auth/security_protect_option_sheet.h"

#include "core/auth/local_auth.h"
#include "core/i18n/s.h"
#include "core/utils/toast.h"
#include "ui/auth/local_auth_code_set_widget.h"
#include "ui/auth/lock_rules.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/action_sheet_popup.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"

#include <QPointer>
#include <QVBoxLayout>

SecurityProtectOptionSheet::SecurityProtectOptionSheet(std::function<void(int)> onChange, QWidget *parent)
    : QWidget(parent), m_onChange(std::move(onChange)), m_type(getSecurityProtectType())
{
    setObjectName(QStringLiteral("securityProtectOptionSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);

    auto *header = new QWidget;
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 12, 16, 12);
    headerColumn->setSpacing(4);
    auto *title = new StyledLabel(S::security_protect_title(), [] {
        return ThemeManager::current().textTheme.bodyLarge.withSize(18).withWeight(600);
    });
    title->setObjectName(QStringLiteral("securityProtectTitle"));
    // Without a biometric check (desktops) only the PIN is offered, and the program is left for
    // another window, not for the background.
    const QString hintText = isSecurityBioSupported()
                                 ? S::security_protect_by_both_hint()
                                 : QStringLiteral("开启数字密码后，打开 Pennora 时需要输入；切换到其他窗口超过 1 "
                                                  "分钟后再回来，也需要重新输入。");
    auto *hint = new StyledLabel(hintText, [] { return buildHintTextStyle(); });
    hint->setObjectName(QStringLiteral("securityProtectHint"));
    hint->setWordWrap(true);
    headerColumn->addWidget(title);
    headerColumn->addWidget(hint);
    column->addWidget(header);

    // The switch sits in the row as its trailing widget, and both lead to the same toggle.
    const auto switchRow = [](const QString &text, PNSwitchWidget *toggle, std::function<void()> onTap) {
        return new OptionItem(text, {.onTap = std::move(onTap), .trailingWidget = toggle});
    };
    if (isSecurityBioSupported()) {
        // The value the switch passes is ignored: m_type alone decides the direction of the
        // change. The switch starts as off, and _refresh at the end of the constructor sets its
        // real state.
        m_bioSwitch = new PNSwitchWidget(false, [this](bool) { _toggleBio(); });
        m_bioSwitch->setObjectName(QStringLiteral("securityBioSwitch"));
        m_bioRow = switchRow(S::security_protect_by_bio(), m_bioSwitch, [this] { _toggleBio(); });
        m_bioRow->setObjectName(QStringLiteral("securityBioRow"));
        column->addWidget(m_bioRow);
    }
    m_codeSwitch = new PNSwitchWidget(false, [this](bool) { _toggleCode(); });
    m_codeSwitch->setObjectName(QStringLiteral("securityCodeSwitch"));
    m_codeRow = switchRow(S::security_protect_by_code(), m_codeSwitch, [this] { _toggleCode(); });
    m_codeRow->setObjectName(QStringLiteral("securityCodeRow"));
    column->addWidget(m_codeRow);
    m_noneRow = new OptionItem(S::security_protect_by_none(), {.onTap = [this] { _clearAuth(); }});
    m_noneRow->setObjectName(QStringLiteral("securityNoneRow"));
    column->addWidget(m_noneRow);
    _refresh();
}

RouteHandle SecurityProtectOptionSheet::open(const QWidget *context, std::function<void(int)> onChange)
{
    return showSheet(context, new SecurityProtectOptionSheet(std::move(onChange)));
}

void SecurityProtectOptionSheet::_refresh()
{
    // The biometric switch is null where biometrics are not offered.
    if (m_bioSwitch)
        m_bioSwitch->setValue(LockTypes::hasBio(m_type));
    m_codeSwitch->setValue(LockTypes::hasCode(m_type));
}

// Leaves m_busy to its callers, which must set it before and clear it after.
QCoro::Task<> SecurityProtectOptionSheet::_apply(int type, std::optional<QString> code, QString message)
{
    QPointer guard(this);
    co_await saveSecurityType(type, std::move(code));
    if (!guard)
        co_return;
    // The type changes only after the wait, so a switch does not show a new state while the store
    // is still running.
    m_type = type;
    _refresh();
    if (!message.isEmpty())
        toast(message);
    if (m_onChange)
        m_onChange(type);
}

QCoro::Task<> SecurityProtectOptionSheet::_toggleBio()
{
    if (m_busy)
        co_return;
    m_busy = true;
    QPointer guard(this);
    // Switching off needs no check and keeps the PIN if there is one: 3 becomes 2, 1 becomes -1.
    if (LockTypes::hasBio(m_type)) {
        co_await _apply(LockTypes::withoutBio(m_type), std::nullopt, QString());
    } else {
        const int passed = co_await showBioAuth(ToastPosition(ToastGravity::Center));
        if (!guard)
            co_return;
        // Only the result 1 counts as passed; with any other the type stays as it was and the
        // sheet is free for the next tap.
        if (passed == 1)
            co_await _apply(LockTypes::withBio(m_type), std::nullopt, S::security_protect_opened());
    }
    // Checked again because the sheet may have gone during the wait in _apply, or in the callback
    // it runs at its end.
    if (guard)
        m_busy = false;
}

QCoro::Task<> SecurityProtectOptionSheet::_toggleCode()
{
    if (m_busy)
        co_return;
    m_busy = true;
    QPointer guard(this);
    // Switching off finishes within this coroutine: 3 becomes 1, 2 becomes -1. Switching on goes
    // on in the callbacks below.
    if (LockTypes::hasCode(m_type)) {
        co_await _apply(LockTypes::withoutCode(m_type), std::nullopt, QString());
        if (guard)
            m_busy = false;
        co_return;
    }
    // The setter's popup decides: a PIN typed twice, or a cancel that changes nothing.
    auto *setter = new LocalAuthCodeSetWidget([guard](const QString &pin) {
        if (guard)
            guard->_onCodeSet(pin);
    });
    // This coroutine returns with m_busy still set while the popup is open. Either this callback
    // clears it or _onCodeSet does once the PIN is stored, so a new way out of the popup must
    // clear it too.
    m_setter = showActionSheetPopup(this, setter, S::common_cancel(), [guard] {
        if (guard)
            guard->m_busy = false;
    });
}

// Takes the PIN by value: the coroutine needs its own copy, as the setter that holds the original
// is closed before the first wait.
QCoro::Task<> SecurityProtectOptionSheet::_onCodeSet(QString pin)
{
    m_setter.close();
    QPointer guard(this);
    // The PIN is added to what is there: 1 becomes 3, -1 becomes 2.
    co_await _apply(LockTypes::withCode(m_type), std::move(pin), S::security_protect_opened());
    if (guard)
        m_busy = false;
}

QCoro::Task<> SecurityProtectOptionSheet::_clearAuth()
{
    if (m_busy)
        co_return;
    // With no lock set there is nothing to store, so onChange is not called and no toast appears.
    if (m_type == -1) {
        closeRoute(this);
        co_return;
    }
    m_busy = true;
    QPointer guard(this);
    co_await saveSecurityType(-1);
    if (!guard)
        co_return;
    m_type = -1;
    _refresh();
    toast(S::security_protect_closed());
    // Copied so that the report, made after closeRoute, does not depend on the sheet's member. The
    // receiver thus hears of -1 when the closing has already been asked for.
    const std::function<void(int)> onChange = m_onChange;
    closeRoute(this);
    m_busy = false;
    if (onChange)
        onChange(-1);
}
