/*
 * Loads reimbursement bills from the device or in server pages, and applies or undoes
 * reimbursements. The loads share pageTime and a generation counter: each load raises the counter,
 * and a server answer counts only while its number is the newest. Applying and undoing are static
 * and use no presenter state: they ask the server, then change balances and bill marks in one
 * transaction, then announce the change.
 */
#include "core/baoxiao/bx_presenter.h"

#include "core/asset/account_changes.h"
#include "core/bill/refresh_widget_kit.h"
#include "core/book/book_manager.h"
#include "core/db/asset_dao.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/identity/current_user.h"
#include "core/network/api/bill_api.h"
#include "core/utils/clock.h"
#include "core/utils/decimal.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {
// The logged-in user's id, or the empty text (which matches the rows recorded without a login).
QString userIdOrEmpty()
{
    // Qt SQL binds a null QString as NULL, which equals nothing in a comparison, so a null id
    // becomes an empty text that is not null.
    const QString id = CurrentUser::id();
    return id.isNull() ? QString(QLatin1String("")) : id;
}

double cents(double value)
{
    // Adding 0.0 is done for the rounding of Decimal; the comparison below also turns a negative
    // zero into a plain 0.0.
    const double rounded = Decimal::add(value, 0.0);
    return rounded == 0 ? 0.0 : rounded;
}

void announceChange()
{
    EventBus &bus = eventBus();
    bus.sendEvent(QLatin1String(Events::assetRefreshLocal));
    bus.sendEvent(QLatin1String(Events::billMainRefreshLocal));
    bus.sendEvent(QLatin1String(Events::billBaoxiaoChange));
    (void)refreshWidgetKit();
}
} // namespace

BxPresenterImpl::BxPresenterImpl(QObject *parent) : QObject(parent) {}

BxLoad BxPresenterImpl::loadLocalList(bool done)
{
    // A local load also counts as newer: a server page still awaited then ends as Overtaken and
    // cannot move pageTime afterwards.
    ++m_generation;
    DbError error;
    QList<Bill> bills = BillDao().loadBaoxiao(userIdOrEmpty(), BookManager::instance().currentBookId(), done, &error);
    if (error)
        qWarning().noquote() << "reimbursement bills could not be read:" << error.message();
    if (!bills.isEmpty())
        pageTime = bills.last().time.value_or(0);
    return {BxLoad::Loaded, std::move(bills)};
}

QCoro::Task<BxLoad> BxPresenterImpl::refreshFromAPI(bool done)
{
    return _doLoadFromAPI(done, true);
}

QCoro::Task<BxLoad> BxPresenterImpl::loadMoreFromAPI(bool done)
{
    return _doLoadFromAPI(done, false);
}

QCoro::Task<BxLoad> BxPresenterImpl::_doLoadFromAPI(bool done, bool refresh)
{
    const quint64 generation = ++m_generation;
    // The page is stored for the user and book it was asked for.
    const QString userId = userIdOrEmpty();
    const qint64 bookId = BookManager::instance().currentBookId();
    const qint64 mark = refresh ? Clock::nowMs() : pageTime;

    // The presenter may be destroyed during the await, so the guard is tested before m_generation,
    // which must not be read from a dead object.
    QPointer<BxPresenterImpl> guard(this);
    const APIResult result = co_await BillAPI::listBaoXiao(userId, bookId, done, mark);
    if (!guard || generation != m_generation)
        co_return BxLoad{BxLoad::Overtaken, {}};
    const auto *list = result.isSuccess() ? result.dataAs<QList<Bill>>() : nullptr;
    if (!list)
        co_return BxLoad{BxLoad::Failed, {}};

    // Set only once an answer is accepted, so a failed load leaves the paging where it was. An
    // empty page keeps the mark it was asked with.
    pageTime = mark;
    hasMore = result.hasMore;
    if (!list->isEmpty())
        pageTime = list->last().time.value_or(0);
    DbError error;
    // A storing error is only logged: the caller still gets the server's bills as Loaded.
    const bool stored =
        refresh ? BillDao().refreshBxList(userId, bookId, *list, done, &error) : BillDao().saveAll(*list, &error);
    if (!stored)
        qWarning().noquote() << "reimbursement page could not be stored:" << error.message();
    co_return BxLoad{BxLoad::Loaded, *list};
}

QHash<QString, double> BxPresenterImpl::spreadAmount(QList<Bill> bills, double amount)
{
    Bill::sortByTime(bills);
    QHash<QString, double> shares;
    double rest = cents(amount);
    // With bills of 30, 50 and 40, an amount of 100 gives 30, 50 and 20; 150 gives 30, 50 and 70;
    // 60 gives 30, 30 and 0.
    const qsizetype n = bills.size();
    for (qsizetype i = 0; i < n; ++i) {
        const Bill &bill = bills.at(i);
        double share = 0.0;
        if (i < n - 1) {
            // The lower bound of 0 keeps a bill with negative money from getting a negative share,
            // which would make the rest grow.
            share = std::max(0.0, std::min(cents(bill.money.value_or(0.0)), rest));
            rest = Decimal::sub(rest, share);
        } else {
            share = std::max(0.0, rest);
        }
        if (bill.id)
            shares.insert(QString::number(*bill.id), cents(share));
    }
    return shares;
}

QCoro::Task<BxOutcome> BxPresenterImpl::doBaoxiao(std::optional<Asset> asset, QList<Bill> bills, double amount,
                                                  std::optional<QDateTime> date)
{
    Bill::sortByTime(bills);
    const QHash<QString, double> shares = spreadAmount(bills, amount);
    const double total = cents(amount);
    // An account without a positive id counts as none: the asset is dropped, so the transaction
    // below changes no balance and marks the bills without an account.
    const qint64 assetId = asset ? asset->assetId.value_or(-1) : -1;
    if (assetId <= 0)
        asset.reset();

    // Nothing below touches the presenter: once the server has accepted, the device stores the
    // change even when the tab has closed in the meantime.
    const APIResult result = co_await BillAPI::baoxiaoV3(userIdOrEmpty(), assetId, shares, date);
    if (!result.isSuccess())
        co_return BxOutcome::Refused;

    DbError error;
    const bool stored = TableAccess::runInTransaction(
        [&] {
            if (asset) {
                AccountChanges changes(&error, QStringLiteral("报销入账"));
                Asset *account = changes.get(assetId);
                // A null account has two meanings: with failed() set the read broke and the
                // transaction is given up; without it the device has no such account row.
                if (changes.failed())
                    return false;
                if (account) {
                    changes.add(account, total);
                    if (!changes.write())
                        return false;
                } else {
                    // Not stored on the device yet: kept with the balance it has now.
                    Asset received = *asset;
                    received.money = Decimal::add(received.money.value_or(0.0), total);
                    if (!AssetDao().insertOrReplace(received, &error))
                        return false;
                }
            }
            return BillDao().markBaoxiao(true, asset ? &*asset : nullptr, bills, shares, date, &error);
        },
        &error);
    if (!stored) {
        qWarning().noquote() << "reimbursement accepted by the server but not stored:" << error.message();
        co_return BxOutcome::NotStored;
    }
    announceChange();
    co_return BxOutcome::Done;
}

QCoro::Task<BxOutcome> BxPresenterImpl::unDoBaoxiao(QList<Bill> bills)
{
    QList<qint64> ids;
    for (const Bill &bill : std::as_const(bills)) {
        if (bill.id)
            ids << *bill.id;
    }
    const APIResult result = co_await BillAPI::unBaoXiao(userIdOrEmpty(), ids);
    if (!result.isSuccess())
        co_return BxOutcome::Refused;

    DbError error;
    const bool stored = TableAccess::runInTransaction(
        [&] {
            AccountChanges changes(&error, QStringLiteral("取消报销"));
            for (const Bill &bill : std::as_const(bills)) {
                // The bills may have been paid into different accounts, so each looks up its own.
                // Where the account is not on the device, no balance changes, but the bill's mark
                // is still taken back.
                Asset *account = changes.get(bill.getBaoxiaoAssetId());
                if (changes.failed())
                    return false;
                // The amount is taken off whatever its sign: 30 and -30 both lower the balance by
                // 30.
                if (account)
                    changes.add(account, -std::abs(bill.getBaoXiaoedMoney()));
            }
            if (!changes.write())
                return false;
            return BillDao().markBaoxiao(false, nullptr, bills, {}, std::nullopt, &error);
        },
        &error);
    if (!stored) {
        qWarning().noquote() << "undone reimbursement accepted by the server but not stored:" << error.message();
        co_return BxOutcome::NotStored;
    }
    announceChange();
    co_return BxOutcome::Done;
}
