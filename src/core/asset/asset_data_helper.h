#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/db/base_dao.h"

#include <optional>

// Keeps the balances of the user's accounts on the device in step with the bill changes made
// on the device: undoing a deleted bill, taking a deleted account out of its bills, applying
// a debt bill, and the two amounts a transfer moves. It works on the local tables only.
//
// Every operation that writes is all or nothing: it reads each account it changes by id inside
// one transaction (the caller's, when the caller has one running, so a bill is stored together
// with the balances it moves), and every amount is summed at 2 decimals. The events that
// announce the changes ("asset.detail_change_single" with each account written, then
// "asset.refresh_local") are sent once the transaction has been committed; when it fails or is
// rolled back no row changes and nothing is sent.
class AssetDataHelper
{
public:
    // Undoes the balance effect of a bill that is being deleted (the caller has marked it
    // deleted, status 0): the accounts it names get back what it moved; a spending's refund
    // bills go with it and their accounts give the refunded amounts back; a deleted refund is
    // taken out of its spending. "asset.refresh_local" follows, also when no balance changed.
    // With nobody logged in nothing happens and nothing is sent. False (with the reason) when a
    // read or write failed; then nothing was changed.
    static bool deleteSingleBill(const Bill &bill, DbError *error = nullptr);

    // Stores what the server answered to a saved refund and moves the balance of its account, in
    // one transaction: the listed bills (BillDao::saveAll, so a local row waiting for upload
    // stays) and the account change. oldRefund is the refund as it was before an edit (none for
    // a new one), account the one chosen now (none for none), money the refund's amount.
    // A new refund adds the amount to its account. An edit into the same account (or again into
    // none) adds the difference to it; one into another account takes the old amount from the
    // old account (when it is still stored) and adds the new one to the chosen account. Each
    // account written is announced after the commit, then "asset.refresh_local" when any was.
    // False (with the reason) when a read or write failed; then nothing was stored.
    static bool saveRefund(const QList<Bill> &bills, const std::optional<Bill> &oldRefund,
                           const std::optional<Asset> &account, double money, DbError *error = nullptr);

    // Deletes the account's row and takes it out of the user's bills (BillDao::removeAsset),
    // in one transaction. No balance changes and no events: the caller announces the deletion.
    bool deleteAsset(const QString &userId, qint64 assetId, DbError *error = nullptr) const;

    // Applies a new or edited debt bill (types 4, 6, 7 and 9) of the amount to the debt
    // account in memory; the caller writes it. oldMoney is the bill's amount before an edit (0
    // for a new bill). A null account or another type changes nothing.
    static void handleDebtCurrentAssetData(int type, double money, Asset *debt, double oldMoney);

    // Applies a new or edited debt bill to the user's own account: account is the own account
    // the bill names now, oldAccount and oldMoney what it named before an edit (null and 0 for
    // a new bill), interest the interest that goes with a repayment or collection (0 otherwise).
    // The accounts are read fresh by id, changed and written; the given records then hold what
    // was stored. Each account written is announced after the commit, as above.
    static bool handleDebtAboutAssetData(int type, double money, double interest, Asset *account, Asset *oldAccount,
                                         double oldMoney, DbError *error = nullptr);

    // The account text of a debt bill: "debt->own" for collections and borrowing, "own->debt"
    // for lending and repayments, the own account's name for interest. Needs both accounts.
    static void handleDebtBillDesc(Bill &bill, const Asset *debt, const Asset *own);

    // What a transfer or repayment takes from the paying account: the amount plus a fee.
    static double get_transfer_from_asset_money(double money, double fee);
    // What it adds to the receiving account: the converted amount of a bill entered in another
    // currency, else the amount plus a coupon (a negative fee).
    static double get_transfer_target_asset_money(const std::optional<CurrencyExtra> &currency, double money,
                                                  double fee);
};
