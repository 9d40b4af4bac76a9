#pragma once

#include "ui/asset/detail/abs_asset_detail_state.h"

#include <QCoroTask>
#include <QPointer>

class QHBoxLayout;

// The page of one debt or loan: a summary card of its figures over all of its bills in one
// group, and its actions: repay or collect, borrow or lend more, finish or open it again,
// edit and delete.
class DebtAssetDetailPage : public AbsAssetDetailState
{
    Q_OBJECT
public:
    explicit DebtAssetDetailPage(const Asset &debt, QWidget *parent = nullptr);

    bool isFinished() const { return asset().status == 1; }
    bool isFinishing() const { return m_finishing; }
    QWidget *payButton() const { return m_pay; }
    QWidget *appendButton() const { return m_append; }
    ProcessButton *finishButton() const { return m_finish; }

    // The caption of the amount left: "剩余待还", "剩余待收" or "--".
    static QString leftCaption(const Asset &debt);
    // Opens the pay page, or only says "债务已经结清" for a debt whose balance is 0.
    void _onPay();
    void _beforeFinish();
    QCoro::Task<> _doFinish();

protected:
    std::unique_ptr<AbsRangeBillList> createBillList(const Asset &asset) const override;
    QWidget *buildBottomActions() override;
    QList<QWidget *> getActions() override;
    QWidget *buildHeader(const Asset &asset) override;
    BillRowOptions buildBillItem() const override;

private:
    void fillBottomActions();

    bool m_finishing = false;
    QWidget *m_bottomRow = nullptr;
    QPointer<QWidget> m_pay;
    QPointer<QWidget> m_append;
    QPointer<ProcessButton> m_finish;
};
