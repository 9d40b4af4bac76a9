#pragma once

#include "base/api_call.h"
#include "base/server_context.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QString>

#include <memory>

// pennora-local-server: answers "POST /<controller>/<action>" with the reply envelope, after
// checking the body size, the form, the request's signature and the session, and serves the
// category icons under "/static/icons/". It listens on 127.0.0.1 only.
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
    // "http://127.0.0.1:<port>/"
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
    };
    struct Answer
    {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
    };
    // Everything but the transport: what one request is answered with.
    Answer dispatch(const Request &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Answer callApi(const Request &request, const QString &ctrl, const QString &act);
    Answer serveStatic(const QString &path) const;

    std::unique_ptr<ServerContext> m_context;
    quint16 m_port = 0;
};
