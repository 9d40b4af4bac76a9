/*
 * Keeps no state: the functions turn their arguments into a kind, a flag or an error text, and a
 * field check answers a null text for valid input, so a caller can test the result for emptiness.
 */
#include "ui/account/login_rules.h"

#include "core/i18n/s.h"

int LoginRules::passwordLoginKind(const QString &account)
{
    return account.contains(QLatin1Char('@')) ? kKindEmail : kKindPhone;
}

bool LoginRules::isEmailAddress(const QString &account)
{
    // "a@b" gives 1 and passes; "@b" gives 0 and a text without "@" gives -1, so both fail.
    return account.indexOf(QLatin1Char('@')) > 0;
}

QString LoginRules::accountError(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("账号不能为空") : QString();
}

QString LoginRules::codeError(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("验证码不能为空") : QString();
}

QString LoginRules::passwordError(const QString &text)
{
    // The minimum counts the trimmed text, the maximum below the raw one: five letters between
    // spaces are too short, while 19 letters and two trailing spaces make 21 and are too long.
    if (text.trimmed().size() < kPasswordMinLength)
        return S::input_password_too_short();
    if (text.size() > kPasswordMaxLength)
        return S::input_password_too_long();
    return QString();
}

QString LoginRules::nicknameError(const QString &text)
{
    return text.trimmed().isEmpty() ? S::nickname_input_hint() : QString();
}

int LoginRules::verifyCodePurpose(VerifyMode mode)
{
    switch (mode) {
    case VerifyMode::Register:
        return 1;
    case VerifyMode::FindPassword:
        return 2;
    case VerifyMode::BindPhone:
    case VerifyMode::BindEmail:
        return 3;
    }
    return 1;
}

bool LoginRules::isQQTokenExpired(qint64 expiresInSec, qint64 createAtMs, qint64 nowMs)
{
    // Seconds become milliseconds before comparing: a lifetime of 60 expires exactly 60000 ms
    // after creation.
    return nowMs - createAtMs >= expiresInSec * 1000;
}

int LoginRules::majorSystemVersion(const QString &version)
{
    bool ok = false;
    // "13.4.1" gives 13 and "17" gives 17; a text that is no number clears ok and yields 0.
    const int major = version.section(QLatin1Char('.'), 0, 0).trimmed().toInt(&ok);
    return ok ? major : 0;
}

bool LoginRules::appleLoginNeedsUpgrade(OsKind os, const QString &systemVersion)
{
    // An unreadable version counts as 0, so on iOS it also asks for the upgrade.
    return os == OsKind::IOS && majorSystemVersion(systemVersion) < 13;
}

QString LoginRules::thirdLoginFailedMessage(const QString &message, const QString &name)
{
    return message.isEmpty() ? QString(name + QStringLiteral(" 登录失败，请稍后重试")) : message;
}
