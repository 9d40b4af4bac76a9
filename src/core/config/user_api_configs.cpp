/*
 * Reads and writes the user's settings in the user part of KV, with a few of them also held in
 * memory. Server pushes and the update functions all end in _save, which refreshes the cached
 * copy, removes a switch left under its bare device key and then writes the user key. Reads go
 * through getBool and getString, and getBool moves such a leftover switch on the way. The base
 * currency can also be overridden for one thread, and a single handler is told when a currency
 * setting is saved.
 */
#include "core/config/user_api_configs.h"

#include "core/config/config_value.h"
#include "core/config/configs.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/utils/test_reset.h"
#include "pennora/build_settings.h"

#include <QSet>

namespace {

const QString kBaseCurrency = QStringLiteral("basecur");
const QString kThousands = QStringLiteral("thousands");
const QString kMoneyColor = QStringLiteral("moneycolor");
const QString kMultiCurrency = QStringLiteral("mcurrency");
const QString kAccessibilityKey = QStringLiteral("accessbility_on2");

// -1 and an empty currency mean "not read yet". The accessibility value belongs to the device, the
// others to the logged-in user.
struct Caches
{
    int colorFlag = -1;
    int thousandsFlag = -1;
    int multiCurrencyOpened = -1;
    int accessibility = -1;
    QString baseCurrency;
};

Caches &caches()
{
    static Caches c;
    return c;
}

// Switches that older versions kept as bare device keys. Only these names are ever read
// from or removed as device keys, so no name sent by the server can touch another setting.
bool isLegacySwitch(const QString &key)
{
    static const QSet<QString> names = {
        QStringLiteral("moneycolor"), QStringLiteral("thousands"),     QStringLiteral("mcurrency"),
        QStringLiteral("billtimeon"), QStringLiteral("asseton2"),      QStringLiteral("billimageon"),
        QStringLiteral("billflag"),   QStringLiteral("expandsublist"), QStringLiteral("baoxiaoon"),
        QStringLiteral("couponon"),
    };
    return names.contains(key);
}

// Values that are no flag, such as a text or a list, give -1, which marks the cache as unread.
int flagFrom(const QJsonValue &value)
{
    return int(ConfigValue::toFlag(value).value_or(-1));
}

// Empty until setCurrencyChangeHandler is called, so currencyChanged tests it before the call.
std::function<void()> &currencyChangeHandler()
{
    static std::function<void()> handler;
    return handler;
}

void currencyChanged()
{
    if (currencyChangeHandler())
        currencyChangeHandler()();
}

// Reads the store once and then answers from memory. A key that was never set leaves its default
// in the cache as well.
bool cachedSwitch(int &cache, const QString &key, bool def)
{
    if (cache == -1)
        cache = UserApiConfigs::getBool(key, def) ? 1 : 0;
    return cache == 1;
}

} // namespace

void UserApiConfigs::saveConfigs(const QJsonObject &map)
{
    // Entries are saved one at a time. If the map holds both the base currency and the
    // multi-currency switch, the handler runs for each, and at the first run the other still has
    // its old value.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        _save(it.key(), it.value());
}

bool UserApiConfigs::_save(const QString &key, const QJsonValue &value)
{
    if (key == kMoneyColor) {
        caches().colorFlag = flagFrom(value);
    } else if (key == kThousands) {
        caches().thousandsFlag = flagFrom(value);
    } else if (key == kBaseCurrency) {
        // A non-empty code is in memory before the handler runs, so the handler should ask the
        // getters; the store is written only at the end of _save.
        caches().baseCurrency = value.isString() ? value.toString() : QString();
        currencyChanged();
    } else if (key == kMultiCurrency) {
        caches().multiCurrencyOpened = flagFrom(value);
        currencyChanged();
    }

    // The caches were refreshed first, so for a list or a fraction they are back at unread and the
    // value still in the store stays in force.
    if (!ConfigValue::isStorable(value))
        return false;
    // A value saved now is newer than what an older version left under the bare name.
    if (isLegacySwitch(key) && KV::containsSysKey(key))
        KV::removeSys(key);
    return ConfigValue::store(ConfigValue::Scope::User, _getRealKey(key), value);
}

bool UserApiConfigs::getBool(const QString &key, bool def)
{
    // A bare device key wins over the user key and over def, which is why _save removes it when it
    // writes a newer value.
    if (isLegacySwitch(key) && KV::containsSysKey(key)) {
        const bool on = KV::getSysInt(key) == 1;
        // Written before the bare key is removed, so that a stop between the two steps loses
        // nothing and the move is simply done again.
        KV::saveUserBool(_getRealKey(key), on);
        KV::removeSys(key);
        return on;
    }
    return KV::getUserBool(_getRealKey(key), def);
}

QString UserApiConfigs::getString(const QString &key, const QString &def)
{
    return KV::getUserString(_getRealKey(key), def);
}

QString UserApiConfigs::_getRealKey(const QString &key)
{
    return QStringLiteral("confu_") + key;
}

namespace {
// The code a BaseCurrencyOnThisThread gives this thread; null when none lives.
QString &threadBaseCurrency()
{
    thread_local QString code;
    return code;
}
} // namespace

// The previous code is taken before the body replaces it, so these objects can be nested. They
// must be destroyed in reverse order and on the thread that created them.
UserApiConfigs::BaseCurrencyOnThisThread::BaseCurrencyOnThisThread(const QString &code)
    : m_before(threadBaseCurrency())
{
    // Null stands for "no override", so a null code becomes an empty but non-null text; otherwise
    // getBaseCurrency would go on to the settings from this thread.
    threadBaseCurrency() = code.isNull() ? QString(QLatin1String("")) : code;
}

UserApiConfigs::BaseCurrencyOnThisThread::~BaseCurrencyOnThisThread()
{
    threadBaseCurrency() = m_before;
}

QString UserApiConfigs::getBaseCurrency()
{
    // Tests for null, not for empty, so an empty override counts too. Nothing shared between
    // threads is touched on this path.
    if (const QString &code = threadBaseCurrency(); !code.isNull())
        return code;
    if (caches().baseCurrency.isEmpty())
        caches().baseCurrency = getString(kBaseCurrency, QStringLiteral("CNY"));
    return caches().baseCurrency;
}

bool UserApiConfigs::isThousandsEnabled()
{
    return cachedSwitch(caches().thousandsFlag, kThousands, false);
}

bool UserApiConfigs::getMoneyColorFlag()
{
    return cachedSwitch(caches().colorFlag, kMoneyColor, true);
}

bool UserApiConfigs::isMultiCurrencyOpen()
{
    return cachedSwitch(caches().multiCurrencyOpened, kMultiCurrency, false);
}

bool UserApiConfigs::isBillTimeOpen()
{
    return getBool(QStringLiteral("billtimeon"), false);
}

bool UserApiConfigs::isAssetOpen()
{
    return getBool(QStringLiteral("asseton2"), true);
}

bool UserApiConfigs::isBillImageOpen()
{
    return getBool(QStringLiteral("billimageon"), true);
}

bool UserApiConfigs::isBillFlagOpen()
{
    return getBool(QStringLiteral("billflag"), true);
}

bool UserApiConfigs::isExpandSubList()
{
    return getBool(QStringLiteral("expandsublist"), true);
}

bool UserApiConfigs::isBaoXiaoOpen()
{
    return getBool(QStringLiteral("baoxiaoon"), false);
}

bool UserApiConfigs::isCouponOpen()
{
    bool def = true;
    // Without a login the default is on. An unknown registration time counts as 0 and so gives on
    // as well; 1655135999 still gives on, 1655136000 gives off. A stored switch overrides all of
    // this.
    if (CurrentUser::isLogin())
        def = CurrentUser::registrationTime().value_or(0) < kCouponDefaultOffSince;
    return getBool(QStringLiteral("couponon"), def);
}

QString UserApiConfigs::getDefaultHeaderImage()
{
    return getString(QStringLiteral("headerimg"),
                     Configs::builtInAddress(QString::fromUtf8(BuildSettings::defaultHeaderImage)));
}

bool UserApiConfigs::isAcceOn()
{
    // Read under its bare device name, without the "confu_" prefix. A missing value counts as 0,
    // and any number other than 1 is off.
    if (caches().accessibility == -1)
        caches().accessibility = int(KV::getSysInt(kAccessibilityKey).value_or(0));
    return caches().accessibility == 1;
}

void UserApiConfigs::updateBaseCurrency(const QString &code)
{
    // Compares with the cached code, not the stored one: before the first read the cache is empty,
    // so even an unchanged code is saved again.
    if (code == caches().baseCurrency)
        return;
    caches().baseCurrency = code;
    // _save already runs the handler, before the store is written; the call after it runs the
    // handler once more with the value stored. A handler must cope with two runs for one change.
    _save(kBaseCurrency, code);
    currencyChanged();
}

void UserApiConfigs::updateUserSwitch(const QString &key, int value)
{
    _save(key, value);
}

void UserApiConfigs::updateExpandSubList(bool value)
{
    _save(QStringLiteral("expandsublist"), value);
}

void UserApiConfigs::setCurrencyChangeHandler(std::function<void()> handler)
{
    // Replaces the handler set before; an empty function turns the notice off.
    currencyChangeHandler() = std::move(handler);
}

void UserApiConfigs::resetUserCaches()
{
    // Without this the next user would get the previous user's values. The accessibility value
    // stays because it is a device setting, and the handler is not run.
    caches().colorFlag = -1;
    caches().thousandsFlag = -1;
    caches().multiCurrencyOpened = -1;
    caches().baseCurrency = QString();
}

void UserApiConfigs::resetForTests()
{
    // Clears the accessibility value too, but leaves the handler in place.
    caches() = Caches{};
}

PN_REGISTER_TEST_RESET(UserApiConfigs, [] { UserApiConfigs::resetForTests(); })
