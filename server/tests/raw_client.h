#pragma once

// A client of the server's socket for tests of its front: raw HTTP over one connection, and
// requests signed as the program signs them.

#include "server_fixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

// One HTTP exchange over a new connection, the event loop running meanwhile (the answers are
// worked out on other threads and written by this one).
class RawClient : public QObject
{
public:
    explicit RawClient(quint16 port)
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { m_answer += m_socket.readAll(); });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    void send(const QByteArray &bytes) { m_socket.write(bytes); }
    // Whether a whole answer (headers and the body of its length) arrived.
    bool complete() const
    {
        const qsizetype end = m_answer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        return m_answer.size() - end - 4 >= header("Content-Length").toLongLong();
    }
    bool waitForAnswer(int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!complete() && timer.elapsed() < timeoutMs)
            QTest::qWait(5);
        return complete();
    }
    int status() const { return m_answer.mid(9, 3).toInt(); }
    QByteArray header(const QByteArray &name) const
    {
        const qsizetype end = m_answer.indexOf("\r\n\r\n");
        for (const QByteArray &line : m_answer.left(end).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return QByteArray();
    }
    QByteArray body() const { return m_answer.mid(m_answer.indexOf("\r\n\r\n") + 4); }
    int ec() const { return QJsonDocument::fromJson(body()).object().value(QStringLiteral("ec")).toInt(-1); }

private:
    QTcpSocket m_socket;
    QByteArray m_answer;
};

inline QByteArray getRoot(const QByteArray &host, const QByteArray &extraHeaders = QByteArray())
{
    return "GET / HTTP/1.1\r\nHost: " + host + "\r\n" + extraHeaders + "\r\n";
}

// A signed form POST as the client sends it, with the session of the token when one is given.
inline QByteArray signedPost(const QString &route, const ServerFixture::Fields &fields, qint64 atMs, quint16 port,
                             const QByteArray &device = "device-1", const QByteArray &token = QByteArray())
{
    const QByteArray body = ServerFixture::encodeForm(fields);
    QByteArray out = "POST /" + route.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                     "\r\nContent-Type: application/x-www-form-urlencoded\r\ndevid: " + device + "\r\n";
    if (!token.isEmpty())
        out += "utoken: " + token + "\r\n";
    for (const auto &[name, value] : ServerFixture::signingHeaders(route.section(u'/', 0, 0), route.section(u'/', 1),
                                                                  atMs))
        out += name + ": " + value + "\r\n";
    return out + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
