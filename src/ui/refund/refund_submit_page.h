#pragma once

#include "core/bean/bill.h"

#include <QWidget>

#include <optional>

// The refund form: a new refund of a spending, or a refund to edit (with its spending when the
// caller has it). For now it keeps what it was opened with under its title; the form comes
// with the refund entry.
class RefundSubmitPage : public QWidget
{
    Q_OBJECT
public:
    // A new refund of the spending.
    static void newRefund(const QWidget *context, const Bill &bill);
    // The refund to edit; sourceBill: the spending it refunds, when known.
    static void editRefund(const QWidget *context, const Bill &refund, const std::optional<Bill> &sourceBill);

    RefundSubmitPage(std::optional<Bill> sourceBill, std::optional<Bill> editRefund, QWidget *parent = nullptr);

    const std::optional<Bill> &sourceBill() const { return m_sourceBill; }
    const std::optional<Bill> &editBill() const { return m_editBill; }
    bool isEdit() const { return m_editBill.has_value(); }

private:
    std::optional<Bill> m_sourceBill;
    std::optional<Bill> m_editBill;
};
