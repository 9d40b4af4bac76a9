/*
 * Answers a test's HTTP requests with canned replies and keeps a record of what arrived. Replies
 * and handlers are registered by route or path. handleRequest() turns a request into a
 * RecordedRequest, decodes its body, checks its signature, stores it and emits requestReceived(),
 * and only then picks the answer. A key challenge is answered before all this and merely counted.
 * The answer is held back, paced by drip() straight onto the socket, or written through a
 * responder. start() must come before baseUrl(), which uses the port it stores.
 */
#include "fake_server.h"

#include "test_keys.h"

#include "core/network/local_server_proof.h"
#include "core/utils/clock.h"
#include "pennora/build_settings.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

QString RecordedRequest::formValue(const QString &key) const
{
    for (const auto &[k, v] : form) {
        if (k == key)
            return v;
    }
    return QString();
}

// The pointer leads into this record's own list, so the record must outlive it: with the copy that
// last() returns, keep the copy in a variable first.
const RecordedPart *RecordedRequest::part(const QString &name) const
{
    for (const RecordedPart &p : parts) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

// Tells a field sent without a value from one not sent at all; formValue() gives an empty string
// for both.
bool RecordedRequest::hasForm(const QString &key) const
{
    for (const auto &entry : form) {
        if (entry.first == key)
            return true;
    }
    return false;
}

// Repeated keys are kept: "a=1&b=2&a=3" gives a, b, a.
QStringList RecordedRequest::formKeys() const
{
    QStringList keys;
    for (const auto &entry : form)
        keys << entry.first;
    return keys;
}

// When a name was sent more than once, the first one in arrival order wins.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QByteArray();
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

FakeReply FakeReply::json(const QJsonObject &obj, int status)
{
    // The braces fill status, body, contentType and hang by position, here and in the other
    // builders, so a new field of FakeReply must come after these four.
    return FakeReply{status, QJsonDocument(obj).toJson(QJsonDocument::Compact), "application/json", false};
}

FakeReply FakeReply::envelope(const QJsonObject &data, int ec, const QString &em)
{
    // ec goes into the body only: envelope({}, 500) still travels with HTTP status 200. A null em
    // leaves the key out, while an empty string that is not null is written as "em":"".
    QJsonObject obj{{QStringLiteral("ec"), ec}, {QStringLiteral("data"), data}};
    if (!em.isNull())
        obj.insert(QStringLiteral("em"), em);
    return json(obj);
}

FakeReply FakeReply::text(const QByteArray &body, int status)
{
    return FakeReply{status, body, "text/plain", false};
}

FakeReply FakeReply::never()
{
    FakeReply r;
    r.hang = true;
    return r;
}

FakeReply FakeReply::redirect(const QByteArray &location, int status)
{
    FakeReply r{status, QByteArray(), "text/plain", false};
    // A location that is not empty is what makes handleRequest() add the "Location" header.
    r.location = location;
    return r;
}

FakeReply FakeReply::drip(const QByteArray &body, int intervalMs, int bytes)
{
    FakeReply r{200, body, "application/json", false};
    // An interval above 0 selects the paced path in handleRequest(); with 0 the body goes out at
    // once through the responder.
    r.dripIntervalMs = intervalMs;
    r.dripBytes = bytes;
    return r;
}

FakeReply FakeReply::endlessChunks(int intervalMs, int bytes)
{
    FakeReply r{200, QByteArray(), "application/json", false};
    r.dripIntervalMs = intervalMs;
    r.dripBytes = bytes;
    r.endless = true;
    return r;
}

namespace {
// Writes the answer itself, piece by piece at its pace, for as long as the connection lives.
void drip(QTcpSocket *socket, const FakeReply &answer)
{
    // The reason phrase is "OK" whatever the status, since only the number is taken from the
    // answer.
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + " OK\r\nContent-Type: " + answer.contentType + "\r\n";
    if (answer.endless)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " +
                QByteArray::number(answer.declaredLength >= 0 ? answer.declaredLength : answer.body.size()) + "\r\n";
    // The head leaves at once, and the first piece of the body only after one full interval.
    socket->write(head + "\r\n");
    // At least one byte a tick: with 0 a body would never advance and the timer would run on.
    const int bytes = qMax(1, answer.dripBytes);
    // The socket owns the timer, so the pace ends with the connection's socket object. The lambda
    // holds its own copy of the answer, because the caller's is gone before the first tick.
    auto *pace = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(pace, &QTimer::timeout, socket, [socket, pace, sent, bytes, answer] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            pace->stop();
            return;
        }
        if (answer.endless) {
            // A chunk is its size in hexadecimal, the data, and a line break after each: 16 bytes
            // go out as "10", then 16 spaces. The closing chunk of size 0 is not sent, so the
            // client keeps waiting for more.
            socket->write(QByteArray::number(bytes, 16) + "\r\n" + QByteArray(bytes, ' ') + "\r\n");
            return;
        }
        socket->write(answer.body.mid(*sent, bytes));
        *sent += bytes;
        // Ends the pace but leaves the connection open. With a declaredLength above the body's
        // size, the client therefore waits for bytes that do not come.
        if (*sent >= answer.body.size())
            pace->stop();
    });
    pace->start(answer.dripIntervalMs);
}

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}
} // namespace

// Recomputes the token from the request id and the id from the time, and compares both with the
// headers. The cheap checks come first, because the search for the time can take tens of thousands
// of hashes.
bool FakeServer::verifySignature(const RecordedRequest &r)
{
    const QByteArray pkg = r.header("Pkg");
    const QByteArray ctrl = r.header("Ctrl");
    const QByteArray act = r.header("Act");
    const QByteArray reqId = r.header("Reqidv2");
    const QByteArray tok = r.header("Tok");
    // The headers must name the same controller and action as the path, or a signature made for
    // one route would pass on another.
    if (reqId.isEmpty() || ctrl != r.controller.toUtf8() || act != r.action.toUtf8())
        return false;
    const QByteArray expectedTok = md5Hex(reqId + BuildSettings::requestTokenSalt + ctrl +
                                          md5Hex(reqId + BuildSettings::requestTokenInnerSalt) + act);
    if (tok != expectedTok)
        return false;
    // The request id hides the time it was made: look for it in the last minute.
    const qint64 base = r.header("VS").toLongLong() + QByteArray(BuildSettings::requestIdOffset).toLongLong();
    const qint64 now = Clock::nowMs();
    // Tries each millisecond from one second ahead to 60 seconds back, at most 61001 hashes.
    // Newest first, a request made just now is found after about a thousand; one with a wrong id
    // costs the whole search.
    for (qint64 t = now + 1000; t >= now - 60000; --t) {
        if (md5Hex(pkg + QByteArray::number(t + base) + ctrl + act + BuildSettings::requestIdSalt) == reqId)
            return true;
    }
    return false;
}

FakeServer::FakeServer(QObject *parent) : QAbstractHttpServer(parent)
{}

bool FakeServer::start(quint16 port)
{
    // listen() gives 0 when the port could not be bound, and otherwise the real port, also when 0
    // was asked for.
    m_port = listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

QString FakeServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

void FakeServer::reply(const QString &route, const FakeReply &reply)
{
    // The reply is copied into a handler, so canned and computed answers share one table.
    // Registering a route again replaces what it had.
    m_routes.insert(route, [reply](const RecordedRequest &) { return reply; });
}

void FakeServer::handle(const QString &route, Handler handler)
{
    m_routes.insert(route, std::move(handler));
}

void FakeServer::serveFile(const QString &path, const FakeReply &reply)
{
    m_files.insert(path, reply);
}

void FakeServer::handlePost(const QString &path, Handler handler)
{
    m_posts.insert(path, std::move(handler));
}

QList<RecordedRequest> FakeServer::requestsTo(const QString &route) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests) {
        // A path that has not exactly two segments left both names empty, so it compares as "/"
        // and no "controller/action" finds it.
        if (r.controller + u'/' + r.action == route)
            out << r;
    }
    return out;
}

QList<QPair<QString, QString>> FakeServer::decodeForm(const QByteArray &body)
{
    QList<QPair<QString, QString>> out;
    if (body.isEmpty())
        return out;
    for (const QByteArray &part : body.split('&')) {
        if (part.isEmpty())
            continue;
        // Only the first "=" separates: "a=b=c" is key a with value "b=c". Without one, the whole
        // piece is the key and its value is empty.
        const int eq = part.indexOf('=');
        QByteArray key = eq < 0 ? part : part.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        // Must come before the percent decoding: "a+b%2Bc" has to become "a b+c", and the other
        // order would turn the encoded plus into a space too.
        key.replace('+', ' ');
        value.replace('+', ' ');
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return out;
}

QList<RecordedPart> FakeServer::decodeMultipart(const QByteArray &contentType, const QByteArray &body)
{
    QList<RecordedPart> out;
    const QList<QByteArray> params = contentType.split(';');
    if (params.value(0).trimmed().toLower() != "multipart/form-data")
        return out;
    QByteArray boundary;
    for (const QByteArray &param : params) {
        const QByteArray trimmed = param.trimmed();
        if (trimmed.startsWith("boundary="))
            boundary = trimmed.mid(9).replace('"', QByteArray());
    }
    if (boundary.isEmpty())
        return out;
    // The line break before a boundary belongs to the delimiter, not to the data, so a part's data
    // ends exactly where the sender's did.
    const QByteArray delimiter = "\r\n--" + boundary;
    // The first delimiter has no line break before it.
    qsizetype pos = body.indexOf(delimiter.mid(2));
    if (pos < 0)
        return out;
    pos += delimiter.size() - 2;
    // A line break after a delimiter announces another part; the last delimiter is followed by
    // "--" and ends the loop.
    while (body.mid(pos, 2) == "\r\n") {
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        const qsizetype dataEnd = headersEnd < 0 ? -1 : body.indexOf(delimiter, headersEnd + 4);
        // A part cut short is dropped, while the complete ones before it are kept.
        if (dataEnd < 0)
            break;
        RecordedPart part;
        for (const QByteArray &line : body.mid(pos + 2, headersEnd - pos - 2).split('\n')) {
            const QByteArray header = line.trimmed();
            if (header.toLower().startsWith("content-type:")) {
                part.contentType = header.mid(13).trimmed();
                continue;
            }
            for (const QByteArray &item : header.split(';')) {
                const QByteArray entry = item.trimmed();
                if (entry.startsWith("name="))
                    part.name = QString::fromUtf8(entry.mid(5).replace('"', QByteArray()));
                else if (entry.startsWith("filename="))
                    part.fileName = QString::fromUtf8(entry.mid(9).replace('"', QByteArray()));
            }
        }
        part.data = body.mid(headersEnd + 4, dataEnd - headersEnd - 4);
        out.append(part);
        pos = dataEnd + delimiter.size();
    }
    return out;
}

bool FakeServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The program asks a server on this machine to prove the local server's key before it
    // sends anything: the fake server proves it like the real one, unseen by the tests.
    const QByteArray challenge = request.value(LocalServerProof::kChallengeHeader);
    // A GET of "/" without the challenge header is handled below as an ordinary request, recorded
    // and all.
    if (request.method() == QHttpServerRequest::Method::Get && request.url().path() == u"/" && !challenge.isEmpty()) {
        ++m_challenges;
        QHttpServerResponder responder = makeResponder(request, socket);
        if (m_proof == Proof::None) {
            responder.write(QByteArray(), "text/plain", QHttpServerResponder::StatusCode::Ok);
            return true;
        }
        const QByteArray key = m_proof == Proof::OtherKey ? QByteArray(32, 'x') : TestKeys::localServerKey();
        // The proof covers address and port, so for a server on 8080 one made for 8081 has the
        // right key and still must not match.
        const int port = m_proof == Proof::OtherPort ? m_port + 1 : m_port;
        const QByteArray proof =
            LocalServerProof::proofFor(key, QStringLiteral("127.0.0.1:%1").arg(port), challenge);
        responder.write(QByteArray(), {{"Content-Type", "text/plain"}, {LocalServerProof::kProofHeader, proof}},
                        QHttpServerResponder::StatusCode::Ok);
        return true;
    }

    RecordedRequest rec;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        rec.method = QStringLiteral("GET");
        break;
    case QHttpServerRequest::Method::Post:
        rec.method = QStringLiteral("POST");
        break;
    default:
        rec.method = QStringLiteral("OTHER");
        break;
    }
    rec.path = request.url().path();
    rec.query = request.url().query();
    const QStringList parts = rec.path.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() == 2) {
        rec.controller = parts.at(0);
        rec.action = parts.at(1);
    }
    rec.headers = request.headers();
    rec.body = request.body();
    rec.parts = decodeMultipart(rec.header("Content-Type"), rec.body);
    // Any body without multipart fields is read as a form, whatever its content type, so form can
    // hold odd keys for a JSON body; body keeps the raw bytes.
    if (rec.parts.isEmpty())
        rec.form = decodeForm(rec.body);
    // Worked out for every POST, even while signatures are not enforced, so a test can check it on
    // the record. It stays false for a GET.
    rec.signatureOk = rec.method == u"POST" && verifySignature(rec);
    // Stored and announced before the answer is chosen, so a handler already finds its own request
    // in requests().
    m_requests.append(rec);
    Q_EMIT requestReceived(rec.path);

    // Stays the answer when no branch below finds a match. Paths given to handlePost() come before
    // the signature check, which comes before the routes, so an unsigned call to an unknown route
    // gets 403 rather than 404 while signatures are enforced.
    FakeReply answer{404, QByteArrayLiteral("not found"), "text/plain", false};
    if (rec.method == u"GET" && m_files.contains(rec.path)) {
        answer = m_files.value(rec.path);
    } else if (rec.method == u"POST" && m_posts.contains(rec.path)) {
        answer = m_posts.value(rec.path)(rec); // not an API call: not signed
    } else if (rec.method == u"POST" && m_verifySignatures && !rec.signatureOk) {
        answer = FakeReply{403, QByteArrayLiteral("bad signature"), "text/plain", false};
    } else if (rec.method == u"POST" && !rec.controller.isEmpty()) {
        const auto it = m_routes.constFind(rec.controller + u'/' + rec.action);
        if (it != m_routes.constEnd())
            answer = it.value()(rec);
    }
    // Both early returns come before a responder is made: one answer must not be written, the
    // other is written by drip(). True tells the base class that the request is taken care of.
    if (answer.hang)
        return true; // keep the connection open and never answer
    if (answer.dripIntervalMs > 0) {
        drip(socket, answer);
        return true;
    }
    auto responder = makeResponder(request, socket);
    const auto status = QHttpServerResponder::StatusCode(answer.status);
    if (answer.location.isEmpty())
        responder.write(answer.body, answer.contentType, status);
    else
        responder.write(answer.body, {{"Content-Type", answer.contentType}, {"Location", answer.location}}, status);
    return true;
}

void FakeServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
