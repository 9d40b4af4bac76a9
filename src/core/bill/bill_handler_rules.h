#pragma once

#include "core/bean/bill.h"
#include "core/db/base_dao.h"

#include <QString>

#include <optional>

// The rules of editing and deleting a bill from any bill list, without widgets: who may, which
// page edits a type, what the confirmation asks, and the deletion's write.
namespace BillHandlerRules {

// The page that edits a bill of a type.
enum class EditTarget {
    None,           // nothing opens
    SubmitBillPage, // spending, income, transfer, repayment, reimbursement
    AppendDebtPage, // borrowing, lending
    RefundEdit,     // a refund
};
EditTarget editTarget(std::optional<int> type);

// Why the bill may not be edited (the toast), in the order the rules are asked: another
// member's bill, a debt or interest bill, a reimbursed bill. A null text when it may.
QString editRefusal(const Bill &bill);
// Why the bill may not be deleted: another member's bill. A null text when it may.
QString deleteRefusal(const Bill &bill);
// What the confirmation of a deletion asks: with refunds, how many go with the bill.
QString deleteDialogMessage(const Bill &bill);

// Marks the bill deleted (status 0, every other field as stored, its update time included; a
// list's lean bill is read whole first) and undoes its balances, its refund rows and its refund
// link, in one transaction. The stored
// bill at status 0; none (with the reason) when anything failed, and then nothing changed.
// The caller starts the upload and announces the deletion.
std::optional<Bill> deleteBill(const Bill &bill, DbError *error = nullptr);

} // namespace BillHandlerRules
