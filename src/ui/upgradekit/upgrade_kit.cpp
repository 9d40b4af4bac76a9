#include "ui/upgradekit/upgrade_kit.h"

#include "core/utils/test_reset.h"

namespace {
UpgradeKit::Checker &checkerSlot()
{
    static UpgradeKit::Checker checker;
    return checker;
}
} // namespace

PN_REGISTER_TEST_RESET(upgradeKit, [] { checkerSlot() = {}; })

QCoro::Task<std::optional<UpgradeVersionInfo>> UpgradeKit::checkUpgrade()
{
    if (const Checker &checker = checkerSlot())
        co_return co_await checker();
    co_return std::nullopt;
}

void UpgradeKit::setCheckerForTests(Checker checker)
{
    checkerSlot() = std::move(checker);
}
