/*
 * Keeps the vibration switch in memory in front of its user key: it is read on first use, and the
 * setter writes both places.
 */
#include "core/config/local_configs.h"

#include "core/kv/kv.h"
#include "core/utils/test_reset.h"

namespace {
const QString kVibrateKey = QStringLiteral("isVibrateOpen");

// -1 means not read yet; otherwise 0 is off and 1 is on.
int &vibrateFlag()
{
    static int flag = -1;
    return flag;
}
} // namespace

bool LocalConfigs::isVibrateOn()
{
    if (vibrateFlag() == -1)
        vibrateFlag() = KV::getUserBool(kVibrateKey, false) ? 1 : 0;
    return vibrateFlag() == 1;
}

void LocalConfigs::setVibrateOn(bool on)
{
    vibrateFlag() = on ? 1 : 0;
    KV::saveUserBool(kVibrateKey, on);
}

void LocalConfigs::resetForTests()
{
    vibrateFlag() = -1;
}

PN_REGISTER_TEST_RESET(LocalConfigs, [] { LocalConfigs::resetForTests(); })
