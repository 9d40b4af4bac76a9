#pragma once

#include "core/bean/replaced_bill.h"
#include "ui/base/base_state.h"
#include "ui/base/navigator.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The bills whose change on this device a sync replaced by another device's change (a later
// edit, or a deletion), as the device kept them for 30 days, the latest replaced first: each row
// shows this device's version as a bill row (category icon and name, remark, account, date,
// amount), under it the version that stands now (or that it was deleted elsewhere), and "恢复",
// which restores this device's version as a new edit (it then goes up and stands on every
// device). Opened from the notice after a sync and from the settings page.
class ReplacedBillsPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit ReplacedBillsPage(QWidget *parent = nullptr);
    ~ReplacedBillsPage() override;

    // The versions shown, in order.
    const QList<ReplacedBill> &versions() const { return m_versions; }
    // The row views in order (each named "replacedBillRow", its restore button "replacedBillRestore").
    const QList<QWidget *> &rows() const { return m_rows; }
    QLabel *emptyLabel() const { return m_empty; }

    // Reads the kept versions again and redraws.
    void reload();
    // Restores the version of the bill as a new edit, then reloads.
    void restore(qint64 billId);

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void redraw();

    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QLabel *m_empty;
    QList<ReplacedBill> m_versions;
    QList<QWidget *> m_rows;
};

// The notice of a sync that replaced changes of this device: "N 笔账单已在其他设备上修改" with
// "查看", which opens the page of replaced bills. Nothing for a count below 1.
RouteHandle showReplacedBillsNotice(const QWidget *context, int count);
// The subscription that shows the notice over the context once per sync that replaced any
// ("bill.replaced_elsewhere"), for the window's shell to hold.
BaseState::EventMap::value_type replacedBillsNoticeEvent(const QWidget *context);
