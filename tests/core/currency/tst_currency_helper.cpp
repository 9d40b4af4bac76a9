/*
 * Checks the signs and codes CurrencyHelper gives for a bare currency code, an account and a bill,
 * in a test environment rebuilt around each run. Settings drive the results: the base currency
 * stands in for an empty code, and the mcurrency switch decides whether the base sign is shown.
 * The tests change these through UserApiConfigs and read the helper again, which shows when its
 * cached common sign is renewed. Cache and user provider are reached through static calls, so init
 * sets up the environment and user u1 before anything is read.
 */
#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/config/user_api_configs.h"
#include "core/currency/currency_helper.h"
#include "core/identity/current_user.h"
#include "test_env.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

class TstCurrencyHelper : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. The provider is set again
    // every time because one test below moves on to user u2.
    void init()
    {
        env = std::make_unique<TestEnv>();
        CurrentUser::setProvider([] { return u"u1"_s; });
    }
    void cleanup() { env.reset(); }

    void signs_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sign");
        QTest::newRow("USD") << u"USD"_s << u"$"_s;
        QTest::newRow("CNY") << u"CNY"_s << u"¥"_s;
        // The yen sign carries a letter, so it cannot be confused with the plain ¥ of CNY.
        QTest::newRow("JPY") << u"JPY"_s << u"J¥"_s;
        QTest::newRow("EUR") << u"EUR"_s << u"€"_s;
        // Several codes share one sign, here and for B$ below, so a sign cannot be turned back
        // into its code.
        QTest::newRow("DKK") << u"DKK"_s << u"kr"_s;
        QTest::newRow("NOK") << u"NOK"_s << u"kr"_s;
        QTest::newRow("SEK") << u"SEK"_s << u"kr"_s;
        QTest::newRow("ISK") << u"ISK"_s << u"kr"_s;
        QTest::newRow("BND") << u"BND"_s << u"B$"_s;
        QTest::newRow("BSD") << u"BSD"_s << u"B$"_s;
        // A sign equal to the code is still a table hit; a code the table lacks would give ¤.
        QTest::newRow("PGK is its own sign") << u"PGK"_s << u"PGK"_s;
        QTest::newRow("MWK is its own sign") << u"MWK"_s << u"MWK"_s;
        QTest::newRow("SRD is its own sign") << u"SRD"_s << u"SRD"_s;
        QTest::newRow("UZS") << u"UZS"_s << u"so'm"_s;
        QTest::newRow("BHD") << u"BHD"_s << u".د.ب"_s;
        QTest::newRow("last of the table") << u"ZWL"_s << u"Z$"_s;
        QTest::newRow("unknown code") << u"XYZ"_s << u"¤"_s;
        QTest::newRow("lower case is unknown") << u"usd"_s << u"¤"_s;
        // Nothing has set a base currency here, so the ¥ comes from the default. Empty and null
        // strings must act alike.
        QTest::newRow("empty code: base currency") << u""_s << u"¥"_s;
        QTest::newRow("null code: base currency") << QString() << u"¥"_s;
    }
    void signs()
    {
        QFETCH(QString, code);
        QFETCH(QString, sign);
        QCOMPARE(CurrencyHelper::getCurrencySign(code), sign);
    }

    void emptyCodeFollowsTheBaseCurrency()
    {
        UserApiConfigs::updateBaseCurrency(u"GBP"_s);
        QCOMPARE(CurrencyHelper::getCurrencySign(QString()), u"£"_s);
    }

    void commonSignOnlyWithSeveralCurrencies()
    {
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), QString());
        QCOMPARE(CurrencyHelper::getBaseCurrencySign(), QString());

        // The switch alone changes the result from an empty sign to ¥; the base currency has not
        // moved.
        UserApiConfigs::updateUserSwitch(u"mcurrency"_s, 1);
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), u"¥"_s);

        // A new base currency reaches the cached sign without a restart.
        UserApiConfigs::updateBaseCurrency(u"USD"_s);
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), u"$"_s);
        // Saving a whole map of settings takes another path than updateBaseCurrency, and it must
        // renew the cached sign as well.
        UserApiConfigs::saveConfigs({{u"basecur"_s, u"EUR"_s}});
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), u"€"_s);

        UserApiConfigs::updateUserSwitch(u"mcurrency"_s, 0);
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), QString());
    }

    void commonSignIsCachedButBaseSignIsNot()
    {
        UserApiConfigs::updateUserSwitch(u"mcurrency"_s, 1);
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), u"¥"_s);
        // A change that bypasses the configuration classes is not seen by the cache.
        UserApiConfigs::resetUserCaches();
        // User u2 never turned the switch on, so a fresh lookup gives an empty sign, while the
        // cached ¥ still belongs to u1.
        CurrentUser::setProvider([] { return u"u2"_s; });
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), u"¥"_s);
        QCOMPARE(CurrencyHelper::getBaseCurrencySign(), QString());
        // Dropping the cached sign makes the next read work it out for u2.
        CurrencyHelper::resetBaseCurrency();
        QCOMPARE(CurrencyHelper::getCommonCurrencySign(), QString());
    }

    void accountSigns_data()
    {
        QTest::addColumn<bool>("multiCurrency");
        QTest::addColumn<QString>("code"); // null: the account has none
        QTest::addColumn<QString>("sign");
        QTest::newRow("one currency, base account") << false << QString() << QString();
        QTest::newRow("one currency, account in CNY") << false << u"CNY"_s << QString();
        QTest::newRow("one currency, empty code") << false << u""_s << QString();
        // With one currency, an account in the base currency shows no sign, but a foreign one
        // still needs its own to be told apart.
        QTest::newRow("one currency, account in USD") << false << u"USD"_s << u"$"_s;
        QTest::newRow("several currencies, base account") << true << QString() << u"¥"_s;
        QTest::newRow("several currencies, account in EUR") << true << u"EUR"_s << u"€"_s;
        QTest::newRow("unknown code") << false << u"XYZ"_s << u"¤"_s;
    }
    void accountSigns()
    {
        QFETCH(bool, multiCurrency);
        QFETCH(QString, code);
        QFETCH(QString, sign);
        UserApiConfigs::updateUserSwitch(u"mcurrency"_s, multiCurrency ? 1 : 0);
        Asset asset;
        // A null code leaves the account untouched, whereas the empty code of another row is
        // really set; both must count as the base currency.
        if (!code.isNull())
            asset.setCurrency(code);
        QCOMPARE(CurrencyHelper::getAssetSign(&asset), sign);
    }

    void accountMoneyAndBillCurrency()
    {
        QCOMPARE(CurrencyHelper::getAssetSign(nullptr), QString());

        Asset asset;
        asset.setCurrency(u"USD"_s);
        asset.money = -1234.5;
        UserApiConfigs::updateUserSwitch(u"thousands"_s, 1);
        // The minus goes before the sign, the thousands are grouped and two decimals are filled
        // in: -1234.5 becomes -$1,234.50.
        QCOMPARE(CurrencyHelper::getAssetMoneyFormat(asset), u"-$1,234.50"_s);
        asset.money.reset();
        QCOMPARE(CurrencyHelper::getAssetMoneyFormat(asset), u"$0.00"_s);

        const Bill plain;
        QCOMPARE(CurrencyHelper::getBillCurrencySymbol(plain), u"CNY"_s);
        // The currency object is there but names no source currency, so the bill falls back to the
        // base code like one without extra data.
        const auto entered = Bill::fromJson({{u"id"_s, 1}, {u"extra"_s, QJsonObject{{u"curr"_s, QJsonObject{}}}}});
        QVERIFY(entered);
        QCOMPARE(CurrencyHelper::getBillCurrencySymbol(*entered), u"CNY"_s);
        const auto inYen =
            Bill::fromJson({{u"id"_s, 2}, {u"extra"_s, QJsonObject{{u"curr"_s, QJsonObject{{u"ss"_s, u"JPY"_s}}}}}});
        QVERIFY(inYen);
        QCOMPARE(CurrencyHelper::getBillCurrencySymbol(*inYen), u"JPY"_s);
        // The bill itself is unchanged: its fallback is looked up at each call, so it now follows
        // the new base currency.
        UserApiConfigs::updateBaseCurrency(u"USD"_s);
        QCOMPARE(CurrencyHelper::getBillCurrencySymbol(plain), u"USD"_s);
    }
};

QTEST_GUILESS_MAIN(TstCurrencyHelper)
#include "tst_currency_helper.moc"
