// Prices, conversions into the base currency and the price text; the money sets of the
// account list; the rules of the conversion dialog (start rate, field changes, hint, the
// confirmation checks); the sort order of currency lists.
#include "test_env.h"

#include "core/bean/asset.h"
#include "core/bean/asset_currency_set.h"
#include "core/bean/currency_map.h"
#include "core/config/user_api_configs.h"
#include "core/currency/currency_convert_rules.h"
#include "core/currency/currency_manage_presenter.h"
#include "core/i18n/message_catalogue.h"
#include "core/identity/current_user.h"
#include "core/money/money_formatter.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
namespace CR = CurrencyConvertRules;

namespace {
// The code doubles as symbol and name. Without a third argument iscommon stays empty, which
// sortOrder needs as a case apart from 0 and -1.
Currency currency(const QString &code, double price, std::optional<int> iscommon = std::nullopt)
{
    Currency c;
    c.symbol = code;
    c.name = code;
    c.baseprice = price;
    c.iscommon = iscommon;
    c.type = 1;
    return c;
}

// A map from "CODE:price" entries; "CODE:-" stands for a code without a record.
CurrencyMap mapOf(const QStringList &entries)
{
    // Only a lone "-" gives an entry without a record. "CNY:-2" has the price text "-2" and so
    // becomes a record with a negative price, while "CNY:-" puts CNY in the map with nothing
    // behind it.
    CurrencyMap map;
    for (const QString &entry : entries) {
        const QString code = entry.section(u':', 0, 0);
        const QString price = entry.section(u':', 1, 1);
        map.insert(code, price == u"-"_s ? std::nullopt : std::optional<Currency>(currency(code, price.toDouble())));
    }
    return map;
}

// Amounts from "CODE:amount" entries, kept in the order given. That order counts in a conversion
// that rounds after each addition.
MoneyByCode moneyOf(const QStringList &entries)
{
    MoneyByCode money;
    for (const QString &entry : entries)
        money.append({entry.section(u':', 0, 0), entry.section(u':', 1, 1).toDouble()});
    return money;
}

// srcFeeOrCoupon carries two meanings by its sign: above 0 it is a fee, below 0 a coupon, and 0
// stands for neither. The confirmation rows rely on this.
CurrencyValues values(const QString &src, double sv, double feeOrCoupon, const QString &target, double tv,
                      const QString &base, double bv)
{
    CurrencyValues v;
    v.srcSymbol = src;
    v.srcValue = sv;
    v.srcFeeOrCoupon = feeOrCoupon;
    v.targetSymbol = target;
    v.targetValue = tv;
    v.baseSymbol = base;
    v.baseValue = bv;
    return v;
}

// An account reduced to what the target rules are tested with: an id and a currency.
Asset account(const QString &code)
{
    Asset a;
    a.assetId = 1;
    a.setCurrency(code);
    return a;
}
} // namespace

Q_DECLARE_METATYPE(std::optional<double>)

class TstCurrencyConversion : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Qt Test calls this before each test function and, for a test with data, before each row. So
    // a test may change the base currency or the separators without putting them back: the next
    // one starts again from CNY, a comma for groups and a point for decimals.
    void init()
    {
        env = std::make_unique<TestEnv>();
        MessageCatalogue::load(u"zh"_s);
        CurrentUser::setProvider([] { return u"u1"_s; });
        UserApiConfigs::updateBaseCurrency(u"CNY"_s);
        PNMoneyFormatter::setSeparators(u","_s, u"."_s);
    }
    void cleanup()
    {
        // The provider is global and would outlive the test, so it is taken away before the
        // environment goes.
        CurrentUser::setProvider(nullptr);
        env.reset();
    }

    // The flag "absent" is a column of its own because an empty list already stands for an empty
    // map, and no map at all is a separate input.
    void prices_data()
    {
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QStringList>("map");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("price");
        // The base currency costs 1 by definition, so neither a map nor a record of its own is
        // needed.
        QTest::newRow("base currency, absent map") << true << QStringList() << u"CNY"_s << 1.0;
        QTest::newRow("base currency without a record") << false << QStringList{u"USD:7.1"_s} << u"CNY"_s << 1.0;
        QTest::newRow("other currency, absent map") << true << QStringList() << u"USD"_s << 0.0;
        // Prices in the map share some common unit, so the price in base currency is a quotient:
        // USD 7 over CNY 2 gives 3.5.
        QTest::newRow("quotient of the prices") << false << QStringList{u"CNY:2"_s, u"USD:7"_s} << u"USD"_s << 3.5;
        // With no base price to divide by, the price of the currency itself is returned as it
        // stands. The next two rows expect the same for a base price of 0 or below, where a
        // division would give infinity or a negative price.
        QTest::newRow("no base entry: own price") << false << QStringList{u"USD:7.1"_s} << u"USD"_s << 7.1;
        QTest::newRow("base without a price counts as missing")
            << false << QStringList{u"CNY:0"_s, u"USD:7.1"_s} << u"USD"_s << 7.1;
        QTest::newRow("base with a negative price counts as missing")
            << false << QStringList{u"CNY:-2"_s, u"USD:7.1"_s} << u"USD"_s << 7.1;
        // A price of 0 is a valid result here, 0 / 1, and the two rows after it expect the same 0
        // for a currency whose price is unknown. Callers can't tell these cases apart by the
        // price; needConvert looks at the map itself.
        QTest::newRow("zero price") << false << QStringList{u"CNY:1"_s, u"JPY:0"_s} << u"JPY"_s << 0.0;
        QTest::newRow("code without a record") << false << QStringList{u"CNY:1"_s, u"EUR:-"_s} << u"EUR"_s << 0.0;
        QTest::newRow("code missing from the map") << false << QStringList{u"CNY:1"_s} << u"EUR"_s << 0.0;
    }
    void prices()
    {
        QFETCH(bool, absent);
        QFETCH(QStringList, map);
        QFETCH(QString, code);
        QFETCH(double, price);
        const std::optional<CurrencyMap> m = absent ? std::nullopt : std::optional<CurrencyMap>(mapOf(map));
        const double got = CurrencyPrice::getCurrencyPrice(m, code);
        // QCOMPARE on doubles allows a tiny relative difference, so 7.1 needn't match to the last
        // bit. Against an expected 0.0 that tolerance shrinks to nothing and the result must be
        // exactly 0.
        QCOMPARE(got, price);
        QVERIFY(std::isfinite(got));
    }

    // Totals of several amounts in the base currency CNY, with the map again given as absent,
    // empty or filled.
    void baseConversion_data()
    {
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QStringList>("map");
        QTest::addColumn<QStringList>("money");
        QTest::addColumn<double>("total");
        QTest::newRow("absent map") << true << QStringList() << QStringList{u"CNY:100"_s} << 0.0;
        // An empty map gives 0 even for money already in the base currency, although
        // getCurrencyPrice puts that currency at 1 without a map. The total therefore checks the
        // map before it asks for prices.
        QTest::newRow("empty map, whatever the money") << false << QStringList() << QStringList{u"CNY:100"_s} << 0.0;
        QTest::newRow("base only") << false << QStringList{u"CNY:1"_s} << QStringList{u"CNY:100"_s} << 100.0;
        // 100 * 1 + 10 * 7.1 = 171.
        QTest::newRow("two currencies") << false << QStringList{u"CNY:1"_s, u"USD:7.1"_s}
                                        << QStringList{u"CNY:100"_s, u"USD:10"_s} << 171.0;
        // 0.333 * 7.1 = 2.3643 → 2.36; 2.36 + 0.01 = 2.37.
        QTest::newRow("every product and sum at 2 places")
            << false << QStringList{u"CNY:1"_s, u"USD:7.1"_s} << QStringList{u"USD:0.333"_s, u"CNY:0.01"_s} << 2.37;
        // Only the CNY amount counts: 5 * 1 + 1000 * 0 + 10 * 0 = 5. An unknown price drops its
        // amount from the total silently instead of failing the whole sum.
        QTest::newRow("zero and missing prices convert at 0")
            << false << QStringList{u"CNY:1"_s, u"JPY:0"_s, u"EUR:-"_s}
            << QStringList{u"CNY:5"_s, u"JPY:1000"_s, u"EUR:10"_s} << 5.0;
        // USD uses its own price and CNY, though not in the map, still counts at 1: 2 * 7 + 3 * 1
        // = 17. Compare the empty map above, where the same kind of CNY amount gives 0.
        QTest::newRow("no base entry: own prices")
            << false << QStringList{u"USD:7"_s} << QStringList{u"USD:2"_s, u"CNY:3"_s} << 17.0;
        // 2 * 7 = 14, the base price of 0 being left out of the division.
        QTest::newRow("base price 0: prices as they are")
            << false << QStringList{u"CNY:0"_s, u"USD:7"_s} << QStringList{u"USD:2"_s} << 14.0;
    }
    void baseConversion()
    {
        QFETCH(bool, absent);
        QFETCH(QStringList, map);
        QFETCH(QStringList, money);
        QFETCH(double, total);
        const std::optional<CurrencyMap> m = absent ? std::nullopt : std::optional<CurrencyMap>(mapOf(map));
        QCOMPARE(CurrencyPrice::convertMoneyToBase(m, moneyOf(money)), total);
    }

    // Whether the map has gaps. A code without a record is a gap even for the base currency; a
    // record with a price of 0 is one just for the other currencies, since the base is worth 1
    // whatever its price says.
    void needConvert_data()
    {
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QStringList>("map");
        QTest::addColumn<bool>("need");
        // No map and an empty map both answer false: there is no entry that could lack a price.
        QTest::newRow("absent") << true << QStringList() << false;
        QTest::newRow("empty") << false << QStringList() << false;
        QTest::newRow("all priced") << false << QStringList{u"CNY:1"_s, u"USD:7.1"_s} << false;
        QTest::newRow("base without a price is fine") << false << QStringList{u"CNY:0"_s} << false;
        QTest::newRow("a code without a record") << false << QStringList{u"CNY:1"_s, u"EUR:-"_s} << true;
        QTest::newRow("the base without a record") << false << QStringList{u"CNY:-"_s} << true;
        QTest::newRow("another currency without a price") << false << QStringList{u"CNY:1"_s, u"JPY:0"_s} << true;
    }
    void needConvert()
    {
        QFETCH(bool, absent);
        QFETCH(QStringList, map);
        QFETCH(bool, need);
        const std::optional<CurrencyMap> m = absent ? std::nullopt : std::optional<CurrencyMap>(mapOf(map));
        QCOMPARE(CurrencyPrice::needConvert(m), need);
    }

    void theBaseCurrencyFollowsTheSetting()
    {
        // Replaces the CNY set by init, so the same map must now be read the other way round, with
        // USD as the divisor.
        UserApiConfigs::updateBaseCurrency(u"USD"_s);
        const CurrencyMap map = mapOf({u"CNY:1"_s, u"USD:7"_s});
        QCOMPARE(CurrencyPrice::getCurrencyPrice(map, u"USD"_s), 1.0);
        QCOMPARE(CurrencyPrice::getCurrencyPrice(map, u"CNY"_s), 1.0 / 7);
        // 70 CNY at 1/7 is 10, plus 1 USD at 1, gives 11.
        QCOMPARE(CurrencyPrice::convertMoneyToBase(map, moneyOf({u"CNY:70"_s, u"USD:1"_s})), 11.0);
    }

    // The quotient of two prices, or nothing when it can't serve as a rate: a divisor of 0 or
    // below, or a result too large for a double.
    void rateOfTwoPrices()
    {
        QCOMPARE(CurrencyPrice::rate(7.1, 1.0), std::optional<double>(7.1));
        QCOMPARE(CurrencyPrice::rate(7.1, 0.0), std::optional<double>());
        QCOMPARE(CurrencyPrice::rate(7.1, -1.0), std::optional<double>());
        // Both inputs are finite and positive, yet the quotient overflows to infinity. Checking
        // the divisor alone would let this through.
        QCOMPARE(CurrencyPrice::rate(std::numeric_limits<double>::max(), 1e-300), std::optional<double>());
    }

    // A price is written with as many digits as it needs and at least one decimal, without an
    // exponent or group separators. What isn't a finite number becomes "--".
    void priceText_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1.0 << u"1.0"_s;
        QTest::newRow("zero") << 0.0 << u"0.0"_s;
        QTest::newRow("one decimal") << 7.1 << u"7.1"_s;
        QTest::newRow("small") << 0.00518 << u"0.00518"_s;
        QTest::newRow("very small, no exponent") << 1e-7 << u"0.0000001"_s;
        QTest::newRow("large whole") << 1234567.0 << u"1234567.0"_s;
        // Sixteen digits, enough to read the same double back; a fixed number of places would cut
        // this off or pad the short prices above.
        QTest::newRow("a quotient") << 1.0 / 3 << u"0.3333333333333333"_s;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"--"_s;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << u"--"_s;
    }
    void priceText()
    {
        QFETCH(double, price);
        QFETCH(QString, text);
        QCOMPARE(CurrencyPrice::priceText(price), text);
    }

    // One set goes through the whole test, so the later expectations build on the amounts recorded
    // before them.
    void moneySets()
    {
        AssetCurrencySet set;
        // A set with nothing recorded is worth 0 even with a usable map.
        QCOMPARE(set.getMoneyInBase(mapOf({u"CNY:1"_s})), 0.0);
        set.record(u"USD"_s, 10.005);
        QCOMPARE(set.value(u"USD"_s), 10.005); // the first amount is kept as it is
        set.record(u"CNY"_s, 100);
        set.record(u"USD"_s, 0.001);
        // 10.005 + 0.001 = 10.006, which rounds to 10.01. The rounding falls on the sum, not on
        // the added amount: 0.001 rounded first would vanish.
        QCOMPARE(set.value(u"USD"_s), 10.01); // later ones add at 2 places
        // Codes stay in the order of their first amount; recording USD a second time neither moves
        // nor repeats it.
        QCOMPARE(set.codes(), (QStringList{u"USD"_s, u"CNY"_s}));
        QCOMPARE(set.value(u"EUR"_s), 0.0);
        // Comes after the value of EUR was read, so it also shows that asking for an unknown code
        // doesn't add it to the set.
        QVERIFY(!set.contains(u"EUR"_s));
        // The USD part is rounded to 71.07 and the 100 CNY added to it.
        QCOMPARE(set.getMoneyInBase(mapOf({u"CNY:1"_s, u"USD:7.1"_s})), 171.07); // 10.01 * 7.1 = 71.071
        QCOMPARE(set.getMoneyInBase(std::nullopt), 0.0);
        QCOMPARE(set.getMoneyInBase(CurrencyMap()), 0.0);
    }

    void sortOrder()
    {
        // The list mixes four states of iscommon: 1, 0, -1 and empty. Just 1 counts as ticked; the
        // other three form one group, which is why AUD (0), EUR (-1) and USD (empty) end up sorted
        // purely by code.
        QList<Currency> list{currency(u"USD"_s, 1),    currency(u"EUR"_s, 1, -1), currency(u"JPY"_s, 1, 1),
                             currency(u"AUD"_s, 1, 0), currency(u"CNY"_s, 1, 1),  currency(u"aud"_s, 1)};
        CurrencyManagePresenterImpl::sortList(list);
        QStringList codes;
        for (const Currency &c : list)
            codes << *c.symbol;
        // Ticked first; then by code in code-unit order (capitals before small letters).
        QCOMPARE(codes, (QStringList{u"CNY"_s, u"JPY"_s, u"AUD"_s, u"EUR"_s, u"USD"_s, u"aud"_s}));
    }

    // Which currency a conversion goes into. Spending, income and refund take the account's
    // currency, or the base currency when there is no account or it already has the source
    // currency. Transfer and repayment leave the target alone and lock the source.
    void targets_data()
    {
        QTest::addColumn<int>("billType");
        QTest::addColumn<QString>("account"); // empty: no account
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("targetBefore");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("canChangeSource");
        // Account and source are both USD, so converting between them is pointless. The target set
        // before, also USD, is replaced by the base currency.
        QTest::newRow("spending in USD from a USD account")
            << 0 << u"USD"_s << u"USD"_s << u"USD"_s << u"CNY"_s << u"本位币"_s << u"折合成本位币"_s << true;
        // Here the account's JPY differs from the USD spent, so the target becomes what is taken
        // from the account.
        QTest::newRow("spending in USD from a JPY account")
            << 0 << u"JPY"_s << u"USD"_s << u"CNY"_s << u"JPY"_s << u"扣除金额"_s << u"币种与扣款账户一致"_s << true;
        QTest::newRow("income without an account")
            << 1 << QString() << u"EUR"_s << u"EUR"_s << u"CNY"_s << u"本位币"_s << u"折合成本位币"_s << true;
        QTest::newRow("transfer keeps its target")
            << 2 << u"USD"_s << u"USD"_s << u"JPY"_s << u"JPY"_s << u"入账金额"_s << QString() << false;
        QTest::newRow("repayment keeps its target")
            << 3 << u"USD"_s << u"EUR"_s << u"JPY"_s << u"JPY"_s << u"入账金额"_s << QString() << false;
        // Bill type 20 follows the same rule as spending: the USD account differs from the CNY
        // source, so USD is the target, with the same title and hint.
        QTest::newRow("refund into a USD account")
            << 20 << u"USD"_s << u"CNY"_s << u"USD"_s << u"USD"_s << u"扣除金额"_s << u"币种与扣款账户一致"_s << true;
    }
    void targets()
    {
        QFETCH(int, billType);
        QFETCH(QString, account);
        QFETCH(QString, source);
        QFETCH(QString, targetBefore);
        QFETCH(QString, target);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        QFETCH(bool, canChangeSource);
        // The local string "account" hides the helper of that name, hence the leading "::".
        const std::optional<Asset> a = account.isEmpty() ? std::nullopt : std::optional<Asset>(::account(account));
        CurrencyValues v = values(source, 10, 0, targetBefore, 0, u"CNY"_s, 0);
        // Works on v in place; a null pointer stands for a bill without an account.
        CR::ensureTarget(v, billType, a ? &*a : nullptr);
        QCOMPARE(*v.targetSymbol, target);
        // Tells just whether account and source lead to the base currency; it knows nothing of the
        // bill type. The transfer row passes the same account and source as the first row, yet
        // expects another title and no hint, so those two functions must look at the type first.
        const bool isBase = CR::targetIsBase(a ? &*a : nullptr, v.srcSymbol);
        QCOMPARE(CR::getTargetTitle(billType, isBase), title);
        QCOMPARE(CR::getTargetHint(billType, isBase), hint);
        QCOMPARE(CR::canChangeSrcSymbol(billType), canChangeSource);
    }

    // The sign decides: a positive argument gives the handling fee title, a negative one the
    // coupon title, and 0 gives no title.
    void feeOrCouponTitles()
    {
        QCOMPARE(CR::getFeeOrCouponTitle(2), u"手续费"_s);
        QCOMPARE(CR::getFeeOrCouponTitle(-5), u"优惠券"_s);
        QCOMPARE(CR::getFeeOrCouponTitle(0), QString());
    }

    // The rate the dialog opens with, worked out from amounts the bill already has. The target
    // amount is tried first, then the base amount, each divided by the source amount.
    void startRates_data()
    {
        QTest::addColumn<double>("source");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("base");
        QTest::addColumn<QString>("rate"); // empty: none, the rates are loaded
        QTest::newRow("edited bill: target over source") << 80.0 << 100.0 << 0.0 << u"1.25000000"_s;
        // 100 / 80 = 1.25 is used although 40 / 80 = 0.5 would be possible too.
        QTest::newRow("target wins over base") << 80.0 << 100.0 << 40.0 << u"1.25000000"_s;
        QTest::newRow("base over source") << 80.0 << 0.0 << 40.0 << u"0.50000000"_s;
        QTest::newRow("neither") << 80.0 << 0.0 << 0.0 << QString();
        // Both other amounts are there, but without a source amount there is nothing to divide by,
        // so the result is empty instead of infinite.
        QTest::newRow("no source amount: no division") << 0.0 << 100.0 << 40.0 << QString();
    }
    void startRates()
    {
        QFETCH(double, source);
        QFETCH(double, target);
        QFETCH(double, base);
        QFETCH(QString, rate);
        const std::optional<double> got = CR::startRate(values(u"USD"_s, source, 0, u"CNY"_s, target, u"CNY"_s, base));
        // Compared as the text of 8 places that the field shows; a missing rate is mapped to an
        // empty string to fit the column.
        QCOMPARE(got ? CR::rateText(*got) : QString(), rate);
    }

    void fieldTexts()
    {
        QCOMPARE(CR::valueText(100.0), u"100.00"_s);
        QCOMPARE(CR::valueText(1234567.5), u"1234567.50"_s); // no group separators
        // An amount of 0 or below, or none, leaves the field empty. The target text further down
        // differs on purpose: it is written as 0.00.
        QCOMPARE(CR::valueText(0.0), QString());
        QCOMPARE(CR::valueText(-3.0), QString());
        QCOMPARE(CR::valueText(std::nullopt), QString());
        // The second argument is the number of decimals, 2 when left out.
        QCOMPARE(CR::valueText(0.5, 8), u"0.50000000"_s);
        // 100 at 0.5 gives 50.00; then 60 typed as target gives the rate 0.60000000.
        QCOMPARE(CR::targetText(100, 0.5), u"50.00"_s);
        QCOMPARE(CR::rateText(*CR::rateFromTarget(100, 60)), u"0.60000000"_s);
        QCOMPARE(CR::targetText(100, 0), u"0.00"_s); // written also when 0
        QCOMPARE(CR::targetText(0, 7.1), u"0.00"_s);
        QCOMPARE(CR::rateFromTarget(0, 60), std::optional<double>()); // the rate stays
        // The device's decimal separator.
        PNMoneyFormatter::setSeparators(u"."_s, u","_s);
        // The group separator is passed first and the decimal one second, so the point now groups
        // and the comma marks decimals.
        QCOMPARE(CR::targetText(100, 0.5), u"50,00"_s);
        // The hint repeats the typed texts, so the comma of the input must show up unchanged.
        QCOMPARE(CR::targetHint(u"100,5"_s, QString(), u"0,5"_s), u"≈100,5*0,5"_s);
    }

    // The formula shown under the target field. It is put together from the texts of the fields,
    // not from parsed numbers, so the user sees the digits as typed.
    void hints_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("hint");
        QTest::newRow("without a fee") << u"100"_s << QString() << u"0.5"_s << u"≈100*0.5"_s;
        // A fee of 0 is treated as no fee, which avoids showing "(100-0)".
        QTest::newRow("a fee of 0") << u"100"_s << u"0"_s << u"0.5"_s << u"≈100*0.5"_s;
        // Outer spaces are dropped but trailing zeros stay: " 100.0 " appears as 100.0 and not as
        // 100.
        QTest::newRow("with a fee, texts as typed")
            << u" 100.0 "_s << u"2"_s << u"0.50000000"_s << u"≈(100.0-2)*0.50000000"_s;
        QTest::newRow("no source") << QString() << u"2"_s << u"0.5"_s << QString();
        // A rate of 0 counts as no rate and leaves the hint empty.
        QTest::newRow("no rate") << u"100"_s << QString() << u"0"_s << QString();
    }
    void hints()
    {
        QFETCH(QString, source);
        QFETCH(QString, fee);
        QFETCH(QString, rate);
        QFETCH(QString, hint);
        QCOMPARE(CR::targetHint(source, fee, rate), hint);
    }

    void confirmChecks_data()
    {
        QTest::addColumn<double>("received"); // the fee or coupon the dialog opened with
        // Its sign tells the dialog what the typed amount in "c" means: 2 makes it a fee, -1 a
        // coupon, 0 neither.
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("feeOrCoupon");
        const QString noAmount = u"请输入转换金额"_s;
        QTest::newRow("no source amount") << 0.0 << 0.0 << 50.0 << 0.0 << QStringList{noAmount} << false << 0.0;
        QTest::newRow("no target amount") << 0.0 << 100.0 << 0.0 << 0.0 << QStringList{noAmount} << false << 0.0;
        QTest::newRow("plain") << 0.0 << 100.0 << 50.0 << 0.0 << QStringList() << true << 0.0;
        QTest::newRow("a fee") << 2.0 << 100.0 << 50.0 << 3.0 << QStringList() << true << 3.0;
        // The limit includes the amount itself: a fee of 10 on 10 passes, 12 on 10 doesn't.
        QTest::newRow("a fee equal to the amount") << 2.0 << 10.0 << 5.0 << 10.0 << QStringList() << true << 10.0;
        // On refusal the fee keeps the 2 it had when the dialog opened; the 12 that was typed
        // isn't taken over.
        QTest::newRow("a fee above the amount: both toasts in order")
            << 2.0 << 10.0 << 5.0 << 12.0 << QStringList{noAmount, u"手续费不能大于转出总金额"_s} << false << 2.0;
        // The user types a positive 5; the result carries -5, so that its sign still marks it as a
        // coupon.
        QTest::newRow("a coupon of 5 on 100 comes back negative")
            << -1.0 << 100.0 << 50.0 << 5.0 << QStringList() << true << -5.0;
        // Unlike the refused fee, the refused coupon is already in the returned values as -12.
        // Callers have to look at ok before they use them.
        QTest::newRow("a coupon above the amount")
            << -1.0 << 10.0 << 5.0 << 12.0 << QStringList{noAmount, u"优惠金额不能大于总金额"_s} << false << -12.0;
        QTest::newRow("neither, a typed fee is ignored") << 0.0 << 100.0 << 50.0 << 0.0 << QStringList() << true << 0.0;
    }
    void confirmChecks()
    {
        QFETCH(double, received);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QFETCH(QStringList, toasts);
        QFETCH(bool, ok);
        QFETCH(double, feeOrCoupon);
        // The working amounts, 1 and 0, differ from the typed ones in the accepted rows, so the
        // checks below fail if the old amounts come back.
        const CurrencyValues working = values(u"USD"_s, 1, received, u"CNY"_s, 0, u"CNY"_s, 0);
        const CR::ConfirmCheck check = CR::checkConfirm(working, a, b, c);
        QCOMPARE(check.toasts, toasts);
        QCOMPARE(check.ok, ok);
        QCOMPARE(check.values.srcFeeOrCoupon, feeOrCoupon);
        // The amounts are optional and are read just after acceptance; what a refused check leaves
        // in them isn't laid down here.
        if (ok) {
            QCOMPARE(*check.values.srcValue, a);
            QCOMPARE(*check.values.targetValue, b);
        }
    }

    // The value of a bill in the base currency, with the records of the source and base currencies
    // passed in. A result is either exact, computed from two usable prices, or empty.
    void baseValues()
    {
        const auto usd = std::optional<Currency>(currency(u"USD"_s, 7.1));
        const auto cny = std::optional<Currency>(currency(u"CNY"_s, 1));
        const auto jpy = std::optional<Currency>(currency(u"JPY"_s, 0.0478));
        // The base code is the target's: the target value exactly as typed.
        QCOMPARE(CR::baseValue(values(u"USD"_s, 10, 0, u"CNY"_s, 70.333, u"CNY"_s, 0), std::nullopt, std::nullopt),
                 std::optional<double>(70.333));
        // Otherwise source × source price / base price at 2 places.
        QCOMPARE(CR::baseValue(values(u"USD"_s, 10.5, 0, u"JPY"_s, 1500, u"CNY"_s, 0), usd, cny),
                 std::optional<double>(74.55));
        // 1000 * 0.0478 / 1 = 47.8. The target amount of 7 USD plays no part, as USD isn't the
        // base.
        QCOMPARE(CR::baseValue(values(u"JPY"_s, 1000, 0, u"USD"_s, 7, u"CNY"_s, 0), jpy, cny),
                 std::optional<double>(47.8));
        // Never from a price it lacks.
        QCOMPARE(CR::baseValue(values(u"USD"_s, 10, 0, u"JPY"_s, 1500, u"CNY"_s, 0), usd, std::nullopt),
                 std::optional<double>());
        // Now the source record is the one missing; the call before it lacked the base record.
        QCOMPARE(CR::baseValue(values(u"USD"_s, 10, 0, u"JPY"_s, 1500, u"CNY"_s, 0), std::nullopt, cny),
                 std::optional<double>());
        // A record with a price of 0 is as useless as none: it would give a base value of 0 for 10
        // USD. The next call puts the 0 on the base side, where it would be the divisor.
        QCOMPARE(CR::baseValue(values(u"USD"_s, 10, 0, u"JPY"_s, 1500, u"CNY"_s, 0),
                               std::optional<Currency>(currency(u"USD"_s, 0)), cny),
                 std::optional<double>());
        QCOMPARE(CR::baseValue(values(u"USD"_s, 10, 0, u"JPY"_s, 1500, u"CNY"_s, 0), usd,
                               std::optional<Currency>(currency(u"CNY"_s, 0))),
                 std::optional<double>());
        // A record of another code (the source was changed since it was loaded).
        QCOMPARE(CR::baseValue(values(u"EUR"_s, 10, 0, u"JPY"_s, 1500, u"CNY"_s, 0), usd, cny),
                 std::optional<double>());
    }
};

// Runs the tests with a QCoreApplication, without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstCurrencyConversion)
#include "tst_currency_conversion.moc"
