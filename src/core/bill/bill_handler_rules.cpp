/*
 * Decides which page edits a bill, whether editing or deleting is refused and what the delete
 * dialog says, and carries out the deletion. An empty refusal text means the action is allowed.
 * deleteBill() does not call deleteRefusal() itself, so the caller has to ask first.
 */
#include "core/bill/bill_handler_rules.h"

#include "core/asset/asset_data_helper.h"
#include "core/db/bill_dao.h"
#include "core/i18n/s.h"
#include "core/utils/clock.h"

namespace BillHandlerRules {

// A missing type becomes -1 and ends in None, as do the debt types that editRefusal() turns down.
EditTarget editTarget(std::optional<int> type)
{
    switch (type.value_or(-1)) {
    case Bill::SPEND:
    case Bill::INCOME:
    case Bill::TRANSFER:
    case Bill::CREDIT_REPAY:
    case Bill::BAOXIAO:
        return EditTarget::SubmitBillPage;
    case Bill::DEBT_BORROW:
    case Bill::DEBT_LEND:
        return EditTarget::AppendDebtPage;
    case Bill::REFUND:
        return EditTarget::RefundEdit;
    default:
        return EditTarget::None;
    }
}

QString editRefusal(const Bill &bill)
{
    // The first reason that applies wins, so another user's bill is refused as such whatever its
    // type.
    if (Bill::isOtherUserBill(&bill))
        return S::error_can_not_option_other_bill();
    switch (bill.type.value_or(-1)) {
    case Bill::DEBT_COLLECT:
    case Bill::DEBT_REPAY:
    case Bill::INTEREST_EXPENSE:
    case Bill::INTEREST_INCOME:
        return S::zhaiwu_can_not_edit();
    default:
        break;
    }
    if (bill.hasBaoxiaoed())
        return QStringLiteral("已报销账单，暂时不支持修改");
    return QString();
}

// Only ownership counts here: reimbursed bills and debt repayments, which cannot be edited, can be
// deleted.
QString deleteRefusal(const Bill &bill)
{
    return Bill::isOtherUserBill(&bill) ? S::error_can_not_option_other_bill() : QString();
}

QString deleteDialogMessage(const Bill &bill)
{
    if (!bill.hasRefunded())
        return S::delete_bill_msg();
    // Reads extra without a test of its own, relying on hasRefunded() to be true only when it is
    // set.
    return S::delete_bill_msg_with_refund_prefix() + QLatin1Char(' ') + QString::number(bill.extra->getRefundCount()) +
           QLatin1Char(' ') + S::delete_bill_msg_with_refund_suffix();
}

std::optional<Bill> deleteBill(const Bill &bill, DbError *error)
{
    // A list's lean bill is read whole first: the deletion stores its whole row.
    DbError local;
    Bill deleted = BillDao().whole(bill, &local);
    // The row is not removed but marked as deleted in a copy; the caller's bill keeps its status.
    deleted.status = Bill::STATUS_DELETED;
    // The status, the deletion time and the asset change belong together: a false from any step
    // fails the transaction, so a bill cannot end up deleted with its asset untouched.
    const bool ok = TableAccess::runInTransaction(
        [&] {
            if (!BillDao().update(deleted, &local)) {
                // update() can return false without an error, and the failure then needs a text of
                // its own.
                if (!local)
                    local.set(QStringLiteral("user_bill: no row %1").arg(deleted.id.value_or(-1)));
                return false;
            }
            // The upload says when: the server weighs it against changes from other devices.
            return BillDao().setDeleteTime(deleted.id.value_or(0), Clock::nowSeconds(), &local) &&
                   AssetDataHelper::deleteSingleBill(deleted, &local);
        },
        &local);
    if (!ok) {
        if (!local)
            local.set(QStringLiteral("user_bill: the deletion was rolled back"));
        qWarning().noquote()
            << QStringLiteral("======= 删除账单失败 %1: %2").arg(deleted.id.value_or(-1)).arg(local.message());
        local.passTo(error);
        return std::nullopt;
    }
    return deleted;
}

} // namespace BillHandlerRules
