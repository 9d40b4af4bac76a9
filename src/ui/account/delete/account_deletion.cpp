/*
 * Stateless helpers for the deletion pages: one check before sending, two toast texts, and the
 * local clean-up once the server has agreed.
 */
#include "ui/account/delete/account_deletion.h"

#include "core/account/account_manager.h"
#include "core/account/login_completion.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"

bool AccountDeletion::isPasswordSendable(const QString &text)
{
    // Outer spaces do not count: " abc " trims to three characters and is refused, "abcd" passes.
    return text.trimmed().size() >= kMinPasswordLength;
}

QString AccountDeletion::authFailedText(const QString &name, const QString &message)
{
    if (!message.isEmpty())
        return message;
    return name + QLatin1Char(' ') + S::auth_cancel_suffix();
}

QString AccountDeletion::onlyIosText(const QString &label)
{
    return S::only_ios_support_auth_prefix() + QLatin1Char(' ') + label + QLatin1Char(' ') + S::login();
}

void AccountDeletion::finishDeletion()
{
    KV::removeSys(LoginCompletion::kLoginAccountKey);
    AccountManager::instance().onLogout();
}
