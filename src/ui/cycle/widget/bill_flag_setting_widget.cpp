/*
 * Draws the tappable row for the two bill flag bits and keeps its label in step with the confirmed
 * choice. A tap opens the flag sheet with the current flag and bill type; the sheet's answer
 * updates the row first and is then passed to the form's callback.
 */
#include "ui/cycle/widget/bill_flag_setting_widget.h"

#include "core/i18n/s.h"
#include "ui/billflag/bill_flag_dialog.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

BillFlagSettingWidget::BillFlagSettingWidget(std::optional<int> flag, int billType, OnConfirm onConfirm,
                                             QWidget *parent)
    : QWidget(parent), m_flag(flag.value_or(0)), m_billType(billType), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("billFlagSettingRow"));
    auto *trailing = new QWidget;
    m_trailing = new QHBoxLayout(trailing);
    m_trailing->setContentsMargins(0, 0, 0, 0);
    m_trailing->setSpacing(4);
    m_trailing->addWidget(buildArrowIndicator());
    auto *tile =
        new PNListTile({.title = S::bill_flag_title(), .trailing = trailing, .onTap = [this] { _openSheet(); }});
    tile->setObjectName(QStringLiteral("billFlagSettingTile"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tile);
    rebuild();
}

// Tests the two bits separately and ignores other bits, so a flag with neither gives the empty
// text, which rebuild() takes as "no label".
QString BillFlagSettingWidget::labelText(int flag)
{
    const bool notCount = flag & BillFlagDialog::kNotCount;
    const bool notBudget = flag & BillFlagDialog::kNotBudget;
    if (notCount && notBudget)
        return S::bill_flag_both();
    if (notCount)
        return S::bill_flag_not_count();
    if (notBudget)
        return S::bill_flag_not_budget();
    return QString();
}

void BillFlagSettingWidget::rebuild()
{
    ++m_rebuilds;
    // deleteLater() keeps the old label alive until the event loop runs, so it is hidden at once
    // and cannot stand beside its successor.
    if (m_label) {
        m_label->deleteLater();
        m_label->hide();
        m_label = nullptr;
    }
    const QString text = labelText(m_flag);
    if (text.isEmpty())
        return;
    m_label = new PNLabelWidget(text, 0, true);
    m_label->setObjectName(QStringLiteral("billFlagLabel"));
    m_trailing->insertWidget(0, m_label);
}

void BillFlagSettingWidget::_openSheet()
{
    // The sheet's callback may come after the row is gone; the QPointer is then null and the
    // answer is dropped.
    QPointer<BillFlagSettingWidget> guard(this);
    BillFlagDialog::show(this, m_flag, m_billType, [guard](bool switchOn, int flag) {
        if (guard)
            guard->_onSheetConfirmed(switchOn, flag);
    });
}

void BillFlagSettingWidget::_onSheetConfirmed(bool switchOn, int flag)
{
    // With the switch off the row keeps its flag and label, yet the callback still runs.
    if (switchOn && flag != m_flag) {
        m_flag = flag;
        rebuild();
    }
    if (m_onConfirm)
        m_onConfirm(switchOn, flag);
}
