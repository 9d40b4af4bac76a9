/*
 * Shows and refreshes the debt and loan lists, and saves debts and the bills that change them. A
 * debt from the form goes to the server first and the answer is what gets stored; a debt bill goes
 * the other way, written locally in one transaction and then uploaded by a sync. Appending and
 * paying both wrap their table writes in a function and hand it to one shared run step, which owns
 * the transaction, the one-save rule and the outcome. After a network wait the code checks that
 * the presenter still exists before it touches members or the view.
 */
#include "core/debt/debt_presenters.h"

#include "core/asset/account_changes.h"
#include "core/asset/asset_data_helper.h"
#include "core/bill/refresh_widget_kit.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/asset_api.h"
#include "core/network/parser/asset_parsers.h"
#include "core/sync/data_syncer.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <cmath>

namespace {
// Compared with a debt's stype: it decides the sign of a new principal and whether interest is an
// expense or an income.
constexpr int kDebt = 51;

void sendAsset(const char *event, const Asset &asset)
{
    eventBus().sendEvent(QLatin1String(event), QVariant::fromValue(asset));
}

// A remark of nothing but spaces counts as no remark, so bills store none instead of an empty
// text.
std::optional<QString> remarkOrNone(const QString &remark)
{
    const QString trimmed = remark.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// An empty list and a missing one are stored alike, as none.
std::optional<QStringList> keysOrNone(const std::optional<QStringList> &images)
{
    return images && !images->isEmpty() ? images : std::nullopt;
}

// The debt as stored now (the page's copy may be older), changed by the bill, written whole.
bool writeDebt(const Asset &given, int type, double amount, double oldMoney, std::optional<Asset> *storedDebt,
               DbError *error)
{
    // Read errors go to a separate variable so that a failed read is told apart from a missing
    // row: only the latter, or a debt without an id, falls back to the given copy.
    DbError local;
    Asset debt = given.assetId ? AssetDao().findById(*given.assetId, &local).value_or(given) : given;
    if (local.passTo(error))
        return false;
    // oldMoney is the bill's amount before an edit, and 0 for a new bill.
    AssetDataHelper::handleDebtCurrentAssetData(type, amount, &debt, oldMoney);
    if (!AssetDao().insertOrReplace(debt, error))
        return false;
    // Filled only after the write worked, so the caller announces the balance that was written and
    // not the page's copy.
    if (storedDebt)
        *storedDebt = debt;
    return true;
}
} // namespace

// ---- overview ------------------------------------------------------------------------------------

DebtLoanHomePresenterImpl::DebtLoanHomePresenterImpl(DebtLoanHomeView *view, int stype, int status, QObject *parent)
    : QObject(parent), IPresenter<DebtLoanHomeView>(view), m_stype(stype), m_status(status)
{}

// Works in two passes: unless forced, the stored rows are shown at once, then the server's list
// replaces them in the table and on the view.
QCoro::Task<> DebtLoanHomePresenterImpl::loadList(bool force, bool isDebt, int status)
{
    QPointer guard(this);
    // Each load takes a new number, so when two overlap, the answer to the earlier one no longer
    // matches m_serial and is dropped, whichever arrives first.
    const int serial = ++m_serial;
    const QString userId = CurrentUser::id();
    const int stype = isDebt ? AssetDao::STYPE_DEBT : AssetDao::STYPE_LOAN;
    const QString key = ThrottleKeys::debtLoanHome(stype, status);
    if (!force) {
        const QList<Asset> local = AssetDao().listDebtLoan(userId, isDebt, status == 1);
        if (DebtLoanHomeView *v = view())
            v->onGetList(local);
        // The stored rows suffice only when there are some and the throttle time has not run out;
        // an empty list asks the server every time.
        if (!local.isEmpty() && !isExpired(key, ThrottleIntervals::debtLoanHome))
            co_return;
    }
    const APIResult result = co_await AssetAPI::listLoan(userId, stype, status);
    if (!guard || serial != m_serial)
        co_return; // gone, or a newer load has taken over
    // A failed request leaves the stored rows alone and records no throttle time, so the next load
    // is not held back by it.
    if (!result.isSuccess())
        co_return;
    const QList<Asset> list = result.dataAs<QList<Asset>>() ? *result.dataAs<QList<Asset>>() : QList<Asset>();
    DbError error;
    if (!AssetDao().saveDebtLoanList(userId, stype, status, list, &error)) {
        qWarning().noquote() << QStringLiteral("======= 债务列表保存失败:") << error.message();
    } else {
        // Recorded only once the list is stored; otherwise the throttle would keep later loads on
        // rows that were never updated.
        recordExpire(key);
    }
    // The view gets the server's list even when saving it failed.
    if (DebtLoanHomeView *v = view())
        v->onGetList(list);
}

// ---- the debt form --------------------------------------------------------------------------------

SubmitLoanPresenterImpl::SubmitLoanPresenterImpl(SubmitLoanView *view, QObject *parent)
    : QObject(parent), IPresenter<SubmitLoanView>(view)
{}

// An edit takes the name, the dates and incount from the form and keeps the stored type, stype and
// money; the form's amount is used for a new debt only.
Asset SubmitLoanPresenterImpl::buildDebt(const std::optional<Asset> &edited, const SubmitLoanForm &form)
{
    Asset debt = edited.value_or(Asset());
    debt.name = form.name.trimmed();
    LoanInfo loan;
    if (edited) {
        if (debt.loanInfo) {
            loan = *debt.loanInfo;
        } else {
            // A debt without loan data gets one: what it still holds is its principal.
            loan.money = debt.money.value_or(0.0);
            loan.totalpay = 0.0;
        }
    } else {
        debt.type = AssetDao::TYPE_DEBT_LOAN;
        debt.stype = form.stype;
        const double amount = std::abs(form.amount);
        // With stype kDebt an amount of 500 becomes -500, with another stype it stays 500. Zero is
        // handled apart because negating 0.0 gives a floating-point -0.0.
        const double signedAmount = form.stype == kDebt ? (amount == 0 ? 0.0 : -amount) : amount;
        debt.money = signedAmount;
        // Principal and balance start equal, with nothing paid yet.
        loan.money = signedAmount;
        loan.totalpay = 0.0;
    }
    loan.startdate = format2Date(form.startDate);
    // Leaving the end date out of the form clears the one an edited debt had.
    loan.enddate = form.endDate ? std::optional<QString>(format2Date(*form.endDate)) : std::nullopt;
    debt.loanInfo = loan;
    debt.incount = form.incount ? 1 : 0;
    return debt;
}

// The remark and the account are sent only when given, but images is always present, as JSON text:
// keys a and b give ["a","b"], no keys give the word null.
JsonMap SubmitLoanPresenterImpl::buildExtra(const SubmitLoanForm &form)
{
    JsonMap extra;
    const QString remark = form.remark.trimmed();
    if (!remark.isEmpty())
        extra.insert(QStringLiteral("remark"), remark);
    if (form.ownAccount && form.ownAccount->assetId)
        extra.insert(QStringLiteral("accountId"), *form.ownAccount->assetId);
    QString images = QStringLiteral("null");
    if (form.imageKeys && !form.imageKeys->isEmpty())
        images = QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(*form.imageKeys)).toJson(QJsonDocument::Compact));
    extra.insert(QStringLiteral("images"), images);
    return extra;
}

QCoro::Task<bool> SubmitLoanPresenterImpl::submit(Asset debt, JsonMap extra, std::optional<Asset> ownAccount)
{
    // A second call during an upload returns false at once, without a call to onSubmit.
    if (m_submitting)
        co_return false;
    m_submitting = true;
    QPointer guard(this);
    const APIResult result = co_await AssetAPI::submit(CurrentUser::id(), debt, extra);
    const bool ok = result.isSuccess();
    // Stays null when the request failed or its answer carries no such data; then nothing is
    // stored or announced.
    const SubmitAssetWrapper *saved = ok ? result.dataAs<SubmitAssetWrapper>() : nullptr;
    if (saved && saved->asset) {
        // What the server holds now is stored, whether or not the form is still open.
        const Asset stored = *saved->asset;
        // Lives outside the transaction because the changes gathered within it are announced only
        // after the commit.
        AccountChanges own(nullptr, QStringLiteral("债务账户"));
        // The debt, the bill bound to it and the own account's balance belong together: a false
        // from one step fails the whole write.
        const bool written = TableAccess::runInTransaction([&] {
            if (!AssetDao().saveFromServer(stored))
                return false;
            if (saved->bindBill && !BillDao().saveAll({*saved->bindBill}))
                return false;
            if (saved->bindBill && ownAccount && ownAccount->assetId) {
                const int type = saved->bindBill->type.value_or(-1);
                const double money = std::abs(saved->bindBill->money.value_or(0.0));
                // Borrowing 200 adds 200 to the own account, lending 200 takes 200 from it; a
                // bound bill of another type leaves the account as it is.
                if (type == Bill::DEBT_BORROW || type == Bill::DEBT_LEND)
                    own.add(own.get(*ownAccount->assetId), type == Bill::DEBT_BORROW ? money : -money);
            }
            return !own.failed() && own.write();
        });
        if (!written) {
            qWarning().noquote() << QStringLiteral("======= 债务保存失败");
        } else {
            // Announced after the transaction, so that whoever reads the tables on these events
            // finds the new rows.
            own.announceAfterCommit(false);
            if (saved->bindBill)
                eventBus().sendEvent(QLatin1String(Events::billAdd), QVariant::fromValue(*saved->bindBill));
            sendAsset(Events::assetDetailChangeSingle, stored);
            sendAsset(Events::assetSubmit, stored);
        }
    }
    // With the presenter gone, its flag and view must not be touched; the caller still gets the
    // server's answer.
    if (!guard)
        co_return ok;
    m_submitting = false;
    if (SubmitLoanView *v = view())
        v->onSubmit(ok);
    co_return ok;
}

// ---- debt bills -------------------------------------------------------------------------------------

DebtBillPresenter::DebtBillPresenter(DebtBillView *view, QObject *parent)
    : QObject(parent), IPresenter<DebtBillView>(view)
{}

// write runs inside the transaction and fills in the error and the debt it stored. NotStored means
// that this call wrote nothing, Pending that the bills are stored but not yet uploaded, Uploaded
// that the sync succeeded too.
QCoro::Task<DebtSaveOutcome> DebtBillPresenter::run(std::function<bool(DbError *, std::optional<Asset> *)> write)
{
    // One save per form: a second tap, also after a failed upload, writes nothing.
    if (m_saving || m_saved)
        co_return DebtSaveOutcome::NotStored;
    m_saving = true;
    DbError error;
    std::optional<Asset> debt;
    if (!TableAccess::runInTransaction([&] { return write(&error, &debt); }, &error)) {
        qWarning().noquote() << QStringLiteral("======= 债务账单保存失败:") << error.message();
        // m_saved is still false here, so the form can try again after a failed write.
        m_saving = false;
        if (DebtBillView *v = view())
            v->onFinished(DebtSaveOutcome::NotStored);
        co_return DebtSaveOutcome::NotStored;
    }
    // Set before the upload is awaited and not taken back when it fails: the rows exist by now,
    // and another save would add them twice.
    m_saved = true;
    // The stored balances changed, whatever the upload does: the own accounts and
    // "asset.refresh_local" have been announced with the commit, the debt follows.
    if (debt)
        sendAsset(Events::assetDetailChangeSingle, *debt);
    // The form may be closed while the sync runs; the outcome is still returned then, but no
    // member is used.
    QPointer guard(this);
    const bool uploaded = co_await dataSyncer().startSync();
    // The gadget shows uploaded figures only.
    if (uploaded) {
        [[maybe_unused]] auto widget = refreshWidgetKit();
    }
    const DebtSaveOutcome outcome = uploaded ? DebtSaveOutcome::Uploaded : DebtSaveOutcome::Pending;
    if (!guard)
        co_return outcome;
    m_saving = false;
    if (DebtBillView *v = view())
        v->onFinished(outcome);
    co_return outcome;
}

// Serves new and edited bills alike: a new one passes 0 for oldOwnId and oldMoney, an edit the
// account and amount it had. It must run within a transaction, because balances are written before
// the bill and a later step can still fail.
bool AppendDebtPresenterImpl::_processBill(Bill &bill, std::optional<Asset> debt, std::optional<Asset> own,
                                           double amount, const QString &remark, qint64 timeSec, qint64 oldOwnId,
                                           double oldMoney, const std::optional<QStringList> &images,
                                           std::optional<Asset> *storedDebt, DbError *error)
{
    const int type = bill.type.value_or(-1);
    bill.setDebtAboutAsset(own ? &*own : nullptr);
    AssetDataHelper::handleDebtBillDesc(bill, debt ? &*debt : nullptr, own ? &*own : nullptr);
    std::optional<Asset> oldOwn;
    // Ids below 1 mean that no own account was involved before, so there is none to read.
    if (oldOwnId >= 1) {
        DbError local;
        oldOwn = AssetDao().findById(oldOwnId, &local);
        if (local.passTo(error))
            return false;
    }
    // Gets the former account and amount beside the new ones, since an edit may change either or
    // both.
    if (!AssetDataHelper::handleDebtAboutAssetData(type, amount, 0, own ? &*own : nullptr,
                                                   oldOwn ? &*oldOwn : nullptr, oldMoney, error))
        return false;
    if (debt && !writeDebt(*debt, type, amount, oldMoney, storedDebt, error))
        return false;
    bill.time = timeSec;
    bill.remark = remarkOrNone(remark);
    // An edited bill becomes pending again, even if it had been uploaded before.
    bill.status = Bill::STATUS_PENDING;
    bill.money = amount;
    bill.updatetime = Clock::nowSeconds();
    bill.images = keysOrNone(images);
    return BillDao().insertOrReplace(bill, error);
}

QCoro::Task<DebtSaveOutcome> AppendDebtPresenterImpl::saveAppendBill(Asset debt, std::optional<Asset> own,
                                                                     double amount, int type, QString remark,
                                                                     qint64 timeSec, std::optional<QStringList> images)
{
    Bill bill = Bill::newInstance(CurrentUser::id(), type, std::nullopt, amount, timeSec, std::nullopt);
    bill.setDebtCurrentAsset(&debt);
    // The function holds its own copies, and is mutable because _processBill changes the bill it
    // is given.
    std::function<bool(DbError *, std::optional<Asset> *)> write =
        [bill, debt, own, amount, remark, timeSec, images](DbError *error, std::optional<Asset> *stored) mutable {
            return _processBill(bill, debt, own, amount, remark, timeSec, 0, 0, images, stored, error);
        };
    const DebtSaveOutcome outcome = co_await run(std::move(write));
    co_return outcome;
}

QCoro::Task<DebtSaveOutcome> AppendDebtPresenterImpl::saveEditBill(Bill bill, std::optional<Asset> debt,
                                                                   std::optional<Asset> own, double amount,
                                                                   QString remark, qint64 timeSec,
                                                                   std::optional<QStringList> images)
{
    // The former account and amount are taken before the write, because _processBill overwrites
    // both in the bill. Raising a bill from 300 to 500 thus passes oldMoney 300 and amount 500.
    const qint64 oldOwnId = bill.getDebtAboutAssetId();
    const double oldMoney = bill.money.value_or(0.0);
    std::function<bool(DbError *, std::optional<Asset> *)> write =
        [bill, debt, own, amount, remark, timeSec, images, oldOwnId, oldMoney](DbError *error,
                                                                             std::optional<Asset> *stored) mutable {
            return _processBill(bill, debt, own, amount, remark, timeSec, oldOwnId, oldMoney, images, stored,
                                error);
        };
    const DebtSaveOutcome outcome = co_await run(std::move(write));
    co_return outcome;
}

Bill PayDebtPresenterImpl::_buildLiXiBill(const Asset &debt, const std::optional<Asset> &own, double interest,
                                          qint64 timeSec, const std::optional<QStringList> &images,
                                          const QString &remark)
{
    const int type = debt.stype == kDebt ? Bill::INTEREST_EXPENSE : Bill::INTEREST_INCOME;
    // One second later than the payment, so that the two bills of one repayment have different
    // times and keep their order.
    Bill bill = Bill::newInstance(CurrentUser::id(), type, remarkOrNone(remark), interest, timeSec + 1,
                                  keysOrNone(images));
    bill.setDebtCurrentAsset(&debt);
    bill.setDebtAboutAsset(own ? &*own : nullptr);
    AssetDataHelper::handleDebtBillDesc(bill, &debt, own ? &*own : nullptr);
    return bill;
}

// Paying 1000 with 50 interest writes a bill of 1000 and an interest bill of 50; the own account's
// step gets both figures, the debt only the 1000. With amount 0 just the interest bill is written.
// It relies on the caller's transaction to undo earlier steps when one fails.
bool PayDebtPresenterImpl::writePayBills(const Asset &debt, std::optional<Asset> own, double amount, double interest,
                                         int type, const QString &remark, qint64 timeSec,
                                         const std::optional<QStringList> &images, std::optional<Asset> *storedDebt,
                                         DbError *error)
{
    if (amount > 0) {
        Bill bill = Bill::newInstance(CurrentUser::id(), type, remarkOrNone(remark), amount, timeSec,
                                      keysOrNone(images));
        bill.setDebtCurrentAsset(&debt);
        bill.setDebtAboutAsset(own ? &*own : nullptr);
        AssetDataHelper::handleDebtBillDesc(bill, &debt, own ? &*own : nullptr);
        if (!BillDao().insertOrReplace(bill, error))
            return false;
    }
    if (!AssetDataHelper::handleDebtAboutAssetData(type, amount, interest, own ? &*own : nullptr, nullptr, 0, error))
        return false;
    // The debt is written even when only interest was paid.
    if (!writeDebt(debt, type, amount > 0 ? amount : 0.0, 0, storedDebt, error))
        return false;
    if (interest > 0) {
        // The images belong to the payment bill; the interest bill carries them only when it is
        // the sole bill, so they are not attached twice.
        const Bill interestBill =
            _buildLiXiBill(debt, own, interest, timeSec, amount > 0 ? std::nullopt : images, remark);
        if (!BillDao().insertOrReplace(interestBill, error))
            return false;
    }
    return true;
}

QCoro::Task<DebtSaveOutcome> PayDebtPresenterImpl::savePayBill(Asset debt, std::optional<Asset> own, double amount,
                                                               double interest, int type, QString remark,
                                                               qint64 timeSec, std::optional<QStringList> images)
{
    // Signs are dropped first because writePayBills skips amounts that are not above 0: an amount
    // of -200 is saved as a payment of 200.
    amount = std::abs(amount);
    interest = std::abs(interest);
    std::function<bool(DbError *, std::optional<Asset> *)> write = [=](DbError *error,
                                                                        std::optional<Asset> *stored) {
        return writePayBills(debt, own, amount, interest, type, remark, timeSec, images, stored, error);
    };
    const DebtSaveOutcome outcome = co_await run(std::move(write));
    co_return outcome;
}
