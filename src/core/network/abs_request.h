#pragma once

#include "core/network/api_result.h"
#include "core/network/parser/abs_parser.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// One call to the server: an endpoint method names the controller and the action, adds its
// form parameters and headers, names the parser of the reply and posts it. The sender adds the
// caller's identity, signs the request, reads the reply envelope, shows the server's message
// or a failure text as a toast and completes with an APIResult; nothing here throws or retries.
class AbsRequest
{
public:
    using Fields = QList<QPair<QString, QString>>;
    // Lets the caller claim a server error code (em is null when the reply had none): true
    // means the caller handles it, and no toast is shown.
    using ErrorCallback = std::function<bool(int ec, const QString &em)>;
    // Lets the caller claim a failure on the device (ec -1: a time-out, an HTTP error status,
    // no answer), seeing its httpStatus and timedOut: true means the caller handles it, and no
    // toast is shown. The call completes as failed either way.
    using FailureCallback = std::function<bool(const APIResult &failure)>;

    virtual ~AbsRequest() = default;

    // ctrl, act and url = ctrl/act.
    AbsRequest &path(const QString &ctrl, const QString &act);

    // Adds a form parameter. Ignored when the key is empty or the value is none (a null text);
    // when the key is already present the first value stays. Values are sent as text:
    // integers in decimal, booleans as "true"/"false", lists as "[a, b]".
    AbsRequest &param(const QString &key, const QString &value);
    AbsRequest &param(const QString &key, const char *value) { return param(key, QString::fromUtf8(value)); }
    AbsRequest &param(const QString &key, int value) { return param(key, QString::number(value)); }
    AbsRequest &param(const QString &key, qint64 value) { return param(key, QString::number(value)); }
    AbsRequest &param(const QString &key, bool value);
    AbsRequest &param(const QString &key, double value);
    AbsRequest &param(const QString &key, const QList<qint64> &values);
    AbsRequest &param(const QString &key, const QStringList &values);
    template <typename T> AbsRequest &param(const QString &key, const std::optional<T> &value)
    {
        return value ? param(key, *value) : *this;
    }

    // The same rules for a header of this request. A header named like one of the fixed
    // headers replaces that header's value.
    AbsRequest &header(const QString &key, const QString &value);

    AbsRequest &dataParser(std::shared_ptr<const AbsParserBase> parser);
    AbsRequest &onRequestError(ErrorCallback callback);
    AbsRequest &onDeviceFailure(FailureCallback callback);

    // Sends the request. timeOutInSec > 0 gives the call a client of its own with that
    // time-out; otherwise the shared client is used. The request may be dropped once post()
    // has returned: the call keeps its own copy.
    QCoro::Task<APIResult> post(int timeOutInSec = 0) const;

    // The API host every call goes to.
    static QString getHost();

    // The window's size in physical pixels, sent as "Reso". The application shell installs a
    // provider; without one the size is 0,0.
    using WindowSizeProvider = std::function<QSize()>;
    static void setWindowSizeProvider(WindowSizeProvider provider);
    static QSize windowSize();

    // Reads the body of a reply that arrived for this request: the envelope, the server's
    // message or a failure text as a toast, and the data through the request's parser. post()
    // hands every reply that arrived here; the fuzz targets feed it any bytes.
    APIResult _parseAPIResponse(const QByteArray &body) const;

    const QString &url() const { return m_url; }
    const QString &ctrl() const { return m_ctrl; }
    const QString &act() const { return m_act; }
    const Fields &params() const { return m_params; }
    const Fields &headers() const { return m_headers; }

protected:
    AbsRequest() = default;
    AbsRequest(const AbsRequest &) = default;
    AbsRequest &operator=(const AbsRequest &) = default;

private:
    static QCoro::Task<APIResult> _doPost(AbsRequest request, int timeOutInSec);
    QList<QPair<QByteArray, QByteArray>> _buildHeader() const;

    QString m_url;
    Fields m_params;
    Fields m_headers;
    std::shared_ptr<const AbsParserBase> m_parser;
    QString m_ctrl;
    QString m_act;
    ErrorCallback m_onError;
    FailureCallback m_onFailure;
};
