/*
 * Turns an entry page's request into a bill row and the matching balance changes. save() builds
 * the bill first, then, inside one transaction, writes the row and hands over to the transfer or
 * the spending/income mover, picked by the request's page type. Both movers collect signed amounts
 * in an AccountChanges: they take back what the edited bill had done, apply the new amounts and
 * write at the end. The old effect comes from the request's copy of the edited bill, so that copy
 * must hold the amounts the balances now reflect.
 */
#include "core/bill/bill_saver.h"

#include "core/asset/account_changes.h"
#include "core/asset/asset_data_helper.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/utils/clock.h"
#include "core/utils/decimal.h"
#include "core/utils/id_generator.h"

#include <QDebug>


namespace {

bool isSpendKind(std::optional<int> type)
{
    return type == Bill::SPEND || type == Bill::BAOXIAO;
}

// -1 stands both for no account and for one without an id, so callers can test the two with a
// single comparison.
qint64 idOf(const std::optional<Asset> &asset)
{
    return asset && asset->assetId ? *asset->assetId : -1;
}

// An amount as stored: a zero is written as 0, never as -0.
double stored(double amount)
{
    return amount == 0 ? 0.0 : amount;
}

// Balances of spending, income and reimbursement-kind bills. False when an account could not
// be read or written.
bool moveSpendOrIncome(const BillSaveRequest &request, const Bill &bill, double oldMoney, DbError *error)
{
    const bool isEdit = request.editBill.has_value();
    // An edit of such a bill rewrites the row but leaves balances alone, even if its amount or
    // account changed.
    if (isEdit && bill.hasBaoxiaoed())
        return true;
    const qint64 oldId = isEdit ? idOf(request.oldAccount) : -1;
    const qint64 newId = idOf(request.account);
    const double money = bill.money.value_or(0.0);
    // Leaving before AccountChanges exists means an edit of, say, only the remark neither writes
    // nor announces an account.
    if (isEdit && oldId > 0 && oldId == newId && money == oldMoney)
        return true;
    if (isEdit && oldId < 1 && newId < 1)
        return true;
    // Spending takes from the account, income adds to it.
    const double sign = request.pageType == Bill::INCOME ? 1.0 : -1.0;
    AccountChanges accounts(error, QStringLiteral("保存账单"));
    // The old effect is reversed on the old account before the new one is applied. Spending edited
    // from 30 to 50 on one account adds +30 and then -50, a net -20.
    if (oldId > 0)
        accounts.add(accounts.get(oldId), -sign * oldMoney);
    if (newId > 0)
        accounts.add(accounts.get(newId), sign * money);
    if (!accounts.write())
        return false;
    // The transaction is still open here, so the announcement has to wait for the commit; a
    // rollback must not be announced.
    accounts.announceAfterCommit(true);
    return true;
}

// Balances of transfers and repayments.
bool moveTransfer(const BillSaveRequest &request, const Bill &bill, DbError *error)
{
    const Bill *old = request.editBill ? &*request.editBill : nullptr;
    const qint64 oldFrom = old ? old->fromid.value_or(-1) : -1;
    const qint64 oldTo = old ? old->targetid.value_or(-1) : -1;
    const double oldMoney = old ? old->money.value_or(0.0) : 0.0;
    const double oldFee = old && old->extra ? old->extra->transfee.value_or(0.0) : 0.0;
    const std::optional<CurrencyExtra> oldCurr = old && old->extra ? old->extra->curr : std::nullopt;
    const double money = bill.money.value_or(0.0);
    const double fee = bill.extra ? bill.extra->transfee.value_or(0.0) : 0.0;
    const std::optional<CurrencyExtra> curr = bill.extra ? bill.extra->curr : std::nullopt;

    const double newOut = AssetDataHelper::get_transfer_from_asset_money(money, fee);
    const double newIn = AssetDataHelper::get_transfer_target_asset_money(curr, money, fee);
    const qint64 payId = idOf(request.account);
    const qint64 receiveId = idOf(request.inAccount);

    AccountChanges accounts(error, QStringLiteral("保存账单"));
    // The old transfer is reversed only when it named both accounts; otherwise the edit is booked
    // like a new transfer.
    if (old && oldFrom > 0 && oldTo > 0) {
        const double oldOut = AssetDataHelper::get_transfer_from_asset_money(oldMoney, oldFee);
        const double oldIn = AssetDataHelper::get_transfer_target_asset_money(oldCurr, oldMoney, oldFee);
        // An unchanged paying account gets one net amount: 105 out before and 84 out now gives
        // +21. A changed one gets the full old amount back, and the new account pays in full.
        if (payId == oldFrom) {
            accounts.add(accounts.get(payId), Decimal::sub(oldOut, newOut));
        } else {
            accounts.add(accounts.get(oldFrom), oldOut);
            accounts.add(accounts.get(payId), -newOut);
        }
        // Signs are mirrored on the receiving side: 100 in before and 80 in now gives -20.
        if (receiveId == oldTo) {
            accounts.add(accounts.get(receiveId), Decimal::sub(newIn, oldIn));
        } else {
            accounts.add(accounts.get(oldTo), -oldIn);
            accounts.add(accounts.get(receiveId), newIn);
        }
    } else {
        accounts.add(accounts.get(payId), -newOut);
        Asset *receiving = accounts.get(receiveId);
        accounts.add(receiving, newIn);
        // The last payment time only moves forward: a repayment dated earlier than the stored one
        // leaves it alone. It is set before write(), on the same Asset that carries the new
        // balance.
        if (receiving && bill.type == Bill::CREDIT_REPAY && bill.time &&
            *bill.time > receiving->lastPayTime.value_or(-1))
            receiving->lastPayTime = bill.time;
    }
    if (!accounts.write())
        return false;
    accounts.announceAfterCommit(true);
    return true;
}

} // namespace

double BillSaver::storedMoney(const BillSaveRequest &request)
{
    // The fee or coupon is subtracted by size, whatever its sign: 100 with a fee of 5 or a coupon
    // of -5 both give 95. If the account's currency is the conversion's target, that result is
    // dropped for the target amount, or 0 when there is none.
    double money = Decimal::sub(request.total, std::abs(request.feeOrCoupon));
    if (request.currencyExtra && request.account && request.currencyExtra->ts &&
        request.account->currency() == *request.currencyExtra->ts)
        money = request.currencyExtra->tv.value_or(0.0);
    return stored(money);
}

Bill BillSaver::buildBill(const BillSaveRequest &request)
{
    const bool isEdit = request.editBill.has_value();
    // An edit starts from the stored bill, so its id, user, creation time and all fields not set
    // below carry over.
    Bill bill = isEdit ? *request.editBill : Bill();
    const qint64 now = Clock::nowSeconds();
    if (!isEdit) {
        bill.id = generateId();
        bill.userid = CurrentUser::id();
        bill.type = request.pageType == Bill::TRANSFER && request.huanKuan ? Bill::CREDIT_REPAY : request.pageType;
        bill.createtime = now;
    } else if (isSpendKind(bill.type) && isSpendKind(request.pageType)) {
        // An edit may switch between the two spending kinds, or become a repayment through
        // huanKuan; in other cases the stored type stays.
        bill.type = request.pageType;
    } else if (request.pageType == Bill::TRANSFER && request.huanKuan) {
        bill.type = Bill::CREDIT_REPAY;
    }
    bill.updatetime = now;
    bill.bookId = request.bookId;
    const QString remark = request.remark.trimmed();
    bill.remark = remark.isEmpty() ? std::nullopt : std::optional<QString>(remark);
    bill.money = storedMoney(request);
    // Edits go back to pending too, whatever status the bill had.
    bill.status = Bill::STATUS_PENDING;
    bill.time = request.timeSec;
    bill.images = request.imageKeys.isEmpty() ? std::nullopt : std::optional<QStringList>(request.imageKeys);
    bill.setCurrencyExtra(request.currencyExtra);
    bill.setFlag(request.flag);
    bill.setFeeOrCoupon(request.feeOrCoupon == 0 ? 0.0 : request.feeOrCoupon);

    if (Bill::isAllTransfer(request.pageType)) {
        if (request.account && request.inAccount)
            bill.setTransfer(*request.account, *request.inAccount);
    } else {
        if (request.category) {
            bill.cateid = request.category->id;
            bill.category = request.category;
            // The category's own book wins over the request's book set above, which remains only
            // when the category names none.
            bill.bookId = request.category->bookId.value_or(request.bookId);
        }
        bill.setAsset(request.account ? &*request.account : nullptr);
    }
    return bill;
}

std::optional<Bill> BillSaver::save(const BillSaveRequest &request, DbError *error)
{
    // Built once, outside the transaction, so the row written, the balances moved and the bill
    // returned all share the same id and amount.
    const Bill bill = buildBill(request);
    const double oldMoney = request.editBill ? request.editBill->money.value_or(0.0) : 0.0;
    const bool ok = TableAccess::runInTransaction(
        [&] {
            if (!BillDao().insertOrReplace(bill, error))
                return false;
            if (Bill::isAllTransfer(request.pageType))
                return moveTransfer(request, bill, error);
            return moveSpendOrIncome(request, bill, oldMoney, error);
        },
        error);
    if (!ok)
        return std::nullopt;
    return bill;
}
