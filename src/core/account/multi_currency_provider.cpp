/*
 * Keeps a hash of switch observables by user id, made on demand and emptied by the test reset.
 */
#include "core/account/multi_currency_provider.h"

#include "core/config/user_api_configs.h"
#include "core/identity/current_user.h"
#include "core/utils/test_reset.h"

#include <QHash>

#include <memory>

namespace {
// Held by pointer, so references handed out survive a rehash.
QHash<QString, std::shared_ptr<VNotifier<bool>>> &providers()
{
    static QHash<QString, std::shared_ptr<VNotifier<bool>>> map;
    return map;
}
} // namespace

VNotifier<bool> &multiCurrencyProvider(const QString &userId)
{
    auto &map = providers();
    auto it = map.find(userId);
    if (it == map.end()) {
        // The stored switch is read without a user id, so it counts for the current user alone;
        // another or an empty id starts as false.
        const bool open = !userId.isEmpty() && userId == CurrentUser::id() && UserApiConfigs::isMultiCurrencyOpen();
        it = map.insert(userId, std::make_shared<VNotifier<bool>>(open));
    }
    return **it;
}

VNotifier<bool> &multiCurrencyProvider()
{
    return multiCurrencyProvider(CurrentUser::id());
}

void resetMultiCurrencyProviders()
{
    providers().clear();
}

PN_REGISTER_TEST_RESET(MultiCurrencyProvider, [] { resetMultiCurrencyProviders(); })
