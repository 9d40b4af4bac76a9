// Requests made to cost the real server process memory and time: it refuses them with a plain
// answer and goes on answering.

#include "local_server_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>

namespace {
// One POST of the form body over a new connection; the answer's envelope.
QJsonObject postForm(quint16 port, const QByteArray &path, const QByteArray &body)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                 "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(30000))
        answer += socket.readAll();
    answer += socket.readAll();
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
}
} // namespace

class TstE2eServerLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Forms of more fields than a call may have, empty ones too, are refused before they are
    // decoded past the limit; a form at the limit is read (and this unsigned request is then
    // refused for its signature).
    void formsOfTooManyFieldsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("ec");
        QTest::addColumn<QString>("em");
        QByteArray fields;
        for (int i = 0; i < 1000; ++i)
            fields += "f" + QByteArray::number(i) + "=1&";
        QTest::newRow("a thousand fields") << fields << 401 << "请求签名无效";
        QTest::newRow("a thousand and one fields") << fields + "g=1" << 400 << "表单字段过多（最多 1000 个）";
        QTest::newRow("9 MB of empty fields")
            << QByteArray("=&").repeated(9 * 1024 * 1024 / 2) << 400 << "表单字段过多（最多 1000 个）";
        QTest::newRow("9 MB of separators, then the fields")
            << QByteArray(9 * 1024 * 1024, '&') + "v=ann%40example.com" << 401 << "请求签名无效";
    }
    void formsOfTooManyFieldsAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, ec);
        QFETCH(QString, em);
        LocalServerProcess server;
        QVERIFY(server.start());
        const QJsonObject reply = postForm(server.port(), "/account/login", body);
        QCOMPARE(reply.value(QStringLiteral("ec")).toInt(), ec);
        QCOMPARE(reply.value(QStringLiteral("em")).toString(), em);
        QVERIFY(server.isRunning());
    }
};

QTEST_GUILESS_MAIN(TstE2eServerLimits)
#include "tst_e2e_server_limits.moc"
