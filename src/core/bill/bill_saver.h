#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/bean/category.h"
#include "core/db/base_dao.h"

#include <QStringList>

#include <optional>

// What the entry page hands to a save, after its checks passed.
struct BillSaveRequest
{
    // 0, 1, 5 (spending or income path) or 2, 3 (transfer path).
    int pageType = 0;
    // The transfer form's repayment mark.
    bool huanKuan = false;
    // The amount's value and the fee (> 0) or coupon (< 0) that applies to the type.
    double total = 0;
    double feeOrCoupon = 0;
    std::optional<CurrencyExtra> currencyExtra;
    // The bill being edited; none records a new one.
    std::optional<Bill> editBill;
    // The account (spending, income) or paying account (transfer), and the receiving account.
    // Only their ids count: the balances are read from the table.
    std::optional<Asset> account;
    std::optional<Asset> inAccount;
    // The account the edited bill named when the page opened (spending and income edits).
    std::optional<Asset> oldAccount;
    // The category of a spending or income bill.
    std::optional<Category> category;
    // The selected book's id, else the current book's.
    qint64 bookId = -1;
    qint64 timeSec = 0;
    QString remark;
    QStringList imageKeys;
    int flag = 0;
};

// Stores a bill of the entry page and moves the balances of the accounts it touches, in one
// transaction: the bill row, then each account read by id inside the transaction, changed and
// written once. Once committed, each changed account is announced with
// "asset.detail_change_single" and then "asset.refresh_local" (where the rules send it); when
// anything fails nothing is stored and nothing is sent.
class BillSaver
{
public:
    // The saved bill; none when the write failed (then the error says why).
    static std::optional<Bill> save(const BillSaveRequest &request, DbError *error = nullptr);

    // The bill with the request's fields set, as it will be stored (not written).
    static Bill buildBill(const BillSaveRequest &request);

    // Money rule: the amount less the fee or coupon at 2 decimals; the target amount of a
    // conversion into the account's currency.
    static double storedMoney(const BillSaveRequest &request);
};
