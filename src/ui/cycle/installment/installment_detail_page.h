#pragma once

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/installment.h"
#include "core/cycle/installment_detail_presenter.h"
#include "ui/base/base_state.h"
#include "ui/widget/refresh_buttons.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>

class BillListView;
class PNAppBar;
class PNInkWell;
class PNRefreshIndicator;
class QLabel;
class QScrollArea;

// One installment plan: its totals and what is still to pay, its progress and next execution
// date on a card that opens the plan preview, then the bills the server booked for it
// ("入账记录(n条)"), newest first, in a bill list view (a tap opens a bill, a right click its
// menu, the arrow keys, Enter and Delete act on the keyboard's bill). The device's bills show at once, the server's
// when they are due; the list follows edits, deletions and uploads of its bills. "删除" deletes the plan (its bills
// stay) and closes the page. The figures are those of the plan it was opened with.
class InstallmentDetailPage : public QWidget, public BaseState, public InstallmentDetailView
{
    Q_OBJECT
public:
    // How long after the first frame the first refresh runs.
    static constexpr int kStartDelayMs = 250;
    // Up to this window width the figures stand 2 a row instead of 3.
    static constexpr int kNarrowWidth = 320;

    explicit InstallmentDetailPage(Installment installment, QWidget *parent = nullptr);
    ~InstallmentDetailPage() override;

    const Installment &installment() const { return m_installment; }
    const AbsRangeBillList &bills() const { return *m_list; }
    InstallmentDetailPresenterImpl *presenter() const { return m_presenter; }
    PNAppBar *appBar() const { return m_appBar; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    QWidget *deleteAction() const { return m_deleteAction; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    QScrollArea *scrollArea() const { return m_scroll; }
    PNInkWell *planCard() const { return m_planCard; }
    // The bills under their header, painted as the month list paints them; null while the
    // plan has no bills (the header alone then stands).
    BillListView *billList() const;
    // The group header's title: "入账记录(3条)".
    QString headerTitle() const;
    // The plan card's text by status: "分期已经完成 3 期，剩余 9 期", the finished or the error text.
    static QString planStatusText(const Installment &installment);

    QCoro::Task<> refreshBillList();
    // The confirmation of "删除".
    void _startDelete();
    QCoro::Task<> _doDelete();
    // Opens the plan preview.
    void openPlan();

    // InstallmentDetailView
    void onGetBillList(std::optional<QList<Bill>> bills) override;

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildHeaderCard(bool narrow);
    QWidget *buildPlanCard();

    Installment m_installment;
    std::shared_ptr<AbsRangeBillList> m_list;
    InstallmentDetailPresenterImpl *m_presenter = nullptr;
    PNAppBar *m_appBar = nullptr;
    QPointer<PNRefreshAppBarButton> m_refreshButton;
    QWidget *m_deleteAction = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_body;
    QPointer<PNInkWell> m_planCard;
    QPointer<BillListView> m_billList;
    bool m_narrow = false;
    bool m_deleting = false;
};
