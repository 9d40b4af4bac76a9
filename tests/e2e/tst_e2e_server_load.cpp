// The real server process under a household's worth of programs at once: 64 clients, each
// signing its requests as the program does, register (a verification code, then the account),
// log in and then upload bills and list their month, one call after another, while the server
// is stopped for three seconds (SIGSTOP) and goes on (SIGCONT). Not one valid call may be
// refused or time out, and every bill the server confirmed must be in each client's list
// afterwards. The store is SQLite, or PostgreSQL when PENNORA_TEST_STORE says so (the test makes a
// database of its own on the suite's throw-away cluster). A test of correctness, not of speed.

#include "checked_build.h"
#include "local_server_process.h"
#include "server_store.h"
#include "test_env.h"

#include "core/network/request_signing.h"
#include "pennora/build_settings.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <QCoroAbstractSocket>
#include <QCoroTask>

#include <memory>
#include <vector>

#include <signal.h>

namespace {
constexpr int kClients = 64;
// How long one call may take: generous, so that a slow machine (a password hash queued behind
// 127 others) shows as slow, never as a failure. The program itself gives 15 s.
constexpr int kCallTimeoutMs = 60000;
constexpr int kStallMs = 3000;
// The month the bills are in (their time and the list's).
constexpr int kYear = 2026;
constexpr int kMonth = 3;

const QByteArray kPackage = "com.dalvimo.pennora.fltlinux";
const QByteArray kVersion = "1";

QString digest(const QString &password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray encodeForm(const QList<QPair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &[key, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// One program: its own device, its own connection (from an address of its own on
// 127.0.0.0/8), its calls one after another, and what went wrong.
struct LoadClient
{
    int index = 0;
    QString account;
    QByteArray device;
    QByteArray token;
    QString userId;
    std::unique_ptr<QTcpSocket> socket;
    QByteArray received;
    QList<qint64> confirmed; // bills the server confirmed
    QStringList failures;
    int rounds = 0;
    bool done = false;
};

struct Reply
{
    int ec = -1;
    QJsonObject data;
    QString failure; // empty when an envelope came
};

QCoro::Task<Reply> call(LoadClient &client, quint16 port, const QString &route, QList<QPair<QString, QString>> fields)
{
    const QString ctrl = route.section(u'/', 0, 0);
    const QString act = route.section(u'/', 1);
    if (!client.userId.isEmpty())
        fields.append({QStringLiteral("fr"), client.userId});
    const QByteArray body = encodeForm(fields);
    // Signed as the program signs, just before it goes.
    const QString id =
        RequestSigning::buildRequestId(QString::fromLatin1(kVersion), QString::fromLatin1(kPackage), ctrl, act);
    QByteArray request = "POST /" + route.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                         "\r\nContent-Type: application/x-www-form-urlencoded;charset=utf-8\r\nAccept: "
                         "application/json\r\nVS: " +
                         kVersion + "\r\nPkg: " + kPackage + "\r\ndevid: " + client.device +
                         "\r\nCtrl: " + ctrl.toUtf8() + "\r\nAct: " + act.toUtf8() + "\r\nReqidv2: " + id.toLatin1() +
                         "\r\nTok: " + RequestSigning::buildRequestToken(id, ctrl, act).toLatin1() + "\r\n";
    if (!client.token.isEmpty())
        request += "utoken: " + client.token + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;

    QTcpSocket *socket = client.socket.get();
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->bind(
            QHostAddress(QStringLiteral("127.0.%1.%2").arg(1 + client.index / 250).arg(1 + client.index % 250)));
        if (!co_await qCoro(socket).connectToHost(QHostAddress(QHostAddress::LocalHost), port, QIODevice::ReadWrite,
                                                  std::chrono::milliseconds(kCallTimeoutMs)))
            co_return Reply{-1, {}, route + QStringLiteral(": no connection: ") + socket->errorString()};
    }
    client.received.clear();
    socket->write(request);
    QElapsedTimer waited;
    waited.start();
    while (true) {
        const qsizetype headEnd = client.received.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            qint64 length = 0;
            for (const QByteArray &line : client.received.left(headEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (client.received.size() - headEnd - 4 >= length) {
                const int status = client.received.mid(9, 3).toInt();
                const QJsonObject envelope = QJsonDocument::fromJson(client.received.mid(headEnd + 4, length)).object();
                if (status != 200 || !envelope.contains(QStringLiteral("ec")))
                    co_return Reply{-1, {}, route + QStringLiteral(": HTTP %1").arg(status)};
                Reply reply{envelope.value(QStringLiteral("ec")).toInt(),
                            envelope.value(QStringLiteral("data")).toObject(),
                            {}};
                if (reply.ec != 200)
                    reply.failure =
                        route +
                        QStringLiteral(": ec %1 %2").arg(reply.ec).arg(envelope.value(QStringLiteral("em")).toString());
                co_return reply;
            }
        }
        const qint64 left = kCallTimeoutMs - waited.elapsed();
        if (left <= 0)
            co_return Reply{-1, {}, route + QStringLiteral(": no answer in time")};
        if (!co_await qCoro(socket).waitForReadyRead(std::chrono::milliseconds(left))) {
            if (socket->state() != QAbstractSocket::ConnectedState)
                co_return Reply{-1, {}, route + QStringLiteral(": connection closed: ") + socket->errorString()};
            continue;
        }
        client.received += socket->readAll();
    }
}

using Fields = QList<QPair<QString, QString>>;

// The fields of a call, made outside the coroutine (this compiler cannot keep an initializer
// list alive across a co_await).
Fields fields(std::initializer_list<QPair<QString, QString>> list)
{
    return Fields(list);
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

Fields registration(const LoadClient &client, const QString &code)
{
    const QJsonObject profile{{QStringLiteral("name"), client.account.section(u'@', 0, 0)},
                              {QStringLiteral("gender"), QStringLiteral("1")},
                              {QStringLiteral("pwd"), digest(QStringLiteral("secret1"))},
                              {QStringLiteral("code"), code},
                              {QStringLiteral("account"), client.account},
                              {QStringLiteral("avatar"), QString()}};
    return fields({{QStringLiteral("v"), compact(profile)}});
}

// A new bill of the client's on a day of the month, for bill/syncall.
Fields upload(const LoadClient &client, qint64 billId)
{
    const qint64 day = QDateTime(QDate(kYear, kMonth, 1 + client.index % 28), QTime(12, 0)).toSecsSinceEpoch();
    const QJsonObject bill{
        {QStringLiteral("id"), billId},
        {QStringLiteral("bookid"), -1},
        {QStringLiteral("type"), 0},
        {QStringLiteral("money"), 1 + client.rounds * 0.01},
        {QStringLiteral("cateid"), 0},
        {QStringLiteral("time"), day},
        {QStringLiteral("createtime"), day},
        {QStringLiteral("updatetime"), day},
        {QStringLiteral("remark"), QStringLiteral("load %1/%2").arg(client.index).arg(client.rounds)}};
    const QJsonObject sync{{QStringLiteral("bills"), QJsonObject{{QStringLiteral("changelist"), QJsonArray{bill}},
                                                                 {QStringLiteral("dellist"), QJsonArray()}}}};
    return fields({{QStringLiteral("v"), compact(sync)}});
}

// Whether the upload's answer confirms the bill.
bool confirms(const Reply &reply, qint64 billId)
{
    const QJsonObject result =
        reply.data.value(QStringLiteral("sync_result")).toObject().value(QStringLiteral("bill")).toObject();
    return !result.value(QStringLiteral("has_failed")).toBool() &&
           result.value(QStringLiteral("new_ids")).toArray().contains(QJsonValue(billId));
}

// The bills of a list's answer that the client confirmed but the list holds not exactly once.
QStringList missing(const LoadClient &client, const Reply &reply)
{
    QList<qint64> listed;
    for (const QJsonValue &bill : reply.data.value(QStringLiteral("list")).toArray())
        listed << bill.toObject().value(QStringLiteral("id")).toInteger();
    QStringList out;
    for (const qint64 id : client.confirmed) {
        if (listed.count(id) != 1)
            out << QStringLiteral("bill %1 confirmed, listed %2 times").arg(id).arg(listed.count(id));
    }
    return out;
}

// Registers, logs in, then uploads a bill and lists its month until told to stop; finally lists
// what the server keeps of its bills.
QCoro::Task<> runClient(LoadClient &client, const LocalServerProcess &server, const bool &stop)
{
    const quint16 port = server.port();
    const Fields password =
        fields({{QStringLiteral("v"), client.account}, {QStringLiteral("pwd"), digest(QStringLiteral("secret1"))}});
    const Fields month = fields({{QStringLiteral("bookid"), QStringLiteral("-1")},
                                 {QStringLiteral("year"), QString::number(kYear)},
                                 {QStringLiteral("month"), QString::number(kMonth)}});
    const Fields codeWanted =
        fields({{QStringLiteral("v"), client.account}, {QStringLiteral("t"), QStringLiteral("1")}});
    Reply reply = co_await call(client, port, QStringLiteral("account/getverifycode"), codeWanted);
    if (reply.failure.isEmpty()) {
        const Fields profile = registration(client, server.codeFor(client.account));
        reply = co_await call(client, port, QStringLiteral("account/register"), profile);
    }
    if (reply.failure.isEmpty())
        reply = co_await call(client, port, QStringLiteral("account/login"), password);
    if (!reply.failure.isEmpty()) {
        client.failures << reply.failure;
        client.done = true;
        co_return;
    }
    client.token = reply.data.value(QStringLiteral("token")).toString().toUtf8();
    client.userId = reply.data.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();
    while (!stop) {
        ++client.rounds;
        const qint64 billId = Q_INT64_C(700000000000000000) + qint64(client.index) * 1000000 + client.rounds;
        const Fields bill = upload(client, billId);
        reply = co_await call(client, port, QStringLiteral("bill/syncall"), bill);
        if (!reply.failure.isEmpty()) {
            client.failures << reply.failure;
            break;
        }
        if (!confirms(reply, billId)) {
            client.failures << QStringLiteral("bill/syncall: bill %1 not confirmed").arg(billId);
            break;
        }
        client.confirmed << billId;
        reply = co_await call(client, port, QStringLiteral("bill/list"), month);
        if (!reply.failure.isEmpty()) {
            client.failures << reply.failure;
            break;
        }
    }
    reply = co_await call(client, port, QStringLiteral("bill/list"), month);
    if (!reply.failure.isEmpty())
        client.failures << reply.failure;
    else
        client.failures << missing(client, reply);
    client.done = true;
}
} // namespace

class TstE2eServerLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void manyClientsThroughAStall()
    {
        TestEnv env;
        ServerStore store;
        LocalServerProcess server;
        QVERIFY(server.start(QStringList{QStringLiteral("--code-resend-seconds"), QStringLiteral("0")} +
                             store.serverArguments()));
        qInfo().noquote() << "store:" << (ServerStore::isPostgres() ? "PostgreSQL" : "SQLite");

        std::vector<std::unique_ptr<LoadClient>> clients;
        std::vector<QCoro::Task<>> running;
        bool stop = false;
        for (int i = 0; i < kClients; ++i) {
            auto client = std::make_unique<LoadClient>();
            client->index = i;
            client->account = QStringLiteral("load%1@example.com").arg(i);
            client->device = "load-device-" + QByteArray::number(i);
            client->socket = std::make_unique<QTcpSocket>();
            clients.push_back(std::move(client));
        }
        for (const auto &client : clients)
            running.push_back(runClient(*client, server, stop));
        const auto rounds = [&] {
            int sum = 0;
            for (const auto &client : clients)
                sum += client->rounds;
            return sum;
        };
        const auto allDone = [&] {
            return std::all_of(clients.begin(), clients.end(), [](const auto &c) { return c->done; });
        };
        const auto failures = [&] {
            QStringList out;
            for (const auto &client : clients)
                for (const QString &failure : client->failures)
                    out << QStringLiteral("client %1: %2").arg(client->index).arg(failure);
            return out;
        };
        // Every client signed up and at work, then the server stops for three seconds while
        // their calls keep coming.
        QTRY_VERIFY2_WITH_TIMEOUT(rounds() >= 2 * kClients || allDone(), qPrintable(failures().join(u'\n')),
                                  CheckedBuild::waitMs(90000));
        QVERIFY2(!allDone(), qPrintable(failures().join(u'\n')));
        const int before = rounds();
        QCOMPARE(::kill(pid_t(server.processId()), SIGSTOP), 0);
        QTest::qWait(kStallMs);
        QCOMPARE(::kill(pid_t(server.processId()), SIGCONT), 0);
        // Two more rounds a client after it, then the end.
        QTRY_VERIFY2_WITH_TIMEOUT(rounds() >= before + 2 * kClients || allDone(), qPrintable(failures().join(u'\n')),
                                  CheckedBuild::waitMs(60000));
        stop = true;
        QTRY_VERIFY_WITH_TIMEOUT(allDone(), CheckedBuild::waitMs(60000));
        for (QCoro::Task<> &task : running)
            QCoro::waitFor(std::move(task));

        const QStringList failed = failures();
        QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("%1 failures, the first:\n").arg(failed.size()) +
                                              failed.mid(0, 10).join(u'\n')));
        int confirmed = 0;
        for (const auto &client : clients)
            confirmed += int(client->confirmed.size());
        qInfo().noquote() << kClients << "clients," << confirmed << "bills confirmed and listed, none refused";
        QVERIFY(confirmed >= 4 * kClients);
        QVERIFY(!server.log().contains(QStringLiteral("-> 401")));
    }
};

QTEST_MAIN(TstE2eServerLoad)
#include "tst_e2e_server_load.moc"
