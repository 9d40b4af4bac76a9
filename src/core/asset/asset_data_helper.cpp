/*
 * Carries the effect of bills on account balances and loan data. Deleting a bill picks an undo
 * function by its type, and these work on accounts held by one AccountChanges, written at the end
 * of the same transaction and announced afterwards; saving a refund and booking the user's own
 * side of a debt follow the same pattern. The debt's side is computed in memory, without a write.
 * Debts are kept as negative balances, loans as positive ones.
 */
#include "core/asset/asset_data_helper.h"

#include "core/asset/account_changes.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/utils/decimal.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDebt = 51; // money the user borrowed: the balance is 0 or below
constexpr int kLoan = 52; // money the user lent: the balance is 0 or above

// An amount as stored: a zero is written as 0, never as -0.
double stored(double amount)
{
    return amount == 0 ? 0.0 : amount;
}

double balanceOf(const Asset &asset)
{
    return asset.money.value_or(0.0);
}

void addTo(Asset *asset, double amount)
{
    // Changes memory alone: the caller must also touch() the account, or write() passes it over. A
    // null account is skipped, so callers need no check of their own.
    if (asset)
        asset->money = stored(Decimal::add(balanceOf(*asset), amount));
}

// A debt's balance stays at 0 or below, a loan's at 0 or above.
double clampDebtLoan(int stype, double balance)
{
    // Example: a debt at -30 that takes a repayment of 50 would reach 20 and becomes 0. Account
    // kinds other than debt and loan pass unclamped.
    if (stype == kDebt && balance > 0)
        return 0.0;
    if (stype == kLoan && balance < 0)
        return 0.0;
    return stored(balance);
}

// ---- undoing one bill

// Spending, income, reimbursement, interest and refund bills: the account they name.
void undoAccountBill(const Bill &bill, AccountChanges &changes)
{
    const double money = bill.money.value_or(0.0);
    // A bill without an account asks for -1, for which get() gives null; addTo() and touch() then
    // do nothing.
    Asset *account = changes.get(bill.assetid.value_or(-1));
    switch (bill.type.value_or(-1)) {
    case Bill::SPEND:
    case Bill::INTEREST_EXPENSE:
        addTo(account, money);
        break;
    case Bill::INCOME:
    case Bill::INTEREST_INCOME:
    case Bill::REFUND:
        addTo(account, -money);
        break;
    case Bill::BAOXIAO:
        // The charge is undone; a reimbursement received goes back out of the account that
        // received it, for the amount it brought in (also when that is the charged account).
        addTo(account, money);
        if (bill.hasBaoxiaoed()) {
            if (Asset *receiver = changes.get(bill.getBaoxiaoAssetId()); receiver) {
                // Example: an expense of 80 reimbursed with 80 to another account gives the
                // charged one 80 back and takes 80 from the receiver; on one account the two
                // cancel out.
                addTo(receiver, -bill.getBaoXiaoedMoney());
                changes.touch(receiver, receiver == account);
            }
        }
        break;
    default:
        break;
    }
    changes.touch(account);
}

// The refunds of a deleted spending go with it: each refund bill's account gives back the
// amount the spending recorded for it, and the refund bill's row is deleted (locally only).
bool undoRefunds(const Bill &bill, AccountChanges &changes, DbError *error)
{
    // Needs bill.extra to be set; deleteSingleBill() calls this after hasRefunded(). The list of
    // refunds is preferred, and the single id and amount count when the list is missing or empty.
    const BillExtra &extra = *bill.extra;
    BillExtra::RefundMap refunds;
    if (extra.refund && !extra.refund->isEmpty())
        refunds = *extra.refund;
    else if (extra.refundid.value_or(-1) > 0 && extra.refundv.value_or(0.0) > 0)
        refunds << qMakePair(*extra.refundid, *extra.refundv);
    const BillDao bills;
    for (const auto &[refundId, amount] : std::as_const(refunds)) {
        DbError local;
        const std::optional<Bill> refund = bills.findById(refundId, &local);
        if (local) {
            // A refund that cannot be read stays; the deletion goes on.
            qWarning().noquote()
                << QStringLiteral("======= 退款账单读取失败 %1: %2").arg(refundId).arg(local.message());
            continue;
        }
        if (!refund)
            continue;
        if (Asset *account = changes.get(refund->assetid.value_or(-1))) {
            addTo(account, -amount);
            changes.touch(account);
        }
        // get() answers null for a missing account and for a read error alike; failed() tells them
        // apart, so that the refund's row is not deleted after an error.
        if (changes.failed())
            return false;
        // A false result without an error is tolerated; a reported error ends the undo.
        if (!bills.deleteById(refundId, &local) && local) {
            local.passTo(error);
            return false;
        }
    }
    return true;
}

// A deleted refund is taken out of the spending it refunds. The spending's status stays, so
// the change is not uploaded.
bool undoRefundSource(const Bill &refund, DbError *error)
{
    // A refund that names no spending, or whose spending is gone or holds no refund, leaves
    // nothing to correct and counts as success.
    const qint64 sourceId = refund.extra ? refund.extra->refundsid.value_or(-1) : -1;
    if (sourceId <= 0 || !refund.id)
        return true;
    const BillDao bills;
    DbError local;
    std::optional<Bill> source = bills.findById(sourceId, &local);
    if (local.passTo(error))
        return false;
    if (!source || !source->hasRefunded())
        return true;
    BillExtra &extra = *source->extra;
    if (extra.refund && !extra.refund->isEmpty()) {
        extra.refund->removeIf([id = *refund.id](const QPair<qint64, double> &entry) { return entry.first == id; });
    } else {
        extra.refundid = -1;
        extra.refundv = 0.0;
    }
    JsonMap values;
    values.insert(QStringLiteral("extra"), source->toDbJson().value(QStringLiteral("extra")));
    bills.updateFields(sourceId, values, &local);
    return !local.passTo(error);
}

// Transfers and credit-card repayments: the payer gets back what it paid, the receiver gives
// back what it received; each whether or not the other still exists.
void undoTransfer(const Bill &bill, AccountChanges &changes)
{
    const double money = bill.money.value_or(0.0);
    const double fee = bill.extra ? bill.extra->transfee.value_or(0.0) : 0.0;
    const std::optional<CurrencyExtra> currency = bill.extra ? bill.extra->curr : std::nullopt;
    if (Asset *from = changes.get(bill.fromid.value_or(-1))) {
        // Example without currency data: 100 sent with a fee of 2 gives the payer 102 back and
        // takes 100 from the receiver; with a fee of -2 it is 100 and 102.
        addTo(from, AssetDataHelper::get_transfer_from_asset_money(money, fee));
        changes.touch(from);
    }
    if (Asset *target = changes.get(bill.targetid.value_or(-1))) {
        addTo(target, -AssetDataHelper::get_transfer_target_asset_money(currency, money, fee));
        changes.touch(target);
    }
}

// Debt collections (4) and repayments (9). With loan data the amount leaves the total paid and
// the balance follows from the principal and what remains paid, clamped as adding clamps it,
// so that undoing an over-repayment restores the balance it had.
void undoCollectOrRepay(const Bill &bill, AccountChanges &changes)
{
    const int type = bill.type.value_or(-1);
    const double money = bill.money.value_or(0.0);
    if (Asset *debt = changes.get(bill.getDebtCurrentAssetId())) {
        const int stype = debt->stype.value_or(0);
        // Example for a debt: principal -100 and 120 paid, the last 50 of it over-repaying to a
        // balance of 0. Undoing it leaves 70 paid and a balance of -30, where taking 50 off the
        // balance would give -50.
        if (debt->loanInfo) {
            LoanInfo &loan = *debt->loanInfo;
            double paid = loan.totalpay.value_or(0.0);
            // What was repaid can only fall back to nothing.
            if (paid > 0) {
                paid = stored(std::max(0.0, Decimal::sub(paid, money)));
                loan.totalpay = paid;
            }
            const double principal = loan.money.value_or(0.0);
            if (principal == 0)
                debt->money = 0.0;
            else if (stype == kDebt)
                debt->money = clampDebtLoan(stype, Decimal::add(principal, paid));
            else if (stype == kLoan)
                debt->money = clampDebtLoan(stype, Decimal::sub(principal, paid));
        } else if (stype == kDebt) {
            // There is no total to compute from, so the amount comes directly off the balance: a
            // debt at -20 after repaying 50 returns to -70.
            addTo(debt, -money);
        } else if (stype == kLoan) {
            addTo(debt, money);
        }
        changes.touch(debt);
    }
    if (Asset *own = changes.get(bill.getDebtAboutAssetId())) {
        addTo(own, type == Bill::DEBT_REPAY ? money : -money);
        changes.touch(own);
    }
}

// Borrowing (6) and lending (7): the debt loses the amount again (its principal too), the own
// account gives back what it received or gets back what it lent.
void undoBorrowOrLend(const Bill &bill, AccountChanges &changes)
{
    const double money = bill.money.value_or(0.0);
    // d is what the debt gets: undoing a borrowing of 200 moves a debt from -500 to -300 and takes
    // 200 from the own account; undoing a lending of 200 moves a loan from 500 to 300 and gives
    // 200 back.
    const double d = bill.type == Bill::DEBT_BORROW ? money : -money;
    if (Asset *debt = changes.get(bill.getDebtCurrentAssetId())) {
        const int stype = debt->stype.value_or(0);
        debt->money = clampDebtLoan(stype, Decimal::add(balanceOf(*debt), d));
        if (debt->loanInfo)
            debt->loanInfo->money = stored(Decimal::add(debt->loanInfo->money.value_or(0.0), d));
        changes.touch(debt);
    }
    if (Asset *own = changes.get(bill.getDebtAboutAssetId())) {
        addTo(own, -d);
        changes.touch(own);
    }
}

} // namespace

bool AssetDataHelper::deleteSingleBill(const Bill &bill, DbError *error)
{
    // Without a login nothing is changed and the result is still true.
    if (!CurrentUser::isLogin())
        return true;
    AccountChanges changes(error);
    // The bill's own row is not deleted here; its effects are undone. Changes to refund and
    // spending rows share one transaction with the balances, which are written last.
    const bool ok = TableAccess::runInTransaction(
        [&] {
            switch (bill.type.value_or(-1)) {
            case Bill::SPEND:
            case Bill::INCOME:
            case Bill::BAOXIAO:
            case Bill::INTEREST_EXPENSE:
            case Bill::INTEREST_INCOME:
            case Bill::REFUND:
                undoAccountBill(bill, changes);
                // The refund steps write to the bill table directly, so an account that could not
                // be read has to stop the work before them.
                if (changes.failed())
                    return false;
                if (bill.type == Bill::REFUND) {
                    if (!undoRefundSource(bill, error))
                        return false;
                } else if (bill.hasRefunded() && !undoRefunds(bill, changes, error)) {
                    return false;
                }
                break;
            case Bill::TRANSFER:
            case Bill::CREDIT_REPAY:
                undoTransfer(bill, changes);
                break;
            case Bill::DEBT_COLLECT:
            case Bill::DEBT_REPAY:
                undoCollectOrRepay(bill, changes);
                break;
            case Bill::DEBT_BORROW:
            case Bill::DEBT_LEND:
                undoBorrowOrLend(bill, changes);
                break;
            default:
                break;
            }
            return changes.write();
        },
        error);
    if (!ok)
        return false;
    changes.announceAfterCommit(true);
    return true;
}

bool AssetDataHelper::saveRefund(const QList<Bill> &bills, const std::optional<Bill> &oldRefund,
                                 const std::optional<Asset> &account, double money, DbError *error)
{
    AccountChanges changes(error, QStringLiteral("退款账户"));
    bool changed = false;
    const qint64 chosenId = account ? account->assetId.value_or(-1) : -1;
    const bool ok = TableAccess::runInTransaction(
        [&] {
            // Three cases follow once the bills are saved: a new refund, a changed one on the same
            // account, and one moved to another account.
            if (!BillDao().saveAll(bills, error))
                return false;
            if (!oldRefund) {
                if (Asset *chosen = changes.get(chosenId)) {
                    addTo(chosen, money);
                    changes.touch(chosen);
                    changed = true;
                }
                return !changes.failed() && changes.write();
            }
            const double oldMoney = oldRefund->money.value_or(0.0);
            // Ids of 0 or less become -1 on both sides of the comparison, so an old and a new
            // refund without an account count as the same.
            const qint64 oldId = oldRefund->assetid.value_or(-1) > 0 ? *oldRefund->assetid : -1;
            if (oldId == (chosenId > 0 ? chosenId : -1)) {
                if (money != oldMoney) {
                    if (Asset *chosen = changes.get(chosenId)) {
                        // Example: a refund raised from 30 to 50 on the same account adds 20;
                        // moved to another account, the old one loses 30 and the new one gains 50.
                        addTo(chosen, Decimal::sub(money, oldMoney));
                        changes.touch(chosen);
                        changed = true;
                    }
                }
                return !changes.failed() && changes.write();
            }
            if (Asset *old = changes.get(oldId)) {
                addTo(old, -oldMoney);
                changes.touch(old);
                changed = true;
            }
            if (Asset *chosen = changes.get(chosenId)) {
                addTo(chosen, money);
                changes.touch(chosen);
                changed = true;
            }
            return !changes.failed() && changes.write();
        },
        error);
    if (!ok)
        return false;
    // changed stays false when no account was touched, for example for an unchanged amount, and
    // then no refresh is sent.
    changes.announceAfterCommit(changed);
    return true;
}

bool AssetDataHelper::deleteAsset(const QString &userId, qint64 assetId, DbError *error) const
{
    return TableAccess::runInTransaction(
        [&] {
            DbError local;
            // Just the error is looked at, not the result, so removeAsset() also runs when there
            // was no row to delete.
            AssetDao().deleteById(assetId, &local);
            if (local.passTo(error))
                return false;
            return BillDao().removeAsset(userId, assetId, error);
        },
        error);
}

void AssetDataHelper::handleDebtCurrentAssetData(int type, double money, Asset *debt, double oldMoney)
{
    // Works on the given object alone; nothing is stored here.
    if (!debt)
        return;
    std::optional<LoanInfo> &loan = debt->loanInfo;
    const double principal = loan ? loan->money.value_or(0.0) : 0.0;
    const double paid = loan ? loan->totalpay.value_or(0.0) : 0.0;
    switch (type) {
    case Bill::DEBT_REPAY:
        debt->money = clampDebtLoan(kDebt, Decimal::add(balanceOf(*debt), money));
        // totalpay grows by the full amount even when the balance is clamped: 50 repaid on -30
        // gives 0 with 50 more paid. undoCollectOrRepay() relies on this surplus to restore the
        // -30.
        if (loan)
            loan->totalpay = stored(Decimal::add(paid, std::abs(money)));
        break;
    case Bill::DEBT_COLLECT:
        debt->money = clampDebtLoan(kLoan, Decimal::sub(balanceOf(*debt), money));
        if (loan)
            loan->totalpay = stored(Decimal::add(paid, std::abs(money)));
        break;
    case Bill::DEBT_BORROW:
    case Bill::DEBT_LEND: {
        // Borrowing more makes a debt's (negative) principal larger, lending more a loan's.
        const bool borrow = type == Bill::DEBT_BORROW;
        // Example: a borrowing edited from 100 to 150 changes a principal of -100 to -150, and
        // with 20 paid the balance becomes -130. The same edit of a lending gives 150 and 130.
        const double change = borrow ? -Decimal::sub(money, oldMoney) : Decimal::sub(money, oldMoney);
        if (loan) {
            const double newPrincipal = stored(Decimal::add(principal, change));
            loan->money = newPrincipal;
            debt->money = clampDebtLoan(borrow ? kDebt : kLoan,
                                        borrow ? Decimal::add(newPrincipal, paid) : Decimal::sub(newPrincipal, paid));
        } else {
            // Without loan data the change goes to the balance as it stands.
            debt->money = clampDebtLoan(borrow ? kDebt : kLoan, Decimal::add(balanceOf(*debt), change));
        }
        break;
    }
    default:
        break;
    }
}

bool AssetDataHelper::handleDebtAboutAssetData(int type, double money, double interest, Asset *account,
                                               Asset *oldAccount, double oldMoney, DbError *error)
{
    AccountChanges changes(error);
    Asset *current = nullptr;
    Asset *old = nullptr;
    const bool ok = TableAccess::runInTransaction(
        [&] {
            // The accounts are read again by id; balances in the passed objects are not used. If
            // both ids are equal, both pointers name one entry.
            current = account && account->assetId ? changes.get(*account->assetId) : nullptr;
            old = oldAccount && oldAccount->assetId ? changes.get(*oldAccount->assetId) : nullptr;
            if (changes.failed())
                return false;
            switch (type) {
            case Bill::DEBT_REPAY:
                addTo(current, -Decimal::add(money, interest));
                changes.touch(current);
                break;
            case Bill::DEBT_COLLECT:
                addTo(current, Decimal::add(money, interest));
                changes.touch(current);
                break;
            case Bill::DEBT_BORROW:
            case Bill::DEBT_LEND: {
                const double d = type == Bill::DEBT_BORROW ? money : -money;
                const double o = type == Bill::DEBT_BORROW ? oldMoney : -oldMoney;
                // One account read once: when it is both, it gets the difference.
                addTo(current, d);
                changes.touch(current);
                // Example: editing a borrowing from 100 to 150 on one account adds 150 and takes
                // 100, leaving 50 more; with two accounts, the old one loses 100 and the new one
                // gains 150.
                addTo(old, -o);
                changes.touch(old);
                break;
            }
            default:
                break;
            }
            return changes.write();
        },
        error);
    if (!ok)
        return false;
    // Copied back after success alone, so on failure the caller's objects keep their values.
    if (account && current)
        *account = *current;
    if (oldAccount && old)
        *oldAccount = *old;
    changes.announceAfterCommit(true);
    return true;
}

void AssetDataHelper::handleDebtBillDesc(Bill &bill, const Asset *debt, const Asset *own)
{
    if (!debt || !own)
        return;
    const QString debtName = debt->name.value_or(QString());
    const QString ownName = own->name.value_or(QString());
    switch (bill.type.value_or(-1)) {
    case Bill::DEBT_COLLECT:
    case Bill::DEBT_BORROW:
        // The arrow follows the money: collecting and borrowing bring it to the own account,
        // lending and repaying take it away.
        bill.descinfo = debtName + QStringLiteral("->") + ownName;
        break;
    case Bill::DEBT_LEND:
    case Bill::DEBT_REPAY:
        bill.descinfo = ownName + QStringLiteral("->") + debtName;
        break;
    case Bill::INTEREST_EXPENSE:
    case Bill::INTEREST_INCOME:
        bill.descinfo = ownName;
        break;
    default:
        break;
    }
}

double AssetDataHelper::get_transfer_from_asset_money(double money, double fee)
{
    return fee > 0 ? Decimal::add(money, fee) : money;
}

double AssetDataHelper::get_transfer_target_asset_money(const std::optional<CurrencyExtra> &currency, double money,
                                                        double fee)
{
    // A given target value replaces amount and fee: with tv at 700 the result is 700 for any fee.
    // Otherwise a negative fee adds its size: 100 with -2 gives 102.
    if (currency && currency->tv)
        return *currency->tv;
    return fee < 0 ? Decimal::add(money, std::abs(fee)) : money;
}
