/*
 * Collects reset functions and runs them in the order they were added.
 */
#include "core/utils/test_reset.h"

#include <vector>

namespace {
std::vector<std::function<void()>> &resets()
{
    // Built on first use, so registrations made during static initialisation find it ready.
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void TestReset::add(std::function<void()> reset)
{
    resets().push_back(std::move(reset));
}

void TestReset::resetAll()
{
    for (const auto &r : resets())
        r();
}
