#pragma once

#include "core/bean/bill.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

// Editing and deleting a bill from any bill list: the swipe actions of rows and the buttons of
// the detail sheet lead here. Keeps no state of its own.

// Opens the page that edits bills of the bill's type, unless the bill may not be edited (then
// a toast says why and false comes back). True also for a type without an edit page (nothing
// opens). sourceBill: the spending a refund belongs to, when the caller has it.
bool onEditBill(const QWidget *context, const Bill &bill, const std::optional<Bill> &sourceBill = std::nullopt);

// Asks to confirm the deletion (naming how many refunds go with it) and, once confirmed,
// deletes the bill: status 0 with its balances undone in one transaction, then the upload of
// pending bills and "bill.delete"; a failure shows "删除失败" and changes nothing. callback runs
// right after the confirmation, while the deletion is still going on. Another member's bill is
// refused with a toast before any dialog.
void onDeleteBill(const QWidget *context, const Bill &bill, std::function<void()> callback = {});

// The deletion itself, after the confirmation: a cancelable loading box while it runs (closed at
// the end unless the user tapped it away). Completes when it has ended; true when the bill was
// deleted.
QCoro::Task<bool> deleteBillWithLoading(const QWidget *context, Bill bill);
