/*
 * Reads one call's form fields and headers for its handler, and lets slow work or waiting step out
 * of the call's transaction. The readers build on each other: the raw text is looked up first,
 * then trimmed, then parsed as a number, an object, a list or ids, and a bad value leaves as an
 * ApiError. Stepping out commits and begins again, which is possible only after markHandlerStart()
 * has set a baseline and while the change count still equals it.
 */
#include "base/api_call.h"

#include <QDebug>
#include <QSet>
#include <QUrl>

namespace {
// The longest a try waits for the tries under way before it (each a password hash).
constexpr qint64 kGuessQueueMs = 10 * 1000;

ApiError missing(const QString &key)
{
    return ApiError::badInput(QStringLiteral("缺少参数 %1").arg(key));
}

ApiError malformed(const QString &key)
{
    return ApiError::badInput(QStringLiteral("参数 %1 无效").arg(key));
}
} // namespace

ApiCall::ApiCall(ServerContext &context, QString ctrl, QString act, FormFields form, HeaderList headers)
    : m_context(context), m_ctrl(std::move(ctrl)), m_act(std::move(act)), m_form(std::move(form)),
      m_headers(std::move(headers))
{}

bool ApiCall::has(const QString &key) const
{
    for (const auto &field : m_form) {
        if (field.first == key)
            return true;
    }
    return false;
}

// With duplicate fields the first one wins. A field that is present but null comes back as an
// empty, non-null text, so isNull() on the result means absent.
QString ApiCall::text(const QString &key) const
{
    for (const auto &field : m_form) {
        if (field.first == key)
            return field.second.isNull() ? QStringLiteral("") : field.second;
    }
    return QString();
}

QString ApiCall::requireText(const QString &key) const
{
    const QString value = text(key).trimmed();
    if (value.isEmpty())
        throw missing(key);
    return value;
}

std::optional<qint64> ApiCall::optInt(const QString &key) const
{
    const QString value = text(key).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // " 42 " gives 42; "4x" or a number past 64 bits clears ok and is refused.
    bool ok = false;
    const qint64 out = value.toLongLong(&ok);
    if (!ok)
        throw malformed(key);
    return out;
}

qint64 ApiCall::requireInt(const QString &key) const
{
    const std::optional<qint64> value = optInt(key);
    if (!value)
        throw missing(key);
    return *value;
}

JsonIn ApiCall::requireObject(const QString &key) const
{
    return JsonIn(Json::parseObject(requireText(key), key));
}

QJsonArray ApiCall::requireArray(const QString &key) const
{
    return Json::parseArray(requireText(key), key);
}

QList<qint64> ApiCall::requireIdList(const QString &key) const
{
    QList<qint64> ids;
    QSet<qint64> seen;
    for (const QJsonValue &value : requireArray(key)) {
        const std::optional<qint64> id = Json::toInteger(value);
        // [3, 5, 3] is refused at the second 3; the list is never silently shortened.
        if (!id || seen.contains(*id))
            throw malformed(key);
        seen.insert(*id);
        ids.append(*id);
    }
    return ids;
}

QByteArray ApiCall::header(const QByteArray &name) const
{
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

QString ApiCall::decodedHeader(const QByteArray &name) const
{
    return QUrl::fromPercentEncoding(header(name));
}

void ApiCall::setSession(const QString &userId, qint64 sessionId)
{
    m_userId = userId;
    m_sessionId = sessionId;
}

GuessLimits::Try ApiCall::beginGuess(const QList<GuessLimits::Key> &keys)
{
    qint64 waitMs = 0;
    // A try held back only by tries under way at the same account (a household's devices signing
    // in at once) waits for their outcome, outside the transaction so that they can finish.
    // Inside one that already changed something it cannot wait.
    const bool suspended = suspendTransaction();
    std::optional<GuessLimits::Try> attempt = m_context.guessLimits().beginWhenFree(
        keys, [this] { return nowMs(); }, suspended ? kGuessQueueMs : 0, &waitMs);
    // The transaction is open again before a refusal is thrown, so the caller finds the same state
    // on both paths.
    if (suspended)
        resumeTransaction();
    if (!attempt) {
        qInfo().noquote() << "call" << m_ctrl + u'/' + m_act << "refused: too many failed tries, next in" << waitMs
                          << "ms";
        throw ApiError{ErrorCode::kTooMany, QStringLiteral("操作太频繁，请稍后重试")};
    }
    return std::move(*attempt);
}

void ApiCall::markHandlerStart()
{
    // Until this runs the baseline is -1 and suspendTransaction() always declines.
    m_changesAtStart = db().changes();
}

bool ApiCall::suspendTransaction()
{
    Database &database = db();
    if (!database.inTransaction() || m_changesAtStart < 0)
        return false;
    if (database.changes() != m_changesAtStart) {
        qWarning().noquote() << "call" << m_ctrl + u'/' + m_act
                             << "does slow work after a change: it stays inside the transaction";
        return false;
    }
    m_suspendedMode = database.mode();
    // Whatever was written before the baseline becomes permanent here, even if the handler fails
    // later.
    database.commit();
    return true;
}

void ApiCall::resumeTransaction()
{
    Database &database = db();
    // Begins in the mode the call had before, so a reading call does not turn into a writing one.
    database.begin(m_suspendedMode);
    m_changesAtStart = database.changes();
}
