#pragma once

#include "core/bean/bill.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

// How bill entry opens: a new bill (preset with a time, a type and accounts) or a bill to edit.
struct SubmitBillOptions
{
    std::optional<QDateTime> billTime;       // bill time of a new bill; now when none
    std::optional<Bill> editBill;            // the bill to edit; its presence selects edit mode
    std::optional<qint64> initAssetId;       // account preselected for a new spending or income bill
    int initType = 0;                        // type of a new bill: 0 spending, 1 income, 2 transfer
    std::optional<qint64> transferInAssetId; // receiving account preselected for a new transfer
};

// The bill entry page. For now it holds what it was opened with; the entry form comes with
// bill entry itself.
class SubmitBillPage : public QWidget
{
    Q_OBJECT
public:
    explicit SubmitBillPage(SubmitBillOptions options = {}, QWidget *parent = nullptr);

    const SubmitBillOptions &options() const { return m_options; }

    // Opens bill entry as a new page on the navigator of the context.
    static void open(const QWidget *context, SubmitBillOptions options = {});

private:
    SubmitBillOptions m_options;
};
