#pragma once

#include <functional>

// Shared instances register how to return to their first state; the test environment
// calls resetAll() between tests so no test sees another's session, book or handlers.
class TestReset
{
public:
    static void add(std::function<void()> reset);
    static void resetAll();
};

// Registers a reset function from a .cpp file at static initialisation time:
// PN_REGISTER_TEST_RESET(EventBus, [] { EventBus::resetForTests(); })
#define PN_REGISTER_TEST_RESET(tag, fn)                                                                                \
    namespace {                                                                                                        \
    const bool pnTestResetRegistered_##tag = (TestReset::add(fn), true);                                               \
    }
