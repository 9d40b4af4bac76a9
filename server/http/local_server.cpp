#include "http/local_server.h"

#include "base/local_key.h"
#include "base/server_log.h"
#include "base/sessions.h"
#include "controllers/installments.h"
#include "controllers/objects.h"
#include "controllers/repeat_tasks.h"
#include "controllers/static_urls.h"
#include "http/connection_guard.h"
#include "http/guarded_tcp_server.h"
#include "http/listen_setup.h"
#include "routes.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {
// Headers of a request can add some bytes beyond the body.
constexpr qint64 kHeaderAllowance = 64 * 1024;
// File descriptors kept for everything but connections: the database files of every worker,
// the log, the standard streams.
constexpr int kReservedDescriptors = 100;
// The largest version-information file served.
constexpr qint64 kUpgradeFileLimit = 64 * 1024;
// How long a request that comes again while the first is carried out waits for its answer.
constexpr int kRepeatWaitMs = 30000;

QByteArray headerOf(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

// Every line of a header that may come more than once, as one list: repeated lines are one
// list joined with commas, in the order they came.
QByteArray headerLines(const HeaderList &headers, const QByteArray &name)
{
    QByteArray out;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!out.isEmpty())
            out += ", ";
        out += value;
    }
    return out;
}

LocalServer::Answer envelope(const ApiReply &reply, int status = 200)
{
    return {status, "application/json", reply.toJson()};
}

bool isFormContentType(const QByteArray &value)
{
    return value.split(';').value(0).trimmed().toLower() == "application/x-www-form-urlencoded";
}

QString formValue(const FormFields &form, const QString &key)
{
    for (const auto &field : form) {
        if (field.first == key)
            return field.second;
    }
    return QString();
}

// Resolves the session of a call that looks at sessions; an error refuses the call.
std::optional<ApiReply> resolveSession(ApiCall &call, Access access, const QByteArray &token)
{
    if (access == Access::Public)
        return std::nullopt;
    if (token.isEmpty()) {
        if (access == Access::User)
            return ApiReply::loginInvalid();
        return std::nullopt;
    }
    const std::optional<Sessions::Session> session = Sessions::find(call.db(), token, call.nowSec());
    if (!session)
        return ApiReply::loginInvalid();
    // The user a call names ("uid", and "fr" from the request layer) must be the session's.
    for (const QString &key : {QStringLiteral("uid"), QStringLiteral("fr")}) {
        const QString named = formValue(call.form(), key);
        if (!named.isEmpty() && named != session->userId)
            return ApiError::forbidden().toReply();
    }
    call.setSession(session->userId, session->id);
    return std::nullopt;
}
} // namespace

LocalServer::LocalServer(ServerOptions options, QObject *parent)
    : QAbstractHttpServer(parent), m_context(std::make_unique<ServerContext>(std::move(options)))
{
    // The data lives in this static library: its resources are registered by hand.
    Q_INIT_RESOURCE(server_data);
}

LocalServer::~LocalServer()
{
    // Calls still running use the context: they end first. Their answers, posted to this
    // object, go with it.
    m_workers.clear();
    m_workers.waitForDone();
}

QString LocalServer::databaseFile(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("pennora-local.db"));
}

bool LocalServer::start(QString *error)
{
    const ServerOptions &options = m_context->options();
    if (!ListenSetup::check(options, error))
        return false;
    if (options.dataDir.isEmpty() || !QDir().mkpath(options.dataDir)) {
        *error = QStringLiteral("the data folder %1 cannot be made").arg(options.dataDir);
        return false;
    }
    QString keyError;
    const std::optional<QByteArray> key = LocalKey::loadOrCreate(options.keyFile, &keyError);
    if (!key) {
        *error = keyError;
        return false;
    }
    m_localKey = *key;
    m_context->setDeviceKeySecret(
        QMessageAuthenticationCode::hash("pennora-login-devices", m_localKey, QCryptographicHash::Sha256));
    QString dbError;
    const StoreTarget store = options.store.isPostgres() || !options.store.file.isEmpty()
                                  ? options.store
                                  : StoreTarget::sqlite(databaseFile(options.dataDir));
    if (!m_context->openDatabase(store, &dbError)) {
        *error = QStringLiteral("the database cannot be opened: %1").arg(dbError);
        return false;
    }
    m_workers.setMaxThreadCount(options.workers > 0 ? options.workers : qMax(4, QThread::idealThreadCount()));
    // Workers keep their threads, and so their database connections, for the server's life.
    m_workers.setExpiryTimeout(-1);

    ConnectionLimits limits = options.connections;
    limits.requestBytes = kBodyLimit + kHeaderAllowance;
#ifdef Q_OS_UNIX
    // Every connection takes a file descriptor: the limit of connections stays below what the
    // process may open, so that accepting never fails for want of one.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const qint64 room = qint64(files.rlim_cur) - kReservedDescriptors - 3 * m_workers.maxThreadCount();
        limits.total = int(qMax<qint64>(1, qMin<qint64>(limits.total, room)));
        limits.perClient = qMin(limits.perClient, limits.total);
    }
#endif
    limits.proxyOnLoopback = options.behindProxy;
    auto *tcp = new GuardedTcpServer(limits, this);
    if (!options.tls.localCertificate().isNull())
        tcp->setTls(options.tls);
    if (!tcp->listen(options.listenAddress, options.port)) {
        *error = QStringLiteral("cannot listen on %1 port %2: %3")
                     .arg(options.listenAddress.toString())
                     .arg(options.port)
                     .arg(tcp->errorString());
        delete tcp;
        return false;
    }
    bind(tcp);
    m_port = tcp->serverPort();
    m_hostNames = ListenSetup::hostNames(options);
    m_context->setBaseUrl(baseUrl());
    return true;
}

QString LocalServer::baseUrl() const
{
    return ListenSetup::publicUrl(m_context->options(), m_port);
}

LocalServer::Answer LocalServer::dispatch(const Request &request)
{
    if (request.method == "GET")
        return serveStatic(request);
    if (request.method != "POST")
        return {405, "text/plain", "method not allowed"};
    if (request.path == u"/upload") {
        if (request.body.size() > kBodyLimit)
            return {413, "application/json", R"({"error":"the body is too large"})"};
        const Objects::Reply reply =
            Objects::upload(*m_context, headerOf(request.headers, "Content-Type"), request.body);
        return {reply.status, reply.contentType, reply.body};
    }

    static const QRegularExpression apiPath(QStringLiteral("^/([A-Za-z0-9_]{1,40})/([A-Za-z0-9_]{1,40})$"));
    const QRegularExpressionMatch match = apiPath.match(request.path);
    if (!match.hasMatch())
        return envelope(ApiReply::error(ErrorCode::kNotFound, QStringLiteral("未知的接口")), 404);
    return callApi(request, match.captured(1), match.captured(2));
}

LocalServer::Answer LocalServer::callApi(const Request &request, const QString &ctrl, const QString &act)
{
    QElapsedTimer timer;
    timer.start();
    const QString routePath = ctrl + u'/' + act;
    const auto finish = [&](const ApiReply &reply, const QString &userId, int status = 200) {
        qInfo().noquote() << "POST" << routePath << "->" << reply.ec() << QStringLiteral("(%1 ms)").arg(timer.elapsed())
                          << (userId.isEmpty() ? QString() : QStringLiteral("user=") + userId);
        return envelope(reply, status);
    };

    if (request.body.size() > kBodyLimit)
        return finish(ApiReply::error(ErrorCode::kTooLarge, QStringLiteral("请求内容过大")), QString(), 413);
    const Route *route = Routes::find(routePath);
    if (!route)
        return finish(ApiReply::error(ErrorCode::kNotFound, QStringLiteral("未知的接口 %1").arg(routePath)), QString());
    if (!request.body.isEmpty() && !isFormContentType(headerOf(request.headers, "Content-Type")))
        return finish(ApiReply::error(ErrorCode::kBadInput, QStringLiteral("请求内容须为表单")), QString());
    QString formError;
    std::optional<FormFields> form = decodeForm(request.body, &formError);
    if (!form)
        return finish(
            ApiReply::error(ErrorCode::kBadInput, formError.isEmpty() ? QStringLiteral("表单格式错误") : formError),
            QString());

    QByteArray replayKey;
    if (m_context->options().checkSignatures) {
        const SignedHeaders signedHeaders{headerOf(request.headers, "Pkg"),     headerOf(request.headers, "VS"),
                                          headerOf(request.headers, "Ctrl"),    headerOf(request.headers, "Act"),
                                          headerOf(request.headers, "Reqidv2"), headerOf(request.headers, "Tok")};
        // A request's age counts from its arrival, not from when a worker took it.
        const qint64 arrived = request.arrivedMs > 0 ? request.arrivedMs : m_context->nowMs();
        const std::optional<qint64> madeAt =
            m_context->signatures().timeOf(signedHeaders, ctrl.toUtf8(), act.toUtf8(), arrived);
        if (!madeAt)
            return finish(ApiReply::error(ErrorCode::kBadSignature, QStringLiteral("请求签名无效")), QString());
        const qint64 now = m_context->nowMs();
        // Repeats are told apart only while their keys are remembered: a request that waited
        // longer than that in the server is not carried out (its client gave up long before).
        if (now - arrived > RequestIds::kLateMs) {
            qInfo().noquote() << "POST" << routePath << "refused: it waited" << (now - arrived) << "ms in the server";
            return finish(ApiReply::error(ErrorCode::kBadSignature, QStringLiteral("请求签名无效")), QString());
        }
        // A request is its signed id, and for a call that looks at its session, that session (a
        // token that must be valid, so one an attacker cannot make up). The device id and the
        // token of a call that looks at none are not signed: changed, they make no new request.
        // The id names only the action and the millisecond, so two programs that log in or
        // register in the same millisecond make the same one: a call without a session is told
        // apart by its body as well (the account and its password or code), which a repeat with
        // another device id does not change.
        const QByteArray utoken = headerOf(request.headers, "utoken");
        replayKey = RequestIds::key(signedHeaders.requestId,
                                    route->access == Access::Public
                                        ? QCryptographicHash::hash(request.body, QCryptographicHash::Sha256)
                                        : utoken);
        const QByteArray rest = RequestIds::digestOfRest({headerOf(request.headers, "devid"), utoken, request.body});
        RequestIds &ids = m_context->requestIds();
        RequestIds::Claim claim =
            ids.claim(replayKey, *madeAt + Signature::kPastWindowMs + RequestIds::kLateMs, now, rest);
        if (claim.seen == RequestIds::Seen::UnderWay)
            claim = ids.awaitAnswer(replayKey, kRepeatWaitMs);
        if (claim.seen == RequestIds::Seen::Answered && !claim.answer.isEmpty()) {
            qInfo().noquote() << "POST" << routePath << "came again: the first answer, nothing carried out";
            return {200, "application/json", claim.answer, {}, true};
        }
        if (claim.seen == RequestIds::Seen::Altered) {
            qInfo().noquote() << "POST" << routePath
                              << "refused: a signed request came again with other unsigned parts";
            return finish(ApiReply::error(ErrorCode::kBadSignature, QStringLiteral("请求签名无效")), QString());
        }
        if (claim.seen != RequestIds::Seen::New) {
            qInfo().noquote() << "POST" << routePath << "refused: the same signed request came again";
            return finish(ApiReply::error(ErrorCode::kBadSignature, QStringLiteral("请求签名无效")), QString());
        }
    }
    Answer answer = runCall(request, *route, ctrl, act, std::move(*form),
                            [&](const ApiReply &reply, const QString &userId) { return finish(reply, userId); });
    answer.calledApi = true;
    if (!replayKey.isEmpty())
        m_context->requestIds().answered(replayKey, answer.body);
    return answer;
}

LocalServer::Answer LocalServer::runCall(const Request &request, const Route &route, const QString &ctrl,
                                         const QString &act, FormFields form, const Finish &finish)
{
    const QString routePath = ctrl + u'/' + act;
    const QString client = ListenSetup::clientOf(request.peer, headerLines(request.headers, "X-Forwarded-For"),
                                                 m_context->options().behindProxy)
                               .toString();
    // A list runs from a snapshot beside the writers; one that must write after all runs again,
    // whole, as a writer.
    Database::Mode mode = route.effect == Effect::Reads ? Database::Mode::Read : Database::Mode::Write;
    while (true) {
        ApiCall call(*m_context, ctrl, act, form, request.headers);
        call.setClientAddress(client);
        Database &db = call.db();
        try {
            // A writer reads its session and whether runs are due before it takes the write
            // lock (on PostgreSQL), so that it holds the lock, which writers take in turn, only
            // for its own work.
            db.begin(mode, Database::Lock::Later);
        } catch (const ApiError &error) {
            return finish(error.toReply(), QString());
        }
        try {
            if (std::optional<ApiReply> refused =
                    resolveSession(call, route.access, headerOf(request.headers, "utoken"))) {
                db.rollback();
                return finish(*refused, QString());
            }
            call.markHandlerStart();
            const bool tasksDue = call.hasUser() && RepeatTasks::listsUserData(routePath) &&
                                  RepeatTasks::mayBeDue(call, call.userId());
            const bool plansDue = call.hasUser() && Installments::listsUserData(routePath) &&
                                  Installments::mayBeDue(call, call.userId());
            db.lockWrites();
            if (tasksDue)
                RepeatTasks::bookDueRuns(call, call.userId());
            if (plansDue)
                Installments::bookDue(call, call.userId());
            const ApiReply reply = route.handler(call);
            db.commit();
            return finish(reply, call.userId());
        } catch (const Database::NeedsWrite &) {
            db.rollback();
            mode = Database::Mode::Write;
        } catch (const ApiError &error) {
            db.rollback();
            return finish(error.toReply(), call.userId());
        } catch (const std::exception &e) {
            db.rollback();
            qWarning().noquote() << "handler of" << routePath << "failed:" << e.what();
            return finish(ApiError::internal().toReply(), call.userId());
        }
    }
}

LocalServer::Answer LocalServer::serveStatic(const Request &request) const
{
    const QString &path = request.path;
    if (path == u"/")
        return {200, "text/plain; charset=utf-8", "pennora-local-server\n"};
    // The file a local build reads its API host from: this server.
    if (path == u"/apihost.txt")
        return {200, "text/plain; charset=utf-8", baseUrl().toUtf8()};
    if (path.startsWith(QStringLiteral("/objects/"))) {
        if (const std::optional<Objects::Reply> object =
                Objects::serve(*m_context, path, headerOf(request.headers, "utoken")))
            return {object->status, object->contentType, object->body};
        return {404, "text/plain", "not found"};
    }
    // The version-information files of the upgrade check, one per system. A file of that name
    // in the data folder's "upgrade" folder is served as it stands; without one the answer
    // names build 0, so nothing is offered.
    static const QRegularExpression upgradeFile(
        QStringLiteral("^/static/upgrade/(upgrade-(?:android|ios|macos|windows)\\.txt)$"));
    const QRegularExpressionMatch upgrade = upgradeFile.match(path);
    if (upgrade.hasMatch()) {
        QFile file(QDir(m_context->options().dataDir).filePath(QStringLiteral("upgrade/") + upgrade.captured(1)));
        if (file.open(QIODevice::ReadOnly)) {
            if (file.size() > kUpgradeFileLimit)
                return {500, "text/plain", "the version file is too large"};
            return {200, "text/plain; charset=utf-8", file.readAll()};
        }
        const QJsonObject none{{QStringLiteral("title"), QString()},
                               {QStringLiteral("versionName"), QStringLiteral("0")},
                               {QStringLiteral("versionCode"), 0},
                               {QStringLiteral("changeLogs"), QJsonArray()},
                               {QStringLiteral("downloadUrl"), baseUrl()}};
        return {200, "text/plain; charset=utf-8", QJsonDocument(none).toJson(QJsonDocument::Compact)};
    }
    // Every picture of this server is an SVG drawing, also one asked for under a .png or .jpg name.
    if (const QString resource = StaticUrls::resourceFor(path); !resource.isEmpty()) {
        QFile file(resource);
        if (file.open(QIODevice::ReadOnly))
            return {200, "image/svg+xml", file.readAll()};
    }
    return {404, "text/plain", "not found"};
}

bool LocalServer::acceptsHost(const QByteArray &host) const
{
    // Clients send a name's ASCII ("xn--") form; one that sends its characters sends them in UTF-8.
    QString name = QString::fromUtf8(host).trimmed();
    QString port;
    if (name.startsWith(u'[')) { // an IPv6 address: "[::1]:18725"
        const qsizetype end = name.indexOf(u']');
        if (end < 0)
            return false;
        port = name.mid(end + 1);
        name = name.mid(1, end - 1);
        if (!port.isEmpty() && !port.startsWith(u':'))
            return false;
        port = port.mid(1);
    } else if (const qsizetype colon = name.lastIndexOf(u':'); colon >= 0) {
        port = name.mid(colon + 1);
        name = name.left(colon);
    }
    // The port may be another than the server's own: a relay in front of it (a proxy on this
    // machine) passes on the port the client reached. The name is what tells a page of another
    // site pointed at this machine.
    bool portOk = true;
    if (!port.isEmpty() && (port.toUInt(&portOk) > 65535 || !portOk))
        return false;
    const QString normal = ListenSetup::hostName(name);
    return !normal.isEmpty() &&
           (m_hostNames.isEmpty() ? ListenSetup::hostNames(m_context->options()) : m_hostNames).contains(normal);
}

LocalServer::Answer LocalServer::serve(const Request &request)
{
    // On loopback the server is this machine's alone; listening on another address it answers
    // other machines, over TLS or through a proxy.
    if (m_context->options().listenAddress.isLoopback() && !request.peer.isLoopback())
        return {403, "text/plain", "forbidden"};
    if (!acceptsHost(headerOf(request.headers, "Host"))) {
        qInfo().noquote() << "http: a request for another host name refused";
        return {421, "text/plain", "this server does not answer for that host name"};
    }
    Answer answer = dispatch(request);
    // The proof that this server runs as the program's user, for the address it was reached at.
    const QByteArray challenge = headerOf(request.headers, "Pennora-Challenge");
    if (LocalKey::isChallenge(challenge))
        answer.headers.append({"Pennora-Proof", LocalKey::proof(m_localKey, request.local, challenge)});
    return answer;
}

bool LocalServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ConnectionGuard *guard = ConnectionGuard::of(socket);
    if (!guard) // every connection comes through the guarded server
        return false;
    Request incoming;
    incoming.arrivedMs = m_context->nowMs();
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        incoming.method = "GET";
        break;
    case QHttpServerRequest::Method::Post:
        incoming.method = "POST";
        break;
    default:
        incoming.method = "OTHER";
        break;
    }
    incoming.path = request.url().path();
    incoming.headers = request.headers();
    incoming.body = request.body();
    // On a socket of every address, IPv4 clients come as IPv4-mapped IPv6 addresses
    // (::ffff:127.0.0.1): each is kept as the IPv4 address it is, as the client wrote it.
    const auto plain = [](const QHostAddress &address) {
        bool ipv4 = false;
        const quint32 v4 = address.toIPv4Address(&ipv4);
        return address.protocol() == QAbstractSocket::IPv6Protocol && ipv4 ? QHostAddress(v4) : address;
    };
    incoming.peer = plain(socket->peerAddress());
    const QHostAddress local = plain(socket->localAddress());
    incoming.local =
        (local.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + local.toString() + u']' : local.toString()) + u':' +
        QString::number(socket->localPort());
    const bool close = headerOf(incoming.headers, "Connection").trimmed().toLower() == "close";

    guard->requestArrived([this, incoming = std::move(incoming), close](ConnectionGuard *target, qint64 ticket) {
        QPointer<ConnectionGuard> connection(target);
        m_workers.start([this, incoming, close, connection, ticket] {
            const Answer answer = serve(incoming);
            const QByteArray bytes = httpAnswer(answer.status, answer.contentType, answer.body, answer.headers, close);
            QMetaObject::invokeMethod(
                this,
                [connection, ticket, bytes, close, proven = answer.calledApi] {
                    if (!connection)
                        return;
                    if (proven)
                        connection->markProven();
                    connection->answer(ticket, bytes, close);
                },
                Qt::QueuedConnection);
        });
    });
    return true;
}

void LocalServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
