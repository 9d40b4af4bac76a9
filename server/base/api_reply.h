#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Result codes of the reply envelope {"ec", "em", "data"}. 200 is success; 8888 carries a JSON
// message {"code", "msg"} whose code 40005 tells the client that its login is no longer valid.
// The other codes are this server's own; the client shows "em" for every one of them.
namespace ErrorCode {
inline constexpr int kOk = 200;
inline constexpr int kBadInput = 400;     // a missing or malformed parameter, form or JSON value
inline constexpr int kBadSignature = 401; // request id or request token do not match
inline constexpr int kForbidden = 403;    // a row of another user, or a book the user is no member of
inline constexpr int kNotFound = 404;     // unknown action or row
inline constexpr int kConflict = 409;     // the change contradicts what is stored (an account taken, …)
inline constexpr int kTooLarge = 413;     // a body over the limit
inline constexpr int kTooMany = 429;      // asked again too soon (verification codes, failed tries)
inline constexpr int kInternal = 500;     // storage failed; nothing was changed
inline constexpr int kCoded = 8888;       // "em" is JSON text of {"code", "msg"}
inline constexpr int kLoginInvalid = 40005;
} // namespace ErrorCode

// What one call answers: the envelope's code, message and data object.
class ApiReply
{
public:
    static ApiReply ok(QJsonObject data = QJsonObject());
    static ApiReply error(int ec, const QString &em);
    // 8888 with {"code": code, "msg": msg} as its message.
    static ApiReply coded(int code, const QString &msg);
    static ApiReply loginInvalid();

    // A message shown with a success.
    ApiReply &withMessage(const QString &em);

    int ec() const { return m_ec; }
    const QString &em() const { return m_em; }
    const QJsonObject &data() const { return m_data; }
    bool isOk() const { return m_ec == ErrorCode::kOk; }

    // The envelope as compact JSON text.
    QByteArray toJson() const;

private:
    ApiReply(int ec, QString em, QJsonObject data) : m_ec(ec), m_em(std::move(em)), m_data(std::move(data)) {}

    int m_ec;
    QString m_em;
    QJsonObject m_data;
};

// Thrown by parameter readers and handlers to refuse a call: the call's transaction is rolled
// back, so nothing it changed stays, and the client gets the error envelope.
struct ApiError
{
    int ec = ErrorCode::kBadInput;
    QString em;
    int code = 0; // for ec 8888: the code inside the message

    ApiReply toReply() const { return ec == ErrorCode::kCoded ? ApiReply::coded(code, em) : ApiReply::error(ec, em); }

    static ApiError badInput(const QString &em) { return {ErrorCode::kBadInput, em}; }
    static ApiError forbidden() { return {ErrorCode::kForbidden, QStringLiteral("无权操作")}; }
    static ApiError notFound(const QString &em) { return {ErrorCode::kNotFound, em}; }
    static ApiError conflict(const QString &em) { return {ErrorCode::kConflict, em}; }
    static ApiError internal() { return {ErrorCode::kInternal, QStringLiteral("服务器内部错误，请稍后重试")}; }
    static ApiError loginInvalid();
};
