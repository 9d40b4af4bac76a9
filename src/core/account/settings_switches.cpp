#include "core/account/settings_switches.h"

#include "core/account/account_manager.h"
#include "core/account/multi_currency_provider.h"
#include "core/bean/json_map.h"
#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/network/api/user_api.h"

void SettingsSwitches::_onUpdateSwitch(const QString &key, const QString &eventName, bool value)
{
    const int flag = value ? 1 : 0;
    UserApiConfigs::updateUserSwitch(key, flag);
    if (key == QLatin1String("mcurrency"))
        multiCurrencyProvider().setValue(value);
    if (!eventName.isEmpty())
        eventBus().sendEvent(eventName, value);
    AccountManager &account = AccountManager::instance();
    if (account.isLogin())
        UserAPI::updateConfig(account.userId(), JsonMap{{key, flag}});
}
