/*
 * Supplies currency records from the local table and refreshes them from the server. A map from
 * loadCurrencyMap can go to startConvert, which returns a new map or none, so the caller keeps its
 * old one on none. g_refreshing lets one such fetch run at a time; loadCurrency neither checks nor
 * sets it. The price and conversion methods pass straight on to CurrencyPrice.
 */
#include "core/currency/currency_convertor.h"

#include "core/bean/asset.h"
#include "core/config/user_api_configs.h"
#include "core/currency/currency_manage_presenter.h"
#include "core/db/currency_dao.h"
#include "core/identity/current_user.h"
#include "core/kv/throttle.h"
#include "core/network/api/currency_api.h"
#include "core/utils/test_reset.h"
#include "core/utils/toast.h"

#include <QDebug>

#include <QCoroTimer>

#include <chrono>

namespace {
// Shared by all calls of startConvert; it stays set while the fetch is suspended at its co_await,
// when another call can come in.
bool g_refreshing = false;

// Clears the fetch flag when the fetch ends, however it ends.
struct RefreshingFlag
{
    RefreshingFlag() { g_refreshing = true; }
    ~RefreshingFlag() { g_refreshing = false; }
    // A copy would clear the flag when destroyed, while the fetch was still running.
    RefreshingFlag(const RefreshingFlag &) = delete;
    RefreshingFlag &operator=(const RefreshingFlag &) = delete;
};

std::optional<Currency> firstWithCode(const QList<Currency> &list, const QString &code)
{
    for (const Currency &currency : list) {
        // A record without a code compares as the empty code.
        if (currency.symbol.value_or(QString()) == code)
            return currency;
    }
    return std::nullopt;
}
} // namespace

QCoro::Task<CurrencyMap> CurrencyConvertor::loadCurrencyMap(QList<Asset> accounts)
{
    CurrencyMap map;
    CurrencyDao dao;
    for (const Asset &account : accounts) {
        const QString code = account.currency();
        if (map.contains(code))
            continue;
        map.insert(code, dao.findById(code));
    }
    co_return map;
}

bool CurrencyConvertor::needConvert(const std::optional<CurrencyMap> &map)
{
    return CurrencyPrice::needConvert(map);
}

QCoro::Task<std::optional<CurrencyMap>> CurrencyConvertor::startConvert(std::optional<CurrencyMap> map)
{
    // Nothing suspends between this check and the setting of the flag, so a second coroutine on
    // the same thread cannot slip in between.
    if (g_refreshing)
        co_return std::nullopt;
    const bool needed = needConvert(map) || isExpired(ThrottleKeys::currencyList, ThrottleIntervals::currencyList);
    if (!needed)
        co_return std::nullopt;
    // Must stay below the early returns: created sooner, its destructor would clear the flag of
    // the fetch already under way.
    RefreshingFlag flag;
    const APIResult result = co_await CurrencyAPI::list(CurrentUser::id());
    if (!result.isSuccess())
        co_return std::nullopt;
    const auto *received = result.dataAs<QList<Currency>>();
    const QList<Currency> list = received ? *received : QList<Currency>();
    // Recorded only after a successful call, so a failed one can be repeated without waiting for
    // the throttle. A failure to store the list below is just logged, and the fetched records are
    // still returned.
    recordExpire(ThrottleKeys::currencyList);
    DbError error;
    if (!CurrencyDao().saveAll(list, &error))
        qWarning().noquote() << "=========currency list not stored:" << error.message();
    CurrencyMap fresh;
    // Without a map there are no codes to look for, and the result is an empty map rather than
    // none.
    const QStringList codes = map ? map->keys() : QStringList();
    for (const QString &code : codes) {
        const std::optional<Currency> currency = firstWithCode(list, code);
        if (!currency) {
            toast(QStringLiteral("Not support this currency, symbol=") + code);
            continue;
        }
        fresh.insert(code, currency);
    }
    co_return fresh;
}

bool CurrencyConvertor::isRefreshing()
{
    return g_refreshing;
}

double CurrencyConvertor::getCurrencyPrice(const std::optional<CurrencyMap> &map, const QString &code)
{
    return CurrencyPrice::getCurrencyPrice(map, code);
}

double CurrencyConvertor::convertMoneyToBase(const std::optional<CurrencyMap> &map, const MoneyByCode &money)
{
    return CurrencyPrice::convertMoneyToBase(map, money);
}

QCoro::Task<LoadedCurrencies> CurrencyConvertor::loadCurrency(QString sourceCode, QString targetCode, QString baseCode)
{
    if (sourceCode.isEmpty() || targetCode.isEmpty())
        co_return LoadedCurrencies();
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));
    CurrencyDao dao;
    LoadedCurrencies loaded;
    loaded.source = dao.findById(sourceCode);
    loaded.target = dao.findById(targetCode);
    loaded.base = targetCode == baseCode ? loaded.target : dao.findById(baseCode);
    // A missing base record alone does not lead to a server call; the caller then gets base as
    // none.
    if (loaded.source && loaded.target)
        co_return loaded;
    CurrencyManagePresenterImpl presenter;
    const std::optional<QList<Currency>> list = co_await presenter.loadFromAPI();
    // A failed load still returns whatever the table gave.
    if (!list)
        co_return loaded;
    // Each record is replaced only when the server lists its code, so a record found in the table
    // is not lost.
    if (auto currency = firstWithCode(*list, sourceCode))
        loaded.source = currency;
    if (auto currency = firstWithCode(*list, targetCode))
        loaded.target = currency;
    if (auto currency = firstWithCode(*list, baseCode))
        loaded.base = currency;
    co_return loaded;
}

void CurrencyConvertor::resetForTests()
{
    g_refreshing = false;
}

PN_REGISTER_TEST_RESET(CurrencyConvertor, [] { CurrencyConvertor::resetForTests(); })
