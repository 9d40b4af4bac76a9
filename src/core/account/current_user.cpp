/*
 * Holds one replaceable callback that says who is logged in, and answers with an empty id while
 * none is installed.
 */
#include "core/account/current_user.h"

#include "core/utils/test_reset.h"

namespace {
CurrentUser::Provider &provider()
{
    static CurrentUser::Provider p;
    return p;
}
} // namespace

void CurrentUser::setProvider(Provider p)
{
    provider() = std::move(p);
}

QString CurrentUser::id()
{
    return provider() ? provider()() : QString();
}

PN_REGISTER_TEST_RESET(CurrentUser, [] { CurrentUser::setProvider(nullptr); })
