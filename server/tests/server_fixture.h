#pragma once

#include "http/local_server.h"
#include "test_store.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A logged-in user as the tests hold it.
struct TestUser
{
    QString id;
    QString token;
    QString account;
};

// The answer to one call, read from the envelope.
struct TestReply
{
    int status = 0;   // HTTP status
    int ec = -1;      // "ec"
    QString em;       // "em"
    QJsonObject data; // "data"
    // For ec 8888: the code inside the message.
    int code() const;
};

// How a test call differs from what the client sends.
struct CallOptions
{
    bool sign = true;
    QByteArray deviceId = "device-1";
    QList<QPair<QByteArray, QByteArray>> headers; // added last; replace fixed ones of the same name
    QByteArray body;                              // sent as it is instead of the fields when set
    qint64 signShiftMs = 0;                       // the request id's time against the server's clock
    QHostAddress peer;                            // the client's address; none by default
};

// One server with its own temporary data folder, driven without sockets through its dispatcher
// (or, for transport checks, over HTTP on its port). Requests are signed the way the client
// signs them, with an independent copy of the rules; the console lines (verification codes)
// are collected.
class ServerFixture
{
public:
    // `adjust` changes the server's options before it starts.
    explicit ServerFixture(const std::function<void(ServerOptions &)> &adjust = {});
    ~ServerFixture();

    LocalServer &server() { return *m_server; }
    // The folder of the server's data and key file.
    QString dir() const { return m_dir.path(); }
    ServerContext &context() { return m_server->context(); }
    Database &db() { return context().db(); }
    const QStringList &console() const { return m_console; }

    using Fields = QList<QPair<QString, QString>>;
    using Options = CallOptions;
    // Calls "controller/action" as the user (adding "fr" and "utoken" like the client's request
    // layer) or anonymously.
    TestReply call(const QString &route, Fields fields, const TestUser *as = nullptr,
                   const CallOptions &options = CallOptions());
    TestReply call(const QString &route, Fields fields, const TestUser &as) { return call(route, fields, &as); }
    // The request call() would dispatch (signed now), for a test that dispatches it itself, from
    // other threads; reply() reads its answer.
    LocalServer::Request request(const QString &route, Fields fields, const TestUser *as = nullptr,
                                 const CallOptions &options = CallOptions());
    static TestReply reply(const LocalServer::Answer &answer);

    // The newest verification code printed for the account.
    QString lastCode(const QString &account) const;
    // Registers the account with the password through getverifycode and register; fails the
    // test when that does not work.
    TestUser registerUser(const QString &account, const QString &password = QStringLiteral("secret1"));

    // Compact JSON text of an object or list, as the client puts it into a parameter.
    static QString json(const QJsonObject &object);
    static QString json(const QJsonArray &array);
    // The client's form of a password: MD5 hex of the trimmed text.
    static QString digest(const QString &password);
    static QByteArray encodeForm(const Fields &fields);
    // The signing headers of a request made at atMs.
    static QList<QPair<QByteArray, QByteArray>> signingHeaders(const QString &ctrl, const QString &act, qint64 atMs);

private:
    QTemporaryDir m_dir;
    // Outlives the server, whose connections close before the database is dropped.
    TestStore::Database m_database;
    std::unique_ptr<LocalServer> m_server;
    QStringList m_console;
    // The time signed into the last request of each action: like the client, the fixture never
    // signs two requests of an action with the same millisecond.
    QHash<QString, qint64> m_lastSignedMs;
};
