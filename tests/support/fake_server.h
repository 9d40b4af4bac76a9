#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// One field of a multipart form as the fake server received it.
struct RecordedPart
{
    QString name;
    QString fileName; // null for a plain field
    QByteArray contentType;
    QByteArray data;
};

// One request as the fake server received it.
struct RecordedRequest
{
    QString method;                               // "POST", "GET"
    QString path;                                 // "/bill/list"
    QString query;                                // "Api-Version=1.0.0"; empty when none
    QString controller;                           // "bill"
    QString action;                               // "list"
    QList<QPair<QString, QString>> form;          // decoded form fields, in body order
    QList<RecordedPart> parts;                    // the fields of a multipart form, in body order
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;
    // Whether "Reqidv2" and "Tok" are what the server would compute for this request.
    bool signatureOk = false;

    QString formValue(const QString &key) const; // first value, null when absent
    const RecordedPart *part(const QString &name) const; // first multipart field, null when absent
    bool hasForm(const QString &key) const;
    QStringList formKeys() const;
    QByteArray header(const QByteArray &name) const; // case-insensitive; null when absent
    bool hasHeader(const QByteArray &name) const;
};

struct FakeReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool hang = false;   // never answer (time-out tests)
    QByteArray location; // sent as "Location" when set (redirects)
    // A server that drips its answer: the body goes out dripBytes at a time, one piece every
    // dripIntervalMs, after a "Content-Length" of declaredLength (the body's own when negative).
    // Endless: chunked pieces of dripBytes that never end, one every dripIntervalMs.
    int dripIntervalMs = 0;
    int dripBytes = 1;
    qint64 declaredLength = -1;
    bool endless = false;

    static FakeReply json(const QJsonObject &obj, int status = 200);
    // The server's envelope: {"ec": ec, "em": em, "data": data}.
    static FakeReply envelope(const QJsonObject &data = QJsonObject(), int ec = 200, const QString &em = QString());
    static FakeReply text(const QByteArray &body, int status = 200);
    static FakeReply never();
    static FakeReply redirect(const QByteArray &location, int status = 302);
    // The body at a pace of bytes every intervalMs.
    static FakeReply drip(const QByteArray &body, int intervalMs, int bytes = 1);
    // Chunks of bytes every intervalMs, never ending.
    static FakeReply endlessChunks(int intervalMs, int bytes);
};

// A local HTTP server on 127.0.0.1 with a port chosen by the system. It answers
// "POST /<controller>/<action>" with a canned reply or a handler per route, GETs of served
// files, 404 for everything else, and records every request.
class FakeServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;

    explicit FakeServer(QObject *parent = nullptr);

    // Listens on 127.0.0.1, on the port given or one the system chooses; false when it could
    // not be bound.
    bool start(quint16 port = 0);
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;

    // route: "controller/action"
    void reply(const QString &route, const FakeReply &reply);
    void handle(const QString &route, Handler handler);
    // A plain file for GET requests: path such as "/apihost.txt".
    void serveFile(const QString &path, const FakeReply &reply);
    // POSTs to a path that is no "controller/action" (an upload address such as "/upload").
    void handlePost(const QString &path, Handler handler);

    // When on, a POST whose request id or request token does not match its headers, the
    // signing salts of the build and the current time (Clock) is answered with 403.
    void setVerifySignatures(bool on) { m_verifySignatures = on; }
    static bool verifySignature(const RecordedRequest &request);

    // How the server answers the program's challenge (GET "/" with "Pennora-Challenge"): as the
    // user's own local server does, or as a server another account of the machine started on
    // the port would (no proof, the proof of another key, the proof the user's server gave
    // for another port). The challenges are not recorded as requests; their count is.
    enum class Proof { Right, None, OtherKey, OtherPort };
    void setProof(Proof proof) { m_proof = proof; }
    int challenges() const { return m_challenges; }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &route) const;
    int count(const QString &route) const { return int(requestsTo(route).size()); }
    RecordedRequest last() const { return m_requests.isEmpty() ? RecordedRequest() : m_requests.last(); }
    void clearRequests() { m_requests.clear(); }

    static QList<QPair<QString, QString>> decodeForm(const QByteArray &body);
    // The fields of a "multipart/form-data" body with the content type's boundary; empty for
    // another content type or a body that does not read.
    static QList<RecordedPart> decodeMultipart(const QByteArray &contentType, const QByteArray &body);

Q_SIGNALS:
    void requestReceived(const QString &path);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    quint16 m_port = 0;
    QHash<QString, Handler> m_routes;
    QHash<QString, FakeReply> m_files;
    QHash<QString, Handler> m_posts;
    QList<RecordedRequest> m_requests;
    bool m_verifySignatures = false;
    Proof m_proof = Proof::Right;
    int m_challenges = 0;
};
