#pragma once

#include "test_keys.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP relay on 127.0.0.1 between the client and the local server. Armed with a marker, it
// lets the next request that holds the marker reach the server and, once the server answers,
// cuts the client's connection instead of passing the answer on: the server has stored the
// request, the client never learns of it (a reply lost on the way). The program's challenge it
// answers itself (the server's proof names the server's port, not the relay's).
class CuttingProxy
{
public:
    explicit CuttingProxy(quint16 target) : m_target(target)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                relay(client);
        });
    }

    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    // The answer to the next request that holds the marker ("POST /bill/syncall") is lost: with
    // `partial` the client gets all of it but its last byte, otherwise none of it (a connection
    // closed without an answer, which the client's HTTP stack may send again on its own).
    void cutReplyTo(const QByteArray &marker, bool partial = true)
    {
        m_marker = marker;
        m_partial = partial;
    }
    int cuts() const { return m_cuts; }

private:
    void relay(QTcpSocket *client)
    {
        auto *upstream = new QTcpSocket(client);
        auto cutting = std::make_shared<bool>(false);
        auto dropping = std::make_shared<bool>(false);
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, upstream, cutting] {
            const QByteArray bytes = client->readAll();
            if (const QByteArray proof = TestKeys::challengeAnswer(bytes, m_server.serverPort()); !proof.isEmpty()) {
                client->write(proof);
                return;
            }
            if (!m_marker.isEmpty() && bytes.contains(m_marker)) {
                *cutting = true;
                m_marker.clear();
            }
            upstream->write(bytes);
        });
        QObject::connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, cutting, dropping] {
            const QByteArray bytes = upstream->readAll();
            if (*cutting) {
                // The answer starts to arrive, then the line drops before its last byte: the
                // client cannot take it for a closed idle connection and resend on its own.
                ++m_cuts;
                if (m_partial)
                    client->write(bytes.left(bytes.size() - 1));
                *cutting = false;
                *dropping = true;
                client->disconnectFromHost();
                return;
            }
            if (*dropping)
                return;
            client->write(bytes);
        });
        QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        QObject::connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            upstream->abort();
            client->deleteLater();
        });
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
    }

    QTcpServer m_server;
    quint16 m_target;
    QByteArray m_marker;
    int m_cuts = 0;
    bool m_partial = true;
};
