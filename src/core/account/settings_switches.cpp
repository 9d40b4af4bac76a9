/*
 * Stores a settings switch on the device, tells its watchers and sends it to the server in the
 * background, keeping what the server did not take as a JSON object per user in the settings
 * store. Change counts, held in memory for this run, connect an answer to the change it was sent
 * for. A resend passes through the same send(), and withUnsent() lays the remaining values over a
 * configuration from the server.
 */
#include "core/account/settings_switches.h"

#include "core/account/account_manager.h"
#include "core/account/multi_currency_provider.h"
#include "core/bean/json_map.h"
#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/kv/kv.h"
#include "core/network/api/user_api.h"
#include "core/utils/test_reset.h"

#include <QDebug>
#include <QHash>
#include <QJsonDocument>

namespace {
const QString kUnsentKey = QStringLiteral("settings_switches_unsent");

// The unsent switches are kept under the user's own key, written out for a named user: a reply
// may come after another user logged in.
QString storeKey(const QString &userId)
{
    return userId + u'_' + kUnsentKey;
}

void storeUnsent(const QString &userId, const QJsonObject &unsent)
{
    if (unsent.isEmpty())
        KV::removeSys(storeKey(userId));
    else
        KV::saveSysString(storeKey(userId),
                          QString::fromUtf8(QJsonDocument(unsent).toJson(QJsonDocument::Compact)));
}

// How many times each switch of each user was changed in this run: an answer about an older
// change says nothing about a newer one.
QHash<QString, quint64> &changes()
{
    static QHash<QString, quint64> counts;
    return counts;
}

QString changeKey(const QString &userId, const QString &key)
{
    return userId + u'\n' + key;
}

// Sends the switches; the server's answer decides which are unsent from now on, for those
// not changed again since (their change counts are given).
QCoro::Task<void> send(QString userId, QJsonObject switches, QHash<QString, quint64> counts)
{
    // The arguments are copies because the coroutine can go on after its caller has returned.
    JsonMap changesMap;
    for (auto it = switches.constBegin(); it != switches.constEnd(); ++it)
        changesMap.insert(it.key(), it.value().toInt());
    const APIResult result = co_await UserAPI::updateConfig(userId, changesMap);
    // Read after the wait, not before: another answer may have changed the stored set meanwhile,
    // and writing back an older copy would lose that.
    QJsonObject unsent = SettingsSwitches::unsentSwitches(userId);
    for (auto it = switches.constBegin(); it != switches.constEnd(); ++it) {
        // Example: a switch goes on (count 1) and off (count 2) before the first answer. That
        // answer carries 1, finds 2 and is skipped; the second decides whether 0 stays unsent.
        if (changes().value(changeKey(userId, it.key())) != counts.value(it.key()))
            continue;
        if (result.isSuccess())
            unsent.remove(it.key());
        else
            unsent.insert(it.key(), it.value().toInt());
    }
    if (!result.isSuccess())
        qWarning() << "=========updateconfig failed, the switches stay to be sent again:" << switches.keys();
    storeUnsent(userId, unsent);
}
} // namespace

PN_REGISTER_TEST_RESET(settingsSwitches, [] { SettingsSwitches::resetForTests(); })

void SettingsSwitches::_onUpdateSwitch(const QString &key, const QString &eventName, bool value)
{
    const int flag = value ? 1 : 0;
    // The device is written before the notifier and the event, so that a listener reading the
    // configuration gets the new value.
    UserApiConfigs::updateUserSwitch(key, flag);
    if (key == QLatin1String("mcurrency"))
        multiCurrencyProvider().setValue(value);
    if (!eventName.isEmpty())
        eventBus().sendEvent(eventName, value);
    AccountManager &account = AccountManager::instance();
    if (!account.isLogin())
        return;
    const QString userId = account.userId();
    // Counted before sending, so that an answer still under way for an earlier value no longer
    // matches.
    const quint64 count = ++changes()[changeKey(userId, key)];
    (void)send(userId, QJsonObject{{key, flag}}, {{key, count}});
}

QJsonObject SettingsSwitches::unsentSwitches(const QString &userId)
{
    if (userId.isEmpty())
        return {};
    const QString text = KV::getSysString(storeKey(userId));
    if (text.isEmpty())
        return {};
    const QJsonObject stored = QJsonDocument::fromJson(text.toUtf8()).object();
    QJsonObject unsent;
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        // A value that is no integer becomes -1 and is dropped like other numbers, so callers get
        // 0 or 1.
        const int flag = it.value().toInt(-1);
        if (flag == 0 || flag == 1)
            unsent.insert(it.key(), flag);
    }
    return unsent;
}

QCoro::Task<void> SettingsSwitches::resendUnsent(QString userId)
{
    const QJsonObject unsent = unsentSwitches(userId);
    if (unsent.isEmpty())
        co_return;
    QHash<QString, quint64> counts;
    // A switch not changed in this run has no entry and counts as 0, which is what send() reads
    // for it too.
    for (auto it = unsent.constBegin(); it != unsent.constEnd(); ++it)
        counts.insert(it.key(), changes().value(changeKey(userId, it.key())));
    co_await send(userId, unsent, counts);
}

QJsonObject SettingsSwitches::withUnsent(const QString &userId, QJsonObject userconfigs)
{
    const QJsonObject unsent = unsentSwitches(userId);
    for (auto it = unsent.constBegin(); it != unsent.constEnd(); ++it)
        userconfigs.insert(it.key(), it.value());
    return userconfigs;
}

void SettingsSwitches::resetForTests()
{
    changes().clear();
}
