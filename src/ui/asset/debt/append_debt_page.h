#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"

#include <QWidget>

#include <optional>

// The form that adds or edits a borrowing or lending bill of a debt account. For now it keeps
// what it was opened with under its title; the form comes with the debt pages.
class AppendDebtPage : public QWidget
{
    Q_OBJECT
public:
    AppendDebtPage(std::optional<Asset> debtAsset, std::optional<Bill> editBill, QWidget *parent = nullptr);

    const std::optional<Asset> &debtAsset() const { return m_debtAsset; }
    const std::optional<Bill> &editBill() const { return m_editBill; }

private:
    std::optional<Asset> m_debtAsset;
    std::optional<Bill> m_editBill;
};
