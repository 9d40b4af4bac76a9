/*
 * Keeps an observable for two feature switches, built on first request and read again from the
 * stored user configuration on both account events. The holders live until the test reset, which
 * destroys them, so references obtained before it must not be used afterwards.
 */
#include "core/account/home_switches.h"

#include "core/config/user_api_configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/utils/test_reset.h"

#include <functional>
#include <memory>

namespace {
// A switch that follows the stored user configuration at every change of the user.
struct SwitchHolder
{
    // this->read is the member: the parameter of the same name is already moved from here. The
    // first value needs read declared before value, as members are initialised in declaration
    // order.
    explicit SwitchHolder(std::function<bool()> read) : read(std::move(read)), value(this->read())
    {
        for (const char *name : {Events::accountChange, Events::accountRefresh})
            events.add(QString::fromLatin1(name), [this](const QVariant &) { value.setValue(this->read()); });
    }

    std::function<bool()> read;
    VNotifier<bool> value;
    EventScope events;
};

std::unique_ptr<SwitchHolder> &assetHolder()
{
    static std::unique_ptr<SwitchHolder> holder;
    return holder;
}

std::unique_ptr<SwitchHolder> &baoxiaoHolder()
{
    static std::unique_ptr<SwitchHolder> holder;
    return holder;
}
} // namespace

PN_REGISTER_TEST_RESET(homeSwitches, [] {
    assetHolder().reset();
    baoxiaoHolder().reset();
})

VNotifier<bool> &assetSwitchProvider()
{
    std::unique_ptr<SwitchHolder> &holder = assetHolder();
    if (!holder)
        holder = std::make_unique<SwitchHolder>([] { return UserApiConfigs::isAssetOpen(); });
    return holder->value;
}

VNotifier<bool> &baoxiaoSwitchProvider()
{
    std::unique_ptr<SwitchHolder> &holder = baoxiaoHolder();
    if (!holder)
        holder = std::make_unique<SwitchHolder>([] { return UserApiConfigs::isBaoXiaoOpen(); });
    return holder->value;
}
