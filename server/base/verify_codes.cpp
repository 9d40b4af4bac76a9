/*
 * Issues six-digit codes for an account and a purpose, and checks entered ones against table rows
 * that hold only a digest. issue closes the earlier codes of the pair, then matches and use read
 * the newest row that is still open and young enough. matches changes nothing, while use spends
 * the code or counts a wrong try.
 */
#include "base/verify_codes.h"

#include "base/api_call.h"
#include "base/ids.h"

#include <QDebug>

namespace {
QString digest(const QString &account, const QString &code)
{
    // The account is part of the digest, so equal codes of two accounts differ in the table. It
    // must be spelled the same when issuing and when checking.
    return Ids::sha256Hex(account + u'\n' + code);
}

QString purposeName(int purpose)
{
    switch (purpose) {
    case VerifyCodes::Register:
        return QStringLiteral("注册");
    case VerifyCodes::ResetPassword:
        return QStringLiteral("找回密码");
    default:
        return QStringLiteral("绑定");
    }
}
} // namespace

bool VerifyCodes::isPurpose(qint64 value)
{
    // Compared as qint64, before a narrowing to int could turn a large number into a valid
    // purpose.
    return value == Register || value == ResetPassword || value == Bind;
}

void VerifyCodes::issue(ApiCall &call, const QString &account, int purpose)
{
    Database &db = call.db();
    const qint64 now = call.nowMs();
    // Counts codes of every purpose, used ones too, and comes before any write, so a refused call
    // leaves the open code valid.
    if (db.exists(QStringLiteral("SELECT 1 FROM verify_codes WHERE account=? AND created_ms>?"),
                  {account, now - call.context().options().codeResendMs}))
        throw ApiError{ErrorCode::kTooMany, QStringLiteral("验证码发送过于频繁，请一分钟后再试")};
    // Without this, an older code would become the newest open one, and valid again, once the new
    // one is spent.
    db.exec(QStringLiteral("UPDATE verify_codes SET done=1 WHERE account=? AND purpose=?"), {account, purpose});
    // Codes of the past day are enough to find a repeat within the minute.
    db.exec(QStringLiteral("DELETE FROM verify_codes WHERE created_ms<?"), {now - 24 * 3600 * 1000LL});
    const QString code = Ids::randomDigits(6);
    db.exec(QStringLiteral("INSERT INTO verify_codes (account, purpose, code_hash, created_ms) VALUES (?, ?, ?, ?)"),
            {account, purpose, digest(account, code), now});
    // The first text holds the account and the code, the second only the purpose.
    call.context().consoleSecret(
        QStringLiteral("验证码 %1 [%2]: %3 (10 分钟内有效)").arg(account, purposeName(purpose), code),
        QStringLiteral("verification code [%1] issued, shown on the console only").arg(purposeName(purpose)));
}

bool VerifyCodes::matches(ApiCall &call, const QString &account, int purpose, const QString &code)
{
    const std::optional<QJsonObject> row =
        call.db().row(QStringLiteral("SELECT code_hash, tries FROM verify_codes WHERE account=? AND purpose=? AND "
                                     "done=0 AND created_ms>? ORDER BY created_ms DESC LIMIT 1"),
                      {account, purpose, call.nowMs() - kLifetimeMs});
    return row && row->value(QStringLiteral("tries")).toInteger() < kMaxTries &&
           row->value(QStringLiteral("code_hash")).toString() == digest(account, code.trimmed());
}

VerifyCodes::Check VerifyCodes::use(ApiCall &call, const QString &account, int purpose, const QString &code)
{
    Database &db = call.db();
    const std::optional<QJsonObject> row =
        db.row(QStringLiteral("SELECT id, code_hash, tries FROM verify_codes WHERE account=? AND purpose=? AND "
                              "done=0 AND created_ms>? ORDER BY created_ms DESC LIMIT 1"),
               {account, purpose, call.nowMs() - kLifetimeMs});
    // No row covers a code never issued, too old, replaced or already used.
    if (!row || row->value(QStringLiteral("tries")).toInteger() >= kMaxTries)
        return Check::Dead;
    const qint64 id = row->value(QStringLiteral("id")).toInteger();
    if (row->value(QStringLiteral("code_hash")).toString() == digest(account, code.trimmed())) {
        db.exec(QStringLiteral("UPDATE verify_codes SET done=1 WHERE id=?"), {id});
        return Check::Ok;
    }
    const qint64 tries = row->value(QStringLiteral("tries")).toInteger() + 1;
    // The wrong try that reaches kMaxTries also closes the row, and the caller gets Dead at once
    // rather than at the next try.
    db.exec(QStringLiteral("UPDATE verify_codes SET tries=?, done=? WHERE id=?"),
            {tries, tries >= kMaxTries ? 1 : 0, id});
    qInfo().noquote() << "verification code: a wrong try for an address, try" << tries;
    return tries >= kMaxTries ? Check::Dead : Check::Wrong;
}

QString VerifyCodes::message(Check check)
{
    // Ok has no text of its own and would get the one for a wrong code: ask only after a failed
    // check.
    return check == Check::Dead ? QStringLiteral("验证码已失效，请重新获取") : QStringLiteral("验证码错误");
}
