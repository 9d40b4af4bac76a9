#pragma once

#include "core/bean/bill.h"
#include "core/bean/ibean.h"

// A change of this device that a sync replaced by another device's: the bill as it was here,
// kept on the device only (never uploaded) so that its user can look at it and restore it.
class ReplacedBill : public IBean
{
public:
    enum Reason {
        EditedElsewhere = 1,  // another device's later change stands
        DeletedElsewhere = 2, // another device deleted the bill
    };

    qint64 billId = 0;
    QString userId; // the bill's user; empty for a bill recorded without a login
    qint64 bookId = -1;
    int reason = EditedElsewhere;
    qint64 replacedAt = 0; // seconds
    Bill bill;             // the replaced version, with its category

    // "billid" (no record without it), "userid", "bookid", "reason", "replacedat", and "data"
    // (the bill, as an object or its JSON text; a row without a readable bill is a read error).
    static std::optional<ReplacedBill> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // The same keys, "data" as a nested object; toDbJson writes it as JSON text.
    JsonMap toJson() const override;
    JsonMap toDbJson() const override;
    QVariant getId() const override { return billId; }
};
