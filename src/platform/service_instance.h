#pragma once

#include <memory>

// The one instance of a platform service: made as Default on first use unless a test (or
// the start-up) has installed another.
template <typename Interface> std::unique_ptr<Interface> &serviceSlot()
{
    static std::unique_ptr<Interface> slot;
    return slot;
}

template <typename Interface, typename Default> Interface &serviceInstance()
{
    auto &slot = serviceSlot<Interface>();
    if (!slot)
        slot = std::make_unique<Default>();
    return *slot;
}
