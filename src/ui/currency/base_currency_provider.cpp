#include "ui/currency/base_currency_provider.h"

#include "core/config/user_api_configs.h"
#include "core/identity/current_user.h"
#include "core/utils/test_reset.h"

#include <QHash>

#include <memory>

namespace {
QHash<QString, std::shared_ptr<StringValueNotifier>> &providers()
{
    static QHash<QString, std::shared_ptr<StringValueNotifier>> instances;
    return instances;
}
} // namespace

StringValueNotifier &baseCurrencyProvider(const QString &userId)
{
    std::shared_ptr<StringValueNotifier> &provider = providers()[userId];
    if (!provider) {
        // The setting read is the logged-in user's: a value of another id starts from it only
        // while that id is the one logged in.
        const bool current = !userId.isEmpty() && userId == CurrentUser::id();
        provider = std::make_shared<StringValueNotifier>(current ? UserApiConfigs::getBaseCurrency() : QString());
    }
    return *provider;
}

StringValueNotifier &baseCurrencyProvider()
{
    return baseCurrencyProvider(CurrentUser::id());
}

PN_REGISTER_TEST_RESET(BaseCurrencyProvider, [] { providers().clear(); })
