/*
 * Keeps settings as key and value pairs in one process-wide QSettings object, which init or
 * initWithFile must create first. The user methods turn a key into a per-user one and then share
 * the private readers and writers with the system methods. Keys are escaped on their way to
 * QSettings and unescaped when listed. Without a store, reads give their default or nothing and
 * writes return false. Each write syncs at once and reports the status QSettings has afterwards.
 */
#include "core/kv/kv.h"

#include "core/identity/current_user.h"
#include "core/utils/private_files.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace {

std::unique_ptr<QSettings> &store()
{
    static std::unique_ptr<QSettings> settings;
    return settings;
}

// QSettings treats "/" and "\" as group separators. Keys may carry outside text (a server
// configuration name, a user id), so escape them: no key can reach another group.
QString escapeKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        // The escape sign itself is escaped to keep keys distinct: "a/b" is stored as "a%2Fb", and
        // a key that really reads "a%2Fb" as "a%252Fb".
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString unescapeKey(const QString &key)
{
    if (!key.contains(u'%'))
        return key;
    QString out = key;
    // "%25" has to be undone last. Undone first, "a%252Fb" would turn into "a%2Fb" and then
    // wrongly into "a/b".
    out.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    out.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
    out.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return out;
}

QSettings *settings()
{
    QSettings *s = store().get();
    if (!s)
        qWarning() << "========= KV used before KV::init";
    return s;
}

} // namespace

void KV::init()
{
    // A store that is already open stays, including one opened by initWithFile.
    if (store())
        return;
    // This constructor takes its location from the application's organisation and application
    // names, so they must be set before.
    store() = std::make_unique<QSettings>();
#ifdef Q_OS_UNIX
    // The settings hold the user's ids and switches: only this user reads them (a file saved
    // again keeps its mode). A folder named after the organisation is the program's own.
    const QFileInfo file(store()->fileName());
    if (file.dir().dirName() == QCoreApplication::organizationName())
        PrivateFiles::ensureDir(file.path());
    PrivateFiles::ensureFile(file.filePath());
#endif
}

void KV::initWithFile(const QString &iniPath)
{
    // A file named by the caller lies in a folder of their choice; only the file is private.
    PrivateFiles::ensureFile(iniPath);
    // Replaces a store that is already open, unlike init; the old QSettings writes its pending
    // changes as it is destroyed.
    store() = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

void KV::close()
{
    if (store())
        store()->sync();
    store().reset();
}

bool KV::isReady()
{
    return store() != nullptr;
}

QString KV::_getUserKey(const QString &key)
{
    // The user is asked at every call, so the same key leads to another entry after a login:
    // "theme" becomes "42_theme" for the id "42". While nobody is logged in, user keys and system
    // keys share one namespace.
    const QString uid = CurrentUser::id();
    if (uid.isEmpty())
        return key;
    return uid + u'_' + key;
}

QString KV::_getString(const QString &storeKey, const QString &def)
{
    QSettings *s = settings();
    if (!s)
        return def;
    const QVariant v = s->value(escapeKey(storeKey));
    // Only a missing entry gives the default; a stored empty text is returned as it is.
    if (!v.isValid())
        return def;
    return v.toString();
}

std::optional<qint64> KV::_getInt(const QString &storeKey)
{
    QSettings *s = settings();
    if (!s)
        return std::nullopt;
    const QVariant v = s->value(escapeKey(storeKey));
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    // The text form is tried first because INI files hand values back as strings: " 42 " gives 42,
    // while "4x" fails both attempts and gives none.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (ok)
        return n;
    const qint64 fromVariant = v.toLongLong(&ok); // native stores keep typed values
    if (ok)
        return fromVariant;
    return std::nullopt;
}

bool KV::_getBool(const QString &storeKey, std::optional<bool> def)
{
    QSettings *s = settings();
    // A default of true applies only while the entry is missing or there is no store. Once
    // present, an entry is true only when it reads as 1, so 0, 2 or unreadable text give false.
    if (def.value_or(false) && (!s || !s->contains(escapeKey(storeKey))))
        return true;
    return _getInt(storeKey) == 1;
}

bool KV::_setValue(const QString &storeKey, const QVariant &value)
{
    QSettings *s = settings();
    if (!s)
        return false;
    s->setValue(escapeKey(storeKey), value);
    s->sync();
    return s->status() == QSettings::NoError;
}

bool KV::_remove(const QString &storeKey)
{
    QSettings *s = settings();
    if (!s)
        return false;
    s->remove(escapeKey(storeKey));
    s->sync();
    return s->status() == QSettings::NoError;
}

bool KV::_setString(const QString &storeKey, const QString &value)
{
    // A null string deletes the entry, so later reads give their default; an empty but non-null
    // one is stored.
    if (value.isNull())
        return _remove(storeKey);
    return _setValue(storeKey, value);
}

QString KV::getSysString(const QString &key, const QString &def) { return _getString(key, def); }
QString KV::getUserString(const QString &key, const QString &def) { return _getString(_getUserKey(key), def); }
std::optional<qint64> KV::getSysInt(const QString &key) { return _getInt(key); }

std::optional<qint64> KV::getUserInt(const QString &key, std::optional<qint64> def)
{
    const auto v = _getInt(_getUserKey(key));
    return v ? v : def;
}

bool KV::getSysBool(const QString &key, std::optional<bool> defV) { return _getBool(key, defV); }
bool KV::getUserBool(const QString &key, bool def) { return _getBool(_getUserKey(key), def); }

std::optional<double> KV::getSysDouble(const QString &key)
{
    QSettings *s = settings();
    if (!s)
        return std::nullopt;
    const QVariant v = s->value(escapeKey(key));
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
        return d;
    const double fromVariant = v.toDouble(&ok);
    if (ok)
        return fromVariant;
    return std::nullopt;
}

// The key is taken as given: an entry saved for a logged-in user is found only under its prefixed
// name.
bool KV::containsKey(const QString &key) { return containsSysKey(key); }

bool KV::containsSysKey(const QString &key)
{
    QSettings *s = settings();
    return s && s->contains(escapeKey(key));
}

bool KV::saveSysString(const QString &key, const QString &value) { return _setString(key, value); }
bool KV::saveUserString(const QString &key, const QString &value) { return _setString(_getUserKey(key), value); }
bool KV::saveSysInt(const QString &key, qint64 value) { return _setValue(key, QVariant::fromValue<qlonglong>(value)); }

bool KV::saveUserInt(const QString &key, qint64 value)
{
    return _setValue(_getUserKey(key), QVariant::fromValue<qlonglong>(value));
}

bool KV::saveSysBool(const QString &key, std::optional<bool> value)
{
    // Written as 1 or 0 because _getBool compares with 1. No value is stored as 0, so it later
    // reads as false even where the default is true.
    return _setValue(key, value.value_or(false) ? 1 : 0);
}

bool KV::saveUserBool(const QString &key, std::optional<bool> value)
{
    return _setValue(_getUserKey(key), value.value_or(false) ? 1 : 0);
}

bool KV::saveSysDouble(const QString &key, double value) { return _setValue(key, value); }
bool KV::removeSys(const QString &key) { return _remove(key); }
bool KV::removeUser(const QString &key) { return _remove(_getUserKey(key)); }

QStringList KV::allKeys()
{
    QStringList keys;
    QSettings *s = settings();
    if (!s)
        return keys;
    const QStringList stored = s->allKeys();
    keys.reserve(stored.size());
    // User entries appear with their id prefix, so they fit the system methods; the user methods
    // would add the prefix again.
    for (const QString &k : stored)
        keys << unescapeKey(k);
    return keys;
}
