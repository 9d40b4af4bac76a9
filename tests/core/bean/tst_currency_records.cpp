/*
 * Checks Currency records and CurrencyValues, which holds source, target and base codes with their
 * amounts for one entry. The tests follow such a set from its creation out of a form, a transfer
 * or a stored bill, through a changed source account or amount, to the decisions whether a
 * conversion is still needed and what is stored. init makes CNY the base currency for each row,
 * and an account built without a currency counts as being in it. In the account columns "-" means
 * no account and an empty text the base currency.
 */
#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/bean/currency.h"
#include "core/bean/currency_values.h"
#include "core/config/user_api_configs.h"
#include "record_test_util.h"
#include "test_env.h"

#include <QTest>

#include <cmath>

using namespace RecordTest;

namespace {

// An account in the currency (none: the base currency).
Asset accountIn(const QString &currency)
{
    // The currency is set only for a non-empty code. Left unset, it stands for the base currency:
    // with CNY as base, the coupon row of fromEntryForm expects targetSymbol=CNY for such an
    // account.
    Asset a;
    a.assetId = 1;
    if (!currency.isEmpty())
        a.setCurrency(currency);
    return a;
}

std::optional<QString> code(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<double> amount(double v)
{
    // NaN compares unequal even to itself, so std::isnan is needed; v == kNone would never be
    // true.
    return std::isnan(v) ? std::nullopt : std::optional<double>(v);
}

const double kNone = std::nan("");

} // namespace

class TstCurrencyRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // Set after the environment is in place and again for every row, as the expected texts
        // below name CNY as the base.
        UserApiConfigs::updateBaseCurrency(QStringLiteral("CNY"));
    }
    void cleanup() { env.reset(); }

    // Of these prices only the word is an error. A missing key, null and a bool all give 0. In the
    // last row the price is merely missing and the error comes from type, which does not take
    // digits as text.
    void currencyPrice_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("price"); // "error" for a read error
        QTest::newRow("text") << "{'symbol':'USD','baseprice':'7.1'}"
                              << "7.1";
        QTest::newRow("integer") << "{'symbol':'USD','baseprice':7}"
                                 << "7";
        QTest::newRow("fraction") << "{'symbol':'USD','baseprice':7.25}"
                                  << "7.25";
        QTest::newRow("absent") << "{'symbol':'USD'}"
                                << "0";
        QTest::newRow("null") << "{'symbol':'USD','baseprice':null}"
                              << "0";
        QTest::newRow("bool") << "{'symbol':'USD','baseprice':true}"
                              << "0";
        QTest::newRow("word") << "{'symbol':'USD','baseprice':'abc'}"
                              << "error";
        QTest::newRow("type as text") << "{'symbol':'USD','type':'1'}"
                                      << "error";
    }
    void currencyPrice()
    {
        QFETCH(QString, json);
        QFETCH(QString, price);
        ReadError error;
        const auto c = Currency::fromJson(parseObject(json), &error);
        QCOMPARE(error.isSet(), price == QLatin1String("error"));
        // c may be dereferenced only without an error; the comparison above has already tied the
        // error state to the row in both directions.
        if (!error)
            QCOMPARE(JsonMap::valueToJsonText(c->baseprice), price);
    }

    // The id of a currency is its symbol, a text. The record starts with iscommon 1; deselecting
    // leaves -1, neither 0 nor an empty value, so a test for a non-zero number would not tell
    // whether it is selected.
    void currencyRecord()
    {
        QVERIFY(!Currency::fromJson({}));
        const QString json = jq("{'symbol':'USD','name':'美元','sign':'$','iscommon':1,'type':0,'baseprice':7.1,"
                                "'pricetime':1700000000,'logo':'u.png'}");
        auto c = Currency::fromJson(parseObject(json));
        QCOMPARE(c->toJson().toJsonText(), json);
        QCOMPARE(c->getId(), QVariant(QStringLiteral("USD")));
        QCOMPARE(throughTable(QStringLiteral("currency3"), *c)->toJson().toJsonText(), json);
        c->setSelected(true);
        c->setSelected(false);
        QCOMPARE(c->iscommon, std::optional<int>(-1));
    }

    // Fee and coupon share one field, told apart by sign: a fee of 2 is kept as 2, a coupon of 3
    // as -3. The target code is the account's currency, or the base when there is no account.
    // Target and base amounts start at 0 until something is converted.
    void fromEntryForm_data()
    {
        QTest::addColumn<QString>("accountCurrency"); // "-" no account, "" the base currency
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("coupon");
        QTest::addColumn<QString>("values");
        QTest::newRow("fee") << "USD" << 2.0 << 0.0
                             << "srcSymbol=HKD;srcValue=10;srcFeeOrCoupon=2;targetSymbol=USD;targetValue=0;"
                                "baseSymbol=CNY;baseValue=0";
        QTest::newRow("coupon") << "" << 0.0 << 3.0
                                << "srcSymbol=HKD;srcValue=10;srcFeeOrCoupon=-3;targetSymbol=CNY;targetValue=0;"
                                   "baseSymbol=CNY;baseValue=0";
        QTest::newRow("no account") << "-" << 0.0 << 0.0
                                    << "srcSymbol=HKD;srcValue=10;srcFeeOrCoupon=0;targetSymbol=CNY;"
                                       "targetValue=0;baseSymbol=CNY;baseValue=0";
    }
    void fromEntryForm()
    {
        QFETCH(QString, accountCurrency);
        QFETCH(double, fee);
        QFETCH(double, coupon);
        QFETCH(QString, values);
        const Asset a = accountIn(accountCurrency);
        const Asset *account = accountCurrency == QLatin1String("-") ? nullptr : &a;
        QCOMPARE(CurrencyValues::fromNonTransfer(QStringLiteral("HKD"), account, 10, fee, coupon).toString(), values);
    }

    void fromTransferAndBill()
    {
        const Asset from = accountIn(QStringLiteral("USD"));
        const Asset to = accountIn(QString());
        // The source code comes from the first account, unlike fromNonTransfer, which is given it
        // as an argument.
        QCOMPARE(CurrencyValues::fromTransfer(&from, &to, 10, 0, 0).toString(),
                 QStringLiteral("srcSymbol=USD;srcValue=10;srcFeeOrCoupon=0;targetSymbol=CNY;targetValue=0;"
                                "baseSymbol=CNY;baseValue=0"));

        Bill bill;
        QVERIFY(!CurrencyValues::fromBill(bill));
        // transfee lies beside curr, not in it. Reading joins the two, so srcFeeOrCoupon becomes
        // -1, while toJson writes just the six curr keys and leaves the fee out.
        bill.extra = BillExtra::fromJson(
            parseObject("{'transfee':-1,'curr':{'ss':'USD','sv':10,'ts':'CNY','tv':70,'bs':'CNY','bv':70}}"));
        const auto v = CurrencyValues::fromBill(bill);
        QCOMPARE(v->srcFeeOrCoupon, -1.0);
        QCOMPARE(v->toJson().toJsonText(), jq("{'ss':'USD','sv':10,'ts':'CNY','tv':70,'bs':'CNY','bv':70}"));
    }

    // The steps build on one another, as v keeps its state. USD to USD is no change and leaves the
    // 70 in place. USD to HKD keeps the source amount 10, drops the target and base codes and sets
    // the target amount to 0, but baseValue stays 70. A null account then clears the source code
    // as well. The result tells the caller whether the source currency changed.
    void sourceAccountChange()
    {
        QVERIFY(!CurrencyValues::onSrcAssetChange(nullptr, nullptr));
        CurrencyValues v = CurrencyValues::fromNonTransfer(QStringLiteral("USD"), nullptr, 10, 0, 0);
        v.targetValue = 70;
        v.baseValue = 70;
        const Asset usd = accountIn(QStringLiteral("USD"));
        QVERIFY(!CurrencyValues::onSrcAssetChange(&usd, &v));
        QCOMPARE(v.targetValue, std::optional<double>(70));

        const Asset hkd = accountIn(QStringLiteral("HKD"));
        QVERIFY(CurrencyValues::onSrcAssetChange(&hkd, &v));
        QCOMPARE(v.toString(), QStringLiteral("srcSymbol=HKD;srcValue=10;srcFeeOrCoupon=0;targetSymbol=null;"
                                              "targetValue=0;baseSymbol=null;baseValue=70"));
        QVERIFY(CurrencyValues::onSrcAssetChange(nullptr, &v));
        QVERIFY(!v.srcSymbol);
    }

    // A new source amount moves the target and base amounts at their rates; a source amount
    // of 0 or none gives no rate, and no infinite or undefined amount results.
    void sourceValueChange_data()
    {
        QTest::addColumn<double>("src");
        QTest::addColumn<bool>("withTarget");
        QTest::addColumn<double>("target");
        QTest::addColumn<bool>("withBase");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("newValue");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("after"); // sv, tv, bv
        // The rate is 70 / 10 = 7, so 20 gives 140. The base has no code and is left at 0.
        QTest::newRow("target follows") << 10.0 << true << 70.0 << false << 0.0 << 20.0 << true << "20,140,0";
        // Target: 70 / 10 * 5 = 35. Base: 7 / 10 * 5 = 3.5.
        QTest::newRow("both follow") << 10.0 << true << 70.0 << true << 7.0 << 5.0 << true << "5,35,3.5";
        // 10 / 3 * 1 = 3.333..., rounded to 3.33.
        QTest::newRow("rounded to cents") << 3.0 << true << 10.0 << false << 0.0 << 1.0 << true << "1,3.33,0";
        // The result tells whether target or base was worked out anew, not whether the source
        // moved: srcValue becomes 20 here and the call still returns false.
        QTest::newRow("no codes") << 10.0 << false << 70.0 << false << 7.0 << 20.0 << false << "20,70,7";
        // Dividing by 0 would give an infinite rate; the amounts become 0 instead of staying at 70
        // and 7.
        QTest::newRow("zero source") << 0.0 << true << 70.0 << true << 7.0 << 20.0 << true << "20,0,0";
        QTest::newRow("no source") << kNone << true << 70.0 << true << 7.0 << 20.0 << true << "20,0,0";
        QTest::newRow("zero rate") << 10.0 << true << 0.0 << true << 0.0 << 20.0 << true << "20,0,0";
        QTest::newRow("no target amount") << 10.0 << true << kNone << false << 0.0 << 20.0 << true << "20,0,0";
        // Zero and negative new amounts are refused outright: the source stays 10 and nothing is
        // recomputed.
        QTest::newRow("new value 0") << 10.0 << true << 70.0 << false << 0.0 << 0.0 << false << "10,70,0";
        QTest::newRow("new value negative") << 10.0 << true << 70.0 << false << 0.0 << -5.0 << false << "10,70,0";
    }
    void sourceValueChange()
    {
        QFETCH(double, src);
        QFETCH(bool, withTarget);
        QFETCH(double, target);
        QFETCH(bool, withBase);
        QFETCH(double, base);
        QFETCH(double, newValue);
        QFETCH(bool, changed);
        QFETCH(QString, after);
        CurrencyValues v;
        v.srcSymbol = QStringLiteral("USD");
        v.srcValue = amount(src);
        v.targetSymbol = withTarget ? code(QStringLiteral("CNY")) : std::nullopt;
        v.targetValue = amount(target);
        v.baseSymbol = withBase ? code(QStringLiteral("EUR")) : std::nullopt;
        v.baseValue = amount(base);
        QCOMPARE(CurrencyValues::onSrcValueChange(&v, newValue), changed);
        for (const auto &value : {v.srcValue, v.targetValue, v.baseValue})
            QVERIFY(!value || std::isfinite(*value));
        // An empty amount prints as 0. The default format of QString::number keeps six significant
        // digits, enough for 3.33.
        auto num = [](std::optional<double> d) { return QString::number(d.value_or(0.0)); };
        QCOMPARE(num(v.srcValue) + u',' + num(v.targetValue) + u',' + num(v.baseValue), after);
        QVERIFY(!CurrencyValues::onSrcValueChange(nullptr, 5));
    }

    // Nothing is stored when the source is in the base currency and the account is absent or in it
    // as well, or when there is neither an account nor a source code. A transfer, type 2, is
    // stored even then. A target or base part whose amount is 0 is stored with both code and
    // amount null.
    void currencyExtraToStore_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("account"); // "-" none, "" base currency, or a code
        QTest::addColumn<QString>("src");
        QTest::addColumn<double>("tv");
        QTest::addColumn<double>("bv");
        QTest::addColumn<QString>("stored"); // JSON or "none"
        QTest::newRow("spending in base on a base account") << 0 << ""
                                                            << "CNY" << 0.0 << 0.0 << "none";
        QTest::newRow("spending in another currency, nothing converted")
            << 0 << ""
            << "USD" << 0.0 << 0.0 << "{'ss':'USD','sv':10,'ts':null,'tv':null,'bs':null,'bv':null}";
        QTest::newRow("spending converted")
            << 0 << ""
            << "USD" << 70.0 << 70.0 << "{'ss':'USD','sv':10,'ts':'CNY','tv':70,'bs':'CNY','bv':70}";
        QTest::newRow("no account, base currency") << 1 << "-"
                                                   << "CNY" << 0.0 << 0.0 << "none";
        QTest::newRow("no account, no source code") << 1 << "-"
                                                    << "" << 0.0 << 0.0 << "none";
        // Target and base are judged separately: tv 0 nulls ts and tv, while bv 7 keeps bs and bv.
        QTest::newRow("no account, other currency")
            << 1 << "-"
            << "USD" << 0.0 << 7.0 << "{'ss':'USD','sv':10,'ts':null,'tv':null,'bs':'CNY','bv':7}";
        // The source is the base currency, but the account is not, so the converted 1.5 has to be
        // kept.
        QTest::newRow("base-currency entry on a USD account")
            << 0 << "USD"
            << "CNY" << 1.5 << 0.0 << "{'ss':'CNY','sv':10,'ts':'CNY','tv':1.5,'bs':null,'bv':null}";
        QTest::newRow("transfer in base currency is always stored")
            << 2 << ""
            << "CNY" << 0.0 << 0.0 << "{'ss':'CNY','sv':10,'ts':null,'tv':null,'bs':null,'bv':null}";
    }
    void currencyExtraToStore()
    {
        QFETCH(int, type);
        QFETCH(QString, account);
        QFETCH(QString, src);
        QFETCH(double, tv);
        QFETCH(double, bv);
        QFETCH(QString, stored);
        const Asset a = accountIn(account);
        CurrencyValues v;
        v.srcSymbol = code(src);
        v.srcValue = 10;
        // Both codes are set in every row, so a null ts or bs in the stored text results from the
        // amount of 0.
        v.targetSymbol = QStringLiteral("CNY");
        v.targetValue = tv;
        v.baseSymbol = QStringLiteral("CNY");
        v.baseValue = bv;
        const auto extra = CurrencyValues::getCurrencyExtra(type, account == QLatin1String("-") ? nullptr : &a, v,
                                                            QStringLiteral("CNY"));
        QCOMPARE(extra ? extra->toJson().toJsonText() : QStringLiteral("none"),
                 stored == QLatin1String("none") ? stored : jq(stored));
        // Without values nothing is stored, not even for a transfer.
        QVERIFY(!CurrencyValues::getCurrencyExtra(type, &a, std::nullopt, QStringLiteral("CNY")));
    }

    // For a single account, the target code must match the account's currency and both amounts
    // must be above 0. Without an account the base currency takes its place, and a source already
    // in the base currency needs nothing. For a transfer the source must match the first account
    // and the target the second, and a missing target account asks for a conversion.
    void needConvert_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("account"); // "-" none, "" base currency, or a code
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("values"); // "src,sv,target,tv,base" or "-" for none
        QTest::addColumn<bool>("need");
        QTest::newRow("spending, base account, no values") << 0 << ""
                                                           << "-"
                                                           << "-" << false;
        QTest::newRow("spending, USD account, no values") << 0 << "USD"
                                                          << "-"
                                                          << "-" << true;
        QTest::newRow("no account, no values") << 0 << "-"
                                               << "-"
                                               << "-" << false;
        QTest::newRow("no account, base source") << 0 << "-"
                                                 << "-"
                                                 << "CNY,10,USD,0,CNY" << false;
        QTest::newRow("no account, converted to base") << 0 << "-"
                                                       << "-"
                                                       << "USD,10,CNY,70,CNY" << false;
        QTest::newRow("no account, not converted") << 0 << "-"
                                                   << "-"
                                                   << "USD,10,CNY,0,CNY" << true;
        QTest::newRow("base account, base source") << 1 << ""
                                                   << "-"
                                                   << "CNY,10,CNY,0,CNY" << false;
        // An amount of 70 is there, but in CNY, while the account is in USD.
        QTest::newRow("USD account, codes elsewhere") << 1 << "USD"
                                                      << "-"
                                                      << "HKD,10,CNY,70,CNY" << true;
        // The source need not match the account: HKD 10 has been converted to USD 1.3, the
        // account's currency.
        QTest::newRow("USD account, converted") << 1 << "USD"
                                                << "-"
                                                << "HKD,10,USD,1.3,CNY" << false;
        QTest::newRow("USD account, zero source") << 1 << "USD"
                                                  << "-"
                                                  << "USD,0,USD,1.3,CNY" << true;
        QTest::newRow("transfer, missing target") << 2 << ""
                                                  << "-"
                                                  << "-" << true;
        QTest::newRow("transfer, both base, no values") << 2 << ""
                                                        << ""
                                                        << "-" << false;
        QTest::newRow("transfer, base to USD, no values") << 3 << ""
                                                          << "USD"
                                                          << "-" << true;
        QTest::newRow("transfer, USD to base, no values") << 2 << "USD"
                                                          << ""
                                                          << "-" << true;
        QTest::newRow("transfer, matching values") << 2 << "USD"
                                                   << ""
                                                   << "USD,10,CNY,70,CNY" << false;
        // The pair belongs to an HKD source, but the first account is in USD, so the 70 does not
        // apply.
        QTest::newRow("transfer, stale values") << 2 << "USD"
                                                << ""
                                                << "HKD,10,CNY,70,CNY" << true;
    }
    void needConvert()
    {
        QFETCH(int, type);
        QFETCH(QString, account);
        QFETCH(QString, other);
        QFETCH(QString, values);
        QFETCH(bool, need);
        const Asset a = accountIn(account);
        const Asset b = accountIn(other);
        std::optional<CurrencyValues> v;
        if (values != QLatin1String("-")) {
            // Needs all five parts in this order; the base amount is not among them and keeps its
            // default.
            const QStringList parts = values.split(u',');
            v = CurrencyValues();
            v->srcSymbol = parts[0];
            v->srcValue = parts[1].toDouble();
            v->targetSymbol = parts[2];
            v->targetValue = parts[3].toDouble();
            v->baseSymbol = parts[4];
        }
        QCOMPARE(CurrencyValues::needConvert(type, account == QLatin1String("-") ? nullptr : &a,
                                             other == QLatin1String("-") ? nullptr : &b, v),
                 need);
    }
};

QTEST_GUILESS_MAIN(TstCurrencyRecords)
#include "tst_currency_records.moc"
