/*
 * Builds the answers of calls and writes them as the JSON envelope. Plain errors put their text in
 * "em", while coded ones put a second JSON document there.
 */
#include "base/api_reply.h"

#include <QJsonDocument>

namespace {
const QString kLoginInvalidMessage = QStringLiteral("登录已失效，请重新登录");
} // namespace

ApiReply ApiReply::ok(QJsonObject data)
{
    return ApiReply(ErrorCode::kOk, QString(), std::move(data));
}

ApiReply ApiReply::error(int ec, const QString &em)
{
    return ApiReply(ec, em, QJsonObject());
}

ApiReply ApiReply::coded(int code, const QString &msg)
{
    // Code 40005 gives ec 8888 with an "em" such as {"code":40005,"msg":"..."}, which the reader
    // must parse once more.
    const QJsonObject message{{QStringLiteral("code"), code}, {QStringLiteral("msg"), msg}};
    return ApiReply(ErrorCode::kCoded, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)),
                    QJsonObject());
}

ApiReply ApiReply::loginInvalid()
{
    return coded(ErrorCode::kLoginInvalid, kLoginInvalidMessage);
}

ApiReply &ApiReply::withMessage(const QString &em)
{
    m_em = em;
    return *this;
}

QByteArray ApiReply::toJson() const
{
    const QJsonObject envelope{
        {QStringLiteral("ec"), m_ec}, {QStringLiteral("em"), m_em}, {QStringLiteral("data"), m_data}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

ApiError ApiError::loginInvalid()
{
    // Keeps the plain text; toReply() does the nesting.
    return {ErrorCode::kCoded, kLoginInvalidMessage, ErrorCode::kLoginInvalid};
}
