#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

class PNTextField;
class PNDialogButton;
class QAbstractButton;

// The amount of a plan's bills: the total and, by type, a coupon (all but income) and a fee
// (transfers and credit-card repayments; one of the two only). The pair is (total, fee): the fee
// positive, a coupon as its negative, 0 for neither.
class BillMoneyInputDialog : public QWidget
{
    Q_OBJECT
public:
    using MoneyPair = std::pair<double, double>;
    using OnResult = std::function<void(const MoneyPair &)>;

    BillMoneyInputDialog(int type, MoneyPair money, OnResult onResult, QWidget *parent = nullptr);

    // Shows the dialog over the context (a tap outside closes it); the callback runs only on a
    // confirm that passed the checks.
    static BillMoneyInputDialog *show(const QWidget *context, int type, MoneyPair money, OnResult onResult);

    static bool offersFee(int type) { return type == 2 || type == 3; }
    static bool offersCoupon(int type) { return type != 1; }

    PNTextField *totalField() const { return m_total; }
    // Null when not offered.
    PNTextField *couponField() const { return m_coupon; }
    PNTextField *feeField() const { return m_fee; }
    PNDialogButton *confirmButton() const { return m_confirm; }
    QAbstractButton *helpButton() const { return m_help; }

    void _onConfirm();
    void _showTips();

private:
    int m_type;
    OnResult m_onResult;
    PNTextField *m_total = nullptr;
    PNTextField *m_coupon = nullptr;
    PNTextField *m_fee = nullptr;
    PNDialogButton *m_confirm = nullptr;
    QAbstractButton *m_help = nullptr;
};
