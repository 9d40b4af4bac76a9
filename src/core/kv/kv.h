#pragma once

#include <QString>

#include <optional>

class QSettings;

// The settings store. Device keys are stored under their own names; user keys under
// "<user id>_<key>" while somebody is logged in, under the bare key otherwise.
// Booleans are stored as the integers 1 and 0. Values are parsed by the type the caller
// expects: an INI file keeps text only.
class KV
{
public:
    // Opens the platform's preferences store once; later calls do nothing.
    static void init();
    // Opens an INI file at the given path instead (tests, portable runs). Replaces any open store.
    static void initWithFile(const QString &iniPath);
    // Closes the store; used between tests.
    static void close();
    static bool isReady();

    // "<user id>_<key>" while somebody is logged in (CurrentUser), the bare key otherwise.
    static QString _getUserKey(const QString &key);

    static QString getSysString(const QString &key, const QString &def = QString());
    static QString getUserString(const QString &key, const QString &def = QString());
    static std::optional<qint64> getSysInt(const QString &key);
    static std::optional<qint64> getUserInt(const QString &key, std::optional<qint64> def = std::nullopt);
    static bool getSysBool(const QString &key, std::optional<bool> defV = std::nullopt);
    static bool getUserBool(const QString &key, bool def = false);
    static std::optional<double> getSysDouble(const QString &key);
    static bool containsKey(const QString &key);
    static bool containsSysKey(const QString &key);

    // A null text removes the key.
    static bool saveSysString(const QString &key, const QString &value);
    static bool saveUserString(const QString &key, const QString &value);
    static bool saveSysInt(const QString &key, qint64 value);
    static bool saveUserInt(const QString &key, qint64 value);
    static bool saveSysBool(const QString &key, std::optional<bool> value);
    static bool saveUserBool(const QString &key, std::optional<bool> value);
    static bool saveSysDouble(const QString &key, double value);
    static bool removeSys(const QString &key);
    static bool removeUser(const QString &key);

    // Every stored key (unescaped), for callers that sweep a prefix.
    static QStringList allKeys();

private:
    static QString _getString(const QString &storeKey, const QString &def);
    static std::optional<qint64> _getInt(const QString &storeKey);
    static bool _getBool(const QString &storeKey, std::optional<bool> def);
    static bool _setString(const QString &storeKey, const QString &value);
    static bool _setValue(const QString &storeKey, const QVariant &value);
    static bool _remove(const QString &storeKey);
};
