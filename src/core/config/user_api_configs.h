#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

// Configuration and switches the server keeps per user (user keys "confu_" + key), which the
// settings page also changes. A few are cached for the run; the caches of the user's own
// values are dropped at logout.
class UserApiConfigs
{
public:
    // Keeps every entry of the server's map, one after the other.
    static void saveConfigs(const QJsonObject &map);
    // Refreshes the caches and keeps one value (see ConfigValue); false for a value of another kind.
    static bool _save(const QString &key, const QJsonValue &value);

    // The user's switch, or def when never set. A switch an older version kept as a bare
    // device key is read from there once and moved to the user's key.
    static bool getBool(const QString &key, bool def = false);
    static QString getString(const QString &key, const QString &def = QString());
    static QString _getRealKey(const QString &key);

    static QString getBaseCurrency();       // "basecur", "CNY"
    // While one lives, getBaseCurrency on this thread gives the code without asking the
    // settings: a reading thread gets the code the window's thread read for it (the settings
    // are the window thread's).
    class BaseCurrencyOnThisThread
    {
    public:
        explicit BaseCurrencyOnThisThread(const QString &code);
        ~BaseCurrencyOnThisThread();
        BaseCurrencyOnThisThread(const BaseCurrencyOnThisThread &) = delete;
        BaseCurrencyOnThisThread &operator=(const BaseCurrencyOnThisThread &) = delete;

    private:
        QString m_before;
    };
    static bool isThousandsEnabled();       // "thousands", off
    static bool getMoneyColorFlag();        // "moneycolor", on
    static bool isMultiCurrencyOpen();      // "mcurrency", off
    static bool isBillTimeOpen();           // "billtimeon", off
    static bool isAssetOpen();              // "asseton2", on
    static bool isBillImageOpen();          // "billimageon", on
    static bool isBillFlagOpen();           // "billflag", on
    static bool isExpandSubList();          // "expandsublist", on
    static bool isBaoXiaoOpen();            // "baoxiaoon", off
    static bool isCouponOpen();             // "couponon", on for users registered before mid-June 2022
    static QString getDefaultHeaderImage(); // "headerimg", the built-in image
    static bool isAcceOn();                 // device integer "accessbility_on2" equals 1

    static void updateBaseCurrency(const QString &code);
    static void updateUserSwitch(const QString &key, int value);
    static void updateExpandSubList(bool value);

    // Runs whenever the base currency or the multi-currency switch is saved: the currency signs
    // shown beside amounts (CurrencySigns) keep one computed from both.
    static void setCurrencyChangeHandler(std::function<void()> handler);

    // Drops the caches of the logged-in user's values (at logout).
    static void resetUserCaches();
    static void resetForTests();

    // Users registered from this second on have the fee and coupon field off by default.
    static constexpr qint64 kCouponDefaultOffSince = 1655136000;
};
