#include "core/auth/local_auth.h"

#include "core/account/account_manager.h"
#include "core/auth/pin_digest.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/utils/clock.h"
#include "core/utils/test_reset.h"
#include "core/utils/toast.h"
#include "platform/biometrics.h"
#include "platform/credential_store.h"
#include "platform/device_info.h"

#include <QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace {
// Starts the work on a thread of the global pool; the future answers on whichever thread awaits
// it. Not a coroutine: the work and its captures are never temporaries of a co_await.
template <typename T> QFuture<T> runInPool(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}
} // namespace

namespace {
// Wrong tries are counted up to this.
constexpr qint64 kMostTries = 1000000;

// What the lock keeps for one user (the empty id while nobody is logged in).
struct LockRecord
{
    int type = -1;
    QString pin; // PinDigest's text; empty when no PIN is set
    int wrongTries = 0;
    qint64 retryAtMs = 0;
};

// The record of one user as last loaded or written, and where it lives.
struct LockCache
{
    bool loaded = false;
    QString uid;
    bool inCredentialStore = false;
    LockRecord record;
};

LockCache &cache()
{
    static LockCache value;
    return value;
}

// Counts the writes, so that a load that read the store before a write does not undo it.
quint64 &writes()
{
    static quint64 count = 0;
    return count;
}

QString userKey(const QString &uid, const QString &key)
{
    return uid.isEmpty() ? key : uid + u'_' + key;
}

QString credentialKey(const QString &uid)
{
    return uid.isEmpty() ? LocalAuthKeys::credentialKey : LocalAuthKeys::credentialKey + u'_' + uid;
}

LockRecord readSettings(const QString &uid)
{
    LockRecord record;
    const qint64 type = KV::getSysInt(userKey(uid, LocalAuthKeys::securityProtect)).value_or(-1);
    if (type != -1)
        record.type = int(type);
    else
        record.type = KV::getSysBool(userKey(uid, LocalAuthKeys::isBioAuthOpen), false) ? 1 : -1;
    record.pin = KV::getSysString(userKey(uid, LocalAuthKeys::securityPinCode));
    record.wrongTries =
        int(qBound(qint64(0), KV::getSysInt(userKey(uid, LocalAuthKeys::securityWrongTries)).value_or(0), kMostTries));
    record.retryAtMs = KV::getSysInt(userKey(uid, LocalAuthKeys::securityRetryAt)).value_or(0);
    return record;
}

QString encode(const LockRecord &record)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("type"), record.type},
                                                       {QStringLiteral("pin"), record.pin},
                                                       {QStringLiteral("wrongTries"), record.wrongTries},
                                                       {QStringLiteral("retryAt"), record.retryAtMs}})
                                 .toJson(QJsonDocument::Compact));
}

std::optional<LockRecord> decode(const QString &text)
{
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonValue type = object.value(QStringLiteral("type"));
    if (!type.isDouble())
        return std::nullopt;
    LockRecord record;
    record.type = type.toInt(-1);
    record.pin = object.value(QStringLiteral("pin")).toString();
    record.wrongTries = qMax(0, object.value(QStringLiteral("wrongTries")).toInt(0));
    record.retryAtMs = object.value(QStringLiteral("retryAt")).toInteger(0);
    return record;
}

// Keeps the settings' side of the record: always the type; the rest only where the record is
// not in the protected store (and nothing of it where it is).
void writeSettings(const QString &uid, const LockRecord &record, bool wholeRecord)
{
    KV::saveSysInt(userKey(uid, LocalAuthKeys::securityProtect), record.type);
    const auto keep = [&uid, wholeRecord](const QString &key, const QString &value, bool present) {
        if (wholeRecord && present)
            KV::saveSysString(userKey(uid, key), value);
        else
            KV::removeSys(userKey(uid, key));
    };
    keep(LocalAuthKeys::securityPinCode, record.pin, !record.pin.isEmpty());
    keep(LocalAuthKeys::securityWrongTries, QString::number(record.wrongTries), record.wrongTries > 0);
    keep(LocalAuthKeys::securityRetryAt, QString::number(record.retryAtMs), record.retryAtMs > 0);
}

// Writes the user's record: the cache and the settings at once (before the first suspension),
// then the protected store, where one answers.
QCoro::Task<void> writeRecord(QString uid, LockRecord record)
{
    CredentialStore &store = CredentialStore::instance();
    const bool protectedStore = store.isProtected();
    ++writes();
    cache() = LockCache{true, uid, protectedStore, record};
    writeSettings(uid, record, !protectedStore);
    if (!protectedStore)
        co_return;
    const bool written = co_await store.write(credentialKey(uid), encode(record));
    if (written && store.isProtected())
        co_return;
    // The store stopped answering: the record stays where it can be read next time.
    qWarning() << "=========the lock could not be kept in the credential store: kept in the settings";
    writeSettings(uid, record, true);
    if (cache().uid == uid)
        cache().inCredentialStore = false;
}

LockRecord currentRecord()
{
    const QString uid = CurrentUser::id();
    if (cache().loaded && cache().uid == uid)
        return cache().record;
    return readSettings(uid);
}
} // namespace

PN_REGISTER_TEST_RESET(LocalLock, [] {
    cache() = LockCache();
    writes() = 0;
})

QCoro::Task<void> loadLocalLock()
{
    const QString uid = CurrentUser::id();
    const quint64 writesBefore = writes();
    CredentialStore &store = CredentialStore::instance();
    const std::optional<QString> text = co_await store.read(credentialKey(uid));
    if (CurrentUser::id() != uid)
        co_return; // another user came meanwhile: their own load follows
    if (writes() != writesBefore && cache().uid == uid)
        co_return; // written meanwhile: what was read is older
    if (!store.isProtected()) {
        cache() = LockCache{true, uid, false, readSettings(uid)};
        co_return;
    }
    if (const std::optional<LockRecord> record = text ? decode(*text) : std::nullopt) {
        cache() = LockCache{true, uid, true, *record};
        writeSettings(uid, *record, false);
        co_return;
    }
    // No record in the store yet: one kept in the settings by an older version moves there.
    const LockRecord fromSettings = readSettings(uid);
    if (fromSettings.type == -1 && fromSettings.pin.isEmpty() && fromSettings.wrongTries == 0) {
        cache() = LockCache{true, uid, true, fromSettings};
        co_return;
    }
    co_await writeRecord(uid, fromSettings);
}

bool isLocalLockProtected()
{
    if (cache().loaded && cache().uid == CurrentUser::id())
        return cache().inCredentialStore;
    return CredentialStore::instance().isProtected();
}

int getSecurityProtectType()
{
    return currentRecord().type;
}

QCoro::Task<void> saveSecurityType(int type, std::optional<QString> code)
{
    const QString uid = CurrentUser::id();
    LockRecord record = currentRecord();
    switch (type) {
    case 1:
        if (!isSecurityBioSupported())
            co_return;
        record.type = 1;
        break;
    case 2:
    case 3: {
        if (!code || code->isEmpty()) {
            record.type = type;
            break;
        }
        const QString pin = *code;
        QFuture<QString> derived = runInPool<QString>([pin] { return PinDigest::make(pin); });
        const QString stored = co_await derived;
        const AccountManager &account = AccountManager::instance();
        if (account.userId() != uid || account.isLoggingOut()) {
            qWarning() << "=========the user left while a lock PIN was set: not stored";
            co_return;
        }
        record = currentRecord(); // as it stands now
        record.type = type;
        record.pin = stored;
        record.wrongTries = 0;
        record.retryAtMs = 0;
        break;
    }
    case -1:
        record = LockRecord();
        KV::removeSys(userKey(uid, LocalAuthKeys::isBioAuthOpen));
        break;
    default:
        co_return;
    }
    co_await writeRecord(uid, record);
}

bool isSecurityBioSupported()
{
    return AccountManager::instance().isLogin() && DeviceInfo::instance().os() == OsKind::IOS;
}

bool enable_bio_auth()
{
    const OsKind os = DeviceInfo::instance().os();
    return os == OsKind::Android || os == OsKind::IOS;
}

QString getSecurityCode()
{
    return currentRecord().pin;
}

qint64 pinRetryDelayMs(int wrongTries)
{
    if (wrongTries <= kFreeWrongTries)
        return 0;
    const int doublings = wrongTries - kFreeWrongTries - 1;
    if (doublings >= 10)
        return kLongestRetryDelayMs;
    return qMin(kLongestRetryDelayMs, kFirstRetryDelayMs << doublings);
}

int pinWrongTries()
{
    return currentRecord().wrongTries;
}

qint64 pinRetryAtMs()
{
    LockRecord record = currentRecord();
    const qint64 now = Clock::nowMs();
    if (record.retryAtMs <= now)
        return 0;
    if (record.retryAtMs > now + kLongestRetryDelayMs) {
        // The clock was set back: the longest wait from now, kept, so that it does end.
        record.retryAtMs = now + kLongestRetryDelayMs;
        writeRecord(CurrentUser::id(), record);
    }
    return record.retryAtMs;
}

QCoro::Task<void> recordPinCheck(bool match)
{
    LockRecord record = currentRecord();
    if (match) {
        if (record.wrongTries == 0 && record.retryAtMs == 0)
            co_return;
        record.wrongTries = 0;
        record.retryAtMs = 0;
    } else {
        record.wrongTries = int(qMin(qint64(record.wrongTries) + 1, kMostTries));
        const qint64 delay = pinRetryDelayMs(record.wrongTries);
        record.retryAtMs = delay > 0 ? Clock::nowMs() + delay : 0;
    }
    co_await writeRecord(CurrentUser::id(), record);
}

bool checkSecurityCode(const QString &stored, const QString &entered)
{
    return !stored.isEmpty() && PinDigest::verify(stored, entered);
}

QCoro::Task<bool> checkSecurityCodeInBackground(QString stored, QString entered)
{
    if (stored.isEmpty())
        co_return false;
    QFuture<bool> checked = runInPool<bool>([stored, entered] { return checkSecurityCode(stored, entered); });
    const bool match = co_await checked;
    co_return match;
}

QCoro::Task<int> showBioAuth(ToastPosition toastPosition)
{
    if (!enable_bio_auth()) {
        toast(S::bio_disabled(), kToastDefaultMs, toastPosition);
        co_return 0;
    }
    Biometrics &biometrics = Biometrics::instance();
    BiometricResult result = co_await biometrics.canCheckBiometrics();
    if (result.outcome == BiometricResult::Outcome::Failed) {
        toast(S::bio_verify_no_permission(), kToastDefaultMs, toastPosition);
        co_return 0;
    }
    if (result.outcome == BiometricResult::Outcome::Passed)
        result = co_await biometrics.authenticate(S::bio_verify_tips());
    switch (result.outcome) {
    case BiometricResult::Outcome::Passed:
        co_return 1;
    case BiometricResult::Outcome::Failed:
        co_return -1;
    case BiometricResult::Outcome::Error:
        break;
    }
    qWarning().noquote() << "=========biometric check error:" << result.error;
    toast(QStringLiteral("Auth error."), kToastDefaultMs, toastPosition);
    co_return -1;
}

void installLocalLockSwitchOff()
{
    AccountManager::setLocalLockSwitchOff([] { saveSecurityType(-1); });
}
