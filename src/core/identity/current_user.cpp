/*
 * Holds four replaceable callbacks and answers questions about the login by calling them. Nothing
 * is cached, so a change of user shows at the next call. Each callback sits in its own
 * function-local static, and while one is empty its query gives an empty result, or logout does
 * nothing.
 */
#include "core/identity/current_user.h"

#include "core/utils/test_reset.h"

namespace {
CurrentUser::Provider &provider()
{
    static CurrentUser::Provider p;
    return p;
}

CurrentUser::RegistrationTimeProvider &registrationTimeProvider()
{
    static CurrentUser::RegistrationTimeProvider p;
    return p;
}

CurrentUser::TokenProvider &tokenProvider()
{
    static CurrentUser::TokenProvider p;
    return p;
}

CurrentUser::LogoutHandler &logoutHandler()
{
    static CurrentUser::LogoutHandler h;
    return h;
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

void CurrentUser::setRegistrationTimeProvider(RegistrationTimeProvider p)
{
    registrationTimeProvider() = std::move(p);
}

std::optional<qint64> CurrentUser::registrationTime()
{
    // The login check comes first, so the provider is not asked for a time while the id is empty.
    if (!isLogin() || !registrationTimeProvider())
        return std::nullopt;
    return registrationTimeProvider()();
}

void CurrentUser::setTokenProvider(TokenProvider p)
{
    tokenProvider() = std::move(p);
}

QString CurrentUser::token()
{
    return tokenProvider() ? tokenProvider()() : QString();
}

void CurrentUser::setLogoutHandler(LogoutHandler h)
{
    logoutHandler() = std::move(h);
}

void CurrentUser::logout()
{
    if (logoutHandler())
        logoutHandler()();
}

// A null callback restores the state before installation.
PN_REGISTER_TEST_RESET(CurrentUser, [] {
    CurrentUser::setProvider(nullptr);
    CurrentUser::setRegistrationTimeProvider(nullptr);
    CurrentUser::setTokenProvider(nullptr);
    CurrentUser::setLogoutHandler(nullptr);
})
