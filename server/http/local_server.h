#pragma once

#include "base/api_call.h"
#include "base/server_context.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

struct Route;

// pennora-local-server: answers "POST /<controller>/<action>" with the reply envelope, after
// checking the body size, the form, the request's signature and the session, and serves its
// pictures under "/static/" (StaticUrls::resourceFor). It listens on 127.0.0.1 unless told to
// listen on another address, which it does only over TLS or behind a proxy (ListenSetup).
//
// The listening socket and the HTTP layer live on the thread that starts the server; each
// whole request is answered on a pool of worker threads (each with its own database
// connection), so a slow call (a password hash, an import) holds only its own worker. The
// answers of one connection go out in the order of its requests.
class LocalServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    // Bodies over this size are refused.
    static constexpr qint64 kBodyLimit = 10 * 1024 * 1024;

    explicit LocalServer(ServerOptions options, QObject *parent = nullptr);
    ~LocalServer() override;

    // Opens the database in the data folder and listens; false with a message on failure.
    bool start(QString *error);
    quint16 port() const { return m_port; }
    // The address clients reach it at: "http://127.0.0.1:<port>/", or the public address.
    QString baseUrl() const;
    ServerContext &context() { return *m_context; }
    // The database file inside a data folder.
    static QString databaseFile(const QString &dataDir);

    struct Request
    {
        QByteArray method; // "POST", "GET"
        QString path;      // "/bill/list"
        HeaderList headers;
        QByteArray body;
        QHostAddress peer;    // the client's address; none for a request that came without a socket
        QString local;        // the address and port it reached: "127.0.0.1:18725"
        qint64 arrivedMs = 0; // when it came whole (the server's clock); 0: when it is dispatched
    };
    struct Answer
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        HeaderList headers; // besides the content type and length
        // A call that passed the front's checks (its signature, when they are checked) and was
        // carried out or answered: its connection is then one of a program's.
        bool calledApi = false;
    };
    // Everything but the transport: what one request is answered with.
    Answer dispatch(const Request &request);
    // What a request that came over a connection is answered with: the checks of the
    // connection's side (its peer, the host it names), then dispatch.
    Answer serve(const Request &request);
    // Whether a "Host" header names this server: one of its names, with a port or none.
    bool acceptsHost(const QByteArray &host) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    // Logs the call's reply and wraps it in the envelope.
    using Finish = std::function<Answer(const ApiReply &reply, const QString &userId)>;
    Answer callApi(const Request &request, const QString &ctrl, const QString &act);
    // The call itself, in one transaction: the session, then the handler.
    Answer runCall(const Request &request, const Route &route, const QString &ctrl, const QString &act, FormFields form,
                   const Finish &finish);
    Answer serveStatic(const Request &request) const;

    std::unique_ptr<ServerContext> m_context;
    QByteArray m_localKey;
    quint16 m_port = 0;
    QStringList m_hostNames;
    QThreadPool m_workers;
};
