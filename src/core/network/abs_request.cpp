/*
 * Collects the fields of one server call through chained setters, sends it and turns the outcome
 * into an APIResult. post() copies the request and hands it to _doPost(), which waits for
 * clearance, has _buildHeader() sign the call and posts the encoded form. A reply that arrives
 * goes to _parseAPIResponse(); other outcomes become a failure with a toast, unless the caller's
 * callback claims it. The window size provider is shared by all requests, and so is the HTTP
 * client unless a call has its own time-out.
 */
#include "core/network/abs_request.h"

#include "core/config/configs.h"
#include "core/identity/current_user.h"
#include "core/network/form_encoder.h"
#include "core/network/http_client.h"
#include "core/network/local_server_proof.h"
#include "core/network/request_signing.h"
#include "core/utils/package_utils.h"
#include "core/utils/test_reset.h"
#include "core/utils/toast.h"
#include "platform/device_info.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

const QString kFailedRetryLater = QStringLiteral("请求失败，请稍后重试");
const QString kFailedCheckNetwork = QStringLiteral("请求失败，请确保网络连接正常");

// No answer: from a server on this machine it is the server that is not running (the network
// is not in the way), and the user is told which one; from any other, the network is checked.
QString failedText(const QUrl &server)
{
    const QString host = server.host();
    const QHostAddress address(host);
    const bool here = host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
                      (!address.isNull() && address.isLoopback());
    if (!here)
        return kFailedCheckNetwork;
    const int port = server.port(server.scheme() == u"https" ? 443 : 80);
    return QStringLiteral("本机的服务器 ") + host + u':' + QString::number(port) +
           QStringLiteral(" 没有应答，请确认它正在运行");
}
const QString kFailedPrefix = QStringLiteral("请求失败: ");

// Looked for in the "code" field of a JSON message, not in the envelope's ec; finding it there
// logs the user out.
constexpr int kCodeLoginInvalid = 40005;

AbsRequest::WindowSizeProvider &windowSizeProvider()
{
    static AbsRequest::WindowSizeProvider provider;
    return provider;
}

// A failure that ends the call with ec -1 after its toast.
struct CallFailure
{
    QString toastText;
};

// Compares keys exactly, case included. Headers that differ only in case are therefore both kept
// here and merged later in _buildHeader(), where the last one wins.
bool containsKey(const AbsRequest::Fields &fields, const QString &key)
{
    for (const auto &field : fields) {
        if (field.first == key)
            return true;
    }
    return false;
}

void addField(AbsRequest::Fields &fields, const QString &key, const QString &value)
{
    // Only a null value counts as none; an empty, non-null text is still added.
    if (key.isEmpty() || value.isNull() || containsKey(fields, key))
        return;
    fields.append({key, value});
}

// Header values are single lines: a value with a line break or a NUL could smuggle another
// header into the request, so such a value is not sent.
bool isSafeHeaderValue(const QByteArray &value)
{
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

QString packageIdFor(const DeviceInfo &device, const PackageInfo &package)
{
    // The result goes into both the Pkg header and the signed request id, so the two agree.
    switch (device.os()) {
    case OsKind::Android:
        return QStringLiteral("com.dalvimo.pennora.fltand");
    case OsKind::MacOS:
        return QStringLiteral("com.dalvimo.pennora.fltios");
    default:
        return package.packageName;
    }
}

QString channelFor(const DeviceInfo &device)
{
    switch (device.os()) {
    case OsKind::Android:
        return PackageUtils::getAndroidMarket();
    case OsKind::IOS:
        return QStringLiteral("fltios");
    case OsKind::MacOS:
        return QStringLiteral("fltmac");
    case OsKind::Windows:
        return QStringLiteral("fltwin");
    default:
        return QStringLiteral("fltgeneric");
    }
}

QString listText(const QStringList &items)
{
    // An empty list gives "[]", which is not null, so addField() still sends it; 1 and 2 give "[1,
    // 2]".
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

} // namespace

AbsRequest &AbsRequest::path(const QString &ctrl, const QString &act)
{
    m_ctrl = ctrl;
    m_act = act;
    m_url = ctrl + u'/' + act;
    return *this;
}

AbsRequest &AbsRequest::param(const QString &key, const QString &value)
{
    addField(m_params, key, value);
    return *this;
}

AbsRequest &AbsRequest::param(const QString &key, bool value)
{
    return param(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

AbsRequest &AbsRequest::param(const QString &key, double value)
{
    // Writes the fewest digits that read back as the same double, so 0.1 goes out as "0.1".
    return param(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

AbsRequest &AbsRequest::param(const QString &key, const QList<qint64> &values)
{
    QStringList items;
    items.reserve(values.size());
    for (qint64 v : values)
        items << QString::number(v);
    return param(key, listText(items));
}

AbsRequest &AbsRequest::param(const QString &key, const QStringList &values)
{
    return param(key, listText(values));
}

AbsRequest &AbsRequest::header(const QString &key, const QString &value)
{
    addField(m_headers, key, value);
    return *this;
}

AbsRequest &AbsRequest::dataParser(std::shared_ptr<const AbsParserBase> parser)
{
    m_parser = std::move(parser);
    return *this;
}

AbsRequest &AbsRequest::onRequestError(ErrorCallback callback)
{
    m_onError = std::move(callback);
    return *this;
}

AbsRequest &AbsRequest::onDeviceFailure(FailureCallback callback)
{
    m_onFailure = std::move(callback);
    return *this;
}

QString AbsRequest::getHost()
{
    return Configs::getAPIHost();
}

void AbsRequest::setWindowSizeProvider(WindowSizeProvider provider)
{
    windowSizeProvider() = std::move(provider);
}

QSize AbsRequest::windowSize()
{
    // Calling an empty std::function would throw, hence the test first.
    return windowSizeProvider() ? windowSizeProvider()() : QSize(0, 0);
}

QCoro::Task<APIResult> AbsRequest::post(int timeOutInSec) const
{
    // The copy takes the added "fr", so the caller's object stays unchanged and can be posted
    // again. It is added last: an "fr" the caller set earlier stays. Copying to AbsRequest slices
    // off members of a derived class, so whatever sending needs must be held in the base.
    AbsRequest request(*this);
    if (CurrentUser::isLogin())
        request.param(QStringLiteral("fr"), CurrentUser::id());
    return _doPost(std::move(request), timeOutInSec);
}

QCoro::Task<APIResult> AbsRequest::_doPost(AbsRequest request, int timeOutInSec)
{
    // Lives in the coroutine's frame, so the client outlasts both waits below and is destroyed
    // when the call ends. Seconds become milliseconds: 15 gives 15000 for both limits.
    std::unique_ptr<HttpClient> ownClient;
    if (timeOutInSec > 0)
        ownClient = std::make_unique<HttpClient>(QUrl(getHost()), timeOutInSec * 1000, timeOutInSec * 1000);
    // The request is signed once its server may be sent to: the time in its id is when it goes.
    HttpClient *client = ownClient ? ownClient.get() : &HttpClient::shared();
    std::optional<HttpOutcome> refused = co_await client->clearToSend(request.m_url);
    HttpOutcome outcome;
    if (refused) {
        outcome = std::move(*refused);
    } else {
        auto headers = request._buildHeader();
        headers.append(
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded;charset=utf-8")});
        // The shared client may have been made anew meanwhile (another server was chosen).
        client = ownClient ? ownClient.get() : &HttpClient::shared();
        outcome = co_await client->post(request.m_url, headers, FormEncoder::encode(request.m_params));
    }

    if (outcome.kind == HttpOutcome::Kind::Ok)
        co_return request._parseAPIResponse(outcome.body);
    // Filled in before m_onFailure runs, so the callback can tell a time-out from an HTTP status.
    // httpStatus is set only when the server answered with a bad one.
    APIResult failure = APIResult::failure();
    failure.timedOut = outcome.kind == HttpOutcome::Kind::Timeout;
    if (outcome.kind == HttpOutcome::Kind::BadResponse)
        failure.httpStatus = outcome.status;
    qWarning().noquote() << "=========request failed:" << request.m_url << outcome.detail;
    if (request.m_onFailure && request.m_onFailure(failure))
        co_return failure;
    // Names each kind without a default, so the compiler can warn when a new kind has no text. Ok
    // has already returned above.
    switch (outcome.kind) {
    case HttpOutcome::Kind::Ok:
        break;
    case HttpOutcome::Kind::Timeout:
        toast(QStringLiteral("请求失败: 连接超时(type=") + outcome.detail + u')');
        break;
    case HttpOutcome::Kind::BadResponse:
    case HttpOutcome::Kind::TooLarge:
        toast(QStringLiteral("请求失败: (type=") + outcome.detail + u')');
        break;
    case HttpOutcome::Kind::Failed:
        toast(failedText(client->baseUrl()));
        break;
    case HttpOutcome::Kind::Unproven:
        toast(LocalServerProof::refusalText());
        break;
    case HttpOutcome::Kind::Untrusted:
        toast(outcome.detail);
        break;
    }
    co_return failure;
}

QList<QPair<QByteArray, QByteArray>> AbsRequest::_buildHeader() const
{
    const DeviceInfo &device = DeviceInfo::instance();
    const PackageInfo package = PackageUtils::getPackageInfoCompat();
    const QString packageId = packageIdFor(device, package);
    // Built once and used twice: Reqidv2 carries it and Tok is computed from it. A second id for
    // either header would break the pair.
    const QString requestId = RequestSigning::buildRequestId(package.buildNumber, packageId, m_ctrl, m_act);
    const QSize size = windowSize();

    // Version, brand and device texts are URI-encoded because they can hold characters, such as
    // Chinese ones, that do not belong in a plain header value.
    QList<QPair<QByteArray, QByteArray>> out{
        {"Accept", "application/json"},
        {"VS", package.buildNumber.toUtf8()},
        {"VSN", FormEncoder::encodeUriComponent(package.version)},
        {"os", PackageUtils::getAppOS().toUtf8()},
        {"devid", Configs::getDeviceID().toUtf8()},
        {"osvs", FormEncoder::encodeUriComponent(device.systemVersion())},
        {"Pkg", packageId.toUtf8()},
        {"Devbrand", FormEncoder::encodeUriComponent(device.brand())},
        {"Devname", FormEncoder::encodeUriComponent(device.deviceName())},
        {"Mk", channelFor(device).toUtf8()},
        {"Reso", QByteArray::number(size.width()) + ',' + QByteArray::number(size.height())},
        {"Ctrl", m_ctrl.toUtf8()},
        {"Act", m_act.toUtf8()},
        {"Reqidv2", requestId.toLatin1()},
        {"Tok", RequestSigning::buildRequestToken(requestId, m_ctrl, m_act).toLatin1()},
    };
    const QString token = CurrentUser::token();
    if (!token.isEmpty())
        out.append({"utoken", token.toUtf8()});

    // HTTP header names ignore case, so "devid" and "DevID" must hit the same entry. This runs
    // after utoken is added, so a request's own header can replace that one too.
    for (const auto &[key, value] : m_headers) {
        const QByteArray name = key.toUtf8();
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (it != out.end())
            it->second = value.toUtf8();
        else
            out.append({name, value.toUtf8()});
    }
    // Runs last, so it covers the fixed values and the caller's alike. One dropped header does not
    // stop the request, and the log shows only its name, not its value.
    out.removeIf([](const auto &h) {
        if (isSafeHeaderValue(h.second))
            return false;
        qWarning().noquote() << "=========header dropped, its value spans lines:" << h.first;
        return true;
    });
    return out;
}

APIResult AbsRequest::_parseAPIResponse(const QByteArray &body) const
{
    const auto fail = [this](const QString &toastText) {
        toast(toastText);
        qWarning().noquote() << "=========reply not readable:" << m_url << toastText;
        return APIResult::failure();
    };

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(kFailedPrefix + parseError.errorString());
    if (!doc.isObject())
        return fail(kFailedPrefix + QStringLiteral("the reply is not a JSON object"));
    const QJsonObject envelope = doc.object();

    const QJsonValue ecValue = envelope.value(QStringLiteral("ec"));
    // toInteger() returns this marker for anything but a whole number, so the text "200" and the
    // number 200.5 are both refused. The range is checked before narrowing to int: 4294967496
    // could otherwise wrap to 200 and pass for another code.
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    const qint64 ecWhole = ecValue.toInteger(notWhole);
    if (!ecValue.isDouble() || ecWhole == notWhole || ecWhole < std::numeric_limits<int>::min() ||
        ecWhole > std::numeric_limits<int>::max())
        return fail(kFailedPrefix + QStringLiteral("the reply holds no result code"));
    const int ec = int(ecWhole);
    const QJsonValue emValue = envelope.value(QStringLiteral("em"));
    // Null when em is missing or not a text, as ErrorCallback promises its caller.
    const QString em = emValue.isString() ? emValue.toString() : QString();

    if (ec == APIResult::kSuccess) {
        if (!em.isEmpty())
            toast(em);
        const QJsonValue data = envelope.value(QStringLiteral("data"));
        // Stays empty when data is a list, a plain value or absent; the parser still receives such
        // data as it is.
        std::optional<QJsonObject> json;
        if (data.isObject())
            json = data.toObject();
        std::any parsed;
        if (m_parser) {
            // With the subKey "user" and data {"user": {...}}, the parser gets the inner object.
            // If data is no object, the subKey is ignored. A key missing from the object gives an
            // undefined value, which the parser must cope with.
            const QJsonValue input = m_parser->subKey.isEmpty() || !json ? data : json->value(m_parser->subKey);
            ReadError error;
            parsed = m_parser->parseValue(input, &error);
            // Data the parser cannot read fails the whole call, even though the server reported
            // success.
            if (error)
                return fail(kFailedPrefix + error.message());
        }
        return APIResult(std::move(parsed), ec, std::move(json));
    }

    qDebug().noquote() << "=========server code" << ec << "for" << m_url;
    // Returning here skips all that follows, so a callback that claims the code also takes over
    // the logout check and the message. The result keeps the server's ec, with an empty object as
    // its data.
    if (m_onError && m_onError(ec, em))
        return APIResult(QJsonObject(), ec, std::nullopt);

    // For this code em is itself JSON text: {"code":40005,"msg":"Expired"} logs the user out and
    // shows "Expired". Text that does not parse ends as a failure, not with the server's ec.
    if (ec == APIResult::kCodeMessageInJson) {
        QJsonParseError messageError;
        const QJsonDocument message = QJsonDocument::fromJson(em.toUtf8(), &messageError);
        if (messageError.error != QJsonParseError::NoError)
            return fail(kFailedPrefix + messageError.errorString());
        if (!message.isObject())
            return fail(kFailedPrefix + QStringLiteral("the reply's message is not a JSON object"));
        const QJsonObject obj = message.object();
        // The code must be a number; the text "40005" does not log out.
        if (obj.value(QStringLiteral("code")).toInteger(0) == kCodeLoginInvalid &&
            obj.value(QStringLiteral("code")).isDouble())
            CurrentUser::logout();
        const QJsonValue msg = obj.value(QStringLiteral("msg"));
        toast(msg.isString() && !msg.toString().isEmpty() ? msg.toString() : kFailedRetryLater);
    } else {
        toast(em.isEmpty() ? kFailedRetryLater : em);
    }
    return APIResult(QJsonObject(), ec, std::nullopt);
}

// The provider is process-wide, so without this one test's window size would carry over into the
// next.
PN_REGISTER_TEST_RESET(AbsRequest, [] { AbsRequest::setWindowSizeProvider(nullptr); })
