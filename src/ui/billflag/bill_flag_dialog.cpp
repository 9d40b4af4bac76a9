/*
 * Edits a working copy of a bill's flag bits and hands the result to a callback once, on
 * confirming. m_flag and m_switchOn hold the choice; the handlers change them and call redraw(),
 * which sets the boxes and the switch from them. Turning the switch off first asks in a dialog:
 * cancelling turns it back on, while agreeing saves the setting and then takes the same way out as
 * the confirm button.
 */
#include "ui/billflag/bill_flag_dialog.h"

#include "core/account/settings_switches.h"
#include "core/config/vibrate.h"
#include "core/i18n/s.h"
#include "pennora/build_settings.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// A checkbox row: the whole row is the box's tap target.
class FlagCheckBox : public QCheckBox
{
public:
    explicit FlagCheckBox(const QString &text) : QCheckBox(text)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
    }

protected:
    // QCheckBox by itself reacts only on the indicator and its text, so the empty rest of the row
    // is added here.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// A label that runs an action on a click.
class LinkLabel : public StyledLabel
{
public:
    LinkLabel(const QString &text, std::function<TextStyle()> style, std::function<void()> onTap)
        : StyledLabel(text, std::move(style)), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release and only inside the label, so a press that is dragged off and let go
    // elsewhere does nothing.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

BillFlagDialog::BillFlagDialog(int flag, int billType, OnConfirm onConfirm, QWidget *parent)
    : QWidget(parent), m_flag(flag), m_billType(billType), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("billFlagDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(4);

    // The title and the feature switch.
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto *title = new StyledLabel(S::bill_flag_title(), [] { return ThemeManager::current().appBarTitleTextStyle; });
    title->setObjectName(QStringLiteral("billFlagTitle"));
    titleRow->addWidget(title, 1);
    // The value passed by the switch is not used: _onClose flips m_switchOn itself and redraw()
    // writes it back to the switch.
    m_switch = new PNSwitchWidget(m_switchOn, [this](bool) { _onClose(); });
    m_switch->setObjectName(QStringLiteral("billFlagSwitch"));
    titleRow->addWidget(m_switch);
    column->addLayout(titleRow);

    // The two bits; no budget for income.
    m_notCount = new FlagCheckBox(S::bill_flag_not_count());
    m_notCount->setObjectName(QStringLiteral("billFlagNotCount"));
    // The clicked signal comes from the user's clicks and not from setChecked, so redraw() can set
    // the boxes without coming back into _toggleFlag.
    connect(m_notCount, &QCheckBox::clicked, this, [this] { _toggleFlag(kNotCount); });
    column->addWidget(m_notCount);
    // For type 1 m_notBudget stays null, so code that uses it has to check it first.
    if (m_billType != 1) {
        m_notBudget = new FlagCheckBox(S::bill_flag_not_budget());
        m_notBudget->setObjectName(QStringLiteral("billFlagNotBudget"));
        connect(m_notBudget, &QCheckBox::clicked, this, [this] { _toggleFlag(kNotBudget); });
        column->addWidget(m_notBudget);
    }
    column->addSpacing(12);

    m_confirm = new ProcessButton(S::common_confirm(), [this] { _onConfirm(); });
    m_confirm->setObjectName(QStringLiteral("billFlagConfirm"));
    column->addWidget(m_confirm);
    column->addSpacing(8);

    m_guide = new LinkLabel(
        S::bill_flag_guide(),
        [] {
            const ThemeData &t = ThemeManager::current();
            return t.textTheme.bodySmall.withColor(t.hintColor);
        },
        [this] { _onGuide(); });
    m_guide->setObjectName(QStringLiteral("billFlagGuide"));
    QFont underlined = m_guide->font();
    underlined.setUnderline(true);
    m_guide->setFont(underlined); // the style keeps the underline of the font it starts from
    m_guide->setAlignment(Qt::AlignCenter);
    column->addWidget(m_guide);
    // Shows the bits the sheet was opened with; the boxes start out unchecked.
    redraw();
}

void BillFlagDialog::show(const QWidget *context, int flag, int billType, OnConfirm onConfirm)
{
    showSheet(context, new BillFlagDialog(flag, billType, std::move(onConfirm)));
}

QString BillFlagDialog::guideUrl()
{
    QString host = QString::fromUtf8(BuildSettings::docsHost);
    // The host may be set with or without a closing slash; either way exactly one stands before
    // the path.
    if (!host.endsWith(QLatin1Char('/')))
        host += QLatin1Char('/');
    return host + QStringLiteral("ji-zhang-jie-mian/not_include.html");
}

// Sets the widgets from the fields, never the other way round. A flag of 3 checks both boxes, a
// flag of 2 only the budget one.
void BillFlagDialog::redraw()
{
    m_switch->setValue(m_switchOn);
    m_notCount->setChecked(m_flag & kNotCount);
    if (m_notBudget)
        m_notBudget->setChecked(m_flag & kNotBudget);
}

// Flips one bit and leaves the other alone: bit 2 turns a flag of 1 into 3, and a second tap turns
// it back into 1. With the feature off the flag keeps its value.
void BillFlagDialog::_toggleFlag(int bit)
{
    vibrate_click();
    if (m_switchOn)
        m_flag ^= bit;
    redraw(); // also undoes the box's own change while the feature is off
}

void BillFlagDialog::_onConfirm()
{
    // A second tap while the sheet is closing must not report again.
    if (m_reported)
        return;
    m_reported = true;
    // Everything the report needs is copied first, because closing the route may destroy this
    // dialog; no member is read after closeRoute.
    const OnConfirm onConfirm = m_onConfirm;
    const bool on = m_switchOn;
    const int flag = on ? m_flag : 0;
    closeRoute(this);
    if (onConfirm)
        onConfirm(on, flag);
}

// Runs for both directions of the switch. Turning it on takes effect at once, and only turning it
// off asks for confirmation.
void BillFlagDialog::_onClose()
{
    m_switchOn = !m_switchOn;
    redraw();
    if (m_switchOn)
        return;
    // The sheet may be gone by the time the question is answered, so both answers check this
    // pointer first.
    QPointer<BillFlagDialog> guard(this);
    showDialogReact(this, S::common_tips(), S::bill_flag_close_hint(),
                    {.cancelCallback =
                         [guard] {
                             if (!guard)
                                 return;
                             // m_flag was not touched by the switch-off, so the boxes still show
                             // the earlier choice.
                             guard->m_switchOn = true;
                             guard->redraw();
                         },
                     .confirmCallback =
                         [guard] {
                             if (!guard)
                                 return;
                             // The setting is saved before _onConfirm, which closes the sheet. As
                             // m_switchOn is false by now, the report is (false, 0).
                             guard->_updateApiConfig();
                             guard->_onConfirm();
                         },
                     .themeColor = ThemeManager::current().scheme.error});
}

void BillFlagDialog::_updateApiConfig()
{
    // Only the switch-off is stored; while the feature is on the saved setting is left alone.
    if (m_switchOn)
        return;
    // Stored as 0 and, for a logged-in user, posted as {"billflag":0}, as the settings page does.
    SettingsSwitches::_onUpdateSwitch(QStringLiteral("billflag"), QString(), false);
}

// Neither closes the sheet nor changes the flag, so the user can still confirm the choice after
// reading.
void BillFlagDialog::_onGuide()
{
    openWebPage(this, S::bill_flag_title(), guideUrl());
}
