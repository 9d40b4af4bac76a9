#pragma once

#include <memory>
#include <utility>

// The one instance of a platform service: made as Default (from the arguments) on first use
// unless a test (or the start-up) has installed another.
template <typename Interface> std::unique_ptr<Interface> &serviceSlot()
{
    static std::unique_ptr<Interface> slot;
    return slot;
}

template <typename Interface, typename Default, typename... Args> Interface &serviceInstance(Args &&...args)
{
    auto &slot = serviceSlot<Interface>();
    if (!slot)
        slot = std::make_unique<Default>(std::forward<Args>(args)...);
    return *slot;
}
