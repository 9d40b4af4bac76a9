/*
 * Reads accounts and their nested card, loan and extra records from JSON, writes them back, and
 * derives balances and the display order. A read goes through one JsonReader, which gathers
 * failures until finish() hands out the result. Both written forms come from toMap, which differs
 * between them in how the three nested records are stored. Code that needs a currency asks
 * currency(), which falls back to the user's base currency. The order made by sortAssetByType is
 * what AssetStat relies on to cut a list into groups.
 */
#include "core/bean/asset.h"

#include "core/config/user_api_configs.h"
#include "core/utils/clock.h"

#include <algorithm>

// ---- nested records ---------------------------------------------------------------------------

std::optional<CreditInfo> CreditInfo::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "CreditInfo");
    CreditInfo c;
    // Where the reader yields no number the field takes the value a fresh CreditInfo has, so an
    // unset day is -1 and needs no optional.
    c.statedate = r.int32(QStringLiteral("statedate")).value_or(-1);
    c.paydate = r.int32(QStringLiteral("paydate")).value_or(-1);
    c.limit = r.amount(QStringLiteral("limit")).value_or(-1.0);
    c.statein = r.int32(QStringLiteral("statein")).value_or(0);
    return r.finish(std::move(c), error);
}

// Unset days and limits are written as -1, not left out, and read back as the same values.
JsonMap CreditInfo::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("statedate"), statedate);
    m.insert(QStringLiteral("paydate"), paydate);
    m.insert(QStringLiteral("limit"), limit);
    m.insert(QStringLiteral("statein"), statein);
    return m;
}

std::optional<LoanInfo> LoanInfo::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "LoanInfo");
    LoanInfo l;
    // Nothing is defaulted here: a loan without a recorded amount stays distinct from one of 0,
    // and users such as AssetStat choose the fallback.
    l.accountId = r.int64(QStringLiteral("accountId"));
    l.startdate = r.text(QStringLiteral("startdate"));
    l.enddate = r.text(QStringLiteral("enddate"));
    l.remark = r.text(QStringLiteral("remark"));
    l.money = r.amount(QStringLiteral("money"));
    l.totalpay = r.amount(QStringLiteral("totalpay"));
    return r.finish(std::move(l), error);
}

JsonMap LoanInfo::toJson() const
{
    JsonMap m;
    m.insert(QStringLiteral("accountId"), accountId);
    m.insert(QStringLiteral("startdate"), startdate);
    m.insert(QStringLiteral("enddate"), enddate);
    m.insert(QStringLiteral("remark"), remark);
    m.insert(QStringLiteral("money"), money);
    m.insert(QStringLiteral("totalpay"), totalpay);
    return m;
}

std::optional<AssetExtra> AssetExtra::fromJson(const QJsonObject &map, ReadError *error)
{
    JsonReader r(map, "AssetExtra");
    AssetExtra e;
    e.initmoney = r.amount(QStringLiteral("initmoney"));
    e.bank = r.text(QStringLiteral("bank"));
    return r.finish(std::move(e), error);
}

JsonMap AssetExtra::toJson() const
{
    JsonMap m;
    // Inserted even when there is no opening balance, unlike the bank below.
    m.insert(QStringLiteral("initmoney"), initmoney);
    if (bank)
        m.insert(QStringLiteral("bank"), *bank);
    return m;
}

// ---- Asset ------------------------------------------------------------------------------------

std::optional<Asset> Asset::fromJson(const QJsonObject &map, ReadError *error)
{
    // Returns none without setting the error, so a caller can tell "no account" from a malformed
    // one.
    if (map.isEmpty())
        return std::nullopt;
    JsonReader r(map, "Asset");
    // Collects the absent keys first, so that one message names them together: a map without icon
    // and money reports "lacks the keys icon, money". A key that is present with a null value
    // passes this check.
    QStringList absent;
    for (const char *key : {"id", "userid", "name", "icon", "money", "incount"}) {
        if (!map.contains(QLatin1String(key)))
            absent << QLatin1String(key);
    }
    if (!absent.isEmpty()) {
        r.fail(QStringLiteral("lacks the keys ") + absent.join(QLatin1String(", ")));
        return r.finish(Asset(), error);
    }
    Asset a;
    a.assetId = r.int64(QStringLiteral("id"));
    a.userId = r.text(QStringLiteral("userid"));
    a.name = r.text(QStringLiteral("name"));
    a.icon = r.text(QStringLiteral("icon"));
    a.color = r.text(QStringLiteral("color"));
    a.money = r.amount(QStringLiteral("money"));
    // Tests for a missing value, not for zero: a balance of 0 is accepted, while a null that
    // passed the key check fails here.
    if (!a.money)
        r.fail(QStringLiteral("money"), QStringLiteral("must hold a number"));
    a.incount = r.int32(QStringLiteral("incount")).value_or(1);
    a.type = r.int32(QStringLiteral("type"));
    a.stype = r.int32(QStringLiteral("stype"));
    a.loanInfo = r.record<LoanInfo>(QStringLiteral("loan"));
    a.creditInfo = r.record<CreditInfo>(QStringLiteral("credit"));
    a.createtime = r.int64(QStringLiteral("createtime"));
    a.status = r.int32(QStringLiteral("status")).value_or(0);
    a.extra = r.record<AssetExtra>(QStringLiteral("extra"));
    a.sort = r.int32(QStringLiteral("sort")).value_or(0);
    // With no repayment the field holds -1, which isHasPay treats like 0 as never repaid.
    a.lastPayTime = r.int64(QStringLiteral("lastpaytime")).value_or(-1);
    // Kept as read, without the fallback, so ownCurrency() can still tell an unset code from the
    // base currency.
    a.m_currency = r.text(QStringLiteral("currency"));
    // Without the key the list stays none, which means that no plans were attached; an empty list
    // means that there are none.
    if (r.has(QStringLiteral("installs")))
        a.installmentList = r.recordList<Installment>(QStringLiteral("installs"));
    return r.finish(std::move(a), error);
}

// One builder serves both forms so that their keys and order agree; nestedAsText affects loan,
// credit and extra alone. An account without its own currency is written with the base currency of
// that moment and reads back with that code as its own. isGroupLast is display state and is not
// written.
JsonMap Asset::toMap(bool nestedAsText) const
{
    JsonMap m;
    m.insert(QStringLiteral("id"), assetId);
    m.insert(QStringLiteral("userid"), userId);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("icon"), icon);
    m.insert(QStringLiteral("color"), color);
    m.insert(QStringLiteral("money"), money);
    m.insert(QStringLiteral("incount"), incount);
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("stype"), stype);
    m.insert(QStringLiteral("loan"), convert_to_json(loanInfo, nestedAsText));
    m.insert(QStringLiteral("credit"), convert_to_json(creditInfo, nestedAsText));
    m.insert(QStringLiteral("createtime"), createtime);
    m.insert(QStringLiteral("status"), status);
    m.insert(QStringLiteral("extra"), convert_to_json(extra, nestedAsText));
    m.insert(QStringLiteral("sort"), sort);
    m.insert(QStringLiteral("lastpaytime"), lastPayTime);
    // A stored or submitted account always names its currency.
    m.insert(QStringLiteral("currency"), currency());
    return m;
}

JsonMap Asset::toJson() const
{
    return toMap(false);
}

JsonMap Asset::toDbJson() const
{
    return toMap(true);
}

// Only the presence of a code is tested, so an empty text counts as set.
QString Asset::currency() const
{
    return m_currency ? *m_currency : UserApiConfigs::getBaseCurrency();
}

// Compares the resolved code, so an account without its own currency is in the base currency by
// definition.
bool Asset::isBaseCurrency() const
{
    return currency() == UserApiConfigs::getBaseCurrency();
}

// An account without a type gives false, since an empty optional equals no number.
bool Asset::isCommon() const
{
    return type == 1 || type == 3 || type == 4;
}

void Asset::toggleVisible()
{
    if (!type || *type < 1 || *type > 4)
        return;
    // Status 0 becomes 2, and anything else becomes 0, a finished account (1) included.
    status = status == 0 ? 2 : 0;
}

// Counts a balance only when its sign fits the sub-type: a debt of -500 gives -500 and one of 20
// gives 0, while a loan of 300 gives 300 and one of -5 gives 0.
double Asset::getDebtLoanMoney() const
{
    const double balance = money.value_or(0.0);
    if (stype == 51)
        return balance > 0 ? 0.0 : balance;
    if (stype == 52)
        return balance <= 0 ? 0.0 : balance;
    return 0.0;
}

double Asset::getInstallMoney() const
{
    double total = 0.0;
    if (!installmentList)
        return total;
    for (const Installment &plan : *installmentList) {
        // A plan adds its fee as well: 1000 with a fee of 50 adds 1050. Plans not marked to count,
        // or with status -1, add nothing.
        if (plan.inCount == 1 && plan.status != -1)
            total += plan.money + plan.fee;
    }
    return total;
}

// Plans still to be paid deepen what the card owes: a balance of -200 with 1050 in plans gives
// -1250.
double Asset::getMoneyWithInstalment() const
{
    const double balance = money.value_or(0.0);
    if (installmentList && !installmentList->isEmpty())
        return balance - getInstallMoney();
    return balance;
}

// With a due day of 10 and month 5, a repayment on 8 May counts, while one on 12 May or 28 April
// does not.
bool Asset::isHasPay(int payDate, std::optional<qint64> lastPayTime, int month, std::optional<int> year)
{
    if (!lastPayTime || *lastPayTime <= 0)
        return false;
    const QDate paid = Clock::fromSeconds(*lastPayTime).date();
    // A caller asking in January about December has to pass the year, as the current one is
    // assumed otherwise.
    const int cycleYear = year.value_or(Clock::now().date().year());
    return paid.year() == cycleYear && paid.month() == month && paid.day() <= payDate;
}

namespace {

// Compares two optional values with none after every value: <0, 0 or >0.
template <typename T> int compareNoneLast(const std::optional<T> &a, const std::optional<T> &b)
{
    if (a && b)
        return *a < *b ? -1 : (*b < *a ? 1 : 0);
    if (!a && !b)
        return 0;
    // Exactly one side has a value here: (3, none) gives -1 and (none, 3) gives 1.
    return a ? -1 : 1;
}

} // namespace

// Comparing the type first brings accounts of one type together; types 5, none, 1, 2 come out as
// 2, 1, 5, none. The sort is stable, so accounts that tie on everything keep their order.
void Asset::sortAssetByType(QList<Asset> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const Asset &a, const Asset &b) {
        if (a.type != b.type) {
            // The types differ here, so at most one of them is 2 and the answer stays a strict
            // order.
            if (a.type == 2 || b.type == 2)
                return a.type == 2;
            return compareNoneLast(a.type, b.type) < 0;
        }
        if (a.type == 5) { // newest first, none last
            if (a.createtime && b.createtime)
                return *a.createtime > *b.createtime;
            return a.createtime && !b.createtime;
        }
        // A difference decides at once and a tie falls through to the next field. Accounts read by
        // fromJson have at least sort 0, so none occurs only for accounts built another way.
        if (const int c = compareNoneLast(a.sort, b.sort))
            return c < 0;
        if (const int c = compareNoneLast(a.stype, b.stype))
            return c < 0;
        // Oldest first, the reverse of the order used for type 5.
        return compareNoneLast(a.createtime, b.createtime) < 0;
    });
}
