#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class PNLabelWidget;
class QHBoxLayout;

// The form row of the plan forms through which the flag bits of the bills a plan makes are
// set: "账单标记" and a label of the current choice; a tap opens the bill flag sheet. The row
// keeps its own shown flag from its start: a flag the form passes later is not taken over.
class BillFlagSettingWidget : public QWidget
{
    Q_OBJECT
public:
    using OnConfirm = std::function<void(bool switchOn, int flag)>;

    BillFlagSettingWidget(std::optional<int> flag, int billType, OnConfirm onConfirm, QWidget *parent = nullptr);

    // The label of the bits: both, not counted, not in budgets, or the empty text for none.
    static QString labelText(int flag);

    int shownFlag() const { return m_flag; }
    // The form's bill type, which the sheet is given.
    void setBillType(int billType) { m_billType = billType; }
    int billType() const { return m_billType; }
    // The current choice's label; null when none is shown.
    PNLabelWidget *label() const { return m_label; }
    // How often the row was drawn again (a confirm with the same flag draws nothing).
    int rebuildCount() const { return m_rebuilds; }

    void _openSheet();
    void _onSheetConfirmed(bool switchOn, int flag);

private:
    void rebuild();

    int m_flag;
    int m_billType;
    OnConfirm m_onConfirm;
    QHBoxLayout *m_trailing = nullptr;
    PNLabelWidget *m_label = nullptr;
    int m_rebuilds = 0;
};
