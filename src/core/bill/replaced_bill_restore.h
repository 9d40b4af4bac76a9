#pragma once

#include "core/bean/bill.h"
#include "core/bean/replaced_bill.h"
#include "core/db/base_dao.h"

#include <QList>
#include <QString>

#include <optional>

// The versions of this device's bills that another device's changes replaced, as the page of
// replaced bills lists and restores them.
namespace ReplacedBills {
// The versions kept for the user (and for bills recorded without a login), the latest replaced
// first, each bill with its category; those kept longer than ReplacedBillDao::kKeepDays are
// dropped.
QList<ReplacedBill> list(const QString &userId, DbError *error = nullptr);

// The bill as it stands on the device now (another device's version), with its category; none
// when it is gone or deleted.
std::optional<Bill> standing(qint64 billId, DbError *error = nullptr);

// The account a bill names, as its rows show it: its account text, else the name of its
// account; empty for a bill without an account.
QString accountOf(const Bill &bill);

// Restores a kept version as a new change of this device, dated now (and after the version on
// the device) so that it stands over the other device's: under its own id while the bill is
// still on the device (an edit of it), under a new id when it is gone (a bill deleted on the
// server cannot come back under its id). In one transaction the bill is written, waiting for
// upload, and the kept version forgotten; then "bill.edit" or "bill.add" is sent and a sync
// started. The bill written; none when nothing is kept for the id or the write failed (nothing
// changed).
std::optional<Bill> restore(qint64 billId, DbError *error = nullptr);
} // namespace ReplacedBills
