#pragma once

#include <QString>

// The texts of the installment form that follow the input: how the principal and the interest
// fall on the periods under the chosen rules. Empty when the tip does not apply (no periods, no
// amount).
namespace InstallmentForm {
// "首期扣除本金 83.37 ，后续每期扣除本金 83.33", "每期扣除本金 100.00", … or "--" for an unknown
// remainder rule.
QString moneyTip(double principal, int count, const QString &lefttype);
// "从第一期扣除利息 30.00 ，后续每期将再无利息", "从最后一期扣除利息，其它期将再无利息 30.00", the
// split of "ave" like the principal's, or "--" for an unknown rule.
QString feeTip(double fee, int count, const QString &feetype, const QString &lefttype);
// The labels of the rules ("--" for an unknown one).
QString feeTypeLabel(const QString &feetype);
QString leftTypeLabel(const QString &lefttype);
} // namespace InstallmentForm
